// The profile and two-player dialogs' look: the two-player dialog's panel
// with its twenty icon wells where the bonus set's icons are drawn, the
// arrow buttons in four directions, the padlock, the dice button, the
// profile row's highlight, the ball thumbnails and the highlight that
// slides across a bonus icon; and the dice's rattle. Pictures with soft
// edges come with "_a" alpha partners.
#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include "ArtImage.h"
#include "Generators.h"
#include "SoundFiles.h"

namespace datagen {

namespace {

constexpr uint32_t kOutline = 0x10141C;

struct Picture {
  RgbImage Colour, Alpha;
  Picture(int32_t W, int32_t H) : Colour(W, H, 0x000000), Alpha(W, H, 0x000000) {}
  void Put(int32_t X, int32_t Y, uint32_t C, uint32_t A) {
    Colour.Set(X, Y, C);
    Alpha.Set(X, Y, A * 0x010101u);
  }
  void Write(const std::filesystem::path& Dir, const std::string& Base, int32_t Frames = 1) const {
    std::string n;
    if (Frames > 1) n.append(".").append(std::to_string(Frames));
    WritePng(Dir / (Base + n + ".png"), Colour);
    WritePng(Dir / (Base + "_a" + n + ".png"), Alpha);
  }
};

// Distance from (X, Y) to the rounded rectangle's inside (0 inside).
double OutsideRoundedRect(double X, double Y, double L, double T, double R, double B, double Radius) {
  const double cx = std::clamp(X, L + Radius, R - Radius), cy = std::clamp(Y, T + Radius, B - Radius);
  return std::max(0.0, std::hypot(X - cx, Y - cy) - Radius);
}

// The two-player dialog: a framed panel over a dimmed menu and a sunken
// well under each bonus icon; the location's picture stands between the
// players' halves.
void MultiplayerPanel(const std::filesystem::path& Ui) {
  constexpr int32_t kW = kMultiplayerPanelWidth, kH = kMultiplayerPanelHeight;
  constexpr double kL = 20, kT = 24, kR = kW - 20, kB = kH - 24;
  Picture p(kW, kH);
  for (int32_t y = 0; y < kH; ++y)
    for (int32_t x = 0; x < kW; ++x) {
      const double out = OutsideRoundedRect(x + 0.5, y + 0.5, kL, kT, kR, kB, 18);
      if (out > 0) {
        // Round the panel the menu shows through, darkened.
        p.Put(x, y, 0x000000, 110);
        continue;
      }
      const double in = std::min({x - kL, y - kT, kR - x, kB - y});
      uint32_t c = MixColour(0x24305A, 0x121830, uint32_t(y * 255 / (kH - 1)));
      if (in < 6) c = MixColour(0x9AB4E8, 0x2A3A62, uint32_t(in * 255 / 6));
      p.Put(x, y, c, 255);
    }
  for (int32_t slot = 0; slot < 20; ++slot) {
    const int32_t left = (slot < 10 ? 43 : 421) + 47 * (slot % 5), top = slot % 10 < 5 ? 371 : 418;
    const bool good = slot % 10 < 5;
    for (int32_t y = -2; y < kBonusIconSize + 2; ++y)
      for (int32_t x = -2; x < kBonusIconSize + 2; ++x) {
        const bool rim = x < 0 || y < 0 || x >= kBonusIconSize || y >= kBonusIconSize;
        const uint32_t c = rim ? (good ? 0x3C8C50 : 0x9C3C3C) : 0x0A0E1A;
        p.Put(left + x, top + y, c, 255);
      }
  }
  p.Write(Ui / "multiplayer", "panel");
}

// An arrow button pointing Dir (0 left, 1 right, 2 up, 3 down) in the four
// looks of a button: normal, over, pressed, disabled.
void Arrow(const std::filesystem::path& Ui, int32_t Dir, const char* Name) {
  constexpr int32_t kS = kArrowButtonSize;
  constexpr uint32_t kFaces[4][2] = {
      {0x4A6FB0, 0x1F3566}, {0x7FA4E6, 0x3A5A9C}, {0x1A2C55, 0x35508A}, {0x6E7074, 0x4A4C50}};
  Picture p(kS * 4, kS);
  for (int32_t f = 0; f < 4; ++f)
    for (int32_t y = 0; y < kS; ++y)
      for (int32_t x = 0; x < kS; ++x) {
        const double cx = x + 0.5 - kS / 2.0, cy = y + 0.5 - kS / 2.0;
        const double r = std::hypot(cx, cy);
        if (r > kS / 2.0) continue;
        // The triangle in the arrow's own frame: u along it, v across.
        const double u = Dir == 0 ? -cx : Dir == 1 ? cx : Dir == 2 ? -cy : cy;
        const double v = Dir < 2 ? cy : cx;
        const bool mark = u < 6 && u > -5 && std::fabs(v) < (6 - u) * 0.8;
        uint32_t c = MixColour(kFaces[f][0], kFaces[f][1], uint32_t(y * 255 / (kS - 1)));
        if (r > kS / 2.0 - 1.5) c = kOutline;
        if (mark) c = f == 3 ? 0xA0A0A0 : 0xF4F4F4;
        p.Put(f * kS + x, y, c, uint32_t(std::clamp((kS / 2.0 - r) * 255, 0.0, 255.0)));
      }
  p.Write(Ui / "players", Name, 4);
}

// The padlock laid over a locked opponent, location or ball.
void Lock(const std::filesystem::path& Ui) {
  constexpr int32_t kW = kLockWidth, kH = kLockHeight;
  Picture p(kW, kH);
  for (int32_t y = 0; y < kH; ++y)
    for (int32_t x = 0; x < kW; ++x) {
      const double fx = x + 0.5, fy = y + 0.5;
      const double body = OutsideRoundedRect(fx, fy, 3, 18, kW - 3, kH - 2, 4);
      const double ring = std::fabs(std::hypot(fx - kW / 2.0, fy - 17) - 9);
      const bool shackle = fy < 18 && ring < 2.5;
      if (body <= 0) {
        const bool hole =
            std::hypot(fx - kW / 2.0, fy - 28) < 3 || (std::fabs(fx - kW / 2.0) < 1.5 && fy > 28 && fy < 35);
        p.Put(x, y, hole ? 0x302000 : MixColour(0xF0C040, 0xA07010, uint32_t(y * 255 / kH)), 255);
      } else if (shackle) {
        p.Put(x, y, 0xC8C8D0, 255);
      } else if (body < 1) {
        p.Put(x, y, kOutline, uint32_t((1 - body) * 255));
      }
    }
  p.Write(Ui / "players", "lock");
}

// The dice button: a white die showing five, in the button's four looks.
void DiceButton(const std::filesystem::path& Ui) {
  constexpr int32_t kS = kDiceButtonSize;
  constexpr uint32_t kBodies[4] = {0xF0F0F0, 0xFFFFE0, 0xC8C8C8, 0x909090};
  Picture p(kS * 4, kS);
  const std::array<std::array<double, 2>, 5> pips = {
      {{0.3, 0.3}, {0.7, 0.3}, {0.5, 0.5}, {0.3, 0.7}, {0.7, 0.7}}};
  for (int32_t f = 0; f < 4; ++f)
    for (int32_t y = 0; y < kS; ++y)
      for (int32_t x = 0; x < kS; ++x) {
        const double fx = x + 0.5, fy = y + 0.5, shift = f == 2 ? 1 : 0;
        const double out = OutsideRoundedRect(fx - shift, fy - shift, 3, 3, kS - 3, kS - 3, 7);
        if (out > 1) continue;
        uint32_t c = out > 0 ? kOutline : kBodies[f];
        for (const auto& pip : pips)
          if (std::hypot(fx - shift - pip[0] * kS, fy - shift - pip[1] * kS) < 3.5) c = 0x202020;
        p.Put(f * kS + x, y, c, uint32_t((1 - std::max(0.0, out)) * 255));
      }
  p.Write(Ui / "multiplayer", "dice", 4);
}

// The chosen profile's row: a soft gold bar, clear at its margins.
void Selector(const std::filesystem::path& Ui) {
  constexpr int32_t kW = kSelectorWidth, kH = kSelectorHeight;
  Picture p(kW, kH);
  for (int32_t y = 0; y < kH; ++y)
    for (int32_t x = 0; x < kW; ++x) {
      const double out = OutsideRoundedRect(x + 0.5, y + 0.5, 1, 1, kW - 1, kH - 1, 6);
      if (out > 1) continue;
      const uint32_t c = out > 0 ? 0xF0D070 : MixColour(0xB08A30, 0x6A4A10, uint32_t(y * 255 / (kH - 1)));
      p.Put(x, y, c, out > 0 ? 255 : 170);
    }
  p.Write(Ui / "players", "selector");
}

// The balls' thumbnails, in the colours of their textures: a shaded disc
// with two stripes.
void BallThumbs(const std::filesystem::path& Ui) {
  constexpr int32_t kS = kBallThumbSize;
  for (int32_t b = 0; b < kBallThumbCount; ++b) {
    Picture p(kS, kS);
    for (int32_t y = 0; y < kS; ++y)
      for (int32_t x = 0; x < kS; ++x) {
        const double dx = x + 0.5 - kS / 2.0, dy = y + 0.5 - kS / 2.0, r = std::hypot(dx, dy);
        const double edge = kS / 2.0 - 1 - r;
        if (edge < -1) continue;
        const bool stripe = std::fabs(dy + 6) < 3 || std::fabs(dy - 6) < 3;
        uint32_t c = stripe ? kBallColours[b][1] : kBallColours[b][0];
        // Lit from the upper left.
        const double light = std::clamp(1 - std::hypot(dx + kS / 6.0, dy + kS / 6.0) / kS, 0.0, 1.0);
        c = MixColour(c, 0xFFFFFF, uint32_t(light * light * 200));
        c = MixColour(c, 0x000000, uint32_t(std::clamp(r / (kS / 2.0), 0.0, 1.0) * 90));
        p.Put(x, y, c, uint32_t(std::clamp(edge + 1, 0.0, 1.0) * 255));
      }
    p.Write(Ui / "ballthumbs", "ball" + std::to_string(b + 1));
  }
}

// The highlight that slides across a bonus icon: a soft white star of two
// crossed streaks, drawn additively.
void Slide(const std::filesystem::path& Ui) {
  constexpr int32_t kS = kSlideSize;
  Picture p(kS, kS);
  for (int32_t y = 0; y < kS; ++y)
    for (int32_t x = 0; x < kS; ++x) {
      const double dx = (x + 0.5 - kS / 2.0) / (kS / 2.0), dy = (y + 0.5 - kS / 2.0) / (kS / 2.0);
      const double r = std::hypot(dx, dy);
      const double a = (dx - dy) / std::sqrt(2.0), b = (dx + dy) / std::sqrt(2.0);
      const double streak = std::max(std::exp(-a * a * 60) * std::max(0.0, 1 - std::fabs(b)),
                                     std::exp(-b * b * 60) * std::max(0.0, 1 - std::fabs(a)) * 0.6);
      const double glow = std::max(0.0, 1 - r) * std::max(0.0, 1 - r);
      const double v = std::clamp(std::max(streak, glow), 0.0, 1.0);
      p.Put(x, y, 0xFFFFFF, uint32_t(v * 255));
    }
  p.Write(Ui / "common", "fxslide01");
}

}  // namespace

void GenerateProfileDialogsArt(const std::filesystem::path& dataDir) {
  const auto ui = dataDir / "gfx/ui";
  MultiplayerPanel(ui);
  Arrow(ui, 0, "arrow_left");
  Arrow(ui, 1, "arrow_right");
  Arrow(ui, 2, "arrow_up");
  Arrow(ui, 3, "arrow_down");
  Lock(ui);
  DiceButton(ui);
  Selector(ui);
  BallThumbs(ui);
  Slide(ui);
  // The dice rattling in a cup: noisy clicks that die away.
  WriteToneFile(dataDir / kDiceSoundFile, audio::ToneFormat::Wav,
                {.Seconds = 0.45,
                 .Frequency = 900,
                 .Amplitude = 0.5f,
                 .Decay = 5,
                 .Noise = 0.7,
                 .Tremolo = 22,
                 .Seed = 38});
}

}  // namespace datagen
