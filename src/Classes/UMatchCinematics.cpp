// The camera path's and the easing curves' keys, the blast's and the shark's
// state: starting, ending and the shark's fade; the shot spots' choice.
#include "UMatchCinematics.h"

// Holds the match's replay camera path, blast, shark and photo spots as plain state that the match
// sets and reads. A path position is read from three splines, one per axis, sharing the same key
// times, so clearing and keying treat them together. The blast and the shark each run on their own
// clock, zeroed at the start. Shot spots must be rated and aimed before one is taken, because the
// choice reads the stored scores and camera.
TMatchCinematics::TMatchCinematics()
    : FCamPathX(std::make_unique<TGCatmullRom>()),
      FCamPathY(std::make_unique<TGCatmullRom>()),
      FCamPathZ(std::make_unique<TGCatmullRom>()),
      FCameraEaseCurve(std::make_unique<TGCatmullRom>()),
      FFlightCurve(std::make_unique<TGCatmullRom>()) {
  FFlightCurve->SetKey(0, 0);
  FFlightCurve->SetKey(1, 1);
  FCameraEaseCurve->SetKey(0, 0);
  // At 0.6 of the time 0.8 of the way is covered, so the movement slows towards its end.
  FCameraEaseCurve->SetKey(0.6, 0.8);
  FCameraEaseCurve->SetKey(1, 1);
}

void TMatchCinematics::ClearCamPath(float TotalTime, const TGVector3& LookTarget) {
  FCamPathTotalTime = TotalTime;
  FCamPathLookTarget = LookTarget;
  FCamPathX->Clear();
  FCamPathY->Clear();
  FCamPathZ->Clear();
  FCamPathKeyTimes.clear();
}

void TMatchCinematics::SetCamPathKey(float T, const TGVector3& Pos) {
  FCamPathX->SetKey(T, Pos.X);
  FCamPathY->SetKey(T, Pos.Y);
  FCamPathZ->SetKey(T, Pos.Z);
}

void TMatchCinematics::CamPathPos(float T, TGVector3& Pos) const {
  Pos = {float(FCamPathX->GetP(T)), float(FCamPathY->GetP(T)), float(FCamPathZ->GetP(T))};
}

float TMatchCinematics::FlightCurve(float X) const {
  return float(FFlightCurve->GetP(UGUtils::ClampFloat(X, 0, 1)));
}

void TMatchCinematics::StartBoom(const TGVector3& Pos) {
  FBoomPos = Pos;
  FBoomTime = 0;
  FBoomActive = true;
}

// Only counts down and does not start the follow-up: on true the caller starts the next blast.
// With FExtraBooms at 2 the calls give true, true, false.
bool TMatchCinematics::EndBoom() {
  FBoomActive = false;
  FBoomTime = 0;
  if (FExtraBooms <= 0) return false;
  --FExtraBooms;
  return true;
}

void TMatchCinematics::StartShark(const TGVector3& Pos, const TGVector3& Velocity, float Now,
                                  float Duration) {
  FSharkActive = true;
  FSharkStartPos = Pos;
  FSharkVelocity = Velocity;
  FSharkTime = 0;
  FSharkStartTime = Now;
  FSharkDuration = Duration;
}

// For a duration of 2 seconds the factor is 1 until 0.2 s, 0.5 at 1.05 s and 0 after 1.9 s.
float TMatchCinematics::SharkFactor() const {
  if (!FSharkActive) return 1;
  const float x = FSharkTime / FSharkDuration;
  if (x < 0.1f) return 1;
  if (x <= 0.95f) return 1 - (x - 0.1f) / 0.85f;
  return 0;
}

void TMatchCinematics::SetPhotoTargets(IGTexturePtr First, IGTexturePtr Second) {
  FPhotoTargets = {std::move(First), std::move(Second)};
}

void TMatchCinematics::AddShotSpot(const TGVector3& Pos) {
  TShotSpot s;
  s.Pos = Pos;
  s.Used = false;
  FShotSpots.push_back(s);
}

void TMatchCinematics::FreeShotSpots() {
  for (TShotSpot& spot : FShotSpots) spot.Used = false;
}

void TMatchCinematics::RateShotSpot(size_t I, float Score) {
  TShotSpot& spot = FShotSpots[I];
  spot.Score = spot.Used ? 0 : Score;
}

void TMatchCinematics::AimShotSpot(size_t I, const TGVector3& Angles, float Fov) {
  FShotSpots[I].Angles = Angles;
  FShotSpots[I].Fov = Fov;
}

bool TMatchCinematics::TakeBestShotSpot(TGVector3& Pos, TGVector3& Angles, float& Fov) {
  float best = 0;
  int32_t n = 0;
  for (const TShotSpot& spot : FShotSpots) {
    if (n == 0 || spot.Score > best) {
      best = spot.Score;
      n = 0;
    }
    // A new best resets n to 0 and is counted here. Scores 3, 5, 5 end with best 5 and n 2; n
    // stays 0 only when the list is empty.
    if (spot.Score == best) ++n;
  }
  if (n == 0) return false;
  const int32_t k = int32_t(UGUtils::Round(UGUtils::Random() * (n - 1)));
  int32_t seen = 0;
  for (TShotSpot& spot : FShotSpots) {
    // The score test comes first, so seen counts only the spots tied for best, and k picks among
    // those.
    if (spot.Score != best || seen++ != k) continue;
    Pos = spot.Pos;
    Angles = spot.Angles;
    Fov = spot.Fov;
    spot.Used = true;
    return true;
  }
  return true;
}
