// The first look of the interface: bevelled buttons, the dialog frame, the
// screens' backdrop and the mouse pointer. Everything is drawn from a few
// colour ramps so the pieces read as one set.
#include <algorithm>
#include <cmath>

#include "ArtImage.h"
#include "Generators.h"

namespace datagen {

namespace {

// One button face: a vertical gradient from Top to Bottom inside a bevel
// that is light above and left, dark below and right (swapped when Inset),
// and a thin dark outline.
void ButtonFace(RgbImage& img, int32_t left, uint32_t top, uint32_t bottom, bool inset) {
  constexpr int kW = kButtonWidth, kH = kButtonHeight, kBevel = 3;
  const uint32_t light = MixColour(top, 0xFFFFFF, 130), dark = MixColour(bottom, 0x000000, 130);
  for (int32_t y = 0; y < kH; ++y)
    for (int32_t x = 0; x < kW; ++x) {
      uint32_t c = MixColour(top, bottom, uint32_t(y * 255 / (kH - 1)));
      const int32_t fromLeftTop = std::min(x, y), fromRightBottom = std::min(kW - 1 - x, kH - 1 - y);
      if (fromLeftTop < kBevel && fromLeftTop <= fromRightBottom)
        c = inset ? dark : light;
      else if (fromRightBottom < kBevel)
        c = inset ? light : dark;
      if (x == 0 || y == 0 || x == kW - 1 || y == kH - 1) c = 0x10141C;
      img.Set(left + x, y, c);
    }
}

void Buttons(const std::filesystem::path& dataDir) {
  RgbImage strip(kButtonWidth * kButtonFrames, kButtonHeight);
  ButtonFace(strip, 0 * kButtonWidth, 0x4A6FB0, 0x1F3566, false);  // normal
  ButtonFace(strip, 1 * kButtonWidth, 0x7FA4E6, 0x3A5A9C, false);  // over: lighter
  ButtonFace(strip, 2 * kButtonWidth, 0x1A2C55, 0x35508A, true);   // pressed: inset, lit from below
  ButtonFace(strip, 3 * kButtonWidth, 0x6E7074, 0x4A4C50, false);  // disabled: grey
  WritePng(dataDir / kButtonFile, strip);
}

// The dialog frame: a rounded, lit rim in the margins and a panel of fine
// diagonal stripes inside, laid out so that the inner 48 x 48 tiles without
// a seam.
void Dialog(const std::filesystem::path& dataDir) {
  constexpr int kS = kDialogSize, kM = kDialogMargin;
  RgbImage img(kS, kS, 0x000000);
  for (int32_t y = 0; y < kS; ++y)
    for (int32_t x = 0; x < kS; ++x) {
      const bool inner = x >= kM && x < kS - kM && y >= kM && y < kS - kM;
      uint32_t c;
      if (inner) {
        // A stripe every 8 pixels: 48 is a whole number of them, so tiles meet.
        c = ((x + y) % 8 < 2) ? 0x22304E : 0x1A2440;
      } else {
        // The rim: distance to the outer edge shades it from a dark outline to a lit ridge.
        const int32_t d = std::min({x, y, kS - 1 - x, kS - 1 - y});
        c = d < 2 ? 0x0A0E18
                  : MixColour(0x8AA6DA, 0x2A3A62, uint32_t(std::min(255, (d - 2) * 255 / (kM - 3))));
        if (d == kM - 1) c = 0x0E1424;  // the inner edge of the rim
      }
      img.Set(x, y, c);
    }
  WritePng(dataDir / kDialogFile, img);
}

// The backdrop: a deep blue-violet gradient with a soft glow at the top and
// a floor of lanes fading into it.
void Backdrop(const std::filesystem::path& dataDir) {
  constexpr int kW = 800, kH = 600;
  RgbImage img(kW, kH);
  for (int32_t y = 0; y < kH; ++y)
    for (int32_t x = 0; x < kW; ++x) {
      uint32_t c = MixColour(0x1C1446, 0x06040E, uint32_t(y * 255 / (kH - 1)));
      const double dx = (x - 400) / 420.0, dy = (y - 60) / 260.0;
      const double glow = std::max(0.0, 1 - (dx * dx + dy * dy));
      c = MixColour(c, 0x5A3C9C, uint32_t(glow * 110));
      // Lane boards in the lower third, every 40 pixels, converging upwards.
      if (y > 400) {
        const double u = (x - 400) * 400.0 / (y - 200);
        if (std::fmod(std::fabs(u), 80.0) < 2) c = MixColour(c, 0x8A6A3A, uint32_t((y - 400) * 120 / 200));
      }
      img.Set(x, y, c);
    }
  WritePng(dataDir / kBackdropFile, img);
}

// The pointer: an arrow whose tip is pixel (0, 0), white with a black
// outline one pixel wide, opaque where either is and clear elsewhere.
bool InArrow(double x, double y) {
  // The left edge runs straight down from the tip, the right edge at 45
  // degrees to (11, 11), then back in to the tail.
  if (x < 0 || y < 0) return false;
  if (y <= 16) return x <= y * 0.7;
  if (y <= 22) return x >= 4 + (y - 16) * 0.4 && x <= 7 + (y - 16) * 0.4;  // the tail
  return false;
}

void Cursor(const std::filesystem::path& dataDir) {
  constexpr int kW = kCursorWidth, kH = kCursorHeight;
  const auto filled = [](int32_t x, int32_t y) {
    return x >= 0 && y >= 0 && x < kW && y < kH && (InArrow(x + 0.5, y + 0.5) || (x == 0 && y == 0));
  };
  RgbImage colour(kW, kH, 0x000000), alpha(kW, kH, 0x000000);
  for (int32_t y = 0; y < kH; ++y)
    for (int32_t x = 0; x < kW; ++x) {
      // Opaque on the arrow and one pixel round it; white only where the
      // arrow goes on in all four directions, so the outline stays black.
      bool near = false;
      for (int32_t dy = -1; dy <= 1; ++dy)
        for (int32_t dx = -1; dx <= 1; ++dx) near = near || filled(x + dx, y + dy);
      const bool interior =
          filled(x, y) && filled(x - 1, y) && filled(x + 1, y) && filled(x, y - 1) && filled(x, y + 1);
      colour.Set(x, y, interior ? 0xFFFFFF : 0x000000);
      alpha.Set(x, y, near ? 0xFFFFFF : 0x000000);
    }
  WritePng(dataDir / kCursorFile, colour);
  WritePng(dataDir / kCursorAlphaFile, alpha);
}

}  // namespace

void GenerateInterfaceArt(const std::filesystem::path& dataDir) {
  Buttons(dataDir);
  Dialog(dataDir);
  Backdrop(dataDir);
  Cursor(dataDir);
}

}  // namespace datagen
