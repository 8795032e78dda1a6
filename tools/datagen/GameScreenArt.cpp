// The game screen's own controls, in the "Interface" pool's folder
// gfx/ui/gamescreen (every level's set holds that pool), each with an "_a"
// alpha partner and lit from the top left like the rest of the interface:
//
// - "ui/gamescreen/menu_button": the menu button's four looks (normal,
//   over, pressed, disabled) with three menu bars at its left; the caption
//   is the button's own text.
// - "ui/gamescreen/game_menu": the pause menu's frame, a warm rim round a
//   dark panel, kGameMenuMargin wide on every side so the middle tiles.
// - "ui/gamescreen/force_empty" and "force_full": the throw-force gauge, an
//   empty glass tube with tick marks and the same tube filled from green at
//   the bottom through yellow to red at the top.
// - "ui/gamescreen/side_arrows": a left and a right arrow, the ball's slide
//   across the lane.
// - "ui/gamescreen/steer_arrow": an upward arrow, centred on its picture, that
//   the throw turns as the ball is steered.
#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <functional>
#include <string>

#include "ArtImage.h"
#include "Generators.h"

namespace datagen {

namespace {

constexpr const char* kFolder = "gfx/ui/gamescreen/";
constexpr uint32_t kOutline = 0x10141C;

struct Picture {
  RgbImage Colour, Alpha;
  Picture(int32_t W, int32_t H) : Colour(W, H, 0x000000), Alpha(W, H, 0x000000) {}
  void Write(const std::filesystem::path& Dir, const std::string& Name, int32_t Frames = 1) const {
    std::string n;
    if (Frames > 1) n.append(".").append(std::to_string(Frames));
    WritePng(Dir / (kFolder + Name + n + ".png"), Colour);
    WritePng(Dir / (kFolder + Name + "_a" + n + ".png"), Alpha);
  }
  // Colour mixed in by Cover (0..1), the alpha raised to at least Cover.
  void Paint(int32_t X, int32_t Y, uint32_t C, double Cover) {
    if (Cover <= 0 || X < 0 || Y < 0 || X >= Colour.width || Y >= Colour.height) return;
    const uint32_t a = uint32_t(std::lround(std::min(Cover, 1.0) * 255));
    Colour.Blend(X, Y, C, a);
    Alpha.Set(X, Y, std::max(Alpha.Get(X, Y) & 0xFF, a) * 0x010101u);
  }
};

// Coverage (0..1) of a shape given as an inside test, 4 x 4 samples a pixel.
double Coverage(const std::function<bool(double, double)>& Inside, int32_t X, int32_t Y) {
  int32_t n = 0;
  for (int32_t s = 0; s < 16; ++s) n += Inside(X + (s % 4 + 0.5) / 4, Y + (s / 4 + 0.5) / 4) ? 1 : 0;
  return n / 16.0;
}

bool InRoundedRect(double X, double Y, double L, double T, double R, double B, double Radius) {
  if (X < L || X > R || Y < T || Y > B) return false;
  const double cx = std::clamp(X, L + Radius, R - Radius), cy = std::clamp(Y, T + Radius, B - Radius);
  return (X - cx) * (X - cx) + (Y - cy) * (Y - cy) <= Radius * Radius;
}

bool InPolygon(double X, double Y, const double* P, int32_t N) {
  bool in = false;
  for (int32_t i = 0, j = N - 1; i < N; j = i++) {
    const double xi = P[2 * i], yi = P[2 * i + 1], xj = P[2 * j], yj = P[2 * j + 1];
    if ((yi > Y) != (yj > Y) && X < (xj - xi) * (Y - yi) / (yj - yi) + xi) in = !in;
  }
  return in;
}

// A shape filled with a vertical ramp from Upper to Lower, a dark outline
// one pixel round it and a light edge along its top.
void Shape(Picture& P, int32_t X0, int32_t Y0, int32_t W, int32_t H,
           const std::function<bool(double, double)>& Inside, uint32_t Upper, uint32_t Lower) {
  for (int32_t y = 0; y < H; ++y)
    for (int32_t x = 0; x < W; ++x) {
      const auto grown = [&](double px, double py) {
        for (const auto& [dx, dy] : {std::pair{-1.2, 0.0}, {1.2, 0.0}, {0.0, -1.2}, {0.0, 1.2}})
          if (Inside(px + dx, py + dy)) return true;
        return Inside(px, py);
      };
      P.Paint(X0 + x, Y0 + y, kOutline, Coverage(grown, x, y));
      const double c = Coverage(Inside, x, y);
      if (c <= 0) continue;
      uint32_t colour = MixColour(Upper, Lower, uint32_t(y * 255 / std::max(1, H - 1)));
      if (!Inside(x + 0.5, y - 1.5)) colour = MixColour(colour, 0xFFFFFF, 120);
      P.Paint(X0 + x, Y0 + y, colour, c);
    }
}

// ------------------------------------------------------------ menu button

void MenuButton(const std::filesystem::path& Dir) {
  constexpr int32_t W = kMenuButtonWidth, H = kMenuButtonHeight;
  struct Look {
    uint32_t Upper, Lower, Bars;
    bool Inset;
  };
  constexpr Look kLooks[4] = {{0x3C7A4A, 0x1A3A22, 0xE8F4E8, false},
                              {0x5CA86C, 0x2A5A36, 0xFFFFFF, false},
                              {0x16321E, 0x2E6240, 0xC8DCC8, true},
                              {0x6E7074, 0x4A4C50, 0xA0A0A0, false}};
  Picture strip(W * 4, H);
  for (int32_t f = 0; f < 4; ++f) {
    const Look& l = kLooks[f];
    const int32_t left = f * W;
    const auto body = [&](double x, double y) { return InRoundedRect(x, y, 1, 1, W - 1, H - 1, 8); };
    for (int32_t y = 0; y < H; ++y)
      for (int32_t x = 0; x < W; ++x) {
        const double c = Coverage(body, x, y);
        if (c <= 0) continue;
        uint32_t colour =
            MixColour(l.Inset ? l.Lower : l.Upper, l.Inset ? l.Upper : l.Lower, uint32_t(y * 255 / (H - 1)));
        // The rim: lit along the top and left, dark along the bottom and right.
        const bool rim = !InRoundedRect(x + 0.5, y + 0.5, 3.5, 3.5, W - 3.5, H - 3.5, 6);
        if (rim)
          colour = (x + y < (W + H) / 3) != l.Inset ? MixColour(colour, 0xFFFFFF, 110)
                                                    : MixColour(colour, 0x000000, 110);
        if (!InRoundedRect(x + 0.5, y + 0.5, 2, 2, W - 2, H - 2, 7)) colour = kOutline;
        strip.Paint(left + x, y, colour, c);
      }
    // Three bars at the left, the caption's side clear.
    const int32_t shift = l.Inset ? 1 : 0;
    for (int32_t b = 0; b < 3; ++b)
      for (int32_t y = 0; y < 3; ++y)
        for (int32_t x = 0; x < 14; ++x)
          strip.Paint(left + 10 + x + shift, H / 2 - 7 + b * 6 + y + shift, l.Bars, 1);
  }
  strip.Write(Dir, "menu_button", 4);
}

// ------------------------------------------------------------ pause menu frame

void GameMenuFrame(const std::filesystem::path& Dir) {
  constexpr int32_t S = kGameMenuSize, M = kGameMenuMargin;
  Picture img(S, S);
  for (int32_t y = 0; y < S; ++y)
    for (int32_t x = 0; x < S; ++x) {
      const int32_t d = std::min({x, y, S - 1 - x, S - 1 - y});
      uint32_t c;
      if (d >= M) {
        // The panel: dark with a faint weave every 6 pixels, so tiles meet.
        c = ((x / 6 + y / 6) % 2) ? 0x1E1A2C : 0x221E32;
      } else if (d < 2) {
        c = kOutline;
      } else {
        // The rim: warm gold, lit on the top and left halves.
        const bool lit = x + y < S;
        c = MixColour(lit ? 0xF0C870 : 0x9A6A28, 0x5A3A14, uint32_t((d - 2) * 255 / (M - 2)));
        if (d == M - 1) c = 0x2A1A08;
      }
      img.Paint(x, y, c, 1);
    }
  img.Write(Dir, "game_menu");
}

// ------------------------------------------------------------ force gauge

void ForceGauge(const std::filesystem::path& Dir) {
  constexpr int32_t W = kForceBarWidth, H = kForceBarHeight;
  const auto tube = [&](double x, double y) { return InRoundedRect(x, y, 1, 1, W - 1, H - 1, 8); };
  Picture empty(W, H), full(W, H);
  for (int32_t y = 0; y < H; ++y)
    for (int32_t x = 0; x < W; ++x) {
      const double c = Coverage(tube, x, y);
      if (c <= 0) continue;
      const bool glass = InRoundedRect(x + 0.5, y + 0.5, 4, 4, W - 4, H - 4, 5);
      // Round glass: lighter down the left third, as if lit from the left.
      const double across = (x + 0.5) / W;
      const uint32_t gloss = uint32_t(std::lround(std::max(0.0, 1 - std::fabs(across - 0.3) * 4) * 90));
      uint32_t e = glass ? MixColour(0x141C2A, 0x6A7A90, gloss) : MixColour(0xB0B8C8, 0x40485A, y * 255 / H);
      // Ticks every tenth of the way.
      if (glass && (H - y) % (H / 10) == 0 && x > W / 2) e = 0x8A9AB0;
      empty.Paint(x, y, e, c);
      const double up = 1 - double(y) / H;  // 0 at the bottom, 1 at the top
      const uint32_t heat = up < 0.5 ? MixColour(0x30C040, 0xF0E030, uint32_t(up * 2 * 255))
                                     : MixColour(0xF0E030, 0xE83020, uint32_t((up - 0.5) * 2 * 255));
      full.Paint(x, y, glass ? MixColour(heat, 0xFFFFFF, gloss) : e, c);
    }
  empty.Write(Dir, "force_empty");
  full.Write(Dir, "force_full");
}

// ------------------------------------------------------------ arrows

void SideArrows(const std::filesystem::path& Dir) {
  constexpr int32_t W = kSideArrowsWidth, H = kSideArrowsHeight;
  Picture img(W, H);
  const double m = H / 2.0;
  // A left arrow over the left third, its mirror over the right one.
  const double left[] = {2, m, 30, 3, 30, m - 8, 70, m - 8, 70, m + 8, 30, m + 8, 30, H - 3.0};
  double right[14];
  for (int32_t i = 0; i < 7; ++i) {
    right[2 * i] = W - left[2 * i];
    right[2 * i + 1] = left[2 * i + 1];
  }
  Shape(
      img, 0, 0, W, H, [&](double x, double y) { return InPolygon(x, y, left, 7); }, 0xFFE070, 0xD07A10);
  Shape(
      img, 0, 0, W, H, [&](double x, double y) { return InPolygon(x, y, right, 7); }, 0xFFE070, 0xD07A10);
  img.Write(Dir, "side_arrows");
}

void SteerArrow(const std::filesystem::path& Dir) {
  constexpr int32_t W = kSteerArrowWidth, H = kSteerArrowHeight;
  Picture img(W, H);
  const double c = W / 2.0;
  const double arrow[] = {c, 2, W - 2.0, 30, c + 6, 30, c + 6, H - 4.0, c - 6, H - 4.0, c - 6, 30, 2, 30};
  Shape(
      img, 0, 0, W, H, [&](double x, double y) { return InPolygon(x, y, arrow, 7); }, 0x90F0FF, 0x2070C0);
  img.Write(Dir, "steer_arrow");
}

}  // namespace

void GenerateGameScreenArt(const std::filesystem::path& dataDir) {
  MenuButton(dataDir);
  GameMenuFrame(dataDir);
  ForceGauge(dataDir);
  SideArrows(dataDir);
  SteerArrow(dataDir);
}

}  // namespace datagen
