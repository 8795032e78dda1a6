/*
 * Implements the things that lie or stand on the bowling lane and act on a ball: speed strip, oil,
 * sandpaper, obstacle, electric field and magnet. A registry maps class names to factory
 * functions, and a created object then lives through three kinds of call: loading or saving its
 * values, InteractWithBall, which tests the ball's place and changes the ball, and Draw, which
 * also moves the object's clock on. Positions loaded from a stream go through SetPosition where a
 * class caches bounds from them. RegisterClasses must run before an electric field is drawn,
 * because its rings read curves kept in the registry. Particle effects share the interval timers
 * of the game data.
 */
#include "UTrackObjects.h"

#include <algorithm>
#include <cmath>

#include "D3DXMath.h"
#include "UBall.h"
#include "UDebugPrimitives.h"
#include "UGBassEngine.h"
#include "UGGraphicsDevice.h"
#include "UGModel.h"
#include "UGResManager.h"
#include "UGSprite.h"
#include "UGameContext.h"
#include "UGameData.h"
#include "UParticleClasses.h"
#include "USimpleParticles.h"
#include "ValueStream.h"

using UGUtils::Vec3Add;
using UGUtils::Vec3AddScaled;
using UGUtils::Vec3Scale;
using UGUtils::Vec3Sub;

namespace {

constexpr float kPi = 3.14159265358979f;

float U(float Lo, float Hi) {
  return UGUtils::RandomRange(Lo, Hi);
}
int32_t RoundI(double X) {
  return int32_t(UGUtils::Round(X));
}

void WriteVector(valuestream::ValueWriter& W, const TGVector3& V) {
  W.WriteSingle(V.X);
  W.WriteSingle(V.Y);
  W.WriteSingle(V.Z);
}
TGVector3 ReadVector(valuestream::ValueReader& R) {
  TGVector3 v;
  v.X = R.ReadSingle();
  v.Y = R.ReadSingle();
  v.Z = R.ReadSingle();
  return v;
}
// Rotations travel as (y, x, z) and are read back into their places.
void WriteRotation(valuestream::ValueWriter& W, const TGVector3& A) {
  W.WriteSingle(A.Y);
  W.WriteSingle(A.X);
  W.WriteSingle(A.Z);
}
// Undoes the swap of WriteRotation: angles (10, 20, 30) travel as 20, 10, 30, so the second value
// read is X. Both functions must change together or saved rotations come back turned.
TGVector3 ReadRotation(valuestream::ValueReader& R) {
  const float r1 = R.ReadSingle(), r2 = R.ReadSingle(), r3 = R.ReadSingle();
  return {r2, r1, r3};
}

void AddForce(TBall& Ball, const TGVector3& F) {
  Ball.AddForce(F.X, F.Y, F.Z);
}

// A random direction: each component uniform in [-1, 1], normalized.
TGVector3 RandomDirection() {
  TGVector3 d{U(-1, 1), U(-1, 1), U(-1, 1)};
  // A draw of length zero has no direction, so straight up stands in and callers get a usable
  // vector.
  if (UGUtils::Vec3Normalize(d) == 0) d = {0, 0, 1};
  return d;
}

// The registry and the curves, alive from start-up to shut-down.
struct TRegistry {
  std::vector<UTrackObjects::TTrackObjectClass> Classes;
  // Curves 1 to 5 of ShockCurve, held at indices 0 to 4.
  std::array<TGCatmullRom, 5> Curves;
};
// Null before RegisterClasses and after FreeClasses. Pointers and references handed out by
// FindClass, Classes and ShockCurve point into it and end with it.
std::unique_ptr<TRegistry> GRegistry;

// Gives each class a plain function of one common signature, so the registry can keep its address
// next to the class name.
template <class T>
std::unique_ptr<TBaseTrackObject> Make(TGameData& GameData, const TODEWorld& World, TODESpace& Space,
                                       const TGVector3& LaneAxis, const TGVector3& SideAxis,
                                       TParticleSystem& AddSystem, TParticleSystem& AlphaSystem) {
  return std::make_unique<T>(GameData, World, Space, LaneAxis, SideAxis, AddSystem, AlphaSystem);
}

}  // namespace

// ------------------------------------------------------------ base

TBaseTrackObject::TBaseTrackObject(TGameData& AGameData, const TODEWorld& AWorld, TODESpace& ASpace,
                                   const TGVector3& ALaneAxis, const TGVector3& ASideAxis,
                                   TParticleSystem& AddSystem, TParticleSystem& AlphaSystem)
    : GameData(AGameData),
      LaneAxis(ALaneAxis),
      SideAxis(ASideAxis),
      World(AWorld),
      Space(ASpace),
      FAddSystem(AddSystem),
      FAlphaSystem(AlphaSystem) {}

// By default an object stores nothing. An override of one needs a matching override of the other
// that reads the same values in the same order.
void TBaseTrackObject::SaveToWriter(valuestream::ValueWriter&) {}
void TBaseTrackObject::LoadFromReader(valuestream::ValueReader&) {}

// Draw methods add this to their clocks, so animation advances by drawing: a second Draw in the
// same frame would move it on twice.
float TBaseTrackObject::FrameTime() const {
  return float(GameData.GameTimer->Delta);
}

void TBaseTrackObject::PlaySound(const std::string& Name) const {
  GameData.Sound->PlaySound(Name);
}

// ------------------------------------------------------------ speed strip

void TExtraSpeedObject::SetPosition(const TGVector3& P) {
  Position = P;
  const TGVector2 half = TScratchObject::GetHalfSize();
  AlongMax = Along(P) + half.Y;
  AlongMin = Along(P) - half.Y;
  AcrossMax = Across(P) + half.X;
  AcrossMin = Across(P) - half.X;
}

void TExtraSpeedObject::SaveToWriter(valuestream::ValueWriter& Writer) {
  WriteVector(Writer, Position);
  WriteVector(Writer, Force);
}

void TExtraSpeedObject::LoadFromReader(valuestream::ValueReader& Reader) {
  // The edges are not in the stream; going through SetPosition rebuilds them.
  SetPosition(ReadVector(Reader));
  Force = ReadVector(Reader);
}

// Acts when the ball is on the surface and its centre is within the rectangle, edges included. The
// height test comes first, so a ball in the air gets neither force nor trail.
void TExtraSpeedObject::InteractWithBall(TBall& Ball) {
  const TGVector3 p = Ball.GetPosition();
  if (!UTrackObjects::OnSurface(p.Z, Position.Z, Ball.Radius())) return;
  const float along = Along(p), across = Across(p);
  if (along < AlongMin || along > AlongMax || across < AcrossMin || across > AcrossMax) return;
  // Pushed every step the ball is on the strip.
  AddForce(Ball, Force);
  // Replaces whatever trail the ball has, while oil sets its own only when there is none. A ball
  // that crosses oil and then the strip thus changes to the burning trail, and one that takes them
  // the other way round keeps it.
  Ball.TrailTexture = "textures/burn_tile";
  Ball.Burning = true;
  PlaySound("ExtraSpeed");
}

int32_t TExtraSpeedObject::AnimFrame() const {
  return int32_t(UGUtils::Round(double(AnimTime) * 10) % 5);
}

void TExtraSpeedObject::Draw() {
  AnimTime += FrameTime();
  // Each picture of the animation is a sequence of its own, so the frame number goes into the name
  // and frame 0 is taken.
  TGSprite& sprite = GameData.GetSequence(UTrackObjects::SpeedStripSequence(AnimFrame())).GetFrame(0);
  UTrackObjects::DrawLaneDecal(*GameData.Device, sprite, Vec3AddScaled(Position, SideAxis, 0.5f), SideAxis,
                               LaneAxis, 0.25f, bmDefault);
}

// ------------------------------------------------------------ oil

void TOilObject::SaveToWriter(valuestream::ValueWriter& Writer) {
  WriteVector(Writer, Position);
  WriteVector(Writer, Force);
}

void TOilObject::LoadFromReader(valuestream::ValueReader& Reader) {
  Position = ReadVector(Reader);
  Force = ReadVector(Reader);
}

void TOilObject::InteractWithBall(TBall& Ball) {
  // A rocket flies over it and sand soaks it up.
  if (Ball.Rocket || Ball.Sand) return;
  const TGVector3 p = Ball.GetPosition();
  if (!UTrackObjects::OnSurface(p.Z, Position.Z, Ball.Radius())) return;
  const float dx = p.X - Position.X, dy = p.Y - Position.Y;
  // Within 15 units of the centre, compared as squares: offsets of 9 and 12 give 81 + 144 = 225
  // and still count. Height is left out here because OnSurface has dealt with it.
  if (dx * dx + dy * dy > 225) return;
  Ball.Kind = 3;
  if (Ball.TrailTexture.empty()) Ball.TrailTexture = "textures/oil_tile";
  PlaySound("Oil");
  AddForce(Ball, Force);
  // Set afresh on each contact, not added up, so a long slide through the oil does not pile up a
  // larger value.
  Ball.BadControl = GameData.GameContext().AIFloatSetting("BadControlAfterOil");
}

void TOilObject::Draw() {
  UTrackObjects::DrawLaneDecal(*GameData.Device, GameData.GetSequence("effects/Mobil-1").GetFrame(0),
                               Position, SideAxis, LaneAxis, 0.3f, bmDefault);
}

// ------------------------------------------------------------ sandpaper

void TScratchObject::SetPosition(const TGVector3& P) {
  // InteractWithBall compares against the edges computed here, so the position must change through
  // this method.
  Position = P;
  const TGVector2 half = GetHalfSize();
  AlongMax = Along(P) + half.Y;
  AlongMin = Along(P) - half.Y;
  AcrossMax = Across(P) + half.X;
  AcrossMin = Across(P) - half.X;
}

void TScratchObject::SaveToWriter(valuestream::ValueWriter& Writer) {
  WriteVector(Writer, Position);
}

void TScratchObject::LoadFromReader(valuestream::ValueReader& Reader) {
  SetPosition(ReadVector(Reader));
}

void TScratchObject::InteractWithBall(TBall& Ball) {
  if (Ball.Rocket) return;
  const TGVector3 p = Ball.GetPosition();
  const float radius = Ball.Radius();
  if (!UTrackObjects::OnSurface(p.Z, Position.Z, radius)) return;
  const float along = Along(p), across = Across(p);
  if (along < AlongMin || along > AlongMax || across < AcrossMin || across > AcrossMax) return;
  // A ball already at the least radius, or below it, leaves before the clamp further down, which
  // would otherwise enlarge a smaller ball to 2.5. It makes no sparks or sound either.
  if (radius <= 2.5f) return;
  // The faster it rolls, the more it loses.
  const float ground = radius - UGUtils::Vec3Length(Ball.GetLinearVel()) * 0.0001f;
  // At speed 200 a contact takes off 0.02: radius 5 becomes 4.98, while 2.51 would become 2.49 and
  // is held at 2.5.
  Ball.SetRadius(std::max(2.5f, ground));
  Ball.ResetDisplayRadius();
  Ball.SparkTimer = 0.1f;
  PlaySound("Scratch");
}

void TScratchObject::Draw() {
  // The scaled axes stretch the picture inside DrawLaneDecal: with 0.26 a pixel covers about 0.213
  // units across the lane and 0.310 along it.
  UTrackObjects::DrawLaneDecal(*GameData.Device, GameData.GetSequence("textures/najdak").GetFrame(0),
                               Position, Vec3Scale(SideAxis, 0.8203125f), Vec3Scale(LaneAxis, 1.1914063f),
                               0.26f, bmDefault);
}

// ------------------------------------------------------------ obstacle

const std::array<TGVector3, TObstacleObject::kBoxCount> TObstacleObject::kBoxSizes = {
    TGVector3{1, 44, 13}, TGVector3{26, 4, 3}, TGVector3{26, 4, 3}};
// Box centres relative to the body, index for index with kBoxSizes: 0 is the upright board, 1 and
// 2 are the feet. At scale 1 the feet reach down to -10 - 1.5 = -11.5, and the board spans -3.5 to
// 9.5.
const std::array<TGVector3, TObstacleObject::kBoxCount> TObstacleObject::kBoxOffsets = {
    TGVector3{-1.5f, 0, 3}, TGVector3{0, -18, -10}, TGVector3{0, 18, -10}};

TObstacleObject::TObstacleObject(TGameData& AGameData, const TODEWorld& AWorld, TODESpace& ASpace,
                                 const TGVector3& ALaneAxis, const TGVector3& ASideAxis,
                                 TParticleSystem& AddSystem, TParticleSystem& AlphaSystem)
    : TBaseTrackObject(AGameData, AWorld, ASpace, ALaneAxis, ASideAxis, AddSystem, AlphaSystem),
      Body(std::make_unique<TGameODEBody>(AWorld)) {
  Body->Kind = 8;
  dMass m;
  // The body is weighted as one solid 24 x 44 x 24 box, not as the three collision boxes, so its
  // centre of mass stays at the body's origin.
  dMassSetBoxTotal(&m, Mass, 24, 44, 24);
  Body->TODEBody::SetMass(m);
  for (int32_t i = 0; i < kBoxCount; ++i) {
    const TGVector3& s = kBoxSizes[size_t(i)];
    const TGVector3& o = kBoxOffsets[size_t(i)];
    // The box lives outside any space, inside its transform; the transform
    // never frees it (cleanup 0): the box's own owner does.
    auto box = std::make_unique<TODEBox>(nullptr, s.X, s.Y, s.Z);
    // Inside a transform this is an offset from the body, not a place in the world.
    box->SetPosition(o.X, o.Y, o.Z);
    auto transform = std::make_unique<TODEGeomTransform>(ASpace);
    transform->SetCleanup(0);
    transform->SetGeom(box.get());
    // The body is attached to the transform, never to the box: ODE wants the enclosed geom free of
    // a body and moves it through the transform.
    transform->SetBody(Body.get());
    // The feet never touch a ball.
    if (i > 0) {
      // ODE may name either the transform or the enclosed box in a contact, depending on the
      // transform's info mode, so both carry the tag.
      transform->Tag = ODEClasses::kTagObstacleBox;
      box->Tag = ODEClasses::kTagObstacleBox;
    }
    FBoxes[size_t(i)] = std::move(box);
    FTransforms[size_t(i)] = std::move(transform);
  }
}

// The geoms go before the body they are attached to. The boxes can go before their transforms
// because cleanup 0 keeps a transform from freeing its box a second time.
TObstacleObject::~TObstacleObject() {
  for (auto& b : FBoxes) b.reset();
  for (auto& t : FTransforms) t.reset();
  Body.reset();
}

// Recomputes the inertia along with the mass, for the same 24 x 44 x 24 box at whatever Scale. An
// unchanged value returns early and leaves the body alone.
void TObstacleObject::SetMass(float M) {
  if (M == Mass) return;
  Mass = M;
  dMass m;
  dMassSetBoxTotal(&m, M, 24, 44, 24);
  Body->TODEBody::SetMass(m);
}

// Resizes the boxes and moves their centres by the same factor, so the shape keeps its
// proportions: at 2 the board is 2 x 88 x 26 and sits at (-3, 0, 6). The mass is not touched.
void TObstacleObject::SetScale(float S) {
  if (S == Scale) return;
  Scale = S;
  // From the base table every time, so scales never compound.
  for (int32_t i = 0; i < kBoxCount; ++i) {
    const TGVector3 s = Vec3Scale(kBoxSizes[size_t(i)], S), o = Vec3Scale(kBoxOffsets[size_t(i)], S);
    FBoxes[size_t(i)]->SetLengths(s.X, s.Y, s.Z);
    FBoxes[size_t(i)]->SetPosition(o.X, o.Y, o.Z);
  }
}

// The body's velocities are not stored, just its place, rotation, mass and scale. LoadFromReader
// depends on this order.
void TObstacleObject::SaveToWriter(valuestream::ValueWriter& Writer) {
  WriteVector(Writer, GetPosition());
  WriteRotation(Writer, GetRotation());
  Writer.WriteSingle(Mass);
  Writer.WriteSingle(Scale);
}

void TObstacleObject::LoadFromReader(valuestream::ValueReader& Reader) {
  SetPosition(ReadVector(Reader));
  SetRotation(ReadRotation(Reader));
  const float mass = Reader.ReadSingle();
  SetMass(mass);
  SetScale(Reader.ReadSingle());
}

void TObstacleObject::Draw() {
  GameData.Resources->GetModel("obstacle1").Draw(GetPosition(), GetRotation(), Scale * 2.5f);
}

// ------------------------------------------------------------ electric field

void TShockObject::SaveToWriter(valuestream::ValueWriter& Writer) {
  WriteVector(Writer, Position);
  Writer.WriteSingle(Time);
}

void TShockObject::LoadFromReader(valuestream::ValueReader& Reader) {
  Position = ReadVector(Reader);
  Time = Reader.ReadSingle();
}

void TShockObject::InteractWithBall(TBall& Ball) {
  // A rocket flies past and rubber does not conduct.
  if (Ball.Rocket || Ball.Rubber) return;
  const TGVector3 d = Vec3Sub(Ball.GetPosition(), Position);
  // Within 30 units in space, height included, so unlike oil the field also reaches a ball above
  // the floor. Time plays no part in the test.
  if (UGUtils::Vec3Dot(d, d) > 900) return;
  Ball.BlinkTimer = 10;
  PlaySound("Electro");
}

namespace {

// The field's particles: a flame image for glows, an electric arc for sparks.
std::unique_ptr<TCustomParticle> Glow(const TGVector3& P, const TGVector3& V, float AngularSpeed,
                                      float HalfSize, float Life, uint32_t Color) {
  auto p = std::make_unique<TCustomParticle>();
  p->Position = P;
  p->Velocity = V;
  p->AngularSpeed = AngularSpeed;
  p->HalfSize = HalfSize;
  p->Life = Life;
  p->Color = Color;
  // Rounding makes the end frames 0 and 3 half as likely as 1 and 2, since each end gets only half
  // a unit of the range.
  p->Frame = RoundI(U(0, 3));
  return p;
}

std::unique_ptr<TCustomSpark> Spark(const TGVector3& P, const TGVector3& V, float StreakScale, float HalfSize,
                                    float SpeedScale, float Life, uint32_t Color) {
  auto s = std::make_unique<TCustomSpark>();
  s->Position = P;
  s->Velocity = V;
  s->StreakScale = StreakScale;
  s->HalfSize = HalfSize;
  s->SpeedScale = SpeedScale;
  s->Life = Life;
  s->Color = Color;
  // The range is cut so that rounding gives 9 to 12 almost evenly: 8.6 already rounds up to 9 and
  // 12.4 down to 12.
  s->Frame = RoundI(U(8.6f, 12.4f));
  return s;
}

// One of the two rings: the camera's right and up turned by Degrees.
void DrawRing(TGGraphicsDevice& Device, TGSprite& Sprite, const TGVector3& Right, const TGVector3& Up,
              float Degrees, float ScaleX, float ScaleY, const TGVector3& Position, uint32_t Color) {
  // Turns both axes together so they stay at right angles: at 90 degrees x becomes Up and y
  // becomes minus Right. The scales come after the turn, so a stretched ring keeps its shape as it
  // rotates.
  const float a = UGUtils::DegToRad(Degrees), c = std::cos(a), s = std::sin(a);
  const TGVector3 x = Vec3Scale(Vec3AddScaled(Vec3Scale(Right, c), Up, s), ScaleX);
  const TGVector3 y = Vec3Scale(Vec3AddScaled(Vec3Scale(Up, c), Right, -s), ScaleY);
  UDebugPrimitives::DrawSprite3D(Device, Sprite, x, y, Position, bmIntense, Color);
}

}  // namespace

// Runs in two overlapping parts: the particles switch at one second from charging to a steady
// field, while the rings play from the start until 2.9 seconds. The particles are only handed to
// their systems here; the rings are drawn at once under the pushed state.
void TShockObject::Draw() {
  Time += FrameTime();
  TGGraphicsDevice& device = *GameData.Device;
  device.PushState();
  device.State.ZWrite = false;
  device.State.Lighting = false;
  // Every loop runs until its timer says no more, so the shared timers hand
  // the next object (and the next frame) their full count.
  if (Time >= 1) {
    while (GameData.IntervalElapsed(0.1f)) {
      const TGVector3 dir = RandomDirection();
      FAlphaSystem.AddParticle(Glow(Position, Vec3Scale(dir, U(10, 20)), U(2 * kPi, 3 * kPi), U(20, 30),
                                    U(0.5f, 1), UGUtils::MakeColor(0, 150, 255, 150)));
    }
    while (GameData.IntervalElapsed(0.2f)) {
      const TGVector3 at = Vec3Add(Position, {U(-15, 15), U(-15, 15), U(-15, 15)});
      FAddSystem.AddParticle(Glow(at, {0, 0, 0}, 0, U(30, 40), 0.1f,
                                  UGUtils::MakeColor(0, 150, 255, uint32_t(RoundI(U(0, 255))))));
    }
    while (GameData.IntervalElapsed(0.005f)) {
      const TGVector3 dir = RandomDirection();
      FAddSystem.AddParticle(Spark(Vec3AddScaled(Position, dir, U(10, 30)), dir, 10, 2, 40, U(0.1f, 0.3f),
                                   UGUtils::MakeColorF(1, 1, 1, U(0.3f, 0.6f))));
    }
  } else {
    // Charging: sparks and glows rush inwards.
    while (GameData.IntervalElapsed(0.005f)) {
      const TGVector3 dir = RandomDirection();
      FAlphaSystem.AddParticle(Spark(Vec3AddScaled(Position, dir, U(50, 100)), UGUtils::Vec3Negate(dir), 17,
                                     4, 100, U(0.1f, 0.3f), 0xFFFFFFFFu));
    }
    while (GameData.IntervalElapsed(0.1f)) {
      const TGVector3 dir = RandomDirection();
      // The speed is negative along an outward direction, which sends the glow to the centre: one
      // placed 60 units out with -60 needs a second at steady speed.
      FAddSystem.AddParticle(Glow(Vec3AddScaled(Position, dir, U(40, 70)), Vec3Scale(dir, U(-70, -50)),
                                  U(0, kPi / 2), U(30, 50), U(0.5f, 1),
                                  UGUtils::MakeColor(0, 150, 255, 255)));
    }
  }
  if (Time <= 2.9f) {
    // Maps the rings' life to the curves' range 0 to 1. The middle keys at 0.48 fall at about 1.39
    // seconds, where the rings are fully bright and 2.08 x 0.4 = 0.832 wide by 2.4 x 0.4 = 0.96
    // high in scale.
    const double a = Time / 2.9;
    TGVector3 f, right, up;
    UGUtils::AnglesToAxes(device.State.CameraAngles, f, right, up);
    device.State.ZEnable = false;
    TGSprite& sine = GameData.GetSequence("effects/sine").GetFrame(0);
    // A Catmull-Rom curve can overshoot its keys, and a negative value cast to unsigned would turn
    // into a huge alpha, hence the clamp before the cast.
    const uint32_t color = UGUtils::MakeColor(
        50, 170, 255, uint32_t(std::clamp(RoundI(UTrackObjects::ShockCurve(3).GetP(a) * 255), 0, 255)));
    const float sx = float(UTrackObjects::ShockCurve(2).GetP(a) * 0.4),
                sy = float(UTrackObjects::ShockCurve(1).GetP(a) * 0.4);
    DrawRing(device, sine, right, up, float(UTrackObjects::ShockCurve(4).GetP(a)), sx, sy, Position, color);
    DrawRing(device, sine, right, up, float(UTrackObjects::ShockCurve(5).GetP(a)), sx, sy, Position, color);
  }
  device.PopState();
}

// ------------------------------------------------------------ magnet

void TMagnetObject::SetPosition(const TGVector3& P) {
  Position = P;
  // The pull is centred 60 units before the magnet along the lane. For a magnet at 500 the line is
  // 440: InteractWithBall reaches from 340 to 540, and IsNear covers the wider 310 to 570.
  AttractLine = Along(P) - 60;
}

bool TMagnetObject::IsNear(const TGVector3& Point) const {
  return std::fabs(Along(Point) - AttractLine) <= 130;
}

void TMagnetObject::SaveToWriter(valuestream::ValueWriter& Writer) {
  WriteVector(Writer, Position);
  WriteRotation(Writer, Angles);
  WriteVector(Writer, Pull);
  Writer.WriteSingle(Time);
}

void TMagnetObject::LoadFromReader(valuestream::ValueReader& Reader) {
  // SetPosition also restores AttractLine, which is not in the stream.
  SetPosition(ReadVector(Reader));
  Angles = ReadRotation(Reader);
  Pull = ReadVector(Reader);
  Time = Reader.ReadSingle();
}

void TMagnetObject::InteractWithBall(TBall& Ball) {
  // Cleared before the early returns, so a rocket or a ball out of reach does not keep the
  // strength of an earlier step.
  Ball.ElectroTimer = 0;
  if (Ball.Rocket) return;
  const float d = std::fabs(Along(Ball.GetPosition()) - AttractLine);
  if (d > 100) return;
  // Falls evenly from 1 on the line to 0 at 100 units: a ball level with the magnet, 60 units past
  // the line, gets 0.4 of Pull.
  const float strength = 1 - d / 100;
  AddForce(Ball, Vec3Scale(Pull, strength));
  Ball.ElectroTimer = strength;
  Ball.ElectroSide = Position.X > 0;
  // True when Pull points to the side the magnet stands on. A magnet at X = 40 with Pull.X = -5
  // sets ElectroSide but not this: it pushes the ball away.
  Ball.ElectroReverse = (Position.X > 0) == (Pull.X > 0);
  PlaySound("MagnitoBall");
}

void TMagnetObject::Draw() {
  Time += FrameTime();
  TGVector3 angles = Angles;
  // It spins to a stop over its first second.
  if (Time < 1) angles.Z += float(std::pow(3.0, (1.0 - Time) * 10));
  GameData.Resources->GetModel("items_magnet").Draw(Position, angles, 2);
  while (GameData.IntervalElapsed(0.5f)) {
    TGVector3 d = Pull;
    UGUtils::Vec3Normalize(d);
    auto wave = std::make_unique<TMagnetWaveParticle>();
    // Pushing away from the lane's side the magnet stands on, the rings run
    // outward; pulling towards it, they run in.
    if ((Position.X > 0) != (Pull.X > 0)) {
      wave->From = Vec3AddScaled(Position, d, 10);
      wave->To = Vec3AddScaled(Position, d, 60);
      wave->Inward = false;
    } else {
      // Pull points from the lane to the magnet here, so the negative offsets lie on the lane's
      // side. In both cases a ring travels 50 units in the direction of Pull.
      wave->From = Vec3AddScaled(Position, d, -60);
      wave->To = Vec3AddScaled(Position, d, -10);
      wave->Inward = true;
    }
    wave->Angle = Position.X > 0 ? kPi : 0;
    wave->Life = 3;
    FAddSystem.AddParticle(std::move(wave));
  }
}

// ------------------------------------------------------------ unit routines

namespace UTrackObjects {

void RegisterClasses() {
  // A repeated call changes nothing. The registry is filled in a local first and published at the
  // end, so an exception on the way leaves none rather than half of one.
  if (GRegistry) return;
  auto r = std::make_unique<TRegistry>();
  r->Classes = {{"TExtraSpeedObject", &Make<TExtraSpeedObject>}, {"TOilObject", &Make<TOilObject>},
                {"TScratchObject", &Make<TScratchObject>},       {"TObstacleObject", &Make<TObstacleObject>},
                {"TShockObject", &Make<TShockObject>},           {"TMagnetObject", &Make<TMagnetObject>}};
  // The electric field's rings: their height (C1), width (C2), brightness
  // (C3) and the turns of the first (C4) and second (C5), over its life.
  const double keys[5][3][2] = {{{0, 1.0}, {0.48, 2.4}, {1.0, 1.53}},
                                {{0, 1.0}, {0.48, 2.08}, {1.0, 1.39}},
                                {{0, 0}, {0.48, 1.0}, {1.0, 0}},
                                {{0, 0}, {1.0, 192}, {-1, 0}},
                                {{0, 80}, {1.0, 166}, {-1, 0}}};
  // A key time of -1 marks an unused row: the two turn curves have just two keys, while the table
  // has room for three.
  for (int32_t c = 0; c < 5; ++c)
    for (const auto& k : keys[c])
      if (k[0] >= 0) r->Curves[size_t(c)].SetKey(k[0], k[1]);
  GRegistry = std::move(r);
}

void FreeClasses() {
  GRegistry.reset();
}

// Without a registry this is an empty list, so FindClass then answers null for any name, whereas
// ShockCurve raises an error.
const std::vector<TTrackObjectClass>& Classes() {
  static const std::vector<TTrackObjectClass> none;
  return GRegistry ? GRegistry->Classes : none;
}

// Compares names exactly, case included, and returns null for an unknown one, which the caller has
// to check.
const TTrackObjectClass* FindClass(const std::string& Name) {
  for (const TTrackObjectClass& c : Classes())
    if (Name == c.Name) return &c;
  return nullptr;
}

// Index counts from 1, as the curves are numbered C1 to C5: ShockCurve(3) is the brightness at
// index 2.
const TGCatmullRom& ShockCurve(int32_t Index) {
  if (!GRegistry) UGUtils::RaiseError("UTrackObjects.ShockCurve", "lane objects are not registered");
  if (Index < 1 || Index > 5)
    UGUtils::RaiseError("UTrackObjects.ShockCurve", "no curve " + UGUtils::IntToStr(Index));
  return GRegistry->Curves[size_t(Index - 1)];
}

void DrawLaneDecal(TGGraphicsDevice& Device, TGSprite& Sprite, const TGVector3& P, const TGVector3& S,
                   const TGVector3& L, float K, uint8_t Blend) {
  const float w = float(Sprite.GetWidth()), h = float(Sprite.GetHeight());
  // Finds the picture's corner from its centre P: half its width back along S and half its height
  // forward along L. A 100 x 40 sprite at K = 0.25 covers 25 x 10 units, so the corner lies 12.5
  // back and 5 forward. The lengths of S and L scale both the offset and the picture, which keeps
  // stretched decals centred.
  const TGVector3 t = Vec3AddScaled(Vec3AddScaled(P, S, -w * K / 2), L, h * K / 2);
  const TGMatrix m = UDebugPrimitives::SpriteWorld(S, L, t);
  const bool zEnable = Device.State.ZEnable, zWrite = Device.State.ZWrite;
  // The decal lies in the plane of the floor, where a depth test would make the two flicker.
  // Without it the drawing order decides, so the lane has to be drawn first.
  Device.State.ZEnable = false;
  Device.State.ZWrite = false;
  UGUtils::D3DCheck(Device.D3DDevice->SetTransform(rdev::TransformKind::World, m));
  // The sprite's pixel corners sit half a screen pixel up and left; the
  // origin takes that back so the picture covers exactly its rectangle.
  const float half = 0.5f / float(Device.ViewportScale);
  Sprite.DrawQuad({half, half}, {K, 0}, {0, K}, 0xFFFFFFFFu, Blend);
  Device.State.ZEnable = zEnable;
  Device.State.ZWrite = zWrite;
  // Resets the world transform to identity, not to what it was before, so a caller with a
  // transform of its own must set it again.
  UGUtils::D3DCheck(Device.D3DDevice->SetTransform(rdev::TransformKind::World, d3dx::MatrixIdentity()));
}

std::string SpeedStripSequence(int32_t Frame) {
  return "effects/speed" + UGUtils::IntToStr(Frame);
}

}  // namespace UTrackObjects
