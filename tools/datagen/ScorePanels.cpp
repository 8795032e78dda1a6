// The score panels' art (pool "ScorePanels", gfx/ui/score), lit from the
// top left like the rest of the interface: bevelled panel frames of ice
// blue, the paper score cards the sheets are written on, the shade that
// dims the waiting player's card, the player cards that roll out under a
// two-player sheet, the rack seen from above (ten empty spots: the look of
// the fallen quibbs) with the standing quibb's pin drawn over a spot, and
// the gold badges of the ten challenge goals.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

#include "ArtImage.h"
#include "Generators.h"

namespace datagen {

namespace {

uint32_t Grey(double A) {
  return uint32_t(std::lround(std::clamp(A, 0.0, 1.0) * 255)) * 0x010101u;
}

uint32_t Shade(uint32_t Colour, double Light) {
  return Light >= 0 ? MixColour(Colour, 0xFFFFFF, uint32_t(std::lround(std::min(Light, 1.0) * 255)))
                    : MixColour(Colour, 0x000000, uint32_t(std::lround(std::min(-Light, 1.0) * 255)));
}

// The signed distance from (X, Y) to a rounded rectangle (negative inside).
double RoundRectDistance(double X, double Y, double X0, double Y0, double W, double H, double R) {
  const double cx = X0 + W / 2, cy = Y0 + H / 2;
  const double qx = std::abs(X - cx) - (W / 2 - R), qy = std::abs(Y - cy) - (H / 2 - R);
  const double ox = std::max(qx, 0.0), oy = std::max(qy, 0.0);
  return std::sqrt(ox * ox + oy * oy) + std::min(std::max(qx, qy), 0.0) - R;
}

// A bevelled rounded panel of Fill over the images: a light rim along its
// top and left, a dark one along its bottom and right, a thin dark outline
// and a body that darkens downwards. Opacity is the body's alpha.
void Panel(RgbImage& Img, RgbImage& Alpha, double X0, double Y0, double W, double H, double R, uint32_t Fill,
           double Opacity) {
  for (int32_t y = std::max(0, int32_t(Y0) - 1); y < std::min(Img.height, int32_t(Y0 + H) + 1); ++y)
    for (int32_t x = std::max(0, int32_t(X0) - 1); x < std::min(Img.width, int32_t(X0 + W) + 1); ++x) {
      const double px = x + 0.5, py = y + 0.5;
      const double d = RoundRectDistance(px, py, X0, Y0, W, H, R);
      const double cover = std::clamp(0.5 - d, 0.0, 1.0);
      if (cover <= 0) continue;
      const double depth = -d;  // from the rim inwards
      const double down = (py - Y0) / H;
      uint32_t c = Shade(Fill, 0.25 - 0.45 * down);
      if (depth < 3) {
        // The bevel: lit where the rim faces up or left.
        const double nx = (px - (X0 + W / 2)) / (W / 2), ny = (py - (Y0 + H / 2)) / (H / 2);
        const double facing = std::clamp(-(nx * std::abs(nx) + ny * std::abs(ny)), -1.0, 1.0);
        c = Shade(c, 0.55 * facing);
      }
      if (depth < 1) c = MixColour(c, 0x101820, 160);
      Img.Blend(x, y, c, uint32_t(std::lround(cover * 255)));
      const double a = std::max(double(Alpha.Get(x, y) & 255) / 255,
                                cover * (depth < 3 ? std::max(Opacity, 0.9) : Opacity));
      Alpha.Set(x, y, Grey(a));
    }
}

// A score card: paper with the ten frame columns (33 apart, the tenth 45
// wide) from Left, each with its throw boxes along the top, and the total's
// box from Left + 340. (Left, Top) is where the sheet is written from, so
// that each throw's mark (11 in from the column and 11 apart, 9 down, in a
// face 15 high) lands inside its box and the frame's total (centred 34
// down) below them.
void Card(RgbImage& Img, RgbImage& Alpha, int32_t X0, int32_t Y0, int32_t W, int32_t H, int32_t Left,
          int32_t Top) {
  Panel(Img, Alpha, X0, Y0, W, H, 5, 0xE8E4D4, 1.0);
  const uint32_t line = 0x6A7890;
  const auto vline = [&](int32_t x, int32_t y0, int32_t y1) {
    for (int32_t y = y0; y < y1; ++y) Img.Blend(x, y, line, 200);
  };
  const auto hline = [&](int32_t x0, int32_t x1, int32_t y) {
    for (int32_t x = x0; x < x1; ++x) Img.Blend(x, y, line, 200);
  };
  const int32_t top = Y0 + 5, bottom = Y0 + H - 5, mid = Y0 + Top + 25;
  for (int32_t i = 0; i <= 10; ++i) vline(X0 + Left + 33 * std::min(i, 9) + (i == 10 ? 45 : 0), top, bottom);
  hline(X0 + Left, X0 + Left + 33 * 9 + 45, top);
  hline(X0 + Left, X0 + Left + 33 * 9 + 45, bottom - 1);
  for (int32_t i = 0; i < 10; ++i) {
    // The throw boxes: two in a frame, three in the tenth.
    const int32_t x = X0 + Left + 33 * i, boxes = i == 9 ? 3 : 2;
    for (int32_t j = 0; j < boxes; ++j) vline(x + 11 * (j + 1) - 1, top, mid);
    hline(x + 10, x + (i == 9 ? 45 : 33), mid);
  }
  Panel(Img, Alpha, X0 + Left + 342, Y0 + 6, W - Left - 347, H - 12, 4, 0xC8D8F0, 1.0);
}

void WriteImage(const std::filesystem::path& Dir, const std::string& Name, const RgbImage& Img,
                const RgbImage& Alpha) {
  WritePng(Dir / ("gfx/ui/score/" + Name + ".png"), Img);
  WritePng(Dir / ("gfx/ui/score/" + Name + "_a.png"), Alpha);
}

void WriteFrames(const std::filesystem::path& Dir) {
  {  // The one-player strip across the top of the screen.
    RgbImage img(800, 84), alpha(800, 84);
    Panel(img, alpha, 2, 0, 796, 82, 10, 0x3A6EA8, 0.85);
    WriteImage(Dir, "sp_frame", img, alpha);
  }
  {  // The one-player sheet, written from 8, 7 of its picture (the picture
     // lies at 200, 4 of the screen, the sheet at 208, 11).
    RgbImage img(410, 60), alpha(410, 60);
    Card(img, alpha, 0, 0, 410, 60, 8, 7);
    WriteImage(Dir, "sheet", img, alpha);
  }
  {  // The two players' strip with their cards side by side.
    RgbImage img(800, 62), alpha(800, 62);
    Panel(img, alpha, 0, 0, 800, 62, 8, 0x3A6EA8, 0.85);
    // The sheets are written from 9, 0 and 406, 0 of the strip.
    Card(img, alpha, 2, 1, 395, 59, 7, -1);
    Card(img, alpha, 399, 1, 395, 59, 7, -1);
    WriteImage(Dir, "mp_frame", img, alpha);
  }
  {  // The shade over a waiting player's card: a soft dark veil.
    RgbImage img(395, 59, 0x101828), alpha(395, 59);
    for (int32_t y = 0; y < 59; ++y)
      for (int32_t x = 0; x < 395; ++x)
        alpha.Set(
            x, y,
            Grey(0.55 * std::clamp(0.5 - RoundRectDistance(x + 0.5, y + 0.5, 0, 0, 395, 59, 5), 0.0, 1.0)));
    WriteImage(Dir, "shade", img, alpha);
  }
  for (const bool right : {false, true}) {  // The player cards, rounded on their open side.
    RgbImage img(200, 92), alpha(200, 92);
    Panel(img, alpha, right ? 4 : -12, 0, 208, 90, 10, 0x2E5C90, 0.85);
    WriteImage(Dir, right ? "player_right" : "player_left", img, alpha);
  }
}

// The pin's place in the rack picture: row L (0 at the front, the bottom of
// the picture) and place J across it.
void PinOrigin(int32_t L, int32_t J, int32_t& X, int32_t& Y) {
  constexpr int32_t kPitch = kPinMarkerSize + 2;
  X = 3 + int32_t(std::lround((1.5 - L / 2.0 + J) * kPitch));
  Y = 3 + (3 - L) * (kPinMarkerSize);
}

// A disc lit from the top left: Lit its colour in the light.
void LitDisc(RgbImage& Img, RgbImage* Alpha, double Cx, double Cy, double R, uint32_t Colour) {
  for (int32_t y = int32_t(Cy - R) - 1; y <= int32_t(Cy + R) + 1; ++y)
    for (int32_t x = int32_t(Cx - R) - 1; x <= int32_t(Cx + R) + 1; ++x) {
      int32_t inside = 0;
      for (int32_t s = 0; s < 16; ++s) {
        const double dx = x + (s % 4 + 0.5) / 4 - Cx, dy = y + (s / 4 + 0.5) / 4 - Cy;
        inside += dx * dx + dy * dy <= R * R;
      }
      if (!inside || x < 0 || y < 0 || x >= Img.width || y >= Img.height) continue;
      const double nx = (x + 0.5 - Cx) / R, ny = (y + 0.5 - Cy) / R;
      const double nz = std::sqrt(std::max(0.0, 1 - nx * nx - ny * ny));
      const double light = -0.5 * nx - 0.5 * ny + 0.7 * nz;
      Img.Blend(x, y, Shade(Colour, 0.6 * light - 0.3), uint32_t(inside * 255 / 16));
      if (Alpha) Alpha->Set(x, y, Grey(std::max(double(Alpha->Get(x, y) & 255) / 255, inside / 16.0)));
    }
}

void WriteRack(const std::filesystem::path& Dir) {
  // The rack: a dark round-cornered plate with the ten spots sunk into it.
  RgbImage rack(kRackWidth, kRackHeight), rackAlpha(kRackWidth, kRackHeight);
  Panel(rack, rackAlpha, 0, 0, kRackWidth, kRackHeight, 6, 0x1E3450, 0.8);
  for (int32_t l = 0; l < 4; ++l)
    for (int32_t j = 0; j <= l; ++j) {
      int32_t x, y;
      PinOrigin(l, j, x, y);
      const double c = kPinMarkerSize / 2.0;
      LitDisc(rack, nullptr, x + c, y + c, c - 1.5, 0x4A5A6E);
      LitDisc(rack, nullptr, x + c + 0.6, y + c + 0.6, c - 3, 0x263448);  // the hollow of the spot
    }
  WriteImage(Dir, "rack", rack, rackAlpha);
  // The standing quibb from above: a white head in a red collar.
  RgbImage pin(kPinMarkerSize, kPinMarkerSize), pinAlpha(kPinMarkerSize, kPinMarkerSize);
  const double c = kPinMarkerSize / 2.0;
  LitDisc(pin, &pinAlpha, c, c, c - 0.5, 0xD02828);
  LitDisc(pin, &pinAlpha, c, c, c - 3, 0xF4F4F0);
  WriteImage(Dir, "pin", pin, pinAlpha);
}

// The goals: a gold badge per goal, its number across it, one frame each.
void WriteGoals(const std::filesystem::path& Dir) {
  constexpr int32_t W = 72, H = 44, N = int32_t(std::size(kChallengeGoals));
  RgbImage img(W * N, H), alpha(W * N, H);
  const sysfont::SystemFont font("Tahoma", 17, sysfont::kStyleBold);
  for (int32_t f = 0; f < N; ++f) {
    Panel(img, alpha, f * W + 2, 2, W - 4, H - 4, 9, 0xD8A830, 1.0);
    const std::string text = std::to_string(kChallengeGoals[f]);
    const sysfont::TextSize size = font.TextExtent(text);
    const int32_t x0 = f * W + (W - size.width) / 2, y0 = (H - size.height) / 2;
    DrawText(img, font, text, x0 + 1, y0 + 1, 0x5A3808);  // its shadow
    DrawText(img, font, text, x0, y0, 0xFFFBE8);
  }
  WritePng(Dir / ("gfx/ui/score/goal." + std::to_string(N) + ".png"), img);
  WritePng(Dir / ("gfx/ui/score/goal_a." + std::to_string(N) + ".png"), alpha);
}

}  // namespace

void GenerateScorePanels(const std::filesystem::path& dataDir) {
  WriteFrames(dataDir);
  WriteRack(dataDir);
  WriteGoals(dataDir);
}

}  // namespace datagen
