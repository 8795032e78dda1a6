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

// ODE's walk over the space runs the rules through this: an error must not
// unwind through ODE (the space would stay locked), so the first one is kept
// and raised again after the walk, and the rest of the pass is skipped.
void GuardedNearCallback(void* Data, dGeomID A, dGeomID B) {
  auto* match = static_cast<TGameContext*>(Data);
  if (match->FCollideError) return;
  try {
    UGameContext::NearCallback(Data, A, B);
  } catch (...) {
    match->FCollideError = std::current_exception();
  }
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
      return FBodyAndGroundFriction;
    case 3:
      return FBallAndGroundFriction;
    case 4:
      return Large ? 0.0f : FBodyAndBallFriction;
    case 5:
      return FBodyAndBodyFriction;
    case 6:
      return FBallAndBallFriction;
    case 10:
      return FOilBallAndGroundFriction;
    case 11:
      return Large ? 0.0f : FOilBallAndBodyFriction;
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
  if (shieldsHold) return FShieldsRagdollPunchForceSq;
  if (IsBonusActive(TBonus::LargeQuibbs) || IsBonusActive(TBonus::ExtraSpeed))
    return FRagdollPunchForceSq / 2;
  return FRagdollPunchForceSq;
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
  return FPlayer == 0 ? FGameData->FPlayer1 : FGameData->FPlayer2;
}

// ---------------------------------------------------------------- near callback

void UGameContext::NearCallback(void* Data, dxGeom* GA, dxGeom* GB) {
  TGameContext& m = *static_cast<TGameContext*>(Data);
  const TODEGeom& geomA = CheckedGeom(GA);
  const TODEGeom& geomB = CheckedGeom(GB);
  TGameODEBody* bodyA = UODEWrapper::GameBody(geomA);
  TGameODEBody* bodyB = UODEWrapper::GameBody(geomB);
  if (!bodyA && !bodyB) return;
  if (bodyA && bodyB) {
    if (bodyA->ConnectedTo(*bodyB)) return;
    const bool enA = bodyA->IsEnabled(), enB = bodyB->IsEnabled();
    if (!enA && !enB) return;
    if (m.FCorpseCleaner->IsActive() && !(enA && enB)) return;
  }
  // A sand ball hit earlier in this pass is as good as broken.
  for (TBall* b : m.FPendingBreaks)
    if (b == bodyA || b == bodyB) return;

  const uint8_t type = GetContactType(geomA, geomB);
  if (type == 0) return;
  if (type == 15)
    for (const TGameODEBody* b : {bodyA, bodyB})
      if (b && b->GetPosition().Y < 750) return;

  const auto largeBall = [&] {
    for (TGameODEBody* b : {bodyA, bodyB})
      if (auto* ball = dynamic_cast<TBall*>(b); ball && ball->Radius() > m.FBallRadius) return true;
    return false;
  };
  const bool hasBall = type == 3 || type == 4 || type == 6 || type == 10 || type == 11 || type == 12;
  float mu = m.ContactFriction(type, (type == 4 || type == 11) && largeBall());

  std::array<dContact, kMaxContacts> contacts;
  const int32_t n = geomA.Collide(geomB, kMaxContacts, &contacts[0].geom, int32_t(sizeof(dContact)));
  if (n <= 0) return;

  TBall* ball = hasBall ? &WhoIsBallHere(bodyA, bodyB) : nullptr;
  if (type == 3 || type == 4 || type == 6 || type == 12) {
    if (ball->Rocket) {
      // A rocket flies through the scene; what it strikes makes it explode.
      const TODEGeom& other = UODEWrapper::GameBody(geomA) == ball ? geomB : geomA;
      if (type == 3 && other.Tag != ODEClasses::kTagLevelPlane6) return;
      if (type == 4 && m.IsBonusActive(TBonus::SmallQuibbs)) return;
      ball->PathEnded = true;
      return;
    }
  }
  IGBassEngine& sound = *m.FGameData->Sound;
  if (type == 12) sound.PlaySound("BallHit");
  if (type == 3 || type == 10) {
    const TGVector3 p = ball->GetPosition();
    const TGVector3 v = ball->GetLinearVel();
    if (p.Z > m.FTrFloorHeight - 5 && v.Y > 50 && p.Y < m.FTrFwdDist && !ball->Rocket) {
      m.FRollSoundTime = 0;
      sound.PlaySound(v.Y < 220 ? "RollSlow" : v.Y > 250 ? "RollFast" : "RollNormal");
    }
  }
  if ((type == 4 || type == 11 || type == 12) && ball->Sand && !ball->IsBroken()) {
    // The pieces are made once ODE's walk over the space is over.
    m.FPendingBreaks.push_back(ball);
    if (type == 12) return;
    TQuibb& q = WhoIsQuibbHere(bodyA, bodyB);
    if (TBone* body1 = q.FindBone("Body1")) body1->SetEnabled(true);
    return;
  }

  const bool punchRule = !m.FCheatStrikeMode && bodyA && bodyB;
  const float threshold = punchRule ? m.PunchThreshold() : 0;
  for (int32_t i = 0; i < n; ++i) {
    dContact& c = contacts[size_t(i)];
    c.surface.mode = dContactBounce;
    c.surface.mu = mu;
    c.surface.mu2 = 0;
    c.surface.bounce = 0.5;
    c.surface.bounce_vel = 0.1;
    const TGVector3 at = {float(c.geom.pos[0]), float(c.geom.pos[1]), float(c.geom.pos[2])};

    if (type == 3 || type == 10) {
      if (ball->IsDice()) {
        c.surface.bounce = 0;
      } else if (std::fabs(c.geom.normal[2]) < 0.5) {
        c.surface.mu = 0;
        c.surface.bounce = 0;
      } else if (ball->GetPosition().Z < ball->Radius() + m.FTrFloorHeight - m.FTrRunnersWidth / 2 + 0.5f) {
        c.surface.bounce = 0;
        ball->UpdateFallSound();
      }
    }
    if (type == 8) {
      TQuibb& q = WhoIsQuibbHere(bodyA, bodyB);
      TGameODEBody* fist = bodyA && bodyA->Kind == kKindBone ? bodyB : bodyA;
      if (!q.Punched && fist) {
        TGVector3 v = fist->GetLinearVel();
        if (v.Z < 10) v.Z = 10;
        if (at.Z > m.FTrFloorHeight) {
          m.SpawnCrunch(at, v);
          sound.PlaySound("Boxer");
        }
        q.Hit(UGUtils::Vec3Scale(v, 150));
        q.Punched = true;
        if (TPlayer* p = m.TurnProfile()) ++p->BoxCount;
      }
    }
    if (ball && ball->Rubber && (type == 3 || type == 4 || type == 10 || type == 11)) {
      c.surface.mode |= dContactSoftERP | dContactSoftCFM;
      c.surface.soft_erp = 0.8;
      c.surface.soft_cfm = 0.0003;
      ball->ContactNormal = {float(c.geom.normal[0]), float(c.geom.normal[1]), float(c.geom.normal[2])};
      ball->ContactDepth = float(c.geom.depth);
      const TGVector3 p = ball->GetPosition();
      if (type == 4 || type == 11) {
        if (p.Z > 0) {
          c.surface.bounce = 3.0;
          c.surface.mu = 0;
          ball->JumpRequested = true;
          sound.PlaySound("RBHit");
          for (TGameODEBody* b : {bodyA, bodyB})
            if (b && b->Kind == kKindBone && b->Owner && !b->Owner->Punched) {
              m.SpawnCrunch(at, ball->GetLinearVel());
              b->Owner->Punched = true;
              break;
            }
        }
      } else if (ball->SinceJump > 0.1f && ball->BounceArmed && p.Y < 870 && p.Z > 0) {
        ball->BounceArmed = false;
        sound.PlaySound("RBBux");
        ball->SmokeTimer = 0.2f;
      }
    }

    dBodyID attachA = bodyA ? bodyA->ID() : nullptr;
    dBodyID attachB = bodyB ? bodyB->ID() : nullptr;
    if (punchRule) {
      if (!IsBall(bodyA) && !bodyA->IsEnabled() && SquaredSpeed(*bodyB) < threshold)
        attachA = nullptr;
      else if (!IsBall(bodyB) && !bodyB->IsEnabled() && SquaredSpeed(*bodyA) < threshold)
        attachB = nullptr;
    }
    if (!attachA && !attachB) continue;
    const dJointID j = dJointCreateContact(m.FWorld->ID(), m.FContactGroup->ID(), &c);
    dJointAttach(j, attachA, attachB);
  }
}

// ---------------------------------------------------------------- frame update

void TGameContext::SetIdle(bool On) {
  if (On) {
    FBoringSoundTimer = UGUtils::RandomRange(8, 12);
    if (!(FIdleTime > 0)) {
      FIdleTime = 1;
      FNextIdlePick = 1;
    }
  } else {
    FBoringSoundTimer = 0;
    FIdleTime = 0;
  }
}

int32_t TGameContext::Update(float TimeScale) {
  const float s = TimeScale > 0 ? TimeScale : 0;
  double frame = FGameData->GameTimer->Delta;
  if (!(frame > 0)) frame = 0;
  if (frame > kMaxFrameTime) frame = kMaxFrameTime;
  const float delta = float(frame);
  const float deltaUi = float(FGameData->InterfaceTimer->Delta);
  FStepLength = kStepTime * s;
  const float dt = s * delta;
  FGameTime += dt;

  int32_t steps = 0;
  FStepAccumulator += delta;
  while (FStepAccumulator >= kStepTime) {
    ++steps;
    FStepAccumulator -= kStepTime;
  }

  FGameData->IntervalTimers().Update(dt);

  // The music fades with the interface clock and follows slow motion only
  // at full volume. The player's setting is only ever read here: the engine
  // gets the faded level, the setting keeps what the player chose.
  if (FMusicFadeOut)
    FMusicFactor = std::max(0.0f, FMusicFactor - 4 * deltaUi);
  else
    FMusicFactor = std::min(1.0f, FMusicFactor + deltaUi);
  IGBassEngine& sound = *FGameData->Sound;
  sound.SetTempo(s != 0 && FMusicFactor >= 1 ? UGUtils::ClampFloat(100 * s, 10, 1000) : 100.0f);
  sound.SetMusicVolume(int32_t(UGUtils::Round(double(FGameData->GetMusicVolume()) * FMusicFactor)));

  if (FSharkActive) FSharkTime += delta;
  if (FBoomActive) FBoomTime += dt;

  if (FDrawWater) FWater->Update(dt);
  FOilPath->Time += dt;
  for (auto& p : FPenguins) p->Update(dt);
  QuibbFear(dt);

  // Idle quibbs grow livelier the longer they wait for the ball.
  if (FIdleTime > 0 && !FQuibbs.empty()) {
    FIdleTime += dt;
    if (FIdleTime >= FNextIdlePick) {
      FNextIdlePick = FIdleTime + UGUtils::RandomRange(0.1f, 1.0f);
      TQuibb& q = *FQuibbs[size_t(UGUtils::RandomInt(int32_t(FQuibbs.size())))];
      if (!q.IsRagdollActive()) {
        bool eligible = q.Sequence == "Idle";
        for (const char* name : kIdleSequences)
          if (q.Sequence == name) eligible = q.AnimFinished();
        if (eligible) {
          const int32_t most = FIdleTime <= 40 ? 3 : FIdleTime <= 120 ? 4 : 5;
          const int32_t r = UGUtils::RandomInt(most + 1);
          if (r == 0) {
            q.PlaySequence("Idle");
          } else {
            std::string name = kIdleSequences[size_t(r - 1)];
            if (q.Index == 0 && (name == "JumpOnce" || name == "HighJump")) name = "Tease1";
            q.PlaySequence(name);
          }
        }
      }
    }
  }
  if (FBoringSoundTimer > 0 && !FQuibbs.empty()) {
    FBoringSoundTimer -= dt;
    if (!(FBoringSoundTimer > 0)) {
      sound.PlaySound("Boring" + UGUtils::IntToStr(1 + UGUtils::RandomInt(7)));
      FBoringSoundTimer = UGUtils::RandomRange(7, 15);
    }
  }

  for (auto& q : FQuibbs) q->Update(q->Sequence == "Fear4" ? delta : dt);

  // Seagulls fetch quibbs and balls that fell off into the sea.
  if (FSeagulls && !IsBonusActive(TBonus::LargeQuibbs) && !IsBonusActive(TBonus::SmallQuibbs) &&
      FallenCount() != 10 && !FCorpseCleaner->IsActive())
    for (auto& q : FQuibbs)
      if (q->GetPhysPosition().Z < -40 && !q->HasSeagull()) {
        q->RunSeagull();
        q->Hit({0, 0, 10000});
      }
  if (FSeagulls && !IsBonusActive(TBonus::LargeBall) && !IsBonusActive(TBonus::SmallBall) &&
      FallenCount() == 0 && !FCorpseCleaner->IsActive())
    for (auto& b : FBalls)
      if (b->GetPosition().Z < -40 && !b->HasSeagull()) {
        b->AttachSeagull();
        b->SetAngularVel(TGVector3{0, 0, 0});
        b->AddForce(0, 0, 500000);
      }

  for (size_t i = 0; i < FBonusItems.size();) {
    if (FBonusItems[i]->Update(dt)) {
      ++i;
      continue;
    }
    FBonusItems[i] = std::move(FBonusItems.back());
    FBonusItems.pop_back();
  }

  const std::array<bool*, 6> pending = {&FPendingSpare,        &FPendingStrike,     &FPendingDoubleStrike,
                                        &FPendingTripleStrike, &FPendingFourStrike, &FPendingFiveStrike};
  constexpr std::array<int32_t, 6> kCelebrations = {2, 3, 4, 5, 14, 15};
  for (size_t i = 0; i < pending.size(); ++i) {
    if (!*pending[i]) continue;
    if (FCelebrationDelay > 0) {
      FCelebrationDelay -= dt;
    } else {
      const IGAnimotionPtr& a = FAnimotions[size_t(kCelebrations[i])];
      a->SetVisible(true);
      a->SetTime(0);
      for (bool* flag : pending) *flag = false;
    }
    break;
  }

  FAnimotions[0]->Update(dt * 0.2);
  FAnimotions[1]->Update(dt * 0.2);
  for (int32_t i = 2; i < UGameContext::kAnimotionCount; ++i) {
    if (i == 6) continue;
    const IGAnimotionPtr& a = FAnimotions[size_t(i)];
    a->Update(delta);
    if (a->IsFinished()) a->SetVisible(false);
  }

  FParticles->Update(dt);
  FParticlesMul->Update(dt);

  if (FTrackWidth < FTrackWidthTarget)
    FTrackWidth =
        std::min(FTrackWidthTarget, FTrackWidth + ((FTrackWidthTarget - FTrackWidth) * 5 + 10) * dt);
  else if (FTrackWidth > FTrackWidthTarget)
    FTrackWidth =
        std::max(FTrackWidthTarget, FTrackWidth - ((FTrackWidth - FTrackWidthTarget) * 5 + 10) * dt);

  FMegatronGood = true;
  return steps;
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
    auto q = std::make_unique<TQuibb>(number, *FWorld, *FSpace, *FGameData, *FSequences, FQuibbsScale, 0.0f,
                                      FQuibbsMass, false, false);
    q->Position = {UGUtils::RandomRange(-16, 16), 888, FGameData->LevelId() == 1 ? 400.0f : -70.0f};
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
  if (!(FStepLength > 0)) return;
  if (StandingCount() == 0)
    for (auto& b : FBalls) b->JumpRequested = false;
  for (auto& b : FBalls) b->Step(FStepLength);
  for (auto& q : FQuibbs) q->ApplyForces();
  FCorpseCleaner->Update(FStepLength);
  for (auto& t : FTrackObjects)
    for (auto& b : FBalls) t->InteractWithBall(*b);

  // A NaN in the space stops ODE's walk over it, whatever put it there.
  RebuildBrokenQuibbs();
  FCollideError = nullptr;
  FPendingBreaks.clear();
  FSpace->Collide(this, &GuardedNearCallback);
  for (TBall* b : FPendingBreaks) b->SandBallBreak();
  FPendingBreaks.clear();
  if (FCollideError) {
    FContactGroup->Empty();
    std::rethrow_exception(std::exchange(FCollideError, nullptr));
  }
  dWorldQuickStep(FWorld->ID(), FStepLength);
  FContactGroup->Empty();

  RebuildBrokenQuibbs();

  if (!FBalls.empty() && !FOilPaintMode) {
    TBall& b = *FBalls.front();
    if (b.TrailTexture != FOilPath->TextureName) {
      FOilPath->BreakPath();
      FOilPath->TextureName = b.TrailTexture;
    }
    if (!b.TrailTexture.empty()) {
      const TGVector3 p = b.GetPosition();
      if (p.Z <= b.Radius() + FTrFloorHeight + 0.5f)
        FOilPath->AddPoint({p.X, p.Y});
      else
        FOilPath->BreakPath();
    }
  }

  CheckPickups();
  ++FStepCount;
}
