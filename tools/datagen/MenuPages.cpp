// The pictures of the menu's side pages in the "MenuPages" pool (folder
// ui/menupages): the trophy shelf, the rolled scroll that opens the poem
// with its four looks, the unrolled parchment, the poem's lines as letters
// on clear ground (each with its "_a" alpha partner), the scores
// table's board, and the help page's three glows (ui/helpscreen).
#include <algorithm>
#include <cmath>
#include <string>

#include "ArtImage.h"
#include "Generators.h"
#include "TextCodec.h"

namespace datagen {

namespace {

const std::string kFolder = "gfx/ui/menupages/";

uint32_t Wood(int32_t X, int32_t Y, uint32_t Light, uint32_t Dark) {
  const double grain =
      0.5 + 0.5 * std::sin(Y * 0.21 + std::sin(X * 0.013) * 3 + std::sin(X * 0.003 + Y) * 0.4);
  return MixColour(Light, Dark, uint32_t(grain * 120));
}

// Three shelves of polished wood across a dark cabinet, lit from above.
void Shelf(const std::filesystem::path& Dir) {
  RgbImage img(800, 600);
  for (int32_t y = 0; y < 600; ++y)
    for (int32_t x = 0; x < 800; ++x) {
      uint32_t c = Wood(x, y, 0x3A2414, 0x1E1008);
      const double dx = (x - 400) / 500.0, dy = (y - 40) / 420.0;
      c = MixColour(c, 0x6A4A2A, uint32_t(std::max(0.0, 1 - dx * dx - dy * dy) * 90));
      for (int32_t top : {230, 370, 510})
        if (y >= top && y < top + 18)
          c = MixColour(Wood(x * 3, y, 0xA2703E, 0x6A4420), 0x2A1808, (y - top) * 8);
      if (x < 40 || x >= 760) c = MixColour(c, 0x100804, 140);
      img.Set(x, y, c);
    }
  WritePng(Dir / (kFolder + "shelf.png"), img);
}

// The rolled scroll, 64 x 64, in the button's four looks: normal, under
// the mouse, pressed, disabled.
void ScrollButton(const std::filesystem::path& Dir) {
  constexpr int32_t kS = 64;
  RgbImage colour(kS * 4, kS, 0), alpha(kS * 4, kS, 0);
  const uint32_t tints[4] = {0xE8D4A0, 0xFFF0C0, 0xC8B080, 0x909090};
  for (int32_t f = 0; f < 4; ++f)
    for (int32_t y = 0; y < kS; ++y)
      for (int32_t x = 0; x < kS; ++x) {
        // A cylinder lying from lower left to upper right, with its ends rolled.
        const double u = (x + y - kS) / std::sqrt(2.0), v = (x - y) / std::sqrt(2.0);
        if (std::abs(u) > 14 || std::abs(v) > 26) continue;
        const double shade = 1 - (u / 14) * (u / 14) * 0.6;
        uint32_t c = MixColour(0x000000, tints[f], uint32_t(std::clamp(shade, 0.0, 1.0) * 255));
        if (std::abs(v) > 22) c = MixColour(c, 0x8A5A2A, 160);                     // the rolled ends
        if (std::abs(u) < 2 && std::abs(v) < 20) c = MixColour(c, 0xA02020, 200);  // the ribbon
        colour.Set(f * kS + x, y, c);
        alpha.Set(f * kS + x, y, 0xFFFFFF);
      }
  WritePng(Dir / (kFolder + "scrollbtn.4.png"), colour);
  WritePng(Dir / (kFolder + "scrollbtn_a.4.png"), alpha);
}

// The unrolled parchment: warm paper, darker at its edges, rolls at the
// top and the bottom.
void Parchment(const std::filesystem::path& Dir) {
  constexpr int32_t kW = 420, kH = 440;
  RgbImage img(kW, kH);
  for (int32_t y = 0; y < kH; ++y)
    for (int32_t x = 0; x < kW; ++x) {
      const double ex = std::min(x, kW - 1 - x) / 40.0, ey = std::min(y, kH - 1 - y) / 40.0;
      const double edge = std::clamp(std::min(ex, ey), 0.0, 1.0);
      uint32_t c = MixColour(0xB08A50, 0xF0DEB0, uint32_t(edge * 255));
      c = MixColour(c, 0xC8A870, uint32_t((0.5 + 0.5 * std::sin(x * 0.05 + y * 0.11)) * 40));
      if (y < 24 || y >= kH - 24)
        c = MixColour(0x8A5A2A, 0xD8B478, uint32_t(std::abs(std::sin((y % 24) * 0.13)) * 255));
      img.Set(x, y, c);
    }
  WritePng(Dir / (kFolder + "scroll.png"), img);
}

// One of the poem's lines in dark ink on clear ground.
void PoemLine(const std::filesystem::path& Dir, int32_t N, const char* Utf8) {
  const sysfont::SystemFont font("Verdana", 13, sysfont::kStyleBold);
  const std::string text = textcodec::Utf8ToCp1251(Utf8);
  const sysfont::TextSize size = font.TextExtent(text);
  const int32_t w = std::max(8, size.width + 4), h = std::max(8, size.height + 4);
  RgbImage colour(w, h, 0x3A1C08), alpha(w, h, 0);
  DrawText(alpha, font, text, 2, 2, 0xFFFFFF);
  const std::string name = kFolder + "poem" + std::to_string(N);
  WritePng(Dir / (name + ".png"), colour);
  WritePng(Dir / (name + "_a.png"), alpha);
}

// The scores' board: a dark green felt with a gilt frame and the rows'
// lines, under the column heads the layout writes.
void ScoresBoard(const std::filesystem::path& Dir) {
  RgbImage img(800, 600);
  for (int32_t y = 0; y < 600; ++y)
    for (int32_t x = 0; x < 800; ++x) {
      uint32_t c = MixColour(0x10281C, 0x06120C, uint32_t(y * 255 / 599));
      const bool frame =
          (x >= 60 && x < 740 && y >= 100 && y < 530) && (x < 66 || x >= 734 || y < 106 || y >= 524);
      if (frame) c = 0xC8A040;
      for (int32_t b = 0; b <= 9; ++b)
        if (x > 80 && x < 720 && y == 157 + 39 * b) c = MixColour(c, 0x3A6A4A, 200);
      img.Set(x, y, c);
    }
  WritePng(Dir / (kFolder + "scores.png"), img);
}

// The help page's glows round a 52-wide bonus button, 110 square and turned
// about (53, 53): a halo with four sparks on it, in Tint.
void HelpGlow(const std::filesystem::path& Dir, const std::string& Name, uint32_t Tint) {
  constexpr int32_t kS = 110;
  constexpr double kC = 53;
  RgbImage colour(kS, kS, Tint), alpha(kS, kS, 0);
  for (int32_t y = 0; y < kS; ++y)
    for (int32_t x = 0; x < kS; ++x) {
      const double dx = x + 0.5 - kC, dy = y + 0.5 - kC, d = std::hypot(dx, dy);
      const double halo = std::exp(-((d - 34) * (d - 34)) / 40.0);
      const double angle = std::atan2(dy, dx);
      const double spark =
          std::pow(std::abs(std::cos(2 * angle)), 24) * std::exp(-((d - 38) * (d - 38)) / 120.0);
      const uint32_t a = uint32_t(std::clamp(halo * 0.8 + spark, 0.0, 1.0) * 255);
      alpha.Set(x, y, a * 0x010101u);
      if (spark > halo) colour.Set(x, y, MixColour(Tint, 0xFFFFFF, uint32_t(std::min(1.0, spark) * 200)));
    }
  WritePng(Dir / ("gfx/ui/helpscreen/" + Name + ".png"), colour);
  WritePng(Dir / ("gfx/ui/helpscreen/" + Name + "_a.png"), alpha);
}

}  // namespace

void GenerateMenuPages(const std::filesystem::path& dataDir) {
  Shelf(dataDir);
  ScrollButton(dataDir);
  Parchment(dataDir);
  ScoresBoard(dataDir);
  HelpGlow(dataDir, "selection", 0xFFE070);
  HelpGlow(dataDir, "sel_green", 0x40FF60);
  HelpGlow(dataDir, "sel_red", 0xFF4030);
  const char* const poem[] = {
      "Стоят десять квиббов в ряд,", "Дразнят, пляшут и шумят.", "Катится тяжёлый шар —",
      "Кто упал, тот и не стар!",    "Уберёт уборщик нас,",      "И опять мы тут как раз.",
  };
  for (int32_t i = 0; i < 6; ++i) PoemLine(dataDir, i + 1, poem[i]);
}

}  // namespace datagen
