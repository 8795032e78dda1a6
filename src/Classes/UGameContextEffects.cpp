// The match's set pieces: the rocket ball's explosion with its sparks and
// extra blasts, the flight of a quibb kicked over the pin deck with the
// shark that snatches it from the sea and the splash where it lands, the ice
// fog and the auroras of the scenery, and the camera moves that show these
// moments.
#include <cmath>
#include <memory>

#include "UBall.h"
#include "UCamera.h"
#include "UDebugPrimitives.h"
#include "UGAnimotion.h"
#include "UGGraphicsDevice.h"
#include "UGModel.h"
#include "UGResManager.h"
#include "UGSprite.h"
#include "UGameContext.h"
#include "UGameData.h"
#include "UParticleClasses.h"
#include "UQuibb.h"
#include "UTrackObjects.h"

namespace {

constexpr float kPi = 3.14159265f;
// A blast reaches this far; a rocket beyond kFarFlight explodes three times.
constexpr float kBlastRadius = 50;
constexpr float kFarFlight = 1500;
// The sea the shark comes up from, and the pull the flight formula assumes.
constexpr float kSeaDepth = -300;
constexpr float kSplashZ = -249;
constexpr float kFallDeceleration = 70;

// Each axis is drawn in a statement of its own, so the random numbers are taken in the order X, Y,
// Z.
TGVector3 Uniform3(float X0, float X1, float Y0, float Y1, float Z0, float Z1) {
  const float x = UGUtils::RandomRange(X0, X1);
  const float y = UGUtils::RandomRange(Y0, Y1);
  const float z = UGUtils::RandomRange(Z0, Z1);
  return {x, y, z};
}

// The world transform lives on the device outside the state record; a draw
// that changes it puts identity back on every way out.
class TWorldTransformGuard {
 public:
  // The destructor restores identity, not the matrix that was set before. Guards therefore must
  // not be nested: the inner one would leave the rest of the outer scope drawing at the origin.
  TWorldTransformGuard(TGGraphicsDevice& Device, const TGMatrix& M) : FDevice(Device) { Set(M); }
  ~TWorldTransformGuard() { Set(d3dx::MatrixIdentity()); }
  TWorldTransformGuard(const TWorldTransformGuard&) = delete;
  TWorldTransformGuard& operator=(const TWorldTransformGuard&) = delete;

 private:
  void Set(const TGMatrix& M) {
    ZV_ASSERT(UGUtils::D3DCheck(FDevice.D3DDevice->SetTransform(rdev::TransformKind::World, M)));
  }
  TGGraphicsDevice& FDevice;
};

}  // namespace

// ---------------------------------------------------------------- rocket

void TGameContext::RocketImpact() {
  FGameData->Sound->StopSound("Firework");
  // The ball in play comes first, then the oldest ball in the list; with neither, the assertion
  // fires.
  TBall* ball = FCurrentBall ? FCurrentBall : FBalls.empty() ? nullptr : FBalls.front().get();
  ZV_ASSERT(ball);
  const TGVector3 at = ball->GetPosition();
  // This counts only the blasts after the first: an impact at Y 1600 asks for 2 more, one at
  // exactly 1500 for none. DrawRocketBoom starts them one by one as each animation runs out.
  FCinematics.SetExtraBooms(at.Y > kFarFlight ? 2 : 0);
  RocketBoom(at);

  // Both loops measure from the boom position, so RocketBoom has to run before them.
  for (auto& q : FQuibbs) {
    TGVector3 d = UGUtils::Vec3Sub(q->GetPhysPosition(), FCinematics.BoomPos());
    const float len = UGUtils::Vec3Length(d);
    if (!(len < kBlastRadius)) continue;
    // A quibb right at the centre has no direction to fly: no push.
    UGUtils::Vec3Normalize(d);
    // The push weakens with distance but does not fade to nothing: at 25 units it is 0.75 * 50000
    // = 37500, just inside the radius still about 25000, and from 50 on there is none.
    q->Hit(UGUtils::Vec3Scale(d, (100 - len) / 100 * 50000));
  }
  for (auto& t : FTrackObjects) {
    auto* obstacle = dynamic_cast<TObstacleObject*>(t.get());
    if (!obstacle) continue;
    UGUtils::Log("got one");
    if (UGUtils::Vec3Length(UGUtils::Vec3Sub(obstacle->GetPosition(), FCinematics.BoomPos())) <
        kBlastRadius) {
      UGUtils::Log("accept");
      // Unlike the quibbs, an obstacle gets the same force at any distance within the radius,
      // straight down the lane along +Y.
      obstacle->Body->AddForce(0, 17000000, 0);
    }
  }
}

void TGameContext::RocketBoom(const TGVector3& Pos) {
  FCinematics.StartBoom(Pos);
  FGameData->Sound->PlaySound("RocketBoom");
  for (int32_t i = 0; i < 101; ++i) {
    // Z starts at 0, so no spark sets off downwards. Normalizing first makes the speed depend only
    // on the 50 to 170 drawn next, not on where in the box the point fell.
    TGVector3 v = Uniform3(-100, 100, -100, 100, 0, 100);
    UGUtils::Vec3Normalize(v);
    v = UGUtils::Vec3Scale(v, UGUtils::RandomRange(50, 170));
    FParticles->AddParticle(std::make_unique<TSpark>(Pos, v, UGUtils::RandomRange(1, 1.5f), -40.0f));
  }
}

// Drawing also drives the chain of blasts: once the sequence has run out, this method ends the
// boom and may start the next one.
void TGameContext::DrawRocketBoom() {
  const TMatchCinematics& cine = FCinematics;
  if (!cine.BoomActive()) return;
  TGSequence& seq = FGameData->Resources->GetSeq("effects/comboblow");
  // The sequence plays at 15 frames a second, picked by rounding: 0.4 s shows frame 6.
  const int64_t k = UGUtils::Round(double(cine.BoomTime()) * 15);
  if (k >= 0 && k < seq.FrameCount()) {
    TGGraphicsDevice& dev = *FGameData->Device;
    // Facing the camera of the scene being drawn.
    dev.PushState();
    dev.State.ZEnable = false;
    dev.State.ZWrite = false;
    UDebugPrimitives::DrawSprite3D(dev, seq.GetFrame(int32_t(k)), UGUtils::Vec3Scale(FCamSide, 0.7f),
                                   UGUtils::Vec3Scale(FCamUp, 0.7f), FCinematics.BoomPos(), bmIntense,
                                   0xFFFFFFFFu);
    dev.PopState();
    return;
  }
  // Only a negative frame number returns here; the boom is then left running. Past the last frame
  // the code goes on to end it.
  if (k < seq.FrameCount()) return;
  if (FCinematics.EndBoom()) {
    // The offset is added to the previous blast's position, not to the impact, so a chain of
    // blasts drifts sideways and sinks by 10 to 40 each time.
    const TGVector3 offset = {UGUtils::RandomRange(-30, 30), 0, UGUtils::RandomRange(-40, -10)};
    RocketBoom(UGUtils::Vec3Add(cine.BoomPos(), offset));
  }
}

// ---------------------------------------------------------------- flight and shark

bool TGameContext::DetectQuibbFlight() {
  for (auto& q : FQuibbs) {
    const TGVector3 p = q->GetPhysPosition();
    const TGVector3 v = q->GetPhysVelocity();
    // The quibb must be beyond the deck, not yet far below it, moving on at more than 100 and
    // falling at less than 100.
    if (p.Y > 884 && p.Z > -10 && v.Z > -100 && v.Y > 100) {
      // FTrackedQuibb points into FQuibbs without owning it, so it must not be used after that
      // quibb is removed. Each call that returns true also adds one to JawsCount, so a flight
      // should be detected once.
      FTrackedQuibb = q.get();
      if (TPlayer* profile = TurnProfile()) ++profile->JawsCount;
      return true;
    }
  }
  return false;
}

void TGameContext::FollowFlyingQuibb() {
  ZV_ASSERT(FTrackedQuibb);
  const TGVector3 p = FTrackedQuibb->GetPhysPosition();
  const TGVector3 v = FTrackedQuibb->GetPhysVelocity();
  TGVector3 d = UGUtils::Vec3Sub(FCamera->Position, p);
  const float len = UGUtils::Vec3Length(d);
  if (len > 50) {
    // The goal lies on the line from the quibb to the camera, 50 units from the quibb: at a
    // distance of 200 it is a quarter of d. Closer than 50 the camera only turns.
    TGVector3 to = UGUtils::Vec3AddScaled(p, d, 50 / len);
    if (FCamera->Position.Y < 880) to.Z = 27.5f;
    FCamera->MoveTo(to);
  }
  FCamera->RotateSpeed = 10;
  FCamera->RotateTo(UGUtils::DirectionToAngles(UGUtils::Vec3Negate(d)));

  if (!(p.Z < -50) || FCinematics.SharkActive() || !(v.Z < 0)) return;
  // This solves p.Z + v.Z * t - 35 * t * t = -300 for the later root. From Z -55 at a speed of
  // -60, c is 3600 + 140 * 245 = 37900 and t about 1.92 s.
  const float c = v.Z * v.Z + 2 * kFallDeceleration * (p.Z - kSeaDepth);
  if (!(c > 0)) return;
  const float t = (v.Z + std::sqrt(c)) / kFallDeceleration;
  // Already at or below the sea's depth: there is no fall left to show.
  if (!(t > 0)) return;
  FCinematics.StartShark(p, v, float(FClock.FGameTime), t);
  TGVector3 splash = UGUtils::Vec3AddScaled(p, v, t);
  splash.Z = kSplashZ;
  // The splash height of -249 is passed before the depth of -300, so the point is moved back by
  // 0.3 s of level travel.
  splash = UGUtils::Vec3AddScaled(splash, {v.X, v.Y, 0}, -0.3f);
  PluxBurst(splash);
}

void TGameContext::DrawShark() {
  const TMatchCinematics& cine = FCinematics;
  if (!cine.SharkActive()) return;
  const float d = float(FClock.FGameTime) - cine.SharkStartTime();
  // The shark runs the quibb's fall backwards at half speed. At d = 0, u is the whole fall time
  // and the shark starts at the landing point; after twice that time u is 0 and it reaches the
  // place where the fall was first measured.
  const float u = cine.SharkDuration() - d / 2;
  TGModel& model = FGameData->Resources->GetModel("shark");
  if (model.AnimationSetCount() > 0) model.GetAnimationSet(0).SetTime(1.7f * d);
  TGVector3 at = UGUtils::Vec3AddScaled(cine.SharkStartPos(), cine.SharkVelocity(), u);
  // The same parabola as in FollowFlyingQuibb, raised by 12, so the shark starts at Z -288.
  at.Z += -35 * u * u + 12;
  TGVector3 heading = cine.SharkVelocity();
  heading.Z -= 35 * u;
  TGGraphicsDevice& dev = *FGameData->Device;
  dev.PushState();
  dev.State.BlendMode = bmNone;
  dev.State.Lighting = true;
  model.Draw(at, UGUtils::DirectionToAngles(UGUtils::Vec3Negate(heading)), 1.2f);
  dev.PopState();
}

float TGameContext::SharkFactor() const {
  return FCinematics.SharkFactor();
}

// The Y range of -130 to 70 leans back towards the thrower, while Z from 60 to 80 sends each
// particle up.
void TGameContext::PluxBurst(const TGVector3& Pos) {
  for (int32_t i = 0; i < 31; ++i) {
    auto p = std::make_unique<TPluxParticle>();
    p->Position = Pos;
    p->Velocity = Uniform3(-100, 100, -130, 70, 60, 80);
    p->Angle0 = UGUtils::RandomRange(-kPi, kPi);
    p->AngularSpeed = UGUtils::RandomRange(-kPi, kPi);
    p->Life = UGUtils::RandomRange(0.5f, 1.5f);
    FParticlesMul->AddParticle(std::move(p));
  }
}

// ---------------------------------------------------------------- scenery

void TGameContext::DrawIceFog() {
  TGModel& model = FGameData->Resources->GetModel("scene_ice_fog");
  TGGraphicsDevice& dev = *FGameData->Device;
  dev.PushState();
  dev.State.BlendMode = bmDefault;
  dev.State.ZEnable = true;
  // The fog is tested against the depth buffer but not written to it, so the blended models drawn
  // after it are not cut off by it.
  dev.State.ZWrite = false;
  dev.State.Lighting = false;
  model.Draw({0, 0, 0}, {0, 0, 0}, 1);
  dev.PopState();
}

void TGameContext::DrawAuroras() {
  TGGraphicsDevice& dev = *FGameData->Device;
  dev.PushState();
  dev.State.ZWrite = false;
  dev.State.Lighting = false;
  dev.State.CullMode = 0;
  {
    // The rotation stands the flat animations upright and row 3 then moves them. DrawScene has put
    // the camera at the origin by now, so the offset is measured from the viewer and the auroras
    // never come nearer.
    TGMatrix m = d3dx::MatrixRotationX(UGUtils::DegToRad(-90));
    m.m[3][0] = -300;
    m.m[3][1] = 1000;
    m.m[3][2] = 400;
    const TWorldTransformGuard world(dev, m);
    FOverlay.Animotion(0).Draw(true);
    FOverlay.Animotion(1).Draw(true);
  }
  dev.PopState();
}

// ---------------------------------------------------------------- camera helpers

void TGameContext::CamPathPos(float T, TGVector3& Pos) const {
  FCinematics.CamPathPos(T, Pos);
}

void TGameContext::SetCamPathStart(const TGVector3& P) {
  FCinematics.SetCamPathKey(0, P);
}

float TGameContext::FlightCurve(float X) const {
  return FCinematics.FlightCurve(X);
}

// Half a cosine wave, flat at both ends: 0.25 gives about 0.15, 0.5 gives 0.5, and values outside
// 0 to 1 are clamped.
float TGameContext::Ease(float X) {
  if (X < 0) return 0;
  if (X > 1) return 1;
  return 0.5f - 0.5f * std::cos(kPi * X);
}

void TGameContext::TrickCameraMove(float X) {
  const float a = FCinematics.CameraEase(X);
  const TGVector3 from = {-25, 815, 8};
  const TGVector3 to = {34, 798, 27};
  const TGVector3 at = UGUtils::Vec3AddScaled(from, UGUtils::Vec3Sub(to, from), a);
  FCamera->SetPosition(at);
  // The camera slides along a straight line but is aimed anew on each call, so the point at (0,
  // 865, 12) stays in the middle of the view. The field of view stays at 80 until other code
  // changes it.
  FCamera->SetRotation(UGUtils::DirectionToAngles(UGUtils::Vec3Sub({0, 865, 12}, at)));
  FCamera->Fov = 80;
}

// Reads the first quibb in the list, which must not be empty; a skeleton without the bone is an
// error.
void TGameContext::GetAloneQuibbHeadPos(TGVector3& Pos) const {
  ZV_ASSERT(!FQuibbs.empty());
  const TBone* head = FQuibbs.front()->FindBone("Head");
  if (!head) UGUtils::RaiseError("TGameContext.GetAloneQuibbHeadPos", "no bone Head");
  Pos = head->GetPosition();
}

void TGameContext::KnockAllQuibbs() {
  // The hit points back towards the thrower with a little lift, the same for each quibb.
  for (auto& q : FQuibbs) q->Hit({0, -50000, 10000});
}
