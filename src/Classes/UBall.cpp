/*
 * Runs a ball as an ODE body that can also follow a path, wear boxing gloves on springs, hang from
 * a seagull or break into sand pieces, and draws it. Step advances the state: it clears the last
 * contact, moves the ball along its path, runs the clocks and then emits particles from the new
 * position. Draw paints the opaque kinds, while DrawTransparent adds glass and the rocket's flare;
 * both take the ball's place from DrawPosition, so the two passes agree. The models are shared
 * through the resource manager, so a ball sets textures and poses on them just before drawing.
 */
#include "UBall.h"

#include <cmath>

#include "UDebugPrimitives.h"
#include "UGBaseAppData.h"
#include "UGBassEngine.h"
#include "UGGraphicsDevice.h"
#include "UGModel.h"
#include "UGResManager.h"
#include "UGSprite.h"
#include "UGUtils.h"
#include "UParticleClasses.h"
#include "URagDoll.h"
#include "USimpleParticles.h"
#include "UUtils.h"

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
// A vector of length 0 gives the zero vector rather than a division by zero; DrawRubber and
// SandBallBreak count on that for a missing normal and a ball at rest.
TGVector3 Normalize(const TGVector3& A) {
  const float l = Length(A);
  return l > 0 ? Mul(A, 1 / l) : TGVector3{0, 0, 0};
}
float U(float Lo, float Hi) {
  return UGUtils::RandomRange(Lo, Hi);
}

constexpr float kOneDegree = 0.0174533f;
// 25 degrees in radians, the unit ODE takes for joint stops.
constexpr float kSeagullLimit = 0.4363323f;

// Gives both axes of the joint the same limits and the same bounce. With WithCfm false StopCfm is
// ignored and the joint keeps the stop softness it was created with.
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
    // A dice ball has a set weight and size whatever AMass and ARadius say. Its Sphere stays null,
    // which is how Radius and SetRadius recognise it.
    dMassSetBoxTotal(&m, 500, 5, 5, 5);
    // The qualified name picks the base method that takes a dMass; TBall's own SetMass takes a
    // float and builds a sphere's mass from it.
    TODEBody::SetMass(m);
    DiceBox = std::make_unique<TODEBox>(&Space, 5, 5, 5);
    DiceBox->SetBody(this);
    DiceBox->SetData(DiceBox.get());
    ShownRadius = kRadius;
  } else {
    dMassSetSphereTotal(&m, AMass, ARadius);
    TODEBody::SetMass(m);
    Sphere = std::make_unique<TODESphere>(&Space, ARadius);
    Sphere->SetBody(this);
    Sphere->SetData(Sphere.get());
  }
  Kind = 2;
  // The joints of the gloves and of the seagull are created in this group, so the destructor
  // removes them with one call.
  JointGroup = dJointGroupCreate(0);
}

// The joints go before the gull and the gloves whose bodies they link, and the geoms go while the
// ball's own body still exists, since the base class is destroyed after this destructor.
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
  return Sphere ? Sphere->GetRadius() : kRadius;
}

// Changes the collision sphere alone. The body's mass keeps its old distribution until SetMass is
// called, and the drawn size catches up over later steps in EaseShownRadius. A dice ball ignores
// the call.
void TBall::SetRadius(float R) {
  if (Sphere) Sphere->SetRadius(R);
}

// The inertia is worked out from the current Radius, so when both change, set the radius first.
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
  // Asking for the state the fuse is already in does nothing, so a fuse with 0.7 s left is not set
  // back to 1.5.
  if (Flag == (Fuse > 0)) return;
  Fuse = Flag ? 1.5f : 0.0f;
}

// The burning end lies behind the ball and creeps closer as the fuse shortens: 9.5 units back at
// Fuse 1.5, 8 at 0.75 and 6.5 at 0. Sparks and flare both use this point.
TGVector3 TBall::FusePoint() const {
  TGVector3 a1, a2, a3;
  UGUtils::AnglesToAxes(GetRotation(), a1, a2, a3);
  return Add(Add(GetPosition(), Mul(a1, -6.5f - (Fuse / 1.5f) * 3)), Mul(a2, -0.2f));
}

// As the timer falls from 1 to 0 the angle runs from a quarter turn up to a quarter turn down. Its
// sine gives the height of the ring that sweeps over the ball, its cosine the ring's radius.
float TBall::TransformAngle() const {
  return (TransformTimer / 1.0f - 0.5f) * float(M_PI);
}

void TBall::SetFlying(bool Flag) {
  Flying = Flag;
  // The trail starts here; an old TrailPos would draw a line of puffs across the gap.
  if (Flag) TrailPos = GetPosition();
}

void TBall::AddPathPoint(const TGVector3& Point, float Time) {
  Path->AddKey(Point, Time);
  // PathEnd is the latest key time, in whatever order the points are added.
  PathEnd = std::max(PathEnd, Time);
}

void TBall::SetPosition(const TGVector3& Position, const TGVector3& Forward, const TGVector3& Up,
                        const TGVector3& Side) {
  SetPosition(Position);
  // Moving the mark along keeps UpdateFallSound from hearing the placement itself as a fall.
  FallHeight = Position.Z;
  // PlaceGloves takes Side before Up, the reverse of this method's own order. The gloves must move
  // with the ball, or their joints would be stretched and pull them back hard.
  if (int32_t(Gloves.size()) == kGloveCount) PlaceGloves(Position, Forward, Side, Up);
}

void TBall::SetVelocity(const TGVector3& V) {
  SetLinearVel(V);
  // The gloves get the same speed, so the joints have no sudden difference to make up.
  for (auto& g : Gloves) g->SetLinearVel(V);
}

// Gloves[0] is the anchor box under the ball, 1 to 3 form the chain along Side and 4 to 6 the one
// opposite, with the fist last in each. Both chains rise a little, as 0.3 of height is added to
// the direction.
void TBall::PlaceGloves(const TGVector3& Position, const TGVector3& Forward, const TGVector3& Side,
                        const TGVector3& Up) {
  (void)Forward;
  Gloves[0]->SetPosition(Sub(Position, Mul(Up, 8)));
  for (int32_t chain = 0; chain < 2; ++chain) {
    const TGVector3 s = chain == 0 ? Side : Mul(Side, -1);
    const TGVector3 d = Normalize(Add(s, {0, 0, 0.3f}));
    const TGVector3 angles = UGUtils::DirectionToAngles(d);
    // Distances of the sphere centres from the ball. With the radii 2, 2 and 3 from AttachGloves
    // the spheres span 4 to 8, 8 to 12 and 12 to 18, so neighbours just touch.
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
  // The bodies must stand in place before the joints are made, because ODE stores an anchor and
  // axes relative to the poses the bodies have at that moment.
  PlaceGloves(p, Forward, Side, Up);
  const dJointID ball = dJointCreateBall(World.ID(), JointGroup);
  dJointAttach(ball, ID(), Gloves[0]->ID());
  dJointSetBallAnchor(ball, p.X, p.Y, p.Z);
  for (int32_t chain = 0; chain < 2; ++chain) {
    const TGVector3 s = chain == 0 ? Side : Mul(Side, -1);
    const TGVector3 d = Normalize(Add(s, {0, 0, 0.3f}));
    // The joints sit where the spheres touch, and the first at the near edge of the first sphere.
    // A change here has to go with the distances in PlaceGloves.
    const float anchors[3] = {4, 8, 12};
    for (int32_t i = 0; i < 3; ++i) {
      // The first link hangs on the anchor box, later ones on the sphere before. For chain 1 and i
      // 1 that joins Gloves[4] to Gloves[5].
      TGameODEBody& nearer = i == 0 ? *Gloves[0] : *Gloves[size_t(chain * 3 + i)];
      TGameODEBody& farther = *Gloves[size_t(1 + chain * 3 + i)];
      const dJointID j = dJointCreateUniversal(World.ID(), JointGroup);
      dJointAttach(j, nearer.ID(), farther.ID());
      const TGVector3 a = Add(p, Mul(d, anchors[i]));
      dJointSetUniversalAnchor(j, a.X, a.Y, a.Z);
      dJointSetUniversalAxis1(j, Forward.X, Forward.Y, Forward.Z);
      dJointSetUniversalAxis2(j, Up.X, Up.Y, Up.Z);
      // One degree of play either way keeps the arm nearly straight.
      SetUniversalStops(j, -kOneDegree, kOneDegree, 1, 1, 0.01f, true);
    }
  }
  // The gloves begin disabled but already carry the ball's speed, so they do not hold it back once
  // they are woken.
  const TGVector3 v = GetLinearVel();
  for (auto& g : Gloves) {
    g->SetLinearVel(v);
    g->SetEnabled(false);
  }
}

// Ends blinking and burning, then joins a weightless box 8 units above the ball by a joint 5 units
// above its centre. The lift itself comes from the force in Step. A second call does nothing while
// a gull is attached.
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

// Raises for a ball that is not sand. A second call returns at once, because SandDoll stays set
// after the break.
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
  // The five chunks start as a ragdoll posed where the ball is, at its size.
  TGModel& model = GameData.Resources->GetModel("items_ball_sand");
  const float s = Radius() / kRadius;
  // The ragdoll is built from the model in its rest pose, scaled but not turned. Only afterwards
  // does the model get the ball's rotation and place, from which SetFromModel takes the pieces.
  model.RootFrame().ResetTransforms();
  model.RootFrame().UpdateMatrices(d3dx::MatrixScaling(s, s, s));
  SandDoll = std::make_unique<TRagDoll>(model, s, kPieces, World, Space);
  const TGVector3 p = GetPosition();
  TGMatrix m = d3dx::MatrixMultiply(UGUtils::AnglesToMatrix(GetRotation()), d3dx::MatrixScaling(s, s, s));
  // The matrices work on row vectors, so the translation belongs in the fourth row.
  m.m[3][0] = p.X;
  m.m[3][1] = p.Y;
  m.m[3][2] = p.Z;
  model.RootFrame().UpdateMatrices(m);
  SandDoll->SetFromModel();

  // They fly on ahead of the ball, spread and flat, at 0.8 of its speed.
  const TGVector3 v = GetLinearVel();
  const float speed = Length(v);
  const TGVector3 vh = Normalize(v);
  for (int32_t i = 0; i < SandDoll->BoneCount(); ++i) {
    TGameODEBody& piece = *SandDoll->Bones(i).Body;
    piece.Kind = 11;
    piece.SetEnabled(true);
    TGVector3 d = Normalize(Sub(piece.GetPosition(), p));
    const float along = Dot(d, vh);
    // A piece on the rear side is mirrored to the front: with the flight along -y, the direction
    // (0, 1, 0) has along -1 and becomes (0, -1, 0).
    if (along < 0) d = Sub(d, Mul(vh, 2 * along));
    // Adding three parts of the flight direction narrows the fan: a piece that stood square to the
    // flight leaves about 18 degrees off it. Clearing Z after this step can make a piece slower
    // than 0.8 of the speed, not faster.
    d = Normalize(Add(d, Mul(vh, 3)));
    d.Z = 0;
    piece.SetLinearVel(Mul(d, speed * 0.8f));
  }
  // Two axes across the flight; a ball at rest puffs round the vertical.
  const TGVector3 dir = speed > 0 ? vh : TGVector3{0, 0, 1};
  // The helper must not be parallel to the flight, or the cross product would vanish. A ball at
  // rest has the vertical as dir and so takes the x axis.
  const TGVector3 helper = std::fabs(dir.Z) < 0.9f ? TGVector3{0, 0, 1} : TGVector3{1, 0, 0};
  const TGVector3 b1 = Normalize(d3dx::Vec3Cross(dir, helper));
  const TGVector3 b2 = d3dx::Vec3Cross(dir, b1);
  for (int32_t i = 0; i < 11; ++i) {
    auto puff = std::make_unique<TSandPuffParticle>();
    puff->Position = p;
    puff->Velocity = Add(Add(Mul(vh, U(60, 100)), Mul(b2, U(10, 50))), Mul(b1, U(-40, 40)));
    puff->AngularSpeed = 0;
    puff->HalfSize = Radius() < kRadius ? Radius() * 2 : 10;
    puff->Frame = 18;
    puff->Color = (80u << 24) | (172u << 16) | (151u << 8) | 68u;
    puff->Gravity = {0, 0, -10};
    puff->Life = U(0.6f, 1.1f);
    AlphaSystem.AddParticle(std::move(puff));
  }
  // The ball itself stays as a still, disabled body just above; the gloves
  // hold on to a fresh anchor box.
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
  // FallHeight is the last marked height. From a mark of 0, a height of -0.05 changes nothing,
  // while -0.2 plays the sound and becomes the new mark. A rise of more than 10 also moves the
  // mark and sounds; at -50 or lower, and for rubber, it moves silently.
  if (h < FallHeight - 0.1f || h > FallHeight + 10) {
    FallHeight = h;
    if (h > -50 && !Rubber) GameData.Sound->PlaySound("BallFall");
  }
}

void TBall::FollowPath(double Dt) {
  PathTime += float(Dt);
  const TGVector3 at = Path->Evaluate(PathTime);
  SetPosition(at);
  // The heading is taken from the point 0.1 s further on, so the ball turns with the curve.
  const TGVector3 ahead = Sub(Path->Evaluate(PathTime + 0.1), at);
  // Past the last key the path stands still: the ball keeps its heading
  // rather than turning nose-down.
  if (Length(ahead) > 1e-6f) LastPathAngles = UGUtils::DirectionToAngles(ahead);
  SetRotation(LastPathAngles);
  // Once this is set, Step and DrawPosition leave the path alone and use the body again.
  if (Rocket && PathTime >= PathEnd) PathEnded = true;
}

// A PathTime below 0 means the ball is not on a path. Path and clocks run before Emit, so
// particles start at the new position and a timer that has just run out emits nothing.
void TBall::Step(double Dt) {
  const float dt = float(Dt);
  // A new step: the contact of the last one is forgotten.
  ++StepCount;
  // DrawRubber squashes the ball by these two values, so a contact left over from an earlier step
  // would keep it flattened.
  ContactNormal = {0, 0, 0};
  ContactDepth = 0;
  // A ball on a path is moved along it; a rocket stays where its path ended.
  if (PathTime >= 0 && !(Rocket && PathEnded)) FollowPath(Dt);
  RunClocks(dt);
  Emit(Dt);
  // The seagull carries the ball up.
  if (Seagull) Seagull->AddForce(0, 0, 70000);
  if (JumpRequested) Jump();
  EaseShownRadius();
  if (SandDoll) ParkLostPieces();
}

void TBall::RunClocks(float Dt) {
  // The lost-control time may go below zero, the others stop there.
  TotalTime += Dt;
  BadControl -= Dt;
  JumpCooldown = std::max(0.0f, JumpCooldown - Dt);
  SmokeTimer = std::max(0.0f, SmokeTimer - Dt);
  SparkTimer = std::max(0.0f, SparkTimer - Dt);
  TransformTimer = std::max(0.0f, TransformTimer - Dt);
  // A negative SinceJump means no jump has been made; Jump sets it to 0 and so starts the count.
  if (SinceJump >= 0) SinceJump += Dt;
}

void TBall::Emit(double Dt) {
  const float dt = float(Dt);
  // A ball that has gone under the water (its surface lies at z -249) stops burning.
  const TGVector3 p = GetPosition();
  if (p.Z < -249) Burning = false;
  // Flames and smoke puffs every 0.05 s while burning or smoking.
  if ((Burning || SmokeTimer > 0) && !IsBroken()) {
    // The time is saved up and the rest carried over, so the rate does not hang on the step
    // length: with steps of 0.02 the third reaches 0.06, emits once and keeps 0.01.
    BurnAcc += dt;
    // The small tolerance lets steps that should add up to 0.05 count even when float rounding
    // leaves the sum just short.
    while (BurnAcc >= 0.05f - 1e-5f) {
      BurnAcc -= 0.05f;
      AlphaSystem.AddParticle(std::make_unique<TBurnParticle>(
          p, 5 + int32_t(UGUtils::Round(UGUtils::Random())), SmokeTimer > 0 ? 0.7f : 1.0f));
      if (Burning)
        AddSystem.AddParticle(
            std::make_unique<TBurnParticle>(p, int32_t(UGUtils::Round(UGUtils::Random() * 4)), 1.0f));
    }
  }
  // Sparks from under the ball every 0.01 s while it scrapes.
  if (SparkTimer > 0) {
    SparkAcc += dt;
    while (SparkAcc >= 0.01f - 1e-5f) {
      SparkAcc -= 0.01f;
      AlphaSystem.AddParticle(std::make_unique<TSpark>(
          Add(p, {0, 2, -Radius()}), TGVector3{U(-100, 100), U(-700, -500), U(25, 30)}, 0.2f, -40.0f));
    }
  }
  if (ElectroTimer > 0) EmitArcs(p);
  if (Rocket) EmitRocketSparks(p, dt);
  // A flying ball leaves a smoke puff every 6 units of its track.
  if (Flying) {
    // TrailPos follows in strides of 6 and keeps the rest for the next step: over 20 units the
    // puffs land at 0, 6 and 12, TrailPos stops at 18 and 2 units remain.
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
}

void TBall::EmitArcs(const TGVector3& P) {
  // The live arcs follow the ball, new ones come faster the stronger the charge.
  for (int32_t i = 0; i < AlphaSystem.Count(); ++i) {
    TAbstractParticle* q = AlphaSystem.Particle(i);
    // The cast relies on the Kind test before it, since AlphaSystem holds particles of several
    // classes.
    if (q->Kind() == TParticleKind::ptElectroSpark) static_cast<TElectroSpark*>(q)->SetTarget(P);
  }
  // The gap between arcs in steps: a timer of 1 gives every third step. At 2 the result is 0, and
  // the test ahead of the remainder then avoids a division by zero.
  const int32_t every = int32_t(UGUtils::Round(6 - 3 * ElectroTimer));
  if (every > 0 && StepCount % every == 0)
    AlphaSystem.AddParticle(std::make_unique<TElectroSpark>(
        TGVector3{ElectroSide ? 37.0f : -37.0f, 400, U(13, 23)}, P, ElectroReverse));
}

void TBall::EmitRocketSparks(const TGVector3& P, float Dt) {
  // The exhaust while on its path, and the burning fuse.
  TGVector3 a1, a2, a3;
  // a1 points ahead, so the negative speeds along it throw the exhaust out behind.
  UGUtils::AnglesToAxes(GetRotation(), a1, a2, a3);
  if (!RocketDone && PathTime >= 0)
    AddSystem.AddParticle(std::make_unique<TSpark>(
        P, Add(Add(Mul(a1, U(-500, -200)), Mul(a2, U(-30, 30))), Mul(a3, U(-20, 0))), 0.2f, -40.0f));
  if (Fuse > 0) {
    // The fuse burns down before the spark is placed, so the spark sits at the new, shorter end.
    Fuse = std::max(0.0f, Fuse - Dt);
    AddSystem.AddParticle(
        std::make_unique<TTinySpark>(FusePoint(), TGVector3{U(-20, 20), U(-50, 0), U(-1, 1)}, 0.2f, -40.0f));
  }
}

void TBall::Jump() {
  // A requested rubber-ball jump kicks the ball up and spins it once.
  SetLinearVel({0, -60, 60});
  SetAngularVel({Radius() < kRadius ? -250.0f : -150.0f, 0, 0});
  JumpRequested = false;
  Jumped = true;
  SinceJump = 0;
  BounceArmed = true;
}

void TBall::EaseShownRadius() {
  // The drawn size eases toward the body's radius, never past it.
  const float r = Radius();
  if (r > ShownRadius)
    ShownRadius = std::min(r, ShownRadius + (r - ShownRadius) * 0.1f + 0.05f);
  else if (r < ShownRadius)
    ShownRadius = std::max(r, ShownRadius - (ShownRadius - r) * 0.1f - 0.05f);
}

void TBall::ParkLostPieces() {
  // A sand piece the solver blew up to NaN is parked rather than poisoning the world.
  for (int32_t i = 0; i < SandDoll->BoneCount(); ++i) {
    TGameODEBody& piece = *SandDoll->Bones(i).Body;
    const TGVector3 q = piece.GetPosition();
    if (std::isnan(q.X) || std::isnan(q.Y) || std::isnan(q.Z)) {
      // Rotation and both velocities are reset with the position, since a NaN left in one of them
      // would spread back into it. Disabling keeps the piece where it is parked.
      piece.SetPosition({0, 0, 0});
      piece.SetRotation({0, 0, 0});
      piece.SetLinearVel({0, 0, 0});
      piece.SetAngularVel({0, 0, 0});
      piece.SetEnabled(false);
      UGUtils::Log("recovered ball part from nan");
    }
  }
}

// ------------------------------------------------------------ drawing

namespace {

// Runs Body between a push and a pop of the device's render state; the
// state is popped also when Body raises.
template <class F>
void WithPushedState(TGGraphicsDevice& Device, F&& Body) {
  // The push stands outside the try, so a push that raises is not answered by a pop.
  Device.PushState();
  try {
    Body();
  } catch (...) {
    Device.PopState();
    throw;
  }
  Device.PopState();
}

void SetTranslation(TGMatrix& M, const TGVector3& P) {
  M.m[3][0] = P.X;
  M.m[3][1] = P.Y;
  M.m[3][2] = P.Z;
}

// Flattens by 1 - Depth along the unit Normal and widens by 1 + Depth / 2
// across it.
TGMatrix SquashMatrix(const TGVector3& Normal, float Depth) {
  const float across = 1 + Depth / 2, along = 1 - Depth;
  const float n[3] = {Normal.X, Normal.Y, Normal.Z};
  TGMatrix m = d3dx::MatrixIdentity();
  // This is across times the identity plus (along - across) times n n^T, which needs n of unit
  // length. For a depth of 0.2 and a normal along z the diagonal is 1.1, 1.1, 0.8.
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) m.m[r][c] = (r == c ? across : 0) + (along - across) * n[r] * n[c];
  return m;
}

TGVector3 Negated(const TGVector3& V) {
  return {-V.X, -V.Y, -V.Z};
}

constexpr int32_t kSpringPairs = 21;  // 42 vertices, 40 triangles
// The angles in DrawTransformRings are tied to these counts: 20 steps of pi/10 and 6 sides of pi/3
// each close a full circle.
constexpr int32_t kRingSteps = 20, kTubeSides = 6;
constexpr int32_t kRingTriangles = kRingSteps * kTubeSides * 2;  // 240

}  // namespace

// Looks at the texture alone. A ball that has turned to rubber or sand can still answer true, so
// callers test the kind as well.
bool TBall::IsGlass() const {
  return Texture == kGlassTexture;
}

// Looks Dt ahead of the last step, along the path under the same condition as Step, otherwise
// straight on at the current velocity. The body is not moved.
TGVector3 TBall::DrawPosition(double Dt) const {
  if (PathTime >= 0 && !(Rocket && PathEnded)) return Path->Evaluate(PathTime + Dt);
  return Add(GetPosition(), Mul(GetLinearVel(), float(Dt)));
}

// Puts the cut at the height of the moving ring. False means the device has no clip planes,
// nothing was set and the caller draws the ball whole. After true the caller must see that the
// plane is switched off again.
bool TBall::SetTransformClipPlane(bool Lower) {
  rdev::Device& d = *GameData.Device->D3DDevice;
  if (d.GetCaps().MaxUserClipPlanes == 0) return false;
  const TGVector3 p = GetPosition();
  const TGVector3 at{p.X, p.Y, p.Z + std::sin(TransformAngle()) * Radius()};
  UUtils::SetClipPlane(d, 0, Lower ? TGVector3{0, 0, -1} : TGVector3{0, 0, 1}, at);
  d.SetRenderState(rdev::RS::ClipPlaneEnable, 1);
  return true;
}

void TBall::DisableClipPlane() {
  GameData.Device->D3DDevice->SetRenderState(rdev::RS::ClipPlaneEnable, 0);
}

void TBall::DrawTransformRings() {
  TGGraphicsDevice& dev = *GameData.Device;
  const float t = TransformAngle(), r = Radius();
  // The ring lies on the ball's surface: at an angle of 30 degrees it is about half a radius above
  // the centre and 0.87 of the radius wide.
  const TGVector3 centre = Add(GetPosition(), {0, 0, std::sin(t) * r * 0.98f});
  const float k = std::cos(t) * r;
  float a = U(0.1f, 0.5f);
  // Near the top and the bottom the ring shrinks to a point, so below a radius of 2 it fades with
  // its size: at 1 the alpha is halved.
  if (k < 2) a *= k / 2;
  const uint32_t colour = UGUtils::AlphaColorF(a);
  WithPushedState(dev, [&] {
    TGDeviceStateRec& s = dev.State;
    s.BlendMode = bmIntense;
    s.ZWrite = false;
    s.Lighting = false;
    s.CullMode = 0;
    s.Stages[0].Texture.reset();
    // The tori are built in world coordinates.
    dev.D3DDevice->SetTransform(rdev::TransformKind::World, d3dx::MatrixIdentity());
    for (const float tube : {0.1f, 0.2f, 0.3f, 0.4f}) {
      // A point of the tube: Side-th corner of the hexagon at sweep step Step.
      const auto point = [&](int32_t Step, int32_t Side) {
        const float phi = float(Step) * float(M_PI) / 10, theta = float(Side) * float(M_PI) / 3;
        const float radial = k + tube * std::cos(theta);
        return UDebugPrimitives::MakeVertexC(
            Add(centre, {radial * std::cos(phi), radial * std::sin(phi), tube * std::sin(theta)}), colour);
      };
      const IGVertexBufferPtr buffer =
          dev.CommonVertexBuffer(UDebugPrimitives::kFvfC, kRingTriangles * 3, int32_t(sizeof(TVertexC)));
      auto* v = static_cast<TVertexC*>(buffer->Lock(kRingTriangles * 3, true, 0));
      for (int32_t step = 0; step < kRingSteps; ++step)
        for (int32_t side = 0; side < kTubeSides; ++side) {
          const TVertexC a0 = point(step, side), a1 = point(step, side + 1);
          const TVertexC b0 = point(step + 1, side), b1 = point(step + 1, side + 1);
          // Odd steps list the same two triangles in the opposite winding, which does not show
          // because CullMode 0 draws both sides.
          const bool odd = step % 2 == 1;
          *v++ = a0;
          *v++ = odd ? a1 : b0;
          *v++ = odd ? b0 : a1;
          *v++ = a1;
          *v++ = odd ? b1 : b0;
          *v++ = odd ? b0 : b1;
        }
      buffer->Unlock();
      s.VertexBuffer = buffer;
      dev.DrawTriangleList(kRingTriangles, 0);
    }
  });
}

void TBall::DrawBlueBall(const TGVector3& At) {
  TGModel& ball = GameData.Resources->GetModel("items_ball_blue");
  if (!Texture.empty()) ball.SafeGetMesh("Ball").SetTexture(0, Texture);
  ball.Draw(At, GetRotation(), ShownRadius / kRadius * 0.05f);
}

// Runs with the clip plane still on from drawing the new kind above the ring. It turns the plane
// over, draws the old ball below and leaves the plane off, with the rings drawn last and
// unclipped.
void TBall::DrawOldHalf(const TGVector3& At) {
  // A glass ball's lower half is drawn by the transparent pass.
  if (IsGlass()) {
    DisableClipPlane();
    return;
  }
  SetTransformClipPlane(true);
  DrawBlueBall(At);
  DisableClipPlane();
  DrawTransformRings();
}

void TBall::DrawRubber(const TGVector3& At) {
  TGModel& rubber = GameData.Resources->GetModel("items_ball_rubber");
  const float s = ShownRadius / kRadius * 0.93f;
  TGMatrix m = d3dx::MatrixMultiply(UGUtils::AnglesToMatrix(GetRotation()), d3dx::MatrixScaling(s, s, s));
  if (ContactDepth > 0) {
    // The contact's depth as a share of the radius, kept for this step.
    const float r = Radius();
    // The depth is capped at half the radius: 8 on a radius of 10 gives 0.5, so the ball is never
    // flattened to less than half its height.
    ContactDepth = std::min(ContactDepth, r / 2) / r;
    const TGVector3 n = Normalize(ContactNormal);
    // The squash comes after the rotation, so it acts along the contact normal in the world and
    // not along an axis that rolls with the ball. Without a normal it is left out, as the matrix
    // would merely enlarge the ball.
    if (Length(n) > 0) m = d3dx::MatrixMultiply(m, SquashMatrix(n, ContactDepth));
  }
  // Set last, because a translation already in the matrix would be scaled by the squash and shift
  // the ball.
  SetTranslation(m, At);
  const bool halves = IsTransforming() && SetTransformClipPlane(false);
  rubber.DrawWithMatrix(m);
  if (halves) DrawOldHalf(At);
}

// The sand model is shared, so it is posed each time: from the pieces of a broken ball, or reset
// for a whole one that might follow a broken one.
void TBall::DrawSand(const TGVector3& At) {
  TGModel& sand = GameData.Resources->GetModel("items_ball_sand");
  if (SandDoll)
    SandDoll->SetToModel();
  else
    sand.RootFrame().ResetTransforms();
  const bool halves = IsTransforming() && SetTransformClipPlane(false);
  sand.Draw(At, GetRotation(), ShownRadius / kRadius * 0.93f);
  if (halves) DrawOldHalf(At);
}

void TBall::DrawSeagull() {
  TGModel& gull = GameData.Resources->GetModel("chaika");
  if (gull.AnimationSetCount() > 0) {
    TGAnimationSet& flap = gull.GetAnimationSet(0);
    // A set of no length holds its first pose.
    flap.SetTime(flap.Length > 0 ? UGUtils::FloatMod(TotalTime, flap.Length) : 0);
  }
  gull.Draw(Seagull->GetPosition(), Seagull->GetRotation(), 0.1f);
}

void TBall::DrawSpring(const TGameODEBody& A, const TGameODEBody& B, const TGameODEBody& C) {
  TGGraphicsDevice& dev = *GameData.Device;
  const TGQuaternion qa = A.GetQuaternion(), qb = B.GetQuaternion(), qc = C.GetQuaternion();
  // The three points are drawn back by the spheres' radii, 2, 2 and 3, so the coil runs through
  // the places where the joints sit.
  const TGVector3 pa = Sub(A.GetPosition(), Mul(d3dx::QuaternionAxisX(qa), 2));
  const TGVector3 pb = Sub(B.GetPosition(), Mul(d3dx::QuaternionAxisX(qb), 2));
  const TGVector3 pc = Sub(C.GetPosition(), Mul(d3dx::QuaternionAxisX(qc), 3));
  const IGVertexBufferPtr buffer =
      dev.CommonVertexBuffer(UDebugPrimitives::kFvfNT, kSpringPairs * 2, int32_t(sizeof(TVertexNT)));
  auto* v = static_cast<TVertexNT*>(buffer->Lock(kSpringPairs * 2, true, 0));
  for (int32_t k = 0; k < kSpringPairs; ++k) {
    TGVector3 p = pa;
    TGQuaternion q = qa;
    TGVector3 n;
    if (k > 0) {
      // The coil winds a sixth of a turn per pair from the first sphere
      // through the second to the fist.
      const float s = float(k) / (kSpringPairs - 1);
      // Each half of the coil spans one pair of bodies. Pair 5 has s 0.25 and lies midway between
      // the first two; pair 10 has s 0.5 and falls exactly on the second.
      if (s < 0.5f) {
        p = d3dx::Vec3Lerp(pa, pb, s * 2);
        q = d3dx::QuaternionSlerp(qa, qb, s * 2);
      } else {
        p = d3dx::Vec3Lerp(pb, pc, (s - 0.5f) * 2);
        q = d3dx::QuaternionSlerp(qb, qc, (s - 0.5f) * 2);
      }
      const float theta = float(k) * float(M_PI) / 3;
      n = Add(Mul(d3dx::QuaternionAxisY(q), std::cos(theta)), Mul(d3dx::QuaternionAxisZ(q), std::sin(theta)));
    } else {
      n = d3dx::QuaternionAxisY(q);
    }
    const TGVector3 x = Mul(d3dx::QuaternionAxisX(q), 0.2f);
    const TGVector3 centre = Add(p, Mul(n, 1.5f));
    // The texture advances by 0.2 per pair and so repeats after five pairs, four times over the
    // coil.
    const float u = float(k) * 0.2f;
    *v++ = UDebugPrimitives::MakeVertexNT(Sub(centre, x), n, {u, 0});
    *v++ = UDebugPrimitives::MakeVertexNT(Add(centre, x), n, {u, 1});
  }
  buffer->Unlock();
  dev.State.VertexBuffer = buffer;
  dev.DrawTriangleStrip(kSpringPairs * 2 - 2, 0);
}

void TBall::DrawGloves() {
  TGGraphicsDevice& dev = *GameData.Device;
  TGDeviceStateRec& s = dev.State;
  s.CullMode = 0;
  s.BlendMode = bmDefault;
  s.MaterialDiffuse = 0xFFFFFFFFu;
  s.Stages[0].Texture = UDebugPrimitives::SequenceFrameTexture(*GameData.Resources, "textures/spring", 0);
  // The spring vertices are computed in world coordinates.
  dev.D3DDevice->SetTransform(rdev::TransformKind::World, d3dx::MatrixIdentity());
  DrawSpring(*Gloves[1], *Gloves[2], *Gloves[3]);
  DrawSpring(*Gloves[4], *Gloves[5], *Gloves[6]);
  s.CullMode = 2;
  s.MaterialDiffuse = 0xFFAAFFAAu;
  // The left glove has to come last: its flipped light is not turned back here and lasts until
  // Draw pops the state.
  for (const auto& [index, model] :
       {std::pair{3, "items_perchatka_right"}, std::pair{6, "items_perchatka_left"}}) {
    const TGameODEBody& fist = *Gloves[size_t(index)];
    // The left glove is the right one mirrored: light it from the other side.
    if (index == 6) s.Lights[0].Direction = Negated(s.Lights[0].Direction);
    // Moved back by the fist's radius, to the point where its spring ends.
    const TGVector3 at = Add(fist.GetPosition(), Mul(d3dx::QuaternionAxisX(fist.GetQuaternion()), -3));
    GameData.Resources->GetModel(model).Draw(at, fist.GetRotation(), 0.7f);
  }
}

void TBall::Draw(double Dt) {
  if (RocketDone) return;
  TGGraphicsDevice& dev = *GameData.Device;
  const TGVector3 at = DrawPosition(Dt);
  WithPushedState(dev, [&] {
    TGDeviceStateRec& s = dev.State;
    if (BlinkTimer > 0) {
      // The ball flashes blue.
      const auto b = uint32_t(UGUtils::Round((std::sin(20 * BlinkTimer) / 2 + 0.5) * 255));
      s.Lights[0].Color = UGUtils::MakeColor(0x44, 0x44, b, 255);
    }
    s.BlendMode = bmNone;
    s.CullMode = 2;
    if (Rocket) {
      GameData.Resources->GetModel("items_rocket").Draw(at, GetRotation(), 1);
    } else if (IsDice()) {
      TGModel& dice = GameData.Resources->GetModel("dice");
      if (!Texture.empty()) dice.SafeGetMesh("mesh_Box01").SetTexture(0, Texture);
      dice.Draw(at, GetRotation(), 0.0625f);
    } else if (Rubber) {
      DrawRubber(at);
    } else if (Sand) {
      DrawSand(at);
    } else if (!IsGlass()) {
      DrawBlueBall(at);
    }
    if (Seagull) DrawSeagull();
    // DrawGloves uses the indices up to 6, so it needs the complete set.
    if (int32_t(Gloves.size()) == kGloveCount) DrawGloves();
  });
}

void TBall::DrawGlass(const TGVector3& At) {
  TGGraphicsDevice& dev = *GameData.Device;
  // A kind change shows the glass below the ring only. Without clip planes
  // the new kind is drawn whole and the glass not at all.
  const bool changing = Rubber || Sand;
  const bool clipped = IsTransforming() && SetTransformClipPlane(true);
  if (changing && !clipped) return;
  TGModel& ball = GameData.Resources->GetModel("items_ball_blue");
  TGMesh& mesh = ball.SafeGetMesh("Ball");
  mesh.SetTexture(0, Texture);
  // The material belongs to the shared model that plain balls use too, and popping the device
  // state does not bring it back. It is therefore restored by hand on both ways out, as is the
  // clip plane.
  const uint32_t diffuse = mesh.Material(0).Diffuse;
  const float scale = ShownRadius / kRadius * 0.05f;
  try {
    WithPushedState(dev, [&] {
      TGDeviceStateRec& s = dev.State;
      mesh.SetDiffuse(0, 0x60FFFFFFu);
      s.ZWrite = true;
      s.BlendMode = bmDefault;
      s.Stages[0].Op = soModulate2x;
      // The inside first, lit from behind, then the outside.
      const TGVector3 light = s.Lights[0].Direction;
      s.CullMode = 1;
      s.Lights[0].Direction = Negated(light);
      ball.Draw(At, GetRotation(), scale);
      s.CullMode = 2;
      s.Lights[0].Direction = light;
      ball.Draw(At, GetRotation(), scale);
      // Eight faint shells, each a little larger: the glow of the glass.
      s.BlendMode = bmIntense;
      // With the light off and full ambient the shells shine evenly all round; without depth
      // writes they do not hide one another.
      s.Lights[0].Enabled = false;
      s.Ambient = 0xFFFFFFFFu;
      s.ZWrite = false;
      const float f = BlinkTimer > 0 ? std::sin(20 * BlinkTimer) * 0.5f + 0.5f : 1.0f;
      for (int32_t i = 0; i < 8; ++i) {
        // The alpha falls from 0.07 for the innermost shell to 0.00875 for the eighth while the
        // scale grows by 0.002 a shell. Blinking moves f between 0 and 1, so the glow pulses.
        mesh.SetDiffuse(0, UGUtils::AlphaColorF(float(8 - i) * 0.125f * 0.07f * f));
        ball.Draw(At, GetRotation(), scale + float(i) * 0.002f);
      }
    });
  } catch (...) {
    mesh.SetDiffuse(0, diffuse);
    if (clipped) DisableClipPlane();
    throw;
  }
  mesh.SetDiffuse(0, diffuse);
  if (clipped) {
    // The plane goes off first, because the rings lie at the cut and would be clipped.
    DisableClipPlane();
    DrawTransformRings();
  }
}

void TBall::DrawFlare(const TGVector3& At) {
  TGGraphicsDevice& dev = *GameData.Device;
  const bool fuse = IsFuseBurning();
  if (!fuse && !IsEnabled()) return;
  // Picks one of nine frames, 2 to 10, at 15 a second: at 1 s, 15 % 9 + 2 gives frame 8.
  const int32_t n = int32_t(UGUtils::Round(double(TotalTime) * 15) % 9) + 2;
  TGSprite& sprite =
      GameData.Resources->GetSeq("effects/rocket_flare/flare" + UGUtils::IntToStr(n)).GetFrame(0);
  TGVector3 position;
  float size;
  if (fuse) {
    position = FusePoint();
    size = 0.14f;
  } else {
    // Behind the tail.
    TGVector3 a1, a2, a3;
    UGUtils::AnglesToAxes(GetRotation(), a1, a2, a3);
    position = Add(Add(Add(At, Mul(a1, -6)), Mul(a2, -0.5f)), Mul(a3, -1));
    size = 0.5f;
  }
  WithPushedState(dev, [&] {
    TGDeviceStateRec& s = dev.State;
    TGVector3 forward, right, up;
    // Spanning the sprite with the camera's right and up axes keeps it facing the viewer.
    UGUtils::AnglesToAxes(s.CameraAngles, forward, right, up);
    // The fuse's flare can be hidden by things in front of it; the tail's is drawn without a depth
    // test.
    s.ZEnable = fuse;
    s.ZWrite = false;
    UDebugPrimitives::DrawSprite3D(dev, sprite, Mul(right, size), Mul(up, size), position, bmIntense,
                                   0xFFFFFFFFu);
  });
}

void TBall::DrawTransparent(double Dt) {
  const TGVector3 at = DrawPosition(Dt);
  // A glass ball that has turned to rubber or sand still shows glass while the change runs, and
  // none afterwards.
  if (!Rocket && !IsDice() && IsGlass() && (!(Rubber || Sand) || IsTransforming())) DrawGlass(at);
  if (Rocket && !RocketDone) DrawFlare(at);
}
