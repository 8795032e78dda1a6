// The blast's and the shark's state: starting, ending and the shark's fade.
#include "UMatchCinematics.h"

void TMatchCinematics::StartBoom(const TGVector3& Pos) {
  FBoomPos = Pos;
  FBoomTime = 0;
  FBoomActive = true;
}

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

float TMatchCinematics::SharkFactor() const {
  if (!FSharkActive) return 1;
  const float x = FSharkTime / FSharkDuration;
  if (x < 0.1f) return 1;
  if (x <= 0.95f) return 1 - (x - 0.1f) / 0.85f;
  return 0;
}
