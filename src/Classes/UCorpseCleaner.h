// The sweeper that clears the fallen quibbs off the lane after a throw: an
// animated model that shows up small, grows, slides a fixed distance along
// the lane and shrinks away again. While it is out, an invisible plane 5
// units ahead of it (geom tag 666, collision kind 7) pushes whatever lies on
// the lane in front of it; the plane exists exactly while the cleaner is
// active. The match steps it once per physics step and draws it each frame.
//
// Idle -> (SetActive true) grow -> (scale 0.85) move -> (travel distance
// reached) shrink -> (scale 0.1) idle; SetActive(false) ends any sweep at
// once. Its "Trupovozka" sound is a one-shot that only SetActive(false)
// stops: a sweep that ends by itself lets it play out.
#pragma once
#include <cstdint>
#include <memory>

#include "ODEClasses.h"
#include "UGUtils.h"

class TGBaseAppData;

namespace UCorpseCleaner {
// The geom tag of the pushing plane, and how far ahead of the cleaner it stands.
constexpr int32_t kPlaneTag = 666;
constexpr float kPlaneLead = 5;
// Scale while idle or just started, the full scale, and how fast it changes (per second).
constexpr float kIdleScale = 0.1f;
constexpr float kFullScale = 0.85f;
constexpr float kGrowRate = 0.8f;
inline const char* const kSound = "Trupovozka";
inline const char* const kModel = "corpse_cleaner";
}  // namespace UCorpseCleaner

class TCorpseCleaner {
 public:
  enum TState : uint8_t { csIdle = 0, csGrow = 1, csMove = 2, csShrink = 3 };

  // Idle; moves along Velocity normalised at its length in units per second.
  TCorpseCleaner(TGBaseAppData& GameData, float TravelDistance, const TGVector3& Angles,
                 const TGVector3& Velocity, const TGVector3& Start, TODESpace& Space, const TODEWorld& World);
  // Switched off first (which stops its sound when it was out).
  ~TCorpseCleaner();
  TCorpseCleaner(const TCorpseCleaner&) = delete;
  TCorpseCleaner& operator=(const TCorpseCleaner&) = delete;

  // Nothing when the wish equals IsActive.
  void SetActive(bool Flag);
  // One physics step of Dt seconds; nothing while idle.
  void Update(float Dt);
  void Draw();

  // While active: start + direction x travelled; idle: the start.
  TGVector3 GetPosition() const;
  bool IsActive() const { return FState != csIdle; }
  float ActiveTime() const { return FActiveTime; }

  TGVector3 Angles;
  float Scale = UCorpseCleaner::kIdleScale;

  // What the match's rules and the tests look at.
  TState State() const { return FState; }
  float Travelled() const { return FTravelled; }
  float AnimationTime() const { return FAnimTime; }
  // The pushing plane; null while idle.
  const TODEPlane* Plane() const { return FPlane.get(); }

 private:
  void SetPlaneDistance();
  // Back at rest: small, no plane, the active time reset.
  void GoIdle();

  TGBaseAppData& FGameData;
  const TODEWorld& FWorld;  // kept with the space the plane lives in
  TODESpace& FSpace;
  TState FState = csIdle;
  TGVector3 FStart;
  float FAnimTime = 0;
  std::unique_ptr<TODEPlane> FPlane;
  float FTravelled = 0;
  float FTravelDistance;
  float FBaseDistance = 0;
  TGVector3 FDirection{0, 0, 0};
  float FSpeed = 0;
  float FActiveTime = 0;
};
