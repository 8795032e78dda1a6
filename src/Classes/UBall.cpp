#include "UBall.h"

#include <cmath>

#include "UGBaseAppData.h"
#include "UGBassEngine.h"
#include "UGModel.h"
#include "UGResManager.h"
#include "UGUtils.h"
#include "UParticleClasses.h"
#include "URagDoll.h"
#include "USimpleParticles.h"

namespace {

TGVector3 Add(const TGVector3& A, const TGVector3& B) {
  return {A.X + B.X, A.Y + B.Y, A.Z + B.Z};
}
TGVector3 Sub(const TGVector3& A, const TGVector3& B) {
  return {A.X - B.X, A.Y - B.Y, A.Z - B.Z};
}
TGVector3 Mul(const TGVector3& A, float S) {
  return {A.X * S, A.Y * S, A.Z * S};
}
float Dot(const TGVector3& A, const TGVector3& B) {
  return A.X * B.X + A.Y * B.Y + A.Z * B.Z;
}
float Length(const TGVector3& A) {
  return std::sqrt(Dot(A, A));
}
TGVector3 Normalize(const TGVector3& A) {
  const float l = Length(A);
  return l > 0 ? Mul(A, 1 / l) : TGVector3{0, 0, 0};
}
float U(float Lo, float Hi) {
  return UGUtils::RandomRange(Lo, Hi);
}

constexpr float kOneDegree = 0.0174533f;
constexpr float kSeagullLimit = 0.4363323f;

void SetUniversalStops(dJointID J, float Lo, float Hi, float Bounce, float StopErp, float StopCfm,
                       bool WithCfm) {
  dJointSetUniversalParam(J, dParamLoStop, Lo);
  dJointSetUniversalParam(J, dParamHiStop, Hi);
  dJointSetUniversalParam(J, dParamLoStop2, Lo);
  dJointSetUniversalParam(J, dParamHiStop2, Hi);
  dJointSetUniversalParam(J, dParamFudgeFactor, 1);
  dJointSetUniversalParam(J, dParamFudgeFactor2, 1);
  dJointSetUniversalParam(J, dParamBounce, Bounce);
  dJointSetUniversalParam(J, dParamBounce2, Bounce);
  dJointSetUniversalParam(J, dParamStopERP, StopErp);
  dJointSetUniversalParam(J, dParamStopERP2, StopErp);
  if (WithCfm) {
    dJointSetUniversalParam(J, dParamStopCFM, StopCfm);
    dJointSetUniversalParam(J, dParamStopCFM2, StopCfm);
  }
}

}  // namespace

// ------------------------------------------------------------ T3DSpline

void T3DSpline::AddKey(const TGVector3& Point, double Time) {
  X.SetKey(Time, Point.X);
  Y.SetKey(Time, Point.Y);
  Z.SetKey(Time, Point.Z);
}

TGVector3 T3DSpline::Evaluate(double Time) const {
  return {float(X.GetP(Time)), float(Y.GetP(Time)), float(Z.GetP(Time))};
}

// ------------------------------------------------------------ TBall

TBall::TBall(TGBaseAppData& AGameData, const TODEWorld& AWorld, TODESpace& ASpace, float AMass, float ARadius,
             TParticleSystem& AAddSystem, TParticleSystem& AAlphaSystem, bool IsDiceBall)
    : TGameODEBody(AWorld),
      GameData(AGameData),
      World(AWorld),
      Space(ASpace),
      AddSystem(AAddSystem),
      AlphaSystem(AAlphaSystem),
      Mass(AMass),
      Path(std::make_unique<T3DSpline>()),
      ShownRadius(ARadius) {
  dMass m;
  if (IsDiceBall) {
    dMassSetBoxTotal(&m, 500, 5, 5, 5);
    TODEBody::SetMass(m);
    DiceBox = std::make_unique<TODEBox>(&Space, 5, 5, 5);
    DiceBox->SetBody(this);
    DiceBox->SetData(DiceBox.get());
    ShownRadius = 5;
  } else {
    dMassSetSphereTotal(&m, AMass, ARadius);
    TODEBody::SetMass(m);
    Sphere = std::make_unique<TODESphere>(&Space, ARadius);
    Sphere->SetBody(this);
    Sphere->SetData(Sphere.get());
  }
  Kind = 2;
  JointGroup = dJointGroupCreate(0);
}

TBall::~TBall() {
  SandDoll.reset();
  dJointGroupDestroy(JointGroup);
  Seagull.reset();
  Gloves.clear();
  Sphere.reset();
  DiceBox.reset();
  Path.reset();
}

float TBall::Radius() const {
  return Sphere ? Sphere->GetRadius() : 5.0f;
}

void TBall::SetRadius(float R) {
  if (Sphere) Sphere->SetRadius(R);
}

void TBall::SetMass(float M) {
  dMass m;
  dMassSetSphereTotal(&m, M, Radius());
  TODEBody::SetMass(m);
}

void TBall::SetRocket(bool Flag) {
  Rocket = Flag;
  SetGravity(!Flag);
}

void TBall::SetFuseBurning(bool Flag) {
  if (Flag == (Fuse > 0)) return;
  Fuse = Flag ? 1.5f : 0.0f;
}

TGVector3 TBall::FusePoint() const {
  TGVector3 a1, a2, a3;
  UGUtils::AnglesToAxes(GetRotation(), a1, a2, a3);
  return Add(Add(GetPosition(), Mul(a1, -6.5f - (Fuse / 1.5f) * 3)), Mul(a2, -0.2f));
}

float TBall::TransformAngle() const {
  return (TransformTimer / 1.0f - 0.5f) * float(M_PI);
}

void TBall::SetFlying(bool Flag) {
  Flying = Flag;
  if (Flag) TrailPos = GetPosition();
}

void TBall::AddPathPoint(const TGVector3& Point, float Time) {
  Path->AddKey(Point, Time);
  PathEnd = std::max(PathEnd, Time);
}

void TBall::SetPosition(const TGVector3& Position, const TGVector3& Forward, const TGVector3& Up,
                        const TGVector3& Side) {
  SetPosition(Position);
  FallHeight = Position.Z;
  if (int32_t(Gloves.size()) == kGloveCount) PlaceGloves(Position, Forward, Side, Up);
}

void TBall::SetVelocity(const TGVector3& V) {
  SetLinearVel(V);
  for (auto& g : Gloves) g->SetLinearVel(V);
}

void TBall::PlaceGloves(const TGVector3& Position, const TGVector3& Forward, const TGVector3& Side,
                        const TGVector3& Up) {
  (void)Forward;
  Gloves[0]->SetPosition(Sub(Position, Mul(Up, 8)));
  for (int32_t chain = 0; chain < 2; ++chain) {
    const TGVector3 s = chain == 0 ? Side : Mul(Side, -1);
    const TGVector3 d = Normalize(Add(s, {0, 0, 0.3f}));
    const TGVector3 angles = UGUtils::DirectionToAngles(d);
    const float along[3] = {6, 10, 15};
    for (int32_t i = 0; i < 3; ++i) {
      TGameODEBody& b = *Gloves[size_t(1 + chain * 3 + i)];
      b.SetPosition(Add(Position, Mul(d, along[i])));
      b.SetRotation(angles);
    }
  }
}

void TBall::AttachGloves(const TGVector3& Forward, const TGVector3& Side, const TGVector3& Up) {
  if (!Gloves.empty()) return;
  const TGVector3 p = GetPosition();
  auto anchor = std::make_unique<TBox>(World, &Space, 2.0f, TGVector3{8, 8, 8}, true);
  anchor->Kind = 1;
  Gloves.push_back(std::move(anchor));
  for (int32_t chain = 0; chain < 2; ++chain) {
    for (int32_t i = 0; i < 3; ++i) {
      auto s = std::make_unique<TSphere>(World, &Space, 0.5f, i == 2 ? 3.0f : 2.0f, true);
      s->Kind = i == 2 ? 6 : 5;
      Gloves.push_back(std::move(s));
    }
  }
  PlaceGloves(p, Forward, Side, Up);
  const dJointID ball = dJointCreateBall(World.ID(), JointGroup);
  dJointAttach(ball, ID(), Gloves[0]->ID());
  dJointSetBallAnchor(ball, p.X, p.Y, p.Z);
  for (int32_t chain = 0; chain < 2; ++chain) {
    const TGVector3 s = chain == 0 ? Side : Mul(Side, -1);
    const TGVector3 d = Normalize(Add(s, {0, 0, 0.3f}));
    const float anchors[3] = {4, 8, 12};
    for (int32_t i = 0; i < 3; ++i) {
      TGameODEBody& nearer = i == 0 ? *Gloves[0] : *Gloves[size_t(chain * 3 + i)];
      TGameODEBody& farther = *Gloves[size_t(1 + chain * 3 + i)];
      const dJointID j = dJointCreateUniversal(World.ID(), JointGroup);
      dJointAttach(j, nearer.ID(), farther.ID());
      const TGVector3 a = Add(p, Mul(d, anchors[i]));
      dJointSetUniversalAnchor(j, a.X, a.Y, a.Z);
      dJointSetUniversalAxis1(j, Forward.X, Forward.Y, Forward.Z);
      dJointSetUniversalAxis2(j, Up.X, Up.Y, Up.Z);
      SetUniversalStops(j, -kOneDegree, kOneDegree, 1, 1, 0.01f, true);
    }
  }
  const TGVector3 v = GetLinearVel();
  for (auto& g : Gloves) {
    g->SetLinearVel(v);
    g->SetEnabled(false);
  }
}

void TBall::AttachSeagull() {
  if (Seagull) return;
  BlinkTimer = 0;
  Burning = false;
  const TGVector3 p = GetPosition();
  auto gull = std::make_unique<TBox>(World, &Space, Mass, TGVector3{10, 6, 6}, true);
  gull->Kind = 0;
  gull->SetPosition(Add(p, {0, 0, 8}));
  gull->SetRotation({0, U(0, 360), 0});
  gull->SetGravity(false);
  const dJointID j = dJointCreateUniversal(World.ID(), JointGroup);
  dJointAttach(j, gull->ID(), ID());
  dJointSetUniversalAnchor(j, p.X, p.Y, p.Z + 5);
  dJointSetUniversalAxis1(j, 1, 0, 0);
  dJointSetUniversalAxis2(j, 0, 1, 0);
  SetUniversalStops(j, -kSeagullLimit, kSeagullLimit, 0, 0.2f, 0, false);
  Seagull = std::move(gull);
}

void TBall::SandBallBreak() {
  if (!Sand) UGUtils::RaiseError("TBall.SandBallBreak", "called for non-sand ball");
  if (SandDoll) return;
  BlinkTimer = 0;
  static const TBoneParamsArray kPieces = {
      URagDoll::MakeBoneParams(URagDoll::kShapeBox, "Object01", {1.0f, -0.07f, 0.1f}, {0.5f, 0.6f, 0.7f},
                               600),
      URagDoll::MakeBoneParams(URagDoll::kShapeBox, "Object02", {-0.8f, -0.3f, 0.1f}, {0.6f, 0.6f, 0.75f},
                               600),
      URagDoll::MakeBoneParams(URagDoll::kShapeBox, "Object03", {1.3f, 0.2f, 0}, {0.4f, 0.7f, 1.0f}, 600),
      URagDoll::MakeBoneParams(URagDoll::kShapeBox, "Object04", {0, 0, -0.1f}, {0.9f, 0.6f, 0.8f}, 600),
      URagDoll::MakeBoneParams(URagDoll::kShapeBox, "Object05", {-0.1f, 0.25f, -1.15f}, {0.6f, 0.4f, 1.0f},
                               600)};
  TGModel& model = GameData.Resources->GetModel("items_ball_sand");
  const float s = Radius() / 5;
  model.RootFrame().ResetTransforms();
  model.RootFrame().UpdateMatrices(d3dx::MatrixScaling(s, s, s));
  SandDoll = std::make_unique<TRagDoll>(model, s, kPieces, World, Space);
  const TGVector3 p = GetPosition();
  TGMatrix m = d3dx::MatrixMultiply(UGUtils::AnglesToMatrix(GetRotation()), d3dx::MatrixScaling(s, s, s));
  m.m[3][0] = p.X;
  m.m[3][1] = p.Y;
  m.m[3][2] = p.Z;
  model.RootFrame().UpdateMatrices(m);
  SandDoll->SetFromModel();

  const TGVector3 v = GetLinearVel();
  const float speed = Length(v);
  const TGVector3 vh = Normalize(v);
  for (int32_t i = 0; i < SandDoll->BoneCount(); ++i) {
    TGameODEBody& piece = *SandDoll->Bones(i).Body;
    piece.Kind = 11;
    piece.SetEnabled(true);
    TGVector3 d = Normalize(Sub(piece.GetPosition(), p));
    const float along = Dot(d, vh);
    if (along < 0) d = Sub(d, Mul(vh, 2 * along));
    d = Normalize(Add(d, Mul(vh, 3)));
    d.Z = 0;
    piece.SetLinearVel(Mul(d, speed * 0.8f));
  }
  // Two axes across the flight; a ball at rest puffs round the vertical.
  const TGVector3 dir = speed > 0 ? vh : TGVector3{0, 0, 1};
  const TGVector3 helper = std::fabs(dir.Z) < 0.9f ? TGVector3{0, 0, 1} : TGVector3{1, 0, 0};
  const TGVector3 b1 = Normalize(d3dx::Vec3Cross(dir, helper));
  const TGVector3 b2 = d3dx::Vec3Cross(dir, b1);
  for (int32_t i = 0; i < 11; ++i) {
    auto puff = std::make_unique<TSandPuffParticle>();
    puff->Position = p;
    puff->Velocity = Add(Add(Mul(vh, U(60, 100)), Mul(b2, U(10, 50))), Mul(b1, U(-40, 40)));
    puff->AngularSpeed = 0;
    puff->HalfSize = Radius() < 5 ? Radius() * 2 : 10;
    puff->Frame = 18;
    puff->Color = (80u << 24) | (172u << 16) | (151u << 8) | 68u;
    puff->Gravity = {0, 0, -10};
    puff->Life = U(0.6f, 1.1f);
    AlphaSystem.AddParticle(std::move(puff));
  }
  Kind = 1;
  SetGravity(false);
  SetLinearVel({0, 0, 0});
  SetAngularVel({0, 0, 0});
  SetPosition(Add(p, {0, 0, 10}));
  SetEnabled(false);
  if (!Gloves.empty()) {
    auto anchor = std::make_unique<TBox>(World, &Space, 2.0f, TGVector3{8, 8, 8}, true);
    anchor->Kind = 1;
    Gloves[0] = std::move(anchor);
  }
  GameData.Sound->PlaySound("SandBallBreak");
}

void TBall::UpdateFallSound() {
  const float h = GetPosition().Z;
  if (h < FallHeight - 0.1f || h > FallHeight + 10) {
    FallHeight = h;
    if (h > -50 && !Rubber) GameData.Sound->PlaySound("BallFall");
  }
}

void TBall::FollowPath(double Dt) {
  PathTime += float(Dt);
  const TGVector3 at = Path->Evaluate(PathTime);
  SetPosition(at);
  const TGVector3 ahead = Sub(Path->Evaluate(PathTime + 0.1), at);
  // Past the last key the path stands still: the ball keeps its heading
  // rather than turning nose-down.
  if (Length(ahead) > 1e-6f) LastPathAngles = UGUtils::DirectionToAngles(ahead);
  SetRotation(LastPathAngles);
  if (Rocket && PathTime >= PathEnd) PathEnded = true;
}

void TBall::Step(double Dt) {
  const float dt = float(Dt);
  // 1
  ++StepCount;
  ContactNormal = {0, 0, 0};
  ContactDepth = 0;
  // 2
  if (PathTime >= 0 && !(Rocket && PathEnded)) FollowPath(Dt);
  // 3
  TotalTime += dt;
  BadControl -= dt;
  JumpCooldown = std::max(0.0f, JumpCooldown - dt);
  SmokeTimer = std::max(0.0f, SmokeTimer - dt);
  SparkTimer = std::max(0.0f, SparkTimer - dt);
  TransformTimer = std::max(0.0f, TransformTimer - dt);
  if (SinceJump >= 0) SinceJump += dt;
  // 4
  const TGVector3 p = GetPosition();
  if (p.Z < -249) Burning = false;
  // 5
  if ((Burning || SmokeTimer > 0) && !IsBroken()) {
    BurnAcc += dt;
    while (BurnAcc >= 0.05f - 1e-5f) {
      BurnAcc -= 0.05f;
      AlphaSystem.AddParticle(std::make_unique<TBurnParticle>(
          p, 5 + int32_t(UGUtils::Round(UGUtils::Random())), SmokeTimer > 0 ? 0.7f : 1.0f));
      if (Burning)
        AddSystem.AddParticle(
            std::make_unique<TBurnParticle>(p, int32_t(UGUtils::Round(UGUtils::Random() * 4)), 1.0f));
    }
  }
  // 6
  if (SparkTimer > 0) {
    SparkAcc += dt;
    while (SparkAcc >= 0.01f - 1e-5f) {
      SparkAcc -= 0.01f;
      AlphaSystem.AddParticle(std::make_unique<TSpark>(
          Add(p, {0, 2, -Radius()}), TGVector3{U(-100, 100), U(-700, -500), U(25, 30)}, 0.2f, -40.0f));
    }
  }
  // 7
  if (ElectroTimer > 0) {
    for (int32_t i = 0; i < AlphaSystem.Count(); ++i) {
      TAbstractParticle* q = AlphaSystem.Particle(i);
      if (q->Kind() == TParticleKind::ptElectroSpark) static_cast<TElectroSpark*>(q)->SetTarget(p);
    }
    const int32_t every = int32_t(UGUtils::Round(6 - 3 * ElectroTimer));
    if (every > 0 && StepCount % every == 0)
      AlphaSystem.AddParticle(std::make_unique<TElectroSpark>(
          TGVector3{ElectroSide ? 37.0f : -37.0f, 400, U(13, 23)}, p, ElectroReverse));
  }
  // 8, 9
  if (Rocket) {
    TGVector3 a1, a2, a3;
    UGUtils::AnglesToAxes(GetRotation(), a1, a2, a3);
    if (!RocketDone && PathTime >= 0)
      AddSystem.AddParticle(std::make_unique<TSpark>(
          p, Add(Add(Mul(a1, U(-500, -200)), Mul(a2, U(-30, 30))), Mul(a3, U(-20, 0))), 0.2f, -40.0f));
    if (Fuse > 0) {
      Fuse = std::max(0.0f, Fuse - dt);
      AddSystem.AddParticle(std::make_unique<TTinySpark>(
          FusePoint(), TGVector3{U(-20, 20), U(-50, 0), U(-1, 1)}, 0.2f, -40.0f));
    }
  }
  // 10
  if (Flying) {
    TGVector3 d = Sub(p, TrailPos);
    float len = Length(d);
    const TGVector3 dir = Normalize(d);
    while (len > 6) {
      AddSystem.AddParticle(
          std::make_unique<TSmokeParticle>(TrailPos, int32_t(UGUtils::Round(UGUtils::Random() * 4)), 0.5f));
      TrailPos = Add(TrailPos, Mul(dir, 6));
      len -= 6;
    }
  }
  // 11
  if (Seagull) Seagull->AddForce(0, 0, 70000);
  // 12
  if (JumpRequested) {
    SetLinearVel({0, -60, 60});
    SetAngularVel({Radius() < 5 ? -250.0f : -150.0f, 0, 0});
    JumpRequested = false;
    Jumped = true;
    SinceJump = 0;
    BounceArmed = true;
  }
  // 13
  const float r = Radius();
  if (r > ShownRadius)
    ShownRadius = std::min(r, ShownRadius + (r - ShownRadius) * 0.1f + 0.05f);
  else if (r < ShownRadius)
    ShownRadius = std::max(r, ShownRadius - (ShownRadius - r) * 0.1f - 0.05f);
  // 14
  if (SandDoll)
    for (int32_t i = 0; i < SandDoll->BoneCount(); ++i) {
      TGameODEBody& piece = *SandDoll->Bones(i).Body;
      const TGVector3 q = piece.GetPosition();
      if (std::isnan(q.X) || std::isnan(q.Y) || std::isnan(q.Z)) {
        piece.SetPosition({0, 0, 0});
        piece.SetRotation({0, 0, 0});
        piece.SetLinearVel({0, 0, 0});
        piece.SetAngularVel({0, 0, 0});
        piece.SetEnabled(false);
        UGUtils::Log("recovered ball part from nan");
      }
    }
}
