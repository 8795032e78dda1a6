// The players' portraits: eight 64 x 64 faces, each on its own colour with
// its own hair and eyes, lit from the upper left, and the guest's grey
// silhouette, and the story opponent's bearded face under a red hat.
// Sequences "avatars/avatar1".."avatars/avatar8", "avatars/guest" and
// "avatars/santa" of the pool "Avatars".
#include <algorithm>
#include <cmath>
#include <string>

#include "ArtImage.h"
#include "Generators.h"

namespace datagen {

namespace {

constexpr int kSize = kAvatarSize;

struct FaceStyle {
  uint32_t Back;  // background, lighter at the top
  uint32_t Skin;
  uint32_t Hair;
  uint32_t Eyes;
  int HairKind;  // 0 cap of hair, 1 spikes, 2 long, 3 bald with a band
};

// A sphere-lit disc: the colour darkens away from the light at the upper
// left, with a 4 x 4 supersampled edge.
void ShadedDisc(RgbImage& img, double cx, double cy, double r, uint32_t colour) {
  for (int y = static_cast<int>(cy - r) - 1; y <= static_cast<int>(cy + r) + 1; ++y)
    for (int x = static_cast<int>(cx - r) - 1; x <= static_cast<int>(cx + r) + 1; ++x) {
      uint32_t inside = 0;
      for (int s = 0; s < 16; ++s) {
        const double dx = x + (s % 4 + 0.5) / 4 - cx, dy = y + (s / 4 + 0.5) / 4 - cy;
        if (dx * dx + dy * dy <= r * r) ++inside;
      }
      if (!inside) continue;
      const double nx = (x + 0.5 - cx) / r, ny = (y + 0.5 - cy) / r;
      const double nz = std::sqrt(std::max(0.0, 1 - nx * nx - ny * ny));
      const double light = std::clamp(0.25 + 0.75 * (-0.5 * nx - 0.5 * ny + 0.7 * nz), 0.0, 1.0);
      const uint32_t lit = light > 0.8
                               ? MixColour(colour, 0xFFFFFF, static_cast<uint32_t>((light - 0.8) * 300))
                               : MixColour(0x000000, colour, static_cast<uint32_t>(light / 0.8 * 255));
      img.Blend(x, y, lit, inside * 255 / 16);
    }
}

void DrawFace(RgbImage& img, const FaceStyle& f) {
  for (int y = 0; y < kSize; ++y)
    for (int x = 0; x < kSize; ++x) img.Set(x, y, MixColour(MixColour(f.Back, 0xFFFFFF, 90), f.Back, y * 4));
  ShadedDisc(img, 32, 70, 26, MixColour(f.Back, 0x000000, 110));  // shoulders
  if (f.HairKind == 2) ShadedDisc(img, 32, 34, 21, f.Hair);       // long hair behind the face
  ShadedDisc(img, 32, 32, 17, f.Skin);
  switch (f.HairKind) {
    case 0:
      for (int i = 0; i < 5; ++i) ShadedDisc(img, 20 + i * 6, 18 - (i % 2), 7, f.Hair);
      break;
    case 1:
      for (int i = 0; i < 6; ++i) ShadedDisc(img, 18 + i * 5.6, 14 + (i % 2) * 3, 4.5, f.Hair);
      break;
    case 2:
      ShadedDisc(img, 32, 19, 12, f.Hair);
      break;
    default:
      for (int x = 16; x < 48; ++x)
        for (int y = 20; y < 24; ++y) img.Blend(x, y, f.Hair, 220);
      break;
  }
  FillCircle(img, 26, 32, 2.6, 0xFFFFFF);
  FillCircle(img, 38, 32, 2.6, 0xFFFFFF);
  FillCircle(img, 26.5, 32.5, 1.5, f.Eyes);
  FillCircle(img, 38.5, 32.5, 1.5, f.Eyes);
  for (int x = 27; x <= 37; ++x) {  // a smile
    const double y = 40 + 0.06 * (x - 32) * (x - 32) * -1 + 1.5;
    img.Blend(x, static_cast<int>(y), 0x7A2A2A, 200);
  }
}

// The story's opponent: a rosy face in a white beard under a red hat with
// a white brim and bobble, on a night-blue ground.
RgbImage Santa() {
  RgbImage img(kSize, kSize);
  for (int y = 0; y < kSize; ++y)
    for (int x = 0; x < kSize; ++x) img.Set(x, y, MixColour(0x34508A, 0x142040, y * 4));
  ShadedDisc(img, 32, 72, 27, 0xB81E1E);  // the coat
  for (int i = 0; i < 7; ++i)             // the beard, in curls
    ShadedDisc(img, 17 + i * 5, 44 + (i % 2) * 3 + (i > 1 && i < 5 ? 6 : 0), 8, 0xF4F4F4);
  ShadedDisc(img, 32, 46, 12, 0xF0F0F0);
  ShadedDisc(img, 32, 31, 14, 0xF0C4A4);   // the face
  ShadedDisc(img, 32, 36, 3.2, 0xE07A6A);  // the nose
  ShadedDisc(img, 26, 40, 5, 0xFAFAFA);    // the moustache
  ShadedDisc(img, 38, 40, 5, 0xFAFAFA);
  FillCircle(img, 27, 30, 1.7, 0x202020);
  FillCircle(img, 37, 30, 1.7, 0x202020);
  for (int y = 4; y < 22; ++y)  // the hat, a cone leaning right
    for (int x = 0; x < kSize; ++x) {
      const double half = (y - 4) * 1.0 + 2, mid = 32 + (22 - y) * 0.6;
      if (std::abs(x + 0.5 - mid) <= half)
        img.Set(x, y,
                MixColour(0xD82828, 0x801010,
                          static_cast<uint32_t>(std::clamp((x - mid + half) / (2 * half), 0.0, 1.0) * 200)));
    }
  for (int x = 14; x < 50; ++x)  // its brim
    for (int y = 19; y < 24; ++y) img.Blend(x, y, y < 21 ? 0xFFFFFF : 0xD8D8D8, 255);
  ShadedDisc(img, 44, 5, 4, 0xFFFFFF);  // the bobble
  return img;
}

}  // namespace

std::string AvatarFile(int index) {
  return "gfx/avatars/avatar" + std::to_string(index + 1) + ".png";
}

void GenerateAvatars(const std::filesystem::path& dataDir) {
  static const FaceStyle kFaces[kAvatarCount] = {
      {0x3C6EC8, 0xF2C8A0, 0x5A3418, 0x2A5A9A, 0}, {0xC83C46, 0xE8B890, 0x181818, 0x3A2A10, 1},
      {0x3CA05A, 0xF6D2B4, 0xE8C850, 0x2A7A3A, 2}, {0xE09A28, 0xC89068, 0x2A1A0A, 0x1A1A1A, 3},
      {0x7A48B4, 0xF0C4A8, 0xB43A1A, 0x4A2A7A, 1}, {0x2AA8B4, 0xD8A078, 0x6A6A6A, 0x1A4A5A, 0},
      {0xB4487A, 0xF8D8C0, 0x8A2A5A, 0x5A1A3A, 2}, {0x4A4A5A, 0xB47850, 0xC8A020, 0x101010, 3},
  };
  for (int i = 0; i < kAvatarCount; ++i) {
    RgbImage img(kSize, kSize);
    DrawFace(img, kFaces[i]);
    WritePng(dataDir / AvatarFile(i), img);
  }
  // The guest: a grey figure without a face.
  RgbImage guest(kSize, kSize);
  for (int y = 0; y < kSize; ++y)
    for (int x = 0; x < kSize; ++x) guest.Set(x, y, MixColour(0x9A9AA4, 0x5A5A64, y * 4));
  ShadedDisc(guest, 32, 70, 26, 0x3A3A42);
  ShadedDisc(guest, 32, 30, 16, 0x4A4A52);
  WritePng(dataDir / kGuestAvatarFile, guest);
  WritePng(dataDir / kSantaAvatarFile, Santa());
}

}  // namespace datagen
