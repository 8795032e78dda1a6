// The loading window's pictures: the background (a bowling lane receding to
// its ten pins under the game's title, with a dark panel where the progress
// bar and the step's text go) and the two bars (a shaded trough and its
// glossy fill). They live outside gfx/, so they never touch the art stamp
// that clears the texture cache.
#include <algorithm>
#include <cmath>

#include "ArtImage.h"
#include "Generators.h"

namespace datagen {

namespace {

constexpr int kW = kLoaderWidth, kH = kLoaderHeight;
constexpr int kBarW = kLoaderBarWidth, kBarH = kLoaderBarHeight;

// The lane: its far end (the pin deck) at y kFarY, kFarHalf wide each side
// of the centre, widening to kNearHalf at the bottom edge.
constexpr double kCentre = 400, kFarY = 236, kFarHalf = 44, kNearHalf = 270;
constexpr double kGutter = 1.14;  // the gutters' outer edge, in lane half-widths
constexpr int kBoards = 39;

double LaneHalf(double y) {
  return kFarHalf + (kNearHalf - kFarHalf) * (y - kFarY) / (kH - kFarY);
}

// Coverage 0..255 of pixel (x, y) by the set Inside, 4 x 4 samples.
template <class F>
uint32_t Coverage(int32_t x, int32_t y, F inside) {
  uint32_t n = 0;
  for (int sy = 0; sy < 4; ++sy)
    for (int sx = 0; sx < 4; ++sx) n += inside(x + (sx + 0.5) / 4.0, y + (sy + 0.5) / 4.0) ? 1 : 0;
  return n * 255 / 16;
}

void Backdrop(RgbImage& img) {
  for (int32_t y = 0; y < kH; ++y) {
    const uint32_t sky = y < kFarY
                             ? MixColour(0x0A0E2C, 0x2C1446, uint32_t(y * 255 / kFarY))
                             : MixColour(0x1A1026, 0x07060C, uint32_t((y - kFarY) * 255 / (kH - kFarY)));
    for (int32_t x = 0; x < kW; ++x) img.Set(x, y, sky);
  }
  // The masking panel above the pin deck, where the pins are set.
  for (int32_t y = int32_t(kFarY) - 34; y < int32_t(kFarY); ++y)
    for (int32_t x = int32_t(kCentre - kFarHalf * kGutter) - 6;
         x <= int32_t(kCentre + kFarHalf * kGutter) + 6; ++x)
      img.Set(x, y, MixColour(0x241A30, 0x0C0812, uint32_t((y - kFarY + 34) * 255 / 34)));
}

void Lane(RgbImage& img) {
  for (int32_t y = int32_t(kFarY); y < kH; ++y) {
    const double half = LaneHalf(y + 0.5);
    const uint32_t t = uint32_t((y - kFarY) * 255 / (kH - kFarY));  // 0 far .. 255 near
    const uint32_t wood = MixColour(0x8C5A2A, 0xE2AA64, t);
    const uint32_t gutter = MixColour(0x1E1E2A, 0x3A3A4C, t);
    for (int32_t x = 0; x < kW; ++x) {
      const double u = (x + 0.5 - kCentre) / half;  // -1 .. 1 across the lane
      if (std::fabs(u) > kGutter) continue;
      if (std::fabs(u) > 1) {
        img.Set(x, y, gutter);
        continue;
      }
      uint32_t c = wood;
      // The seams between the boards darken, and the oil shines in the middle.
      const double board = (u + 1) / 2 * kBoards;
      if (board - std::floor(board) < 0.06 + 0.04 * (255 - t) / 255.0) c = MixColour(c, 0x6A4220, 90);
      c = MixColour(c, 0xFFF4E0, uint32_t((1 - std::fabs(u)) * 60 * t / 255));
      img.Set(x, y, c);
    }
  }
  // The aiming arrows on every fifth board, a third of the way up.
  const double arrowY = kFarY + (kH - kFarY) * 0.62;
  for (int k = -3; k <= 3; ++k) {
    const double half = LaneHalf(arrowY);
    const double cx = kCentre + (k * 5.0 / kBoards * 2) * half, size = half / 30;
    for (int32_t y = int32_t(arrowY - 2 * size) - 1; y <= int32_t(arrowY + size) + 1; ++y)
      for (int32_t x = int32_t(cx - size) - 1; x <= int32_t(cx + size) + 1; ++x)
        img.Blend(x, y, 0x4A2A12, Coverage(x, y, [&](double px, double py) {
                    return py <= arrowY + size && py >= arrowY - 2 * size + std::fabs(px - cx) * 3;
                  }));
  }
}

// A pin standing on the deck at (x, y), scale s: body, neck with its red
// stripes, head.
void Pin(RgbImage& img, double x, double y, double s) {
  constexpr uint32_t kWhite = 0xF4F2EA, kShade = 0xC8C4BC, kRed = 0xC81E1E;
  FillCircle(img, x, y - 6 * s, 4.6 * s, kShade);
  FillCircle(img, x - 0.6 * s, y - 6.4 * s, 4.0 * s, kWhite);
  FillCircle(img, x, y - 12.5 * s, 2.3 * s, kWhite);
  FillCircle(img, x, y - 16.5 * s, 3.0 * s, kWhite);
  for (int32_t py = int32_t(y - 14.2 * s); py <= int32_t(y - 13.2 * s); ++py)
    for (int32_t px = int32_t(x - 2.2 * s); px <= int32_t(x + 2.2 * s); ++px) img.Blend(px, py, kRed, 220);
}

void Pins(RgbImage& img) {
  // Back row first; the head pin stands nearest.
  for (int row = 3; row >= 0; --row) {
    const double y = kFarY + 14 - row * 5.0, s = 1.3 - row * 0.09, gap = 17 * s;
    for (int i = 0; i <= row; ++i) Pin(img, kCentre + (i - row / 2.0) * gap, y, s);
  }
}

void Title(RgbImage& img) {
  const sysfont::SystemFont font("Verdana", 46, sysfont::kStyleBold);
  const std::string title = "Zorvex 7";
  const sysfont::TextSize size = font.TextExtent(title);
  const int32_t x = (kW - size.width) / 2, y = 44;
  sysfont::CoverageImage ink(kW, kH);
  font.Render(title, x + 4, y + 4, ink);
  for (int32_t py = 0; py < kH; ++py)
    for (int32_t px = 0; px < kW; ++px) img.Blend(px, py, 0x000000, ink.At(px, py) * 3 / 4);
  ink = sysfont::CoverageImage(kW, kH);
  font.Render(title, x, y, ink);
  for (int32_t py = y; py < std::min(kH, y + size.height); ++py) {
    // Gold, lighter at the top of the letters.
    const uint32_t gold =
        MixColour(0xFFE68A, 0xE09A1E, uint32_t((py - y) * 255 / std::max(1, size.height - 1)));
    for (int32_t px = 0; px < kW; ++px) img.Blend(px, py, gold, ink.At(px, py));
  }
}

// A darkened panel with rounded corners behind the bar and the step's text.
void Panel(RgbImage& img) {
  constexpr double left = 226, top = 318, right = 574, bottom = 432, radius = 14;
  for (int32_t y = int32_t(top) - 1; y <= int32_t(bottom); ++y)
    for (int32_t x = int32_t(left) - 1; x <= int32_t(right); ++x) {
      const uint32_t c = Coverage(x, y, [&](double px, double py) {
        const double dx = std::max({left + radius - px, 0.0, px - (right - radius)});
        const double dy = std::max({top + radius - py, 0.0, py - (bottom - radius)});
        return px >= left && px <= right && py >= top && py <= bottom && dx * dx + dy * dy <= radius * radius;
      });
      img.Blend(x, y, 0x05040A, c * 180 / 255);
    }
}

RgbImage Background() {
  RgbImage img(kW, kH);
  Backdrop(img);
  Lane(img);
  Pins(img);
  Title(img);
  Panel(img);
  return img;
}

// A bar with a two-pixel bevel: Light on the bottom and right for a sunken
// trough, on the top and left for a raised fill.
void Bevel(RgbImage& img, uint32_t dark, uint32_t light, bool sunken) {
  for (int32_t y = 0; y < kBarH; ++y)
    for (int32_t x = 0; x < kBarW; ++x) {
      const int32_t edge = std::min({x, y, kBarW - 1 - x, kBarH - 1 - y});
      if (edge >= 2) continue;
      const bool topLeft = (y < 2 && y <= kBarW - 1 - x) || (x < 2 && x <= kBarH - 1 - y);
      img.Set(x, y, topLeft == sunken ? dark : light);
    }
}

RgbImage EmptyBar() {
  RgbImage img(kBarW, kBarH);
  for (int32_t y = 0; y < kBarH; ++y) {
    // The trough's shadow falls from its top edge.
    uint32_t c = MixColour(0x0C1018, 0x2A3042, uint32_t(y * 255 / (kBarH - 1)));
    if (y < 8) c = MixColour(c, 0x000000, uint32_t((8 - y) * 16));
    for (int32_t x = 0; x < kBarW; ++x) img.Set(x, y, c);
  }
  Bevel(img, 0x06080C, 0x707894, true);
  return img;
}

RgbImage FullBar() {
  RgbImage img(kBarW, kBarH);
  for (int32_t y = 0; y < kBarH; ++y) {
    uint32_t c = MixColour(0xFFB44A, 0xCC5A08, uint32_t(y * 255 / (kBarH - 1)));
    // The gloss: a white sheen over the upper half, strongest at the top,
    // with a bright line just under the edge.
    if (y < kBarH / 2) c = MixColour(c, 0xFFFFFF, uint32_t((kBarH / 2 - y) * 150 / (kBarH / 2)));
    if (y == 4) c = MixColour(c, 0xFFFFFF, 200);
    for (int32_t x = 0; x < kBarW; ++x) img.Set(x, y, c);
  }
  Bevel(img, 0x7A3206, 0xFFE0A0, false);
  return img;
}

}  // namespace

void GenerateLoaderPictures(const std::filesystem::path& dataDir) {
  WritePng(dataDir / kLoaderBackgroundFile, Background());
  WritePng(dataDir / kLoaderBarEmptyFile, EmptyBar());
  WritePng(dataDir / kLoaderBarFullFile, FullBar());
}

}  // namespace datagen
