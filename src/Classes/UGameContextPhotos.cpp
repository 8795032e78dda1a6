// Snapshot pictures and the dice duel: a photograph of the scene from a
// well-chosen camera, rendered into the photo target, toned sepia into one
// of the placeholder pictures and shown in a frame of the game screen; the
// die's face and the duel's rules; the name under a dice picture.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "Clock.h"
#include "UBall.h"
#include "UGBassEngine.h"
#include "UGFont.h"
#include "UGGraphicsDevice.h"
#include "UGResManager.h"
#include "UGSprite.h"
#include "UGTexturePack.h"
#include "UGWidAnimotion.h"
#include "UGameContext.h"
#include "UGameData.h"
#include "UQuibb.h"
#include "URagDoll.h"

namespace {

using UGUtils::IntToStr;

constexpr const char* kShotWhere = "TGameContext.SetupCameraForShot";
constexpr int32_t kPhotoSide = 256;
constexpr int32_t kPhotoFrames = 4;
constexpr int32_t kDicePlayers = 2;
// The slot number plus one is appended, so slot 0 uses the picture ending in 1.
const std::string kPlaceholder = "textures/photos/photoplaceholder";
// The shark scene keeps the scene camera and narrows it.
constexpr float kSharkFov = 40;
// The die is seen steeply from above, from this far.
constexpr float kDieDistance = 10;
constexpr float kDiePitchLo = -90, kDiePitchHi = -60, kDieFovLo = 60, kDieFovHi = 80;
// A spot's camera frames a quibb's head: this wide at one unit, within these limits.
constexpr float kHeadSize = 16;
constexpr float kSpotFovLo = 10, kSpotFovHi = 80;
constexpr float kSpotRoll = 20;
// Start of the search for the smallest squared distance, so a quibb farther off than about 316
// units is not considered.
constexpr float kNoQuibb = 99999;
// The name under a dice picture.
constexpr const char* kDiceFont = "18px";
constexpr double kDiceScale = 1.666, kNameY = 95;

// The world transform and the image-font filtering of the name under a dice
// picture, both back to rest whatever the drawing does.
class TDiceNameGuard {
 public:
  TDiceNameGuard(TGGraphicsDevice& Device, const TGMatrix& World) : FDevice(Device) {
    ZV_ASSERT_D3D(FDevice.D3DDevice->SetTransform(rdev::TransformKind::World, World));
    UGFont::ImageFontFiltering = true;
  }
  ~TDiceNameGuard() {
    UGFont::ImageFontFiltering = false;
    // Goes back to the identity, not to the transform found before, so such guards must not be
    // nested.
    FDevice.D3DDevice->SetTransform(rdev::TransformKind::World, d3dx::MatrixIdentity());
  }
  TDiceNameGuard(const TDiceNameGuard&) = delete;
  TDiceNameGuard& operator=(const TDiceNameGuard&) = delete;

 private:
  TGGraphicsDevice& FDevice;
};

// FPhotoDrawing while the scene is drawn for a picture, and the render
// state popped, also when the drawing raises.
class TPhotoPassGuard {
 public:
  // The constructor leaves Drawing alone; TakePhoto raises it only after the shot camera is set,
  // and the destructor lowers it.
  TPhotoPassGuard(TGGraphicsDevice& Device, bool& Drawing) : FDevice(Device), FDrawing(Drawing) {
    FDevice.PushState();
  }
  ~TPhotoPassGuard() {
    FDrawing = false;
    FDevice.PopState();
  }
  TPhotoPassGuard(const TPhotoPassGuard&) = delete;
  TPhotoPassGuard& operator=(const TPhotoPassGuard&) = delete;

 private:
  TGGraphicsDevice& FDevice;
  bool& FDrawing;
};

// Gives the texture's largest mip level as a surface. Query and Level only name the failed step in
// the error raised.
std::shared_ptr<rdev::Surface> LevelZero(const IGTexturePtr& Texture, const char* Query, const char* Level) {
  const auto* d3d = dynamic_cast<const IGD3DTexture*>(Texture.get());
  if (!d3d || !d3d->GetD3DTexture()) UGUtils::RaiseError(Query, "no device texture");
  std::shared_ptr<rdev::Surface> surface;
  const int32_t hr = d3d->GetD3DTexture()->GetSurfaceLevel(0, surface);
  if (hr != d3dres::kOk || !surface) UGUtils::RaiseError(Level, "failed: " + IntToStr(hr));
  return surface;
}

// Weighs the channels into a brightness and tints it by fixed fractions, with alpha forced to
// opaque. White gives y = 75 + 150 + 27 = 252, then green 223 and blue 135.
uint32_t Sepia8888(uint32_t P) {
  const uint32_t r = (P >> 16) & 0xFF, g = (P >> 8) & 0xFF, b = P & 0xFF;
  const uint32_t y = (76 * r / 256) + (151 * g / 256) + (28 * b / 256);
  return 0xFF000000u | y << 16 | (227 * y / 256) << 8 | (138 * y / 256);
}

// The same in four bits per channel. The divisions round down, so white gives 4 + 8 + 1 = 13,
// which fits its four bits; green becomes 11 and blue 7.
uint16_t Sepia4444(uint16_t P) {
  const uint32_t r = (P >> 8) & 0xF, g = (P >> 4) & 0xF, b = P & 0xF;
  const uint32_t y = (76 * r / 256) + (2416 * g / 4096) + (28 * b / 256);
  return uint16_t(0xF000u | y << 8 | ((227 * y / 256) & 0xF) << 4 | (138 * y / 256));
}

// Five bits per channel: white gives 9 + 18 + 3 = 30, still below 32, then green 27 and blue 16.
uint16_t Sepia1555(uint16_t P) {
  const uint32_t r = (P >> 10) & 0x1F, g = (P >> 5) & 0x1F, b = P & 0x1F;
  const uint32_t y = 10 * r / 33 + 10 * g / 17 + 10 * b / 90;
  return uint16_t(0x8000u | y << 10 | (10 * y / 11) << 5 | (100 * y / 185));
}

}  // namespace

// ------------------------------------------------------------ pure rules

void UGameContext::TonePixels(TGPixelFormat Format, void* Bits, int32_t Pitch, int32_t W, int32_t H) {
  using enum TGPixelFormat;
  // Pictures in this format keep their colours. Of the rest, the two 32-bit formats and A4R4G4B4
  // have their own toning, and any other is read as 1555.
  if (Format == pfR5G6B5) return;
  auto* base = static_cast<uint8_t*>(Bits);
  const bool wide = Format == pfA8R8G8B8 || Format == pfX8R8G8B8;
  for (int32_t y = 0; y < H; ++y) {
    // Rows are stepped by Pitch, not by the width in bytes, for a locked surface may pad its rows.
    uint8_t* row = base + ptrdiff_t(y) * Pitch;
    if (wide) {
      for (int32_t x = 0; x < W; ++x) {
        uint32_t p;
        std::memcpy(&p, row + x * 4, 4);
        p = Sepia8888(p);
        std::memcpy(row + x * 4, &p, 4);
      }
      continue;
    }
    const auto tone = Format == pfA4R4G4B4 ? Sepia4444 : Sepia1555;
    for (int32_t x = 0; x < W; ++x) {
      uint16_t p;
      std::memcpy(&p, row + x * 2, 2);
      p = tone(p);
      std::memcpy(row + x * 2, &p, 2);
    }
  }
}

// Each face looks along one of the die's axes or against it, and the one with the largest Z points
// up. Opposite faces add up to 7: an upright U axis gives 1 and an inverted one 6.
int32_t UGameContext::DieFace(const TGVector3& F, const TGVector3& S, const TGVector3& U) {
  const float faces[6] = {U.Z, S.Z, -F.Z, F.Z, -S.Z, -U.Z};
  int32_t best = 0;
  // With >= the higher face wins a tie.
  for (int32_t i = 1; i < 6; ++i)
    if (faces[i] >= faces[best]) best = i;
  return best + 1;
}

// ------------------------------------------------------------ requests

void TGameContext::RequestPhoto() {
  FPhotoRequest = true;
  FGameData->Sound->PlaySound("Photo");
}

void TGameContext::ResetPhotos() {
  const TMatchWidgets& w = Widgets();
  for (TGWidget* frame : w.Photos) frame->SetVisible(false);
  for (const auto& frames : w.DicePhotos)
    for (TGWidget* frame : frames) frame->SetVisible(false);
  for (TShotSpot& spot : FShotSpots) spot.Used = false;
}

// Searches upwards from the starting slot for a hidden frame. Null means that none is left from
// there on, and Slot is then past the last frame tried.
TGWidget* TGameContext::FreePhotoFrame(int32_t& Slot) const {
  const TMatchWidgets& w = Widgets();
  // The shark's pictures start at a random slot of 0 to 2, so from 2 only slots 2 and 3 are tried
  // outside the duel; a duellist's picture starts at that player's own frame.
  Slot = FCinematics.SharkActive() ? UGUtils::RandomInt(3) : FTurns.IsDiceMode() ? FTurns.Player() : 0;
  // The duel has one frame per player: with both showing there is none to
  // go to (and no third player's frame to look up).
  const int32_t frames = FTurns.IsDiceMode() ? kDicePlayers : kPhotoFrames;
  for (; Slot < frames; ++Slot) {
    TGWidget* frame =
        FTurns.IsDiceMode() ? w.DicePhotos[size_t(Slot)][TMatchWidgets::dfShow] : w.Photos[size_t(Slot)];
    if (!frame->Visible()) return frame;
  }
  return nullptr;
}

// ------------------------------------------------------------ the picture

void TGameContext::TakePhoto() {
  int32_t slot = 0;
  TGWidget* frame = FreePhotoFrame(slot);
  if (!frame) {
    FPhotoRequest = false;
    return;
  }
  UGUtils::Log("make shot " + IntToStr(slot));
  TGSprite& placeholder = FGameData->Resources->GetSeq(kPlaceholder + IntToStr(slot + 1)).GetFrame(0);
  const IGTexturePtr destination = placeholder.Pack->GetPage(placeholder.GetFragment(0).Page);

  TGGraphicsDevice& dev = *FGameData->Device;
  {
    // The block ends before the copy, so the pushed state with the photo target is gone when the
    // picture is read.
    TPhotoPassGuard pass(dev, FPhotoDrawing);
    TGDeviceStateRec& s = dev.State;
    s.RenderTarget = FPhotoTargets[0];
    s.Viewport = UGUtils::MakeRect(0, 0, kPhotoSide, kPhotoSide);
    dev.Clear(0, 1.0f, 0);
    // The pushed state holds the scene camera; the shot camera replaces it.
    SetupCameraForShot(s.CameraPos, s.CameraAngles, s.Fov);
    FPhotoDrawing = true;
    DrawScene();
  }
  CopyShotImage(FPhotoTargets[0], destination);

  frame->Show();
  if (auto* animated = dynamic_cast<TGWidAnimotion*>(frame); animated && animated->Animotion)
    animated->Animotion->SetTime(0);
  if (FTurns.IsDiceMode()) {
    frame->OnDraw = [this](TGWidget& Sender) { DicePhotoDraw(Sender); };
    // The player is stored with the frame because the turn may have passed on by the time the name
    // is drawn.
    frame->Tag = FTurns.Player();
  } else {
    frame->OnDraw = nullptr;
  }
  FPhotoRequest = false;
}

void TGameContext::SetupCameraForShot(TGVector3& Pos, TGVector3& Angles, float& Fov) {
  if (FCinematics.SharkActive()) {
    Fov = kSharkFov;
    return;
  }
  if (FCurrentBall && FCurrentBall->IsDice()) {
    const float pitch = UGUtils::RandomRange(kDiePitchLo, kDiePitchHi);
    const float yaw = UGUtils::RandomRange(0, 360);
    Angles = {pitch, yaw, 0};
    Fov = UGUtils::RandomRange(kDieFovLo, kDieFovHi);
    TGVector3 f, s, u;
    UGUtils::AnglesToAxes(Angles, f, s, u);
    // Steps back from the die against the view direction, so the die stays in the middle of the
    // picture whatever the angles.
    Pos = UGUtils::Vec3AddScaled(FCurrentBall->GetPosition(), f, -kDieDistance);
    return;
  }

  for (TShotSpot& spot : FShotSpots) {
    spot.Score = 1;
    const TQuibb* nearest = nullptr;
    TGVector3 d{0, 0, 0};
    float m = kNoQuibb;
    for (const auto& q : FQuibbs) {
      const TGVector3 to = UGUtils::Vec3Sub(q->GetPhysPosition(), spot.Pos);
      const float sq = UGUtils::Vec3Dot(to, to);
      if (sq < m) {
        m = sq;
        d = to;
        nearest = q.get();
      }
    }
    // A quibb right at the spot leaves D zero: it stays zero, never NaN.
    UGUtils::Vec3Normalize(d);
    if (nearest) {
      const TBone* head = nearest->FindBone("Head");
      if (!head) UGUtils::RaiseError(kShotWhere, "no bone Head");
      TGVector3 hf, hs, hu;
      UGUtils::AnglesToAxes(head->GetRotation(), hf, hs, hu);
      // D runs from the spot to the quibb. The score is 2 if the spot lies right where the head's
      // third axis points, 1 if sideways and 0 if opposite.
      spot.Score = 1 - UGUtils::Vec3Dot(d, hu);
      spot.Angles = UGUtils::DirectionToAngles(d);
      spot.Angles.Z = UGUtils::RandomRange(-kSpotRoll, kSpotRoll);
      // At distance 16 the angle is 45 degrees; at 100 it is about 9 and is raised to 10. A
      // distance of zero divides to infinity and ends at the upper limit of 80.
      const float fov = std::atan(kHeadSize / std::sqrt(m)) * 180.0f / d3dx::kPi;
      spot.Fov = std::clamp(fov, kSpotFovLo, kSpotFovHi);
    }
    // Done last to override the score. When all spots are used they tie at 0, and one of them is
    // taken again.
    if (spot.Used) spot.Score = 0;
  }

  float best = 0;
  int32_t n = 0;
  for (const TShotSpot& spot : FShotSpots) {
    // Counts the spots that share the best score: 0.4, 1.2, 1.2 ends with n = 2. The test for n ==
    // 0 accepts the first spot even if its score is not above 0.
    if (n == 0 || spot.Score > best) {
      best = spot.Score;
      n = 0;
    }
    if (spot.Score == best) ++n;
  }
  if (n == 0) UGUtils::RaiseError(kShotWhere, "no spots");
  const int32_t k = int32_t(UGUtils::Round(UGUtils::Random() * (n - 1)));
  int32_t seen = 0;
  for (TShotSpot& spot : FShotSpots) {
    // The short circuit counts only the spots with the best score, so k picks among the ties.
    if (spot.Score != best || seen++ != k) continue;
    Pos = spot.Pos;
    Angles = spot.Angles;
    Fov = spot.Fov;
    spot.Used = true;
    return;
  }
}

void TGameContext::CopyShotImage(const IGTexturePtr& Source, const IGTexturePtr& Destination) {
  const uint32_t start = platform::TimeGetTime();
  if (Source->Format() != Destination->Format()) {
    UGUtils::Log("Changing Dst format from " + UGGraphicsDevice::PixelFormatName(Destination->Format()) +
                 " to " + UGGraphicsDevice::PixelFormatName(Source->Format()));
    // CopyRects does not convert between formats, so both must agree, and the surfaces are fetched
    // only after the change.
    Destination->ChangeFormat(Source->Format());
  }
  const std::shared_ptr<rdev::Surface> from =
      LevelZero(Source, "Src.QueryInterface", "GetSurfaceLevel(SrcSurf)");
  const std::shared_ptr<rdev::Surface> to =
      LevelZero(Destination, "Dst.QueryInterface", "GetSurfaceLevel(DstSurf)");
  ZV_ASSERT_D3D(FGameData->Device->D3DDevice->CopyRects(from, nullptr, 0, to, nullptr));
  UGUtils::Log("CopyRects took " + IntToStr(platform::ClockDiff(start, platform::TimeGetTime())) +
               " milliseconds");

  TGLockedRect locked;
  Destination->Lock(nullptr, true, 0, locked);
  // Bounds the toning to the picture's own size when it is smaller than the photo.
  UGameContext::TonePixels(Destination->Format(), locked.Bits, locked.Pitch,
                           std::min(Destination->Width(), kPhotoSide),
                           std::min(Destination->Height(), kPhotoSide));
  Destination->Unlock();
  UGUtils::Log("CopyShotImage took " + IntToStr(platform::ClockDiff(start, platform::TimeGetTime())) +
               " milliseconds");
}

// ------------------------------------------------------------ the dice duel

void TGameContext::DicePhotoDraw(TGWidget& Sender) {
  auto* frame = dynamic_cast<TGWidAnimotion*>(&Sender);
  if (!frame || !frame->Animotion) return;
  const IGActiveChannelPtr& c = frame->Animotion->Channel(0);
  const float a = UGUtils::DegToRad(float(c->GetAngle()));
  const float sx = float(kDiceScale * c->GetScaleX()), sy = float(kDiceScale * c->GetScaleY());
  TGMatrix m = d3dx::MatrixIdentity();
  // Scales, then rotates, with the translation in the fourth row as row vectors need it; the name
  // thus follows the frame's channel through its animation.
  m.m[0][0] = sx * std::cos(a);
  m.m[0][1] = sx * std::sin(a);
  m.m[1][0] = -sy * std::sin(a);
  m.m[1][1] = sy * std::cos(a);
  m.m[3][0] = float(c->GetX());
  m.m[3][1] = float(c->GetY());
  const int32_t player = std::clamp(Sender.Tag, 0, kDicePlayers - 1);
  TDiceNameGuard guard(*FGameData->Device, m);
  FGameData->Resources->GetFont(kDiceFont).DrawCentered(FTurns.Record(player).Name, c->GetColor(), 0, kNameY,
                                                        true);
}

bool TGameContext::DiceResult() {
  ZV_ASSERT(FCurrentBall);
  ZV_ASSERT(FTurns.PlayerCount() == 2);
  TGVector3 f, s, u;
  UGUtils::AnglesToAxes(FCurrentBall->GetRotation(), f, s, u);
  const int32_t face = UGameContext::DieFace(f, s, u);
  // Both dice thrown: the duel's pictures go, whatever the faces say.
  if (FTurns.Player() != 0) ResetPhotos();
  // ThrowDie comes last: the player tested above must still be the one who threw.
  return FTurns.ThrowDie(face);
}
