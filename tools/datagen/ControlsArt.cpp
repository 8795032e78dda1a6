// The controls' look in the "Interface" pool, in the colours of the buttons:
// the check box, the vertical and horizontal scroll bars (track, fill, arrow
// buttons and knob), the edit box's panel, the speech-bubble tip cut into
// nine pieces, the stretchable button's caps and tile, and the trophy
// medals. Shapes are lit from the upper left; soft edges and the bubble's
// round corners come with "_a" alpha partners.
#include <algorithm>
#include <array>
#include <cmath>
#include <functional>

#include "ArtImage.h"
#include "Generators.h"
#include "TrophyNames.h"

namespace datagen {

namespace {

constexpr uint32_t kOutline = 0x10141C;

// An image with its alpha partner (white = opaque).
struct Picture {
  RgbImage Colour, Alpha;
  Picture(int32_t W, int32_t H) : Colour(W, H, 0x000000), Alpha(W, H, 0x000000) {}
  void Write(const std::filesystem::path& Dir, const std::string& Base, int32_t Frames = 1) const {
    // Appended piece by piece: a string built in front of a temporary trips
    // GCC 12's overlap check at -O3 (a false -Wrestrict).
    std::string n;
    if (Frames > 1) n.append(".").append(std::to_string(Frames));
    WritePng(Dir / (Base + n + ".png"), Colour);
    WritePng(Dir / (Base + "_a" + n + ".png"), Alpha);
  }
};

// Coverage (0..255) of a shape given as an inside test, 4 x 4 samples a pixel.
uint32_t Coverage(const std::function<bool(double, double)>& Inside, int32_t X, int32_t Y) {
  uint32_t n = 0;
  for (int32_t s = 0; s < 16; ++s) n += Inside(X + (s % 4 + 0.5) / 4, Y + (s / 4 + 0.5) / 4) ? 1 : 0;
  return n * 255 / 16;
}

bool InRoundedRect(double X, double Y, double L, double T, double R, double B, double Radius) {
  if (X < L || X > R || Y < T || Y > B) return false;
  const double cx = std::clamp(X, L + Radius, R - Radius), cy = std::clamp(Y, T + Radius, B - Radius);
  return (X - cx) * (X - cx) + (Y - cy) * (Y - cy) <= Radius * Radius;
}

bool InTriangle(double X, double Y, const std::array<double, 6>& P) {
  const auto side = [&](int32_t a, int32_t b) {
    return (P[b * 2] - P[a * 2]) * (Y - P[a * 2 + 1]) - (P[b * 2 + 1] - P[a * 2 + 1]) * (X - P[a * 2]);
  };
  const double d1 = side(0, 1), d2 = side(1, 2), d3 = side(2, 0);
  return (d1 >= 0 && d2 >= 0 && d3 >= 0) || (d1 <= 0 && d2 <= 0 && d3 <= 0);
}

// A bevelled face at (Left, Top): a vertical gradient inside a bevel that is
// light above and left and dark below and right (swapped when Inset), with
// a dark outline.
void Face(RgbImage& Img, int32_t Left, int32_t Top, int32_t W, int32_t H, uint32_t Upper, uint32_t Lower,
          bool Inset, int32_t BevelWidth = 2) {
  const uint32_t light = MixColour(Upper, 0xFFFFFF, 130), dark = MixColour(Lower, 0x000000, 130);
  for (int32_t y = 0; y < H; ++y)
    for (int32_t x = 0; x < W; ++x) {
      uint32_t c = MixColour(Upper, Lower, uint32_t(y * 255 / std::max(1, H - 1)));
      const int32_t fromLeftTop = std::min(x, y), fromRightBottom = std::min(W - 1 - x, H - 1 - y);
      if (fromLeftTop < BevelWidth && fromLeftTop <= fromRightBottom)
        c = Inset ? dark : light;
      else if (fromRightBottom < BevelWidth)
        c = Inset ? light : dark;
      if (x == 0 || y == 0 || x == W - 1 || y == H - 1) c = kOutline;
      Img.Set(Left + x, Top + y, c);
    }
}

// The looks of a pressable piece, frame by frame: normal, over (lighter),
// pressed (inset, lit from below) and disabled (grey).
struct Look {
  uint32_t Upper, Lower;
  bool Inset;
};
constexpr Look kLooks[4] = {{0x4A6FB0, 0x1F3566, false},
                            {0x7FA4E6, 0x3A5A9C, false},
                            {0x1A2C55, 0x35508A, true},
                            {0x6E7074, 0x4A4C50, false}};

// ------------------------------------------------------------ check box

// Six frames: unchecked normal, over, pressed, then the same ticked. The box
// is a bevelled well; the tick is a light two-stroke mark.
void CheckBox(const std::filesystem::path& Dir) {
  constexpr int32_t kS = kCheckBoxSize;
  RgbImage strip(kS * 6, kS);
  const std::array<double, 6> shortStroke{4, 10, 7.5, 13, 8.5, 17}, longStroke{7.5, 13, 15, 3.5, 8.5, 17};
  const auto tick = [&](double X, double Y) {
    const auto thick = [&](const std::array<double, 6>& P) {
      // A stroke from P0 to P2 about three pixels wide.
      const double ax = P[0], ay = P[1], bx = P[4], by = P[5];
      const double dx = bx - ax, dy = by - ay, len2 = dx * dx + dy * dy;
      const double t = std::clamp(((X - ax) * dx + (Y - ay) * dy) / len2, 0.0, 1.0);
      const double ex = ax + t * dx - X, ey = ay + t * dy - Y;
      return ex * ex + ey * ey <= 2.0;
    };
    return thick(shortStroke) || thick({longStroke[4], longStroke[5], 0, 0, longStroke[2], longStroke[3]});
  };
  for (int32_t f = 0; f < 6; ++f) {
    const Look& l = kLooks[f % 3];
    const int32_t left = f * kS;
    // The well is dark inside, its bevel the look's own.
    Face(strip, left, 0, kS, kS, MixColour(l.Lower, 0x000000, 120), MixColour(l.Upper, 0x000000, 90),
         !l.Inset);
    if (f < 3) continue;
    const uint32_t mark = f % 3 == 1 ? 0xFFFFFF : 0xCFE3FF;
    for (int32_t y = 0; y < kS; ++y)
      for (int32_t x = 0; x < kS; ++x) strip.Blend(left + x, y, mark, Coverage(tick, x, y));
  }
  WritePng(Dir / kCheckBoxFile, strip);
}

// ------------------------------------------------------------ scroll bars

// A groove: dark, inset, with a faint line along its middle.
void Groove(RgbImage& Img, uint32_t Upper, uint32_t Lower, bool Vertical) {
  Face(Img, 0, 0, Img.width, Img.height, Upper, Lower, true, 3);
  for (int32_t i = 4; i < (Vertical ? Img.height : Img.width) - 4; ++i) {
    const int32_t x = Vertical ? Img.width / 2 : i, y = Vertical ? i : Img.height / 2;
    Img.Blend(x, y, 0x000000, 90);
  }
}

// Four frames of an arrow button pointing (DX, DY).
void Arrow(const std::filesystem::path& Dir, const std::string& File, int32_t DX, int32_t DY) {
  constexpr int32_t kS = kScrollArrowSize;
  RgbImage strip(kS * 4, kS);
  for (int32_t f = 0; f < 4; ++f) {
    const Look& l = kLooks[f];
    Face(strip, f * kS, 0, kS, kS, l.Upper, l.Lower, l.Inset);
    // The tip 4 pixels ahead of the middle, the base 3 behind it and 10 wide.
    const double c = kS / 2.0 + (l.Inset ? 0.5 : 0);
    const std::array<double, 6> tri{c + DX * 4,          c + DY * 4,          c - DX * 3 - DY * 5,
                                    c - DY * 3 + DX * 5, c - DX * 3 + DY * 5, c - DY * 3 - DX * 5};
    const uint32_t mark = f == 3 ? 0xA0A2A6 : 0xE8F0FF;
    for (int32_t y = 0; y < kS; ++y)
      for (int32_t x = 0; x < kS; ++x)
        strip.Blend(f * kS + x, y, mark,
                    Coverage([&](double X, double Y) { return InTriangle(X, Y, tri); }, x, y));
  }
  WritePng(Dir / File, strip);
}

// Three frames of the knob (normal, over, pressed), with grip lines across
// its middle.
void Knob(const std::filesystem::path& Dir, const std::string& File, int32_t W, int32_t H, bool Vertical) {
  RgbImage strip(W * 3, H);
  for (int32_t f = 0; f < 3; ++f) {
    const Look& l = kLooks[f];
    Face(strip, f * W, 0, W, H, l.Upper, l.Lower, l.Inset);
    for (int32_t k = -1; k <= 1; ++k)
      for (int32_t i = 3; i < (Vertical ? W : H) - 3; ++i) {
        const int32_t x = Vertical ? i : W / 2 + k * 3, y = Vertical ? H / 2 + k * 3 : i;
        strip.Blend(f * W + x, y, 0x0A1020, 150);
      }
  }
  WritePng(Dir / File, strip);
}

void ScrollBars(const std::filesystem::path& Dir) {
  RgbImage track(kScrollArrowSize, 32);
  Groove(track, 0x0E1630, 0x1A2546, true);
  WritePng(Dir / kScrollTrackFile, track);
  RgbImage htrack(32, kScrollArrowSize), hfull(32, kScrollArrowSize);
  Groove(htrack, 0x0E1630, 0x1A2546, false);
  WritePng(Dir / kHScrollTrackFile, htrack);
  // The fill up to the knob: the groove lit in a warm gold.
  Face(hfull, 0, 0, 32, kScrollArrowSize, 0xF0C060, 0x9A6A1C, true, 3);
  WritePng(Dir / kHScrollFullFile, hfull);
  Arrow(Dir, kScrollUpFile, 0, -1);
  Arrow(Dir, kScrollDownFile, 0, 1);
  Arrow(Dir, kScrollLeftFile, -1, 0);
  Arrow(Dir, kScrollRightFile, 1, 0);
  Knob(Dir, kScrollSliderFile, kScrollKnobWidth, kScrollKnobLength, true);
  Knob(Dir, kHScrollSliderFile, kScrollKnobLength / 2, kScrollArrowSize, false);
}

// ------------------------------------------------------------ edit box

// A sunken panel: dark glass with a light rim below and right, its inner
// part flat so that it tiles.
void EditBox(const std::filesystem::path& Dir) {
  constexpr int32_t kS = 32;
  RgbImage img(kS, kS);
  Face(img, 0, 0, kS, kS, 0x0A1022, 0x0A1022, true, kEditBoxMargin - 1);
  WritePng(Dir / kEditBoxFile, img);
}

// ------------------------------------------------------------ tip

// The bubble is drawn whole (corners 12 x 12, the edges and the middle 8
// long) and cut into nine pieces; the bottom row is 10 pixels deeper to
// hold the tail, which hangs from the left-bottom corner. Every edge piece
// is the same along its length, so stretched pieces meet without a seam.
void Tip(const std::filesystem::path& Dir) {
  constexpr int32_t kC = kTipCorner, kE = 8, kTail = 10;
  constexpr int32_t kW = kC * 2 + kE, kH = kC * 2 + kE + kTail;
  const std::array<double, 6> tail{3, kC + kE + kC - 3.0, 11, kC + kE + kC - 3.0, 1, kH - 1.0};
  const std::array<double, 6> tailInner{4.8, kC + kE + kC - 4.0, 9.2, kC + kE + kC - 4.0, 2.6, kH - 3.4};
  const auto outer = [&](double X, double Y) {
    return InRoundedRect(X, Y, 0, 0, kW, kC * 2 + kE, 9) || InTriangle(X, Y, tail);
  };
  const auto inner = [&](double X, double Y) {
    return InRoundedRect(X, Y, 2, 2, kW - 2, kC * 2 + kE - 2, 7) || InTriangle(X, Y, tailInner);
  };
  Picture whole(kW, kH);
  for (int32_t y = 0; y < kH; ++y)
    for (int32_t x = 0; x < kW; ++x) {
      const uint32_t in = Coverage(inner, x, y);
      whole.Colour.Set(x, y, MixColour(0xC8D8F8, 0x1E2A4A, in));  // the light rim round a dark fill
      const uint32_t a = Coverage(outer, x, y);
      whole.Alpha.Set(x, y, a | a << 8 | a << 16);
    }
  const struct {
    const char* Name;
    int32_t X, Y, W, H;
  } pieces[] = {
      {"lefttop", 0, 0, kC, kC},
      {"top", kC, 0, kE, kC},
      {"righttop", kC + kE, 0, kC, kC},
      {"left", 0, kC, kC, kE},
      {"middle", kC, kC, kE, kE},
      {"right", kC + kE, kC, kC, kE},
      {"leftbottom", 0, kC + kE, kC, kC + kTail},
      {"bottom", kC, kC + kE, kE, kC + kTail},
      {"rightbottom", kC + kE, kC + kE, kC, kC + kTail},
  };
  for (const auto& p : pieces) {
    Picture piece(p.W, p.H);
    for (int32_t y = 0; y < p.H; ++y)
      for (int32_t x = 0; x < p.W; ++x) {
        piece.Colour.Set(x, y, whole.Colour.Get(p.X + x, p.Y + y));
        piece.Alpha.Set(x, y, whole.Alpha.Get(p.X + x, p.Y + y));
      }
    piece.Write(Dir, std::string(kTipFilePrefix) + p.Name);
  }
}

// ------------------------------------------------------------ stretch button

// The caps are half pills; the tile is the pill's straight middle. Four
// frames each, in the button's looks.
void StretchButton(const std::filesystem::path& Dir) {
  constexpr int32_t kH = kStretchHeight, kCap = kStretchCapWidth, kTile = kStretchTileWidth;
  constexpr int32_t kFull = kCap * 2 + kTile;
  for (const char* part : {"left", "tile", "right"}) {
    const int32_t from = part[0] == 'l' ? 0 : part[0] == 't' ? kCap : kCap + kTile;
    const int32_t w = part[0] == 't' ? kTile : kCap;
    Picture strip(w * 4, kH);
    for (int32_t f = 0; f < 4; ++f) {
      const Look& l = kLooks[f];
      const auto pill = [&](double X, double Y) { return InRoundedRect(X, Y, 0, 0, kFull, kH, kH / 2.0); };
      const auto body = [&](double X, double Y) {
        return InRoundedRect(X, Y, 1, 1, kFull - 1, kH - 1, kH / 2.0 - 1);
      };
      for (int32_t y = 0; y < kH; ++y)
        for (int32_t x = 0; x < w; ++x) {
          const int32_t px = from + x;
          // Lit from above: the top third light, the bottom edge dark.
          uint32_t c = MixColour(l.Inset ? l.Lower : MixColour(l.Upper, 0xFFFFFF, 60),
                                 l.Inset ? l.Upper : l.Lower, uint32_t(y * 255 / (kH - 1)));
          if (l.Inset ? y > kH - 4 : y < 3) c = MixColour(c, 0xFFFFFF, 90);
          c = MixColour(kOutline, c, Coverage(body, px, y));
          strip.Colour.Set(f * w + x, y, c);
          const uint32_t a = Coverage(pill, px, y);
          strip.Alpha.Set(f * w + x, y, a | a << 8 | a << 16);
        }
    }
    strip.Write(Dir, std::string(kStretchFilePrefix) + part, 4);
  }
}

// ------------------------------------------------------------ trophies

// A medal per trophy of the game configuration: a lit disc in the trophy's
// own colour with a gold rim and a star, on a clear ground.
void TrophyIcons(const std::filesystem::path& Dir) {
  constexpr int32_t kS = kTrophyIconSize;
  const uint32_t colours[] = {0xC0392B, 0x2E86C1, 0x27AE60, 0x8E44AD, 0xD68910, 0x17A589, 0xCB4335, 0x2874A6,
                              0x6C3483, 0x1E8449, 0xB9770E, 0x148F77, 0x7B7D7D, 0xA93226, 0x5D6D7E};
  int32_t i = 0;
  for (const char* name : trophies::kNames) {
    const uint32_t own = colours[size_t(i++) % std::size(colours)];
    const double c = kS / 2.0, r = kS / 2.0 - 1;
    // A five-pointed star: inside when the angle's radius limit is not passed.
    const auto star = [&](double X, double Y) {
      const double dx = X - c, dy = Y - c, d = std::hypot(dx, dy);
      const double a = std::atan2(dx, -dy), sector = 2 * M_PI / 5;
      const double t = std::fabs(std::fmod(a + 2 * M_PI + sector / 2, sector) - sector / 2) / (sector / 2);
      return d <= r * (0.55 - 0.3 * t);
    };
    Picture icon(kS, kS);
    for (int32_t y = 0; y < kS; ++y)
      for (int32_t x = 0; x < kS; ++x) {
        const double nx = (x + 0.5 - c) / r, ny = (y + 0.5 - c) / r, d = std::hypot(nx, ny);
        const double light = std::clamp(0.6 - 0.4 * (nx + ny) * 0.7, 0.2, 1.0);
        uint32_t col = d > 0.82 ? MixColour(0x7A5410, 0xFFE08A, uint32_t(light * 255))
                                : MixColour(0x000000, own, uint32_t(std::min(1.0, light + 0.3) * 255));
        col = MixColour(col, 0xFFF2B0, Coverage(star, x, y));
        icon.Colour.Set(x, y, col);
        const uint32_t a = Coverage([&](double X, double Y) { return std::hypot(X - c, Y - c) <= r; }, x, y);
        icon.Alpha.Set(x, y, a | a << 8 | a << 16);
      }
    icon.Write(Dir, std::string(kTrophyIconFolder) + name);
  }
}

}  // namespace

void GenerateControlsArt(const std::filesystem::path& dataDir) {
  CheckBox(dataDir);
  ScrollBars(dataDir);
  EditBox(dataDir);
  Tip(dataDir);
  StretchButton(dataDir);
  TrophyIcons(dataDir);
}

}  // namespace datagen
