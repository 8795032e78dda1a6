// The match's cinematic moments that run beside play: the level's camera
// path the replay flies (its three curves, every key's time including those
// past the end, the total time and the point it looks at), the easing curves
// of the trick camera and of flights, the rocket's
// blast (its place, its clock, and the follow-up blasts of a far flight) and
// the shark that rises to catch a quibb thrown off the lane's end (where it
// leapt from, how fast, and how long its fall to the sea takes), and the
// photographs: the two render targets a picture is drawn and blurred in,
// the request the next drawing pass answers, the pass itself (the scene is
// lit from the camera then) and the level's shot spots with their ratings.
// The match starts and draws them; this part keeps their state, so a path
// is only replaced whole by a level or has its start moved, a blast or a
// shark can only be started whole, advanced by the frame's clock, or
// stopped, and a shot spot is only rated, aimed, taken or freed.
#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "UGAnimotion.h"
#include "UGTexture.h"
#include "UGUtils.h"

// A camera spot of the level for the snapshot pictures.
struct TShotSpot {
  TGVector3 Pos{0, 0, 0};
  float Score = 0;
  bool Used = false;
  TGVector3 Angles{0, 0, 0};
  float Fov = 0;
};

class TMatchCinematics {
 public:
  TMatchCinematics();

  // ---- the camera path
  // A new path of TotalTime seconds looking at LookTarget, with no keys yet.
  void ClearCamPath(float TotalTime, const TGVector3& LookTarget);
  // Every key's time is kept (the developer view marks them all) ...
  void AddCamPathKeyTime(float T) { FCamPathKeyTimes.push_back(T); }
  // ... but only keys inside the path shape the curves; a key at T already
  // there is replaced.
  void SetCamPathKey(float T, const TGVector3& Pos);
  void CamPathPos(float T, TGVector3& Pos) const;
  float CamPathTotalTime() const { return FCamPathTotalTime; }
  const TGVector3& CamPathLookTarget() const { return FCamPathLookTarget; }
  const std::vector<float>& CamPathKeyTimes() const { return FCamPathKeyTimes; }
  // The curves themselves, for checks of what a level loaded.
  const TGCatmullRom& CamPathX() const { return *FCamPathX; }
  const TGCatmullRom& CamPathY() const { return *FCamPathY; }
  const TGCatmullRom& CamPathZ() const { return *FCamPathZ; }

  // ---- the easing curves
  // The flight curve at X, X held to 0..1.
  float FlightCurve(float X) const;
  const TGCatmullRom& FlightCurveSpline() const { return *FFlightCurve; }
  float CameraEase(float X) const { return float(FCameraEaseCurve->GetP(X)); }

  // ---- the blast
  // A new blast at Pos, its clock from zero.
  void StartBoom(const TGVector3& Pos);
  // How many blasts follow the current one, each a little off its place.
  void SetExtraBooms(int32_t Count) { FExtraBooms = Count; }
  // The current blast is over; true (and one fewer left) if another follows.
  bool EndBoom();
  void StopBoom() { FBoomActive = false; }
  void AdvanceBoom(float Dt) {
    if (FBoomActive) FBoomTime += Dt;
  }
  bool BoomActive() const { return FBoomActive; }
  const TGVector3& BoomPos() const { return FBoomPos; }
  float BoomTime() const { return FBoomTime; }
  int32_t ExtraBooms() const { return FExtraBooms; }

  // ---- the shark
  // The quibb left the lane at Pos with Velocity at the match time Now, and
  // reaches the sea after Duration seconds.
  void StartShark(const TGVector3& Pos, const TGVector3& Velocity, float Now, float Duration);
  void StopShark() { FSharkActive = false; }
  void AdvanceShark(float Delta) {
    if (FSharkActive) FSharkTime += Delta;
  }
  bool SharkActive() const { return FSharkActive; }
  // The world's speed while the shark's catch plays: full at first, slowing
  // to a standstill near the fall's end (the moment photographed); full with
  // no shark.
  float SharkFactor() const;
  const TGVector3& SharkStartPos() const { return FSharkStartPos; }
  const TGVector3& SharkVelocity() const { return FSharkVelocity; }
  float SharkStartTime() const { return FSharkStartTime; }
  float SharkDuration() const { return FSharkDuration; }

  // ---- the photographs
  // The two render targets of the run (the first carries the depth surface
  // a picture is drawn with), made once by the match.
  void SetPhotoTargets(IGTexturePtr First, IGTexturePtr Second);
  const IGTexturePtr& PhotoTarget(size_t I) const { return FPhotoTargets[I]; }
  // A picture is wanted: the next drawing pass takes it and drops the
  // request, also when every frame is showing.
  void QueuePhoto() { FPhotoRequest = true; }
  void DropPhotoRequest() { FPhotoRequest = false; }
  bool PhotoRequested() const { return FPhotoRequest; }
  // The scene is being drawn for a picture (and so lit from the camera).
  void BeginPhotoPass() { FPhotoDrawing = true; }
  void EndPhotoPass() { FPhotoDrawing = false; }
  bool PhotoDrawing() const { return FPhotoDrawing; }

  // ---- the shot spots
  // A level's spots replace the last level's; each starts free.
  void ClearShotSpots() { FShotSpots.clear(); }
  void AddShotSpot(const TGVector3& Pos);
  size_t ShotSpotCount() const { return FShotSpots.size(); }
  const TShotSpot& ShotSpot(size_t I) const { return FShotSpots[I]; }
  // Every spot may be taken again (the frames were emptied).
  void FreeShotSpots();
  // A spot already taken is marked so (tests force one).
  void MarkShotSpotUsed(size_t I) { FShotSpots[I].Used = true; }
  // How well spot I frames the scene now; a spot taken scores nothing.
  void RateShotSpot(size_t I, float Score);
  // The camera spot I would take; it keeps the last one until aimed again.
  void AimShotSpot(size_t I, const TGVector3& Angles, float Fov);
  // Takes one of the best rated spots, the draw choosing among equals
  // (rounded half to even), and gives its camera; false with no spots.
  bool TakeBestShotSpot(TGVector3& Pos, TGVector3& Angles, float& Fov);

 private:
  std::unique_ptr<TGCatmullRom> FCamPathX, FCamPathY, FCamPathZ;
  std::vector<float> FCamPathKeyTimes;
  float FCamPathTotalTime = 0;
  TGVector3 FCamPathLookTarget{0, 0, 0};
  std::unique_ptr<TGCatmullRom> FCameraEaseCurve;
  std::unique_ptr<TGCatmullRom> FFlightCurve;
  TGVector3 FBoomPos{0, 0, 0};
  float FBoomTime = 0;
  bool FBoomActive = false;
  int32_t FExtraBooms = 0;
  bool FSharkActive = false;
  TGVector3 FSharkStartPos{0, 0, 0}, FSharkVelocity{0, 0, 0};
  float FSharkStartTime = 0;
  float FSharkTime = 0;
  float FSharkDuration = 0;
  std::array<IGTexturePtr, 2> FPhotoTargets;
  bool FPhotoRequest = false;
  bool FPhotoDrawing = false;
  std::vector<TShotSpot> FShotSpots;
};
