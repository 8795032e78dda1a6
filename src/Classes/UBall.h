// The thrown ball: a physics body (a sphere, or a box for the dice of the
// dice duel) with every special kind and effect a ball can carry. The plain
// ball takes any texture (the glass texture makes it a glass ball); the
// rubber ball jumps, the sand ball breaks into five pieces, the rocket lights
// a fuse and flies along a path. Bonuses and lane objects add fire and
// smoke, sparks, electric arcs, a blue blink, boxing gloves on springs, a
// seagull that lifts the ball and the ring of a kind change. Times are in
// seconds.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "UGAnimotion.h"
#include "UODEWrapper.h"

class TGBaseAppData;
class TParticleSystem;
class TRagDoll;

// A flight path: one Catmull-Rom curve per axis over time.
class T3DSpline {
 public:
  void AddKey(const TGVector3& Point, double Time);
  // Needs two keys.
  TGVector3 Evaluate(double Time) const;

 private:
  TGCatmullRom X, Y, Z;
};

class TBall : public TGameODEBody {
 public:
  static constexpr int32_t kGloveCount = 7;
  // The plain ball's radius: the dice's, and the size the ball's models and
  // effects are made for (drawn at Radius / kRadius of their size).
  static constexpr float kRadius = 5;
  // The texture that makes a plain ball a glass one.
  static constexpr const char kGlassTexture[] = "models/items/glass";

  TBall(TGBaseAppData& GameData, const TODEWorld& World, TODESpace& Space, float Mass, float Radius,
        TParticleSystem& AddSystem, TParticleSystem& AlphaSystem, bool IsDice);
  // The sand pieces, the joints, the seagull, the gloves, the geoms, the
  // path, then the body.
  ~TBall() override;
  TBall(const TBall&) = delete;
  TBall& operator=(const TBall&) = delete;

  float Radius() const;  // kRadius for the dice
  bool IsDice() const { return DiceBox != nullptr; }
  void SetRadius(float R);  // the mass stays
  void SetMass(float M);
  void ResetDisplayRadius() { ShownRadius = Radius(); }

  void SetRocket(bool Flag);
  void SetFuseBurning(bool Flag);
  bool IsFuseBurning() const { return Fuse > 0; }
  TGVector3 FusePoint() const;
  void StartTransformEffect() { TransformTimer = Rocket ? 0.5f : 1.0f; }
  bool IsTransforming() const { return TransformTimer > 0; }
  float TransformAngle() const;
  void SetFlying(bool Flag);
  void AddPathPoint(const TGVector3& Point, float Time);
  void StartPath() { PathTime = 0; }
  bool IsOnPath() const { return PathTime >= 0; }

  // Moves the ball with its gloves; Forward, Up and Side are the throw's
  // axes the gloves hang along.
  using TGameODEBody::SetPosition;
  void SetPosition(const TGVector3& Position, const TGVector3& Forward, const TGVector3& Up,
                   const TGVector3& Side);
  void SetVelocity(const TGVector3& V);

  void AttachGloves(const TGVector3& Forward, const TGVector3& Side, const TGVector3& Up);
  void AttachSeagull();
  bool HasSeagull() const { return Seagull != nullptr; }
  void SandBallBreak();
  bool IsBroken() const { return SandDoll != nullptr; }
  void UpdateFallSound();

  void Step(double Dt);

  // Drawing, Dt seconds after the last physics step: the ball is drawn
  // where it will be (on its path, or moved on by its velocity). Draw is the
  // opaque pass (the ball of its kind, the seagull, the gloves on their
  // springs), DrawTransparent the pass after the opaque scene (the layered
  // glass and the rocket's flare). The camera is the render state's.
  void Draw(double Dt);
  void DrawTransparent(double Dt);
  TGVector3 DrawPosition(double Dt) const;
  // During a kind change: user clip plane 0 through the ring, keeping the
  // part below it (Lower) or above it; false when the device has no user
  // clip planes.
  bool SetTransformClipPlane(bool Lower);
  void DisableClipPlane();
  // The glowing ring of a kind change: four tori round the ball.
  void DrawTransformRings();

  TGBaseAppData& GameData;
  const TODEWorld& World;
  TODESpace& Space;
  dJointGroupID JointGroup = nullptr;
  std::vector<std::unique_ptr<TGameODEBody>> Gloves;
  TParticleSystem& AddSystem;
  TParticleSystem& AlphaSystem;
  bool Rocket = false;
  float BurnAcc = 0, SparkAcc = 0;
  float TotalTime = 0;
  std::unique_ptr<TGameODEBody> Seagull;
  float Mass = 0;
  std::unique_ptr<TRagDoll> SandDoll;
  std::unique_ptr<TODESphere> Sphere;
  std::unique_ptr<TODEBox> DiceBox;
  std::unique_ptr<T3DSpline> Path;
  float PathTime = -1, PathEnd = 0;
  bool Flying = false;
  TGVector3 TrailPos{0, 0, 0};
  float Fuse = 0;
  float FallHeight = 100;
  float TransformTimer = 0;
  float BlinkTimer = 0;
  bool PathEnded = false;
  bool RocketDone = false;
  std::string TrailTexture;
  bool Burning = false;
  std::string Texture;
  bool Rubber = false;
  TGVector3 ContactNormal{0, 0, 0};
  float ContactDepth = 0;
  float JumpCooldown = 0;
  bool JumpRequested = false;
  bool Jumped = false;
  float SmokeTimer = 0;
  float SinceJump = -1;
  bool BounceArmed = false;
  float SparkTimer = 0;
  bool Sand = false;
  float ElectroTimer = 0;
  bool ElectroSide = false;
  bool ElectroReverse = false;
  int32_t StepCount = 0;
  float ShownRadius = 0;
  float BadControl = 0;

 private:
  void PlaceGloves(const TGVector3& Position, const TGVector3& Forward, const TGVector3& Side,
                   const TGVector3& Up);
  // The stages of Step, in its order.
  void FollowPath(double Dt);
  void RunClocks(float Dt);
  // The particles the ball gives off this step: flames and smoke, sparks,
  // electric arcs, the rocket's exhaust and fuse, the flying trail.
  void Emit(double Dt);
  void EmitArcs(const TGVector3& P);
  void EmitRocketSparks(const TGVector3& P, float Dt);
  void Jump();
  void EaseShownRadius();
  void ParkLostPieces();
  bool IsGlass() const;
  void DrawBlueBall(const TGVector3& At);
  // The old look below the ring and the ring, after the new look was drawn
  // above it.
  void DrawOldHalf(const TGVector3& At);
  void DrawRubber(const TGVector3& At);
  void DrawSand(const TGVector3& At);
  void DrawSeagull();
  void DrawGloves();
  void DrawSpring(const TGameODEBody& A, const TGameODEBody& B, const TGameODEBody& C);
  void DrawGlass(const TGVector3& At);
  void DrawFlare(const TGVector3& At);
  // The path's direction at T; the last angles where it has none.
  TGVector3 LastPathAngles{0, 0, 0};
};
