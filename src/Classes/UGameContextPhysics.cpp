// The match's frame update and physics step, and the collision rules ODE
// asks through the near callback: which geoms touch, with what friction and
// bounce, which sounds they start, and the rule that keeps a standing quibb
// still unless it is hit hard enough.
//
// A standing quibb's bones are disabled bodies. A contact joint between an
// enabled body and a bone makes ODE's island walk enable the bone and the
// whole ragdoll joined to it, and the quibb falls; a slow hit drops the
// bone's side from the contact, so the other body bounces off a quibb that
// stays standing.
#include <ode/ode.h>

#include <array>
#include <cmath>

#include "ODEClasses.h"
#include "UBall.h"
#include "UBonusItem.h"
#include "UCorpseCleaner.h"
#include "UGTimer.h"
#include "UGameContext.h"
#include "UGameData.h"
#include "UOilPath.h"
#include "UQuibb.h"
#include "USceneDecorations.h"
#include "USimpleParticles.h"
#include "UTrackObjects.h"

namespace {

// The physics cadence: one step per 0.01 s of unscaled frame time.
constexpr float kStepTime = 0.01f;
// Longer frames are beyond any real one (the game timer caps its step far
// below): the step accumulator never owes more than this.
constexpr double kMaxFrameTime = 1.0;

// The pairs with their own contact type, looked up in this order either way
// round; a pair not listed touches as type 1 unless it holds the pit plane.
struct TKindPair {
  uint8_t A, B, Type;
};
constexpr std::array<TKindPair, 29> kContactPairs = {{
    {4, 0, 2},  {4, 4, 5},  {2, 0, 3},   {2, 4, 4},   {2, 2, 6},    {5, 2, 0},  {5, 3, 0},  {5, 0, 7},
    {6, 0, 7},  {6, 4, 8},  {7, 0, 0},   {7, 4, 9},   {3, 0, 10},   {3, 4, 11}, {3, 2, 6},  {3, 3, 6},
    {8, 7, 0},  {8, 2, 12}, {9, 2, 0},   {9, 7, 0},   {10, 4, 13},  {11, 2, 0}, {11, 3, 0}, {11, 11, 0},
    {11, 5, 0}, {11, 6, 0}, {11, 7, 15}, {11, 4, 14}, {11, 10, 15},
}};

constexpr uint8_t kKindNever = 1;
constexpr uint8_t kKindBone = 4;
constexpr uint8_t kKindPit = 10;
constexpr uint8_t kKindCount = 12;

constexpr uint8_t ContactTypeByList(uint8_t A, uint8_t B) {
  if (A == kKindNever || B == kKindNever) return 0;
  for (const TKindPair& p : kContactPairs)
    if ((p.A == A && p.B == B) || (p.A == B && p.B == A)) return p.Type;
  return A == kKindPit || B == kKindPit ? 0 : 1;
}

// Every contact of a pass asks for its type: the list laid out by kind once.
constexpr auto kContactTypes = [] {
  std::array<std::array<uint8_t, kKindCount>, kKindCount> t{};
  for (uint8_t a = 0; a < kKindCount; ++a)
    for (uint8_t b = 0; b < kKindCount; ++b) t[a][b] = ContactTypeByList(a, b);
  return t;
}();

// The quibb sequences an idle quibb may play, by the pick's index.
constexpr std::array<const char*, 6> kIdleSequences = {"Tease3",   "Boring1",  "Boring2",
                                                       "JumpOnce", "HighJump", "Tease1"};

bool IsBall(const TGameODEBody* B) {
  return B && dynamic_cast<const TBall*>(B) != nullptr;
}

bool HasNaN(const TGVector3& V) {
  return std::isnan(V.X) || std::isnan(V.Y) || std::isnan(V.Z);
}

float SquaredSpeed(const TGameODEBody& B) {
  const TGVector3 v = B.GetLinearVel();
  return v.X * v.X + v.Y * v.Y + v.Z * v.Z;
}

TODEGeom& CheckedGeom(dGeomID ID) {
  TODEGeom* g = TODEGeom::FromID(ID);
  if (!g) UGUtils::RaiseError("NearCallback", "Data pointer is 0!");
  if (g->ID() != ID) UGUtils::RaiseError("NearCallback", "Wrong geometry data!");
  return *g;
}

}  // namespace

// ---------------------------------------------------------------- contact types

uint8_t UGameContext::ContactTypeOfKinds(uint8_t A, uint8_t B) {
  return A < kKindCount && B < kKindCount ? kContactTypes[A][B] : ContactTypeByList(A, B);
}

uint8_t UGameContext::GetContactType(const TODEGeom& A, const TODEGeom& B) {
  return ContactTypeOfKinds(UODEWrapper::GeomKind(A), UODEWrapper::GeomKind(B));
}

float TGameContext::ContactFriction(uint8_t Type, bool Large) const {
  switch (Type) {
    case 2:
      return FTuning.FBodyAndGroundFriction;
    case 3:
      return FTuning.FBallAndGroundFriction;
    case 4:
      return Large ? 0.0f : FTuning.FBodyAndBallFriction;
    case 5:
      return FTuning.FBodyAndBodyFriction;
    case 6:
      return FTuning.FBallAndBallFriction;
    case 10:
      return FTuning.FOilBallAndGroundFriction;
    case 11:
      return Large ? 0.0f : FTuning.FOilBallAndBodyFriction;
    case 7:
    case 8:
    case 9:
    case 12:
    case 13:
    case 14:
    case 15:
      return 0;
    default:
      return 1e6f;
  }
}

float TGameContext::PunchThreshold() const {
  const bool shieldsHold = IsBonusActive(TBonus::Shields) &&
                           (!IsBonusActive(TBonus::RubberBall) ||
                            (IsBonusActive(TBonus::SmallBall) && !IsBonusActive(TBonus::LargeBall)));
  if (shieldsHold) return FTuning.FShieldsRagdollPunchForceSq;
  if (IsBonusActive(TBonus::LargeQuibbs) || IsBonusActive(TBonus::ExtraSpeed))
    return FTuning.FRagdollPunchForceSq / 2;
  return FTuning.FRagdollPunchForceSq;
}

TBall& UGameContext::WhoIsBallHere(TGameODEBody* A, TGameODEBody* B) {
  if (auto* ball = dynamic_cast<TBall*>(A)) return *ball;
  if (auto* ball = dynamic_cast<TBall*>(B)) return *ball;
  UGUtils::RaiseError("WhoIsBallHere", "No ball in the pair");
}

TQuibb& UGameContext::WhoIsQuibbHere(TGameODEBody* A, TGameODEBody* B) {
  for (TGameODEBody* b : {A, B})
    if (b && b->Kind == kKindBone && b->Owner) return *b->Owner;
  UGUtils::RaiseError("WhoIsQuibbHere", "No quibb in the pair");
}

TPlayer* TGameContext::TurnProfile() const {
  return FTurns.Player() == 0 ? FGameData->FPlayer1 : FGameData->FPlayer2;
}

// ---------------------------------------------------------------- near callback

namespace {

// One pair of geoms ODE offers, as the collision rules see it.
struct TContactPair {
  const TODEGeom& GeomA;
  const TODEGeom& GeomB;
  TGameODEBody* BodyA;
  TGameODEBody* BodyB;
  uint8_t Type = 0;
  // The ball of a pair that holds one (after the geoms touched).
  TBall* Ball = nullptr;
};

bool HasBall(uint8_t Type) {
  return Type == 3 || Type == 4 || Type == 6 || Type == 10 || Type == 11 || Type == 12;
}

// The pair's contact type, 0 when the two cannot touch: neither has a body,
// they are joined, both rest, the cleaner is on its way and one of them
// rests, a sand ball of the pair broke earlier in this pass, or the sand's
// pieces are still short of the pit.
uint8_t ClassifyPair(const TGameContext& M, const TContactPair& P) {
  TGameODEBody* a = P.BodyA;
  TGameODEBody* b = P.BodyB;
  if (!a && !b) return 0;
  if (a && b) {
    if (a->ConnectedTo(*b)) return 0;
    const bool enA = a->IsEnabled(), enB = b->IsEnabled();
    if (!enA && !enB) return 0;
    if (M.CorpseCleaner().IsActive() && !(enA && enB)) return 0;
  }
  // A sand ball hit earlier in this pass is as good as broken.
  if (M.Physics().IsBreaking(a) || M.Physics().IsBreaking(b)) return 0;
  const uint8_t type = UGameContext::GetContactType(P.GeomA, P.GeomB);
  if (type == 15)
    for (const TGameODEBody* body : {a, b})
      if (body && body->GetPosition().Y < 750) return 0;
  return type;
}

// The friction of the pair's contacts: a large ball slides over the quibbs.
float PairFriction(const TGameContext& M, const TContactPair& P) {
  const auto largeBall = [&] {
    for (TGameODEBody* b : {P.BodyA, P.BodyB})
      if (auto* ball = dynamic_cast<TBall*>(b); ball && ball->Radius() > M.Tuning().FBallRadius) return true;
    return false;
  };
  return M.ContactFriction(P.Type, (P.Type == 4 || P.Type == 11) && largeBall());
}

// The contacts that make no joint, or need something done once per pair: a
// rocket explodes on what it strikes, the obstacle's knock and the rolling
// sounds, a sand ball breaks on its first hit. True when the pair is done.
bool SpecialContact(TGameContext& M, const TContactPair& P) {
  TBall* ball = P.Ball;
  const uint8_t type = P.Type;
  if ((type == 3 || type == 4 || type == 6 || type == 12) && ball->Rocket) {
    // A rocket flies through the scene; what it strikes makes it explode.
    const TODEGeom& other = UODEWrapper::GameBody(P.GeomA) == ball ? P.GeomB : P.GeomA;
    if (type == 3 && other.Tag != ODEClasses::kTagLevelPlane6) return true;
    if (type == 4 && M.IsBonusActive(TBonus::SmallQuibbs)) return true;
    ball->PathEnded = true;
    return true;
  }
  IGBassEngine& sound = *M.GameData()->Sound;
  if (type == 12) sound.PlaySound("BallHit");
  if (type == 3 || type == 10) {
    const TGVector3 p = ball->GetPosition();
    const TGVector3 v = ball->GetLinearVel();
    const TLaneMeasures& lane = M.Lane().Measures();
    if (p.Z > lane.FTrFloorHeight - 5 && v.Y > 50 && p.Y < lane.FTrFwdDist && !ball->Rocket) {
      M.HearRolling();
      sound.PlaySound(v.Y < 220 ? "RollSlow" : v.Y > 250 ? "RollFast" : "RollNormal");
    }
  }
  if ((type == 4 || type == 11 || type == 12) && ball->Sand && !ball->IsBroken()) {
    // The pieces are made once ODE's walk over the space is over.
    M.Physics().QueueBreak(*ball);
    if (type == 12) return true;
    TQuibb& q = UGameContext::WhoIsQuibbHere(P.BodyA, P.BodyB);
    if (TBone* body1 = q.FindBone("Body1")) body1->SetEnabled(true);
    return true;
  }
  return false;
}

// A glove's fist knocks its quibb down once, with a burst where it lands.
void FistContact(TGameContext& M, const TContactPair& P, const TGVector3& At) {
  TQuibb& q = UGameContext::WhoIsQuibbHere(P.BodyA, P.BodyB);
  TGameODEBody* fist = P.BodyA && P.BodyA->Kind == kKindBone ? P.BodyB : P.BodyA;
  if (q.Punched || !fist) return;
  TGVector3 v = fist->GetLinearVel();
  if (v.Z < 10) v.Z = 10;
  if (At.Z > M.Lane().Measures().FTrFloorHeight) {
    M.SpawnCrunch(At, v);
    M.GameData()->Sound->PlaySound("Boxer");
  }
  q.Hit(UGUtils::Vec3Scale(v, 150));
  q.Punched = true;
  if (TPlayer* p = M.TurnProfile()) ++p->BoxCount;
}

// A rubber ball sinks in softly, jumps off a quibb and bounces on the lane.
void RubberContact(TGameContext& M, const TContactPair& P, dContact& C, const TGVector3& At) {
  TBall& ball = *P.Ball;
  C.surface.mode |= dContactSoftERP | dContactSoftCFM;
  C.surface.soft_erp = 0.8;
  C.surface.soft_cfm = 0.0003;
  ball.ContactNormal = {float(C.geom.normal[0]), float(C.geom.normal[1]), float(C.geom.normal[2])};
  ball.ContactDepth = float(C.geom.depth);
  const TGVector3 p = ball.GetPosition();
  IGBassEngine& sound = *M.GameData()->Sound;
  if (P.Type == 4 || P.Type == 11) {
    if (!(p.Z > 0)) return;
    C.surface.bounce = 3.0;
    C.surface.mu = 0;
    ball.JumpRequested = true;
    sound.PlaySound("RBHit");
    for (TGameODEBody* b : {P.BodyA, P.BodyB})
      if (b && b->Kind == kKindBone && b->Owner && !b->Owner->Punched) {
        M.SpawnCrunch(At, ball.GetLinearVel());
        b->Owner->Punched = true;
        break;
      }
  } else if (ball.SinceJump > 0.1f && ball.BounceArmed && p.Y < 870 && p.Z > 0) {
    ball.BounceArmed = false;
    sound.PlaySound("RBBux");
    ball.SmokeTimer = 0.2f;
  }
}

// One contact's surface: friction and bounce of the pair, a ball on the
// scene sliding along walls and landing dead in the gutter, then the fist's
// and the rubber ball's own rules.
void ShapeContact(TGameContext& M, const TContactPair& P, float Mu, dContact& C) {
  C.surface.mode = dContactBounce;
  C.surface.mu = Mu;
  C.surface.mu2 = 0;
  C.surface.bounce = 0.5;
  C.surface.bounce_vel = 0.1;
  const TGVector3 at = {float(C.geom.pos[0]), float(C.geom.pos[1]), float(C.geom.pos[2])};
  TBall* ball = P.Ball;
  const TLaneMeasures& lane = M.Lane().Measures();
  const uint8_t type = P.Type;
  if (type == 3 || type == 10) {
    if (ball->IsDice()) {
      C.surface.bounce = 0;
    } else if (std::fabs(C.geom.normal[2]) < 0.5) {
      C.surface.mu = 0;
      C.surface.bounce = 0;
    } else if (ball->GetPosition().Z <
               ball->Radius() + lane.FTrFloorHeight - lane.FTrRunnersWidth / 2 + 0.5f) {
      C.surface.bounce = 0;
      ball->UpdateFallSound();
    }
  }
  if (type == 8) FistContact(M, P, at);
  if (ball && ball->Rubber && (type == 3 || type == 4 || type == 10 || type == 11))
    RubberContact(M, P, C, at);
}

// The punch rule: a standing quibb's bone joins a contact only when the
// other body comes faster than Threshold (squared), so a slow hit bounces
// off a quibb that stays standing. Null on both sides: no joint.
void AttachContact(TGameContext& M, const TContactPair& P, bool PunchRule, float Threshold,
                   const dContact& C) {
  dBodyID attachA = P.BodyA ? P.BodyA->ID() : nullptr;
  dBodyID attachB = P.BodyB ? P.BodyB->ID() : nullptr;
  if (PunchRule) {
    if (!IsBall(P.BodyA) && !P.BodyA->IsEnabled() && SquaredSpeed(*P.BodyB) < Threshold)
      attachA = nullptr;
    else if (!IsBall(P.BodyB) && !P.BodyB->IsEnabled() && SquaredSpeed(*P.BodyA) < Threshold)
      attachB = nullptr;
  }
  if (!attachA && !attachB) return;
  const dJointID j = dJointCreateContact(M.World().ID(), M.ContactGroup().ID(), &C);
  dJointAttach(j, attachA, attachB);
}

}  // namespace

void UGameContext::NearCallback(void* Data, dxGeom* GA, dxGeom* GB) {
  TGameContext& m = *static_cast<TGameContext*>(Data);
  const TODEGeom& geomA = CheckedGeom(GA);
  const TODEGeom& geomB = CheckedGeom(GB);
  TContactPair pair{geomA, geomB, UODEWrapper::GameBody(geomA), UODEWrapper::GameBody(geomB)};
  pair.Type = ClassifyPair(m, pair);
  if (pair.Type == 0) return;
  const float mu = PairFriction(m, pair);

  std::array<dContact, kMaxContacts> contacts;
  const int32_t n = geomA.Collide(geomB, kMaxContacts, &contacts[0].geom, int32_t(sizeof(dContact)));
  if (n <= 0) return;
  if (HasBall(pair.Type)) pair.Ball = &WhoIsBallHere(pair.BodyA, pair.BodyB);
  if (SpecialContact(m, pair)) return;

  const bool punchRule = !m.DevFlags().FCheatStrikeMode && pair.BodyA && pair.BodyB;
  const float threshold = punchRule ? m.PunchThreshold() : 0;
  for (int32_t i = 0; i < n; ++i) {
    dContact& c = contacts[size_t(i)];
    ShapeContact(m, pair, mu, c);
    AttachContact(m, pair, punchRule, threshold, c);
  }
}

// ---------------------------------------------------------------- frame update

void TGameContext::SetIdle(bool On) {
  if (On) {
    FIdle.FBoringSoundTimer = UGUtils::RandomRange(8, 12);
    if (!(FIdle.FIdleTime > 0)) {
      FIdle.FIdleTime = 1;
      FIdle.FNextIdlePick = 1;
    }
  } else {
    FIdle.FBoringSoundTimer = 0;
    FIdle.FIdleTime = 0;
  }
}

int32_t TGameContext::Update(float TimeScale) {
  const float s = TimeScale > 0 ? TimeScale : 0;
  const TFrameTimes t = AdvanceClock(s);
  const int32_t steps = DueSteps(t.Delta);
  FGameData->IntervalTimers().Update(t.Dt);
  FadeMusic(s, t.DeltaUi);
  UpdateScene(t);
  UpdateIdleQuibbs(t);
  UpdateSeagulls();
  UpdateBonusItems(t.Dt);
  UpdateOverlay(t);
  FLane.Follow(t.Dt);
  FBonusBoard.ChooseMegatronSide(true);
  return steps;
}

// The frame's times: the game timer's step (a step beyond any real frame cut
// down), the same scaled by the running state, and the interface clock's.
TGameContext::TFrameTimes TGameContext::AdvanceClock(float Scale) {
  double frame = FGameData->GameTimer->Delta;
  if (!(frame > 0)) frame = 0;
  if (frame > kMaxFrameTime) frame = kMaxFrameTime;
  TFrameTimes t;
  t.Delta = float(frame);
  t.DeltaUi = float(FGameData->InterfaceTimer->Delta);
  t.Dt = Scale * t.Delta;
  FClock.FStepLength = kStepTime * Scale;
  FClock.FGameTime += t.Dt;
  return t;
}

// The physics keeps its own cadence whatever the slow motion: the steps owed
// by Delta of unscaled time.
int32_t TGameContext::DueSteps(float Delta) {
  int32_t steps = 0;
  FClock.FStepAccumulator += Delta;
  while (FClock.FStepAccumulator >= kStepTime) {
    ++steps;
    FClock.FStepAccumulator -= kStepTime;
  }
  return steps;
}

// The music fades with the interface clock and follows slow motion only at
// full volume. The player's setting is only ever read here: the engine gets
// the faded level, the setting keeps what the player chose.
void TGameContext::FadeMusic(float Scale, float DeltaUi) {
  if (FClock.FMusicFadeOut)
    FClock.FMusicFactor = std::max(0.0f, FClock.FMusicFactor - 4 * DeltaUi);
  else
    FClock.FMusicFactor = std::min(1.0f, FClock.FMusicFactor + DeltaUi);
  IGBassEngine& sound = *FGameData->Sound;
  sound.SetTempo(Scale != 0 && FClock.FMusicFactor >= 1 ? UGUtils::ClampFloat(100 * Scale, 10, 1000)
                                                        : 100.0f);
  sound.SetMusicVolume(int32_t(UGUtils::Round(double(FGameData->GetMusicVolume()) * FClock.FMusicFactor)));
}

// The level's moving scenery and the effects' clocks; the quibbs' fright.
void TGameContext::UpdateScene(const TFrameTimes& T) {
  FCinematics.AdvanceShark(T.Delta);
  FCinematics.AdvanceBoom(T.Dt);
  if (FDrawWater) FWater->Update(T.Dt);
  FOilPath->Time += T.Dt;
  for (auto& p : FPenguins) p->Update(T.Dt);
  QuibbFear(T.Dt);
}

// Idle quibbs grow livelier the longer they wait for the ball, and mutter
// now and then; then every quibb moves on (a frightened one in real time).
void TGameContext::UpdateIdleQuibbs(const TFrameTimes& T) {
  const float dt = T.Dt;
  if (FIdle.FIdleTime > 0 && !FQuibbs.empty()) {
    FIdle.FIdleTime += dt;
    if (FIdle.FIdleTime >= FIdle.FNextIdlePick) {
      FIdle.FNextIdlePick = FIdle.FIdleTime + UGUtils::RandomRange(0.1f, 1.0f);
      PickIdleSequence(*FQuibbs[size_t(UGUtils::RandomInt(int32_t(FQuibbs.size())))]);
    }
  }
  if (FIdle.FBoringSoundTimer > 0 && !FQuibbs.empty()) {
    FIdle.FBoringSoundTimer -= dt;
    if (!(FIdle.FBoringSoundTimer > 0)) {
      FGameData->Sound->PlaySound("Boring" + UGUtils::IntToStr(1 + UGUtils::RandomInt(7)));
      FIdle.FBoringSoundTimer = UGUtils::RandomRange(7, 15);
    }
  }
  for (auto& q : FQuibbs) q->Update(q->Sequence == "Fear4" ? T.Delta : dt);
}

// A waiting quibb that finished its last idle play picks another: the
// longer the wait, the wilder; the front quibb never jumps.
void TGameContext::PickIdleSequence(TQuibb& Q) const {
  if (Q.IsRagdollActive()) return;
  bool eligible = Q.Sequence == "Idle";
  for (const char* name : kIdleSequences)
    if (Q.Sequence == name) eligible = Q.AnimFinished();
  if (!eligible) return;
  const int32_t most = FIdle.FIdleTime <= 40 ? 3 : FIdle.FIdleTime <= 120 ? 4 : 5;
  const int32_t r = UGUtils::RandomInt(most + 1);
  if (r == 0) {
    Q.PlaySequence("Idle");
    return;
  }
  std::string name = kIdleSequences[size_t(r - 1)];
  if (Q.Index == 0 && (name == "JumpOnce" || name == "HighJump")) name = "Tease1";
  Q.PlaySequence(name);
}

// Seagulls fetch quibbs and balls that fell off into the sea.
void TGameContext::UpdateSeagulls() {
  if (!FSeagulls || FCorpseCleaner->IsActive()) return;
  if (!IsBonusActive(TBonus::LargeQuibbs) && !IsBonusActive(TBonus::SmallQuibbs) && FallenCount() != 10)
    for (auto& q : FQuibbs)
      if (q->GetPhysPosition().Z < -40 && !q->HasSeagull()) {
        q->RunSeagull();
        q->Hit({0, 0, 10000});
      }
  if (!IsBonusActive(TBonus::LargeBall) && !IsBonusActive(TBonus::SmallBall) && FallenCount() == 0)
    for (auto& b : FBalls)
      if (b->GetPosition().Z < -40 && !b->HasSeagull()) {
        b->AttachSeagull();
        b->SetAngularVel(TGVector3{0, 0, 0});
        b->AddForce(0, 0, 500000);
      }
}

// The pickups move on; a finished one leaves the list (the last takes its
// place).
void TGameContext::UpdateBonusItems(float Dt) {
  for (size_t i = 0; i < FBonusItems.size();) {
    if (FBonusItems[i]->Update(Dt)) {
      ++i;
      continue;
    }
    FBonusItems[i] = std::move(FBonusItems.back());
    FBonusItems.pop_back();
  }
}

// A waiting celebration starts once its delay is over (the highest streak
// first, the others dropped); the overlay animotions and particles move on.
void TGameContext::UpdateOverlay(const TFrameTimes& T) {
  const float dt = T.Dt;
  FOverlay.Update(dt, T.Delta);

  FParticles->Update(dt);
  FParticlesMul->Update(dt);
}

// ---------------------------------------------------------------- physics step

// A ragdoll that blew up is put back together behind the pin deck and drops
// there, with its number and its place in the rack's list.
void TGameContext::RebuildBrokenQuibbs() {
  for (size_t i = 0; i < FQuibbs.size(); ++i) {
    TQuibb& old = *FQuibbs[i];
    if (!old.IsRagdollActive() || !HasNaN(old.GetPhysPosition())) continue;
    const bool tracked = FTrackedQuibb == &old;
    const int32_t number = old.Index;
    FreeQuibb(i);
    auto q = std::make_unique<TQuibb>(number, FPhysics.World(), FPhysics.Space(), *FGameData, *FSequences,
                                      FTuning.FQuibbsScale, 0.0f, FTuning.FQuibbsMass, false, false);
    q->Position = {UGUtils::RandomRange(-16, 16), 888, FLevelId == 1 ? 400.0f : -70.0f};
    q->Angles = {0, 0, 0};
    q->PlaySequence("Idle");
    q->CancelBlend();
    q->Update(0);
    q->Hit({1, 1, 1});
    if (tracked) FTrackedQuibb = q.get();
    FQuibbs.push_back(std::move(q));
    std::swap(FQuibbs[i], FQuibbs.back());
  }
}

void TGameContext::PhysicsStep() {
  if (!(FClock.FStepLength > 0)) return;
  if (StandingCount() == 0)
    for (auto& b : FBalls) b->JumpRequested = false;
  for (auto& b : FBalls) b->Step(FClock.FStepLength);
  for (auto& q : FQuibbs) q->ApplyForces();
  FCorpseCleaner->Update(FClock.FStepLength);
  for (auto& t : FTrackObjects)
    for (auto& b : FBalls) t->InteractWithBall(*b);

  // A NaN in the space stops ODE's walk over it, whatever put it there.
  RebuildBrokenQuibbs();
  FPhysics.Collide(this, &UGameContext::NearCallback);
  FPhysics.Step(FClock.FStepLength);

  RebuildBrokenQuibbs();

  if (!FBalls.empty() && !FDevFlags.FOilPaintMode) {
    TBall& b = *FBalls.front();
    if (b.TrailTexture != FOilPath->TextureName) {
      FOilPath->BreakPath();
      FOilPath->TextureName = b.TrailTexture;
    }
    if (!b.TrailTexture.empty()) {
      const TGVector3 p = b.GetPosition();
      if (p.Z <= b.Radius() + FLane.Measures().FTrFloorHeight + 0.5f)
        FOilPath->AddPoint({p.X, p.Y});
      else
        FOilPath->BreakPath();
    }
  }

  CheckPickups();
  ++FClock.FStepCount;
}
