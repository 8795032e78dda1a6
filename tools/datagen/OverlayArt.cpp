// The match's overlay pictures in the "Interface" pool (folder ui/overlay):
// the Russian-lettered celebration and result banners, the "next player"
// and "dirty trick" badges, the light mask laid over the match while a menu
// is open, and the two northern-light curtains of the ice level's sky. Each
// picture has an "_a" alpha partner: the letters and the badges stand
// clear of their transparent surround.
#include <algorithm>
#include <cmath>
#include <string>

#include "ArtImage.h"
#include "Generators.h"
#include "TextCodec.h"

namespace datagen {

namespace {

// A picture and its alpha partner, drawn together.
struct Picture {
  RgbImage Colour, Alpha;
  Picture(int32_t W, int32_t H, uint32_t Fill, uint32_t AlphaFill)
      : Colour(W, H, Fill), Alpha(W, H, AlphaFill) {}
  void Write(const std::filesystem::path& DataDir, const std::string& Name) const {
    WritePng(DataDir / (kOverlayFolder + Name + ".png"), Colour);
    WritePng(DataDir / (kOverlayFolder + Name + "_a.png"), Alpha);
  }
};

// Centred text with a dark outline: the outline and the letters are opaque.
void Lettering(Picture& P, const char* Utf8, double Points, uint32_t Colour) {
  const sysfont::SystemFont font("Verdana", Points, sysfont::kStyleBold);
  const std::string text = textcodec::Utf8ToCp1251(Utf8);
  const sysfont::TextSize size = font.TextExtent(text);
  const int32_t x = (P.Colour.width - size.width) / 2, y = (P.Colour.height - size.height) / 2;
  for (int32_t dy = -2; dy <= 2; ++dy)
    for (int32_t dx = -2; dx <= 2; ++dx) {
      DrawText(P.Colour, font, text, x + dx, y + dy, 0x201008);
      DrawText(P.Alpha, font, text, x + dx, y + dy, 0xFFFFFF);
    }
  DrawText(P.Colour, font, text, x, y, Colour);
}

// A rounded plate behind a badge's text.
void Plate(Picture& P, uint32_t Inner, uint32_t Outer) {
  const int32_t w = P.Colour.width, h = P.Colour.height, r = h / 2;
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) {
      const int32_t cx = std::clamp(x, r, w - r - 1);
      const double d = std::hypot(x - cx, y - r);
      if (d > r - 1) continue;
      P.Colour.Set(x, y, d > r - 4 ? Outer : MixColour(Inner, Outer, uint32_t(y * 160 / h)));
      P.Alpha.Set(x, y, 0xE0E0E0);
    }
}

// A curtain of light: vertical rays whose brightness waves across it,
// fading towards its top and bottom.
void Curtain(const std::filesystem::path& DataDir, const std::string& Name, uint32_t Tint, double Phase) {
  constexpr int32_t kW = 512, kH = 256;
  Picture p(kW, kH, 0, 0);
  for (int32_t y = 0; y < kH; ++y)
    for (int32_t x = 0; x < kW; ++x) {
      const double u = double(x) / kW, v = double(y) / kH;
      const double rays = 0.5 + 0.5 * std::sin(u * 40 + Phase + std::sin(u * 7 + Phase) * 2);
      const double fade =
          std::sin(v * 3.14159265358979) * (0.6 + 0.4 * std::sin(u * 6.28318530718 * 2 + Phase));
      const uint32_t a = uint32_t(std::clamp(rays * fade, 0.0, 1.0) * 200);
      p.Colour.Set(x, y, Tint);
      p.Alpha.Set(x, y, a * 0x010101u);
    }
  p.Write(DataDir, Name);
}

}  // namespace

void GenerateOverlayArt(const std::filesystem::path& dataDir) {
  struct Banner {
    const char* Name;
    const char* Text;
    uint32_t Colour;
  };
  const Banner banners[] = {
      {"spare", "Спэр!", 0x80E0FF},
      {"strike", "Страйк!", 0xFFE040},
      {"doublestrike", "Двойной страйк!", 0xFFC030},
      {"triplestrike", "Тройной страйк!", 0xFFA020},
      {"fourstrike", "Четыре страйка!", 0xFF8020},
      {"fivestrike", "Пять страйков!", 0xFF5020},
      {"youlose", "Вы проиграли", 0xC0C0D0},
      {"youwin", "Вы победили!", 0x60FF60},
      {"levelcomplete", "Уровень пройден!", 0x60FF90},
      {"levelfailed", "Уровень не пройден", 0xD0A0A0},
      {"draw", "Ничья", 0xE0E0FF},
  };
  for (const Banner& b : banners) {
    Picture p(kOverlayBannerWidth, kOverlayBannerHeight, 0, 0);
    Lettering(p, b.Text, 30, b.Colour);
    p.Write(dataDir, b.Name);
  }

  Picture next(256, 48, 0, 0);
  Plate(next, 0x3050A0, 0x101838);
  Lettering(next, "Следующий игрок", 14, 0xFFFFFF);
  next.Write(dataDir, "next_player");
  Picture trick(256, 48, 0, 0);
  Plate(trick, 0xA03020, 0x381008);
  Lettering(trick, "Грязный трюк!", 14, 0xFFFF80);
  trick.Write(dataDir, "dirty_trick");

  // Light and see-through: the match stays visible under the menu.
  Picture mask(800, 600, 0xE8ECF4, 0x505050);
  mask.Write(dataDir, "menumask");

  Curtain(dataDir, "aurora1", 0x60FFA0, 0.0);
  Curtain(dataDir, "aurora2", 0x80A0FF, 1.7);
}

}  // namespace datagen
