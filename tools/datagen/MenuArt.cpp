// The menu's look in the "Interface" pool: the menu's backdrop with the
// game's title, the single-player dialog's panel with its wells (the
// player's avatar, the location's thumbnail, the earned ball), the ten
// challenge tickets (current, locked and done, the goal score printed on
// each), the glow that turns over the current challenge, the location
// thumbnails, the arrow buttons, the lock and the highlight that slides
// over a bonus icon. Soft shapes come with "_a" alpha partners.
#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include "ArtImage.h"
#include "Generators.h"
#include "SoundFiles.h"

namespace datagen {

namespace {

constexpr uint32_t kInk = 0x10141C;

// An image with its alpha partner (white = opaque).
struct MenuPicture {
  RgbImage Colour, Alpha;
  MenuPicture(int32_t W, int32_t H) : Colour(W, H, 0x000000), Alpha(W, H, 0x000000) {}
  void Write(const std::filesystem::path& File, const std::filesystem::path& AlphaFile) const {
    WritePng(File, Colour);
    WritePng(AlphaFile, Alpha);
  }
};

double Smooth(double Edge0, double Edge1, double X) {
  const double t = std::clamp((X - Edge0) / (Edge1 - Edge0), 0.0, 1.0);
  return t * t * (3 - 2 * t);
}

// A sunken well: dark inside, a light lower-right edge and a dark upper-left one.
void Well(RgbImage& Img, int32_t L, int32_t T, int32_t W, int32_t H) {
  for (int32_t y = T - 3; y < T + H + 3; ++y)
    for (int32_t x = L - 3; x < L + W + 3; ++x) {
      const bool inside = x >= L && x < L + W && y >= T && y < T + H;
      uint32_t c = 0x0C1020;
      if (!inside) c = (x >= L + W || y >= T + H) ? 0x6A82B8 : 0x05070E;
      Img.Set(x, y, c);
    }
}

// The menu's backdrop: the screens' blue-violet night with the title lit above the buttons.
void MenuBackdrop(const std::filesystem::path& Dir, const sysfont::SystemFont& Title) {
  constexpr int32_t kW = 800, kH = 600;
  RgbImage img(kW, kH);
  for (int32_t y = 0; y < kH; ++y)
    for (int32_t x = 0; x < kW; ++x) {
      uint32_t c = MixColour(0x241656, 0x05030C, uint32_t(y * 255 / (kH - 1)));
      const double dx = (x - 400) / 380.0, dy = (y - 120) / 200.0;
      c = MixColour(c, 0x7A4CC8, uint32_t(std::max(0.0, 1 - (dx * dx + dy * dy)) * 120));
      // A fan of lane boards under the buttons.
      if (y > 430) {
        const double u = (x - 400) * 300.0 / (y - 250);
        if (std::fmod(std::fabs(u), 70.0) < 2) c = MixColour(c, 0xA07A40, uint32_t((y - 430) * 140 / 170));
      }
      img.Set(x, y, c);
    }
  const std::string text = "Zorvex 7";
  const sysfont::TextSize size = Title.TextExtent(text);
  DrawText(img, Title, text, (kW - size.width) / 2 + 3, 93, 0x120A2A);
  DrawText(img, Title, text, (kW - size.width) / 2, 90, 0xF2D27A);
  WritePng(Dir / kMenuBackdropFile, img);
}

// The single-player dialog's panel, the whole screen: a framed sheet with
// wells where the avatar, the location and the earned ball are shown.
void SingleplayerPanel(const std::filesystem::path& Dir) {
  constexpr int32_t kW = 800, kH = 600, kRim = 14;
  RgbImage img(kW, kH);
  for (int32_t y = 0; y < kH; ++y)
    for (int32_t x = 0; x < kW; ++x) {
      const int32_t d = std::min({x, y, kW - 1 - x, kH - 1 - y});
      uint32_t c = ((x + y) % 8 < 2) ? 0x22304E : 0x1A2440;
      if (d < kRim)
        c = d < 2 ? 0x0A0E18 : MixColour(0x8AA6DA, 0x2A3A62, uint32_t((d - 2) * 255 / (kRim - 2)));
      img.Set(x, y, c);
    }
  for (const auto& w : kSingleplayerWells) Well(img, w[0], w[1], w[2], w[3]);
  WritePng(Dir / kSingleplayerPanelFile, img);
}

// A challenge ticket's three frames: current (gold), locked (grey, a lock
// on the medal) and done (green, a tick), the goal score on the left.
void ChallengeTickets(const std::filesystem::path& Dir, const sysfont::SystemFont& Font) {
  constexpr int32_t kW = kChallengeWidth, kH = kChallengeHeight;
  struct Look {
    uint32_t Upper, Lower, Medal;
  };
  constexpr Look kLooks[3] = {
      {0xE0B040, 0x8A5A10, 0xFFE27A}, {0x70747C, 0x3A3C44, 0x9A9CA4}, {0x4CB060, 0x1E6A30, 0xA8F0A0}};
  for (const int32_t score : kChallengeGoals) {
    RgbImage strip(kW * 3, kH);
    for (int32_t f = 0; f < 3; ++f) {
      const Look& l = kLooks[f];
      for (int32_t y = 0; y < kH; ++y)
        for (int32_t x = 0; x < kW; ++x) {
          uint32_t c = MixColour(l.Upper, l.Lower, uint32_t(y * 255 / (kH - 1)));
          if (x < 2 || y < 2 || x >= kW - 2 || y >= kH - 2) c = kInk;
          strip.Set(f * kW + x, y, c);
        }
      FillCircle(strip, f * kW + kChallengeMedalX, kChallengeMedalY, 20, kInk);
      FillCircle(strip, f * kW + kChallengeMedalX, kChallengeMedalY, 17, l.Medal);
      const double mx = f * kW + kChallengeMedalX, my = kChallengeMedalY;
      if (f == 1) {  // a padlock
        for (int32_t y = -4; y <= 8; ++y)
          for (int32_t x = -7; x <= 7; ++x) strip.Set(int32_t(mx) + x, int32_t(my) + y, kInk);
        for (int32_t a = 0; a < 180; ++a) {
          const double r = a * 3.14159265 / 180;
          FillCircle(strip, mx + 5 * std::cos(r), my - 4 - 6 * std::sin(r), 1.6, kInk);
        }
      } else if (f == 2) {  // a tick
        for (int32_t t = 0; t <= 10; ++t) FillCircle(strip, mx - 8 + t * 0.6, my + t * 0.7, 2, kInk);
        for (int32_t t = 0; t <= 20; ++t) FillCircle(strip, mx - 2 + t * 0.6, my + 7 - t * 0.85, 2, kInk);
      } else {  // a star of the current goal
        for (int32_t t = 0; t < 5; ++t) {
          const double r = -3.14159265 / 2 + t * 2 * 3.14159265 / 5;
          for (int32_t s = 0; s <= 10; ++s)
            FillCircle(strip, mx + s * std::cos(r), my + s * std::sin(r), 2, kInk);
        }
      }
      const std::string text = std::to_string(score);
      const sysfont::TextSize size = Font.TextExtent(text);
      DrawText(strip, Font, text, f * kW + 10, (kH - size.height) / 2, 0xFFFFFF);
    }
    WritePng(Dir / ChallengeFile(score), strip);
  }
}

// The glow: a soft ring with a bright spot on it, so that its turn shows.
void Selection(const std::filesystem::path& Dir) {
  constexpr int32_t kS = kSelectionSize;
  MenuPicture p(kS, kS);
  for (int32_t y = 0; y < kS; ++y)
    for (int32_t x = 0; x < kS; ++x) {
      const double dx = x + 0.5 - kS / 2.0, dy = y + 0.5 - kS / 2.0, d = std::hypot(dx, dy);
      const double ring = std::exp(-((d - 36) * (d - 36)) / 60.0);
      const double spot = std::exp(-((dx - 36) * (dx - 36) + dy * dy) / 50.0);
      const double a = std::clamp(ring + spot, 0.0, 1.0) * (1 - Smooth(46, 53, d));
      p.Colour.Set(x, y, MixColour(0xFFC040, 0xFFFFE0, uint32_t(spot * 255)));
      const uint32_t g = uint32_t(std::lround(a * 255));
      p.Alpha.Set(x, y, (g << 16) | (g << 8) | g);
    }
  p.Write(Dir / kSelectionFile, Dir / kSelectionAlphaFile);
}

// The ring round the earned ball.
void BallBorder(const std::filesystem::path& Dir) {
  constexpr int32_t kS = kBallBorderSize;
  MenuPicture p(kS, kS);
  for (int32_t y = 0; y < kS; ++y)
    for (int32_t x = 0; x < kS; ++x) {
      const double d = std::hypot(x + 0.5 - kS / 2.0, y + 0.5 - kS / 2.0);
      const double a = Smooth(30, 31.5, d) * (1 - Smooth(36.5, 38, d));
      p.Colour.Set(x, y, MixColour(0xF2D27A, 0x8A6A20, uint32_t(std::clamp((d - 30) * 32, 0.0, 255.0))));
      const uint32_t g = uint32_t(std::lround(a * 255));
      p.Alpha.Set(x, y, (g << 16) | (g << 8) | g);
    }
  p.Write(Dir / kBallBorderFile, Dir / kBallBorderAlphaFile);
}

// A thumbnail per level in its own colours: the hall's wood, the sea's
// ice, the keep's stone, a lane running into each.
void LevelThumbs(const std::filesystem::path& Dir, const sysfont::SystemFont& Font) {
  struct Look {
    uint32_t Sky, Ground, Lane;
  };
  constexpr std::array<Look, kLevelThumbCount> kLooks = {
      {{0x3A2416, 0x7A4A22, 0xD8A868}, {0x8AC8F0, 0xE8F4FF, 0x6A9AC0}, {0x2A2A3A, 0x5A5A66, 0x9A8A70}}};
  constexpr int32_t kW = kLevelThumbWidth, kH = kLevelThumbHeight;
  for (int32_t i = 0; i < kLevelThumbCount; ++i) {
    const Look& l = kLooks[size_t(i)];
    RgbImage img(kW, kH);
    for (int32_t y = 0; y < kH; ++y)
      for (int32_t x = 0; x < kW; ++x) {
        uint32_t c = y < kH / 2 ? MixColour(l.Sky, l.Ground, uint32_t(y * 255 / kH))
                                : MixColour(l.Ground, 0x000000, uint32_t((y - kH / 2) * 120 / kH));
        // The lane narrows toward the horizon.
        const double half = 6 + (y - kH / 2) * 0.9;
        if (y >= kH / 2 && std::fabs(x - kW / 2.0) < half) c = MixColour(l.Lane, 0xFFFFFF, 40);
        if (x < 2 || y < 2 || x >= kW - 2 || y >= kH - 2) c = kInk;
        img.Set(x, y, c);
      }
    const std::string n = std::to_string(i + 1);
    DrawText(img, Font, n, 8, 6, 0xFFFFFF);
    WritePng(Dir / LevelThumbFile(i), img);
  }
}

bool InArrowShape(double X, double Y, bool Left) {
  const double x = Left ? kArrowSize - X : X;
  // A triangle pointing right, its tip at the right edge.
  return x >= 6 && x <= kArrowSize - 5 && std::fabs(Y - kArrowSize / 2.0) <= (kArrowSize - 5 - x) * 0.7;
}

// The arrow buttons: normal, over, pressed and disabled, side by side.
void Arrows(const std::filesystem::path& Dir) {
  constexpr uint32_t kFaces[4] = {0xF2D27A, 0xFFF0B0, 0xB08A30, 0x7A7C80};
  for (const bool left : {true, false}) {
    MenuPicture p(kArrowSize * 4, kArrowSize);
    for (int32_t f = 0; f < 4; ++f)
      for (int32_t y = 0; y < kArrowSize; ++y)
        for (int32_t x = 0; x < kArrowSize; ++x) {
          uint32_t n = 0, ring = 0;
          for (int32_t s = 0; s < 16; ++s) {
            const double sx = x + (s % 4 + 0.5) / 4, sy = y + (s / 4 + 0.5) / 4;
            n += InArrowShape(sx, sy, left) ? 1 : 0;
            bool near = false;
            for (int32_t d = 0; d < 4 && !near; ++d)
              near = InArrowShape(sx + (d == 0) * 2 - (d == 1) * 2, sy + (d == 2) * 2 - (d == 3) * 2, left);
            ring += near ? 1 : 0;
          }
          const uint32_t face = n * 255 / 16, outline = ring * 255 / 16;
          p.Colour.Set(f * kArrowSize + x, y, MixColour(kInk, kFaces[f], face));
          p.Alpha.Set(f * kArrowSize + x, y, (outline << 16) | (outline << 8) | outline);
        }
    p.Write(Dir / (left ? kArrowLeftFile : kArrowRightFile),
            Dir / (left ? kArrowLeftAlphaFile : kArrowRightAlphaFile));
  }
}

// The lock laid over a location that the story has yet to open.
void Lock(const std::filesystem::path& Dir) {
  constexpr int32_t kW = kLockWidth, kH = kLockHeight;
  MenuPicture p(kW, kH);
  const auto inside = [](double X, double Y) {
    const bool body = X >= 4 && X <= kW - 4 && Y >= 24 && Y <= kH - 2;
    const double d = std::hypot(X - kW / 2.0, Y - 24);
    const bool shackle = Y <= 26 && d >= 11 && d <= 17;
    return body || shackle;
  };
  for (int32_t y = 0; y < kH; ++y)
    for (int32_t x = 0; x < kW; ++x) {
      uint32_t n = 0;
      for (int32_t s = 0; s < 16; ++s) n += inside(x + (s % 4 + 0.5) / 4, y + (s / 4 + 0.5) / 4) ? 1 : 0;
      const uint32_t a = n * 255 / 16;
      uint32_t c = y >= 24 ? MixColour(0xE0B040, 0x8A5A10, uint32_t((y - 24) * 255 / (kH - 24))) : 0xB0B4BC;
      if (y >= 34 && y <= 44 && std::fabs(x - kW / 2.0) < 3) c = kInk;  // the keyhole
      p.Colour.Set(x, y, c);
      p.Alpha.Set(x, y, (a << 16) | (a << 8) | a);
    }
  p.Write(Dir / kLockFile, Dir / kLockAlphaFile);
}

// The highlight that slides across a bonus icon: a soft diagonal streak.
void FxSlide(const std::filesystem::path& Dir) {
  constexpr int32_t kS = kFxSlideSize;
  MenuPicture p(kS, kS);
  for (int32_t y = 0; y < kS; ++y)
    for (int32_t x = 0; x < kS; ++x) {
      const double u = (x - y) / std::sqrt(2.0), v = (x + y - kS) / std::sqrt(2.0);
      const double a = std::exp(-u * u / 40.0) * std::exp(-v * v / 500.0);
      p.Colour.Set(x, y, 0xFFFFFF);
      const uint32_t g = uint32_t(std::lround(a * 255));
      p.Alpha.Set(x, y, (g << 16) | (g << 8) | g);
    }
  p.Write(Dir / kFxSlideFile, Dir / kFxSlideAlphaFile);
}

}  // namespace

std::string ChallengeFile(int32_t Score) {
  std::string f = "gfx/ui/singleplayer/challenge";
  f.append(std::to_string(Score)).append(".3.png");
  return f;
}

std::string LevelThumbFile(int32_t Index) {
  std::string f = "gfx/ui/levels/level0";
  f.append(std::to_string(Index + 1)).append(".png");
  return f;
}

void GenerateMenuArt(const std::filesystem::path& dataDir) {
  const sysfont::SystemFont title("Verdana", 40, sysfont::kStyleBold);
  const sysfont::SystemFont font("Verdana", 16, sysfont::kStyleBold);
  MenuBackdrop(dataDir, title);
  SingleplayerPanel(dataDir);
  ChallengeTickets(dataDir, font);
  Selection(dataDir);
  BallBorder(dataDir);
  LevelThumbs(dataDir, font);
  Arrows(dataDir);
  Lock(dataDir);
  FxSlide(dataDir);
  using audio::ToneFormat;
  // The bowling menu's arrival: a short rising whoosh; the dice: a rattle of clicks.
  WriteToneFile(dataDir / kMenuMoveFile, ToneFormat::Wav,
                {.Seconds = 0.25, .Frequency = 300, .Amplitude = 0.35f, .Decay = 6, .Sweep = 900});
  WriteToneFile(dataDir / kDiceFile, ToneFormat::Wav,
                {.Seconds = 0.3,
                 .Frequency = 1800,
                 .Amplitude = 0.4f,
                 .Decay = 8,
                 .Noise = 0.6,
                 .Tremolo = 30,
                 .Seed = 7});
}

}  // namespace datagen
