/*
 * Builds the default state record, presets it for flat effects and translates its stencil codes to
 * Direct3D values. Nothing here reaches the device: the functions only fill or read what they are
 * given.
 */
#include "UGDeviceState.h"

namespace UGDeviceState {

TGDeviceStateRec DefaultState(int32_t Width, int32_t Height) {
  TGDeviceStateRec s;
  s.Viewport = UGUtils::MakeRect(0, 0, Width, Height);
  return s;
}

void SetUnlitBlended(TGDeviceStateRec& State, uint8_t Blend) {
  State.CullMode = 0;
  State.Lighting = false;
  State.ZWrite = false;
  State.BlendMode = Blend;
}

uint32_t StencilFuncToD3D(uint8_t F) {
  // Indexed by TGStencilFunc, so the order must follow that enumeration; codes from 8 up fall back
  // to kCmpAlways.
  static const uint32_t t[] = {rdev::kCmpNever,     rdev::kCmpAlways,  rdev::kCmpLess,
                               rdev::kCmpLessEqual, rdev::kCmpEqual,   rdev::kCmpGreaterEqual,
                               rdev::kCmpGreater,   rdev::kCmpNotEqual};
  return F < 8 ? t[F] : rdev::kCmpAlways;
}

uint32_t StencilOpToD3D(uint8_t Op) {
  static const uint32_t t[] = {rdev::kStencilKeep,    rdev::kStencilZero,    rdev::kStencilReplace,
                               rdev::kStencilIncrSat, rdev::kStencilDecrSat, rdev::kStencilInvert};
  return Op < 6 ? t[Op] : rdev::kStencilKeep;
}

}  // namespace UGDeviceState
