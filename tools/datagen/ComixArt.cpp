// The story comics' pieces in the pool "Comix" (folder gfx/ui/comixscreens),
// which only the resource set "ComixScreen" holds: four backdrops of 400 x
// 300 that the panels draw twice as large (the hall, the polar sea, the
// keep, the night of the last ending), the quibbs standing in the panels
// (the hero and the four opponents, each the same pin under its own
// colours and hat) and one speech bubble per line of the comics, white
// with Russian text and a tail towards its speaker. Every panel of every
// comic is put together from these in its layout (data/layouts/comics).
#include <algorithm>
#include <cmath>
#include <string>
#include <string_view>

#include "ArtImage.h"
#include "Generators.h"
#include "TextCodec.h"

namespace datagen {

namespace {

const std::string kFolder = "gfx/ui/comixscreens/";
constexpr int kBackW = 400, kBackH = 300;
constexpr int kQuibbW = 130, kQuibbH = 200;
constexpr int kBubbleW = 300, kBubbleH = 100;

// A picture and its alpha partner.
struct Piece {
  RgbImage Colour, Alpha;
  Piece(int32_t W, int32_t H) : Colour(W, H, 0), Alpha(W, H, 0) {}
  void Paint(int32_t X, int32_t Y, uint32_t C, uint32_t Coverage) {
    Colour.Blend(X, Y, C, Coverage);
    Alpha.Blend(X, Y, 0xFFFFFF, Coverage);
  }
  void Write(const std::filesystem::path& DataDir, const std::string& Name) const {
    WritePng(DataDir / (kFolder + Name + ".png"), Colour);
    WritePng(DataDir / (kFolder + Name + "_a.png"), Alpha);
  }
};

// Coverage (0..255) of a shape over one pixel, 4 x 4 samples.
template <class Inside>
uint32_t Coverage(int32_t X, int32_t Y, Inside&& In) {
  uint32_t n = 0;
  for (int s = 0; s < 16; ++s)
    if (In(X + (s % 4 + 0.5) / 4, Y + (s / 4 + 0.5) / 4)) ++n;
  return n * 255 / 16;
}

// ------------------------------------------------------------ backdrops

void Backdrop(const std::filesystem::path& DataDir, const std::string& Name, uint32_t SkyTop, uint32_t SkyLow,
              uint32_t Floor, uint32_t Lane, bool Stones, bool Stars) {
  RgbImage img(kBackW, kBackH);
  const int horizon = 170;
  for (int y = 0; y < kBackH; ++y)
    for (int x = 0; x < kBackW; ++x) {
      if (y < horizon) {
        uint32_t c = MixColour(SkyTop, SkyLow, y * 255 / horizon);
        // The keep's wall: rows of blocks with darker joints.
        if (Stones && (y % 24 < 2 || (x + (y / 24 % 2) * 20) % 40 < 2)) c = MixColour(c, 0x000000, 90);
        img.Set(x, y, c);
      } else {
        img.Set(x, y, MixColour(Floor, 0x000000, (y - horizon) * 60 / (kBackH - horizon)));
      }
    }
  if (Stars)
    for (int i = 0; i < 60; ++i) FillCircle(img, (i * 97) % kBackW, (i * 53) % (horizon - 10), 0.9, 0xFFF8D0);
  // The lane runs into the distance between its gutters.
  for (int y = horizon; y < kBackH; ++y) {
    const double t = double(y - horizon) / (kBackH - horizon);
    const double half = 20 + t * 110;
    for (int x = 0; x < kBackW; ++x) {
      const double d = std::fabs(x + 0.5 - kBackW / 2.0);
      if (d < half)
        img.Set(x, y, MixColour(Lane, 0xFFFFFF, uint32_t(40 * (1 - t))));
      else if (d < half + 6 + t * 8)
        img.Set(x, y, 0x303030);
    }
  }
  WritePng(DataDir / (kFolder + "bg_" + Name + ".png"), img);
}

// --------------------------------------------------------------- quibbs

struct QuibbLook {
  const char* Name;
  uint32_t Body;
  uint32_t Stripe;
  int Hat;  // 0 none, 1 cap, 2 knitted hat with a bobble, 3 bow, 4 top hat
  uint32_t HatColour;
  bool Frown;
};

// A pin: a round head over a narrow neck and a full belly, lit from the
// upper left, two stripes at the neck, a face, and the hat of its kind.
void Quibb(const std::filesystem::path& DataDir, const QuibbLook& L) {
  Piece p(kQuibbW, kQuibbH);
  const double cx = kQuibbW / 2.0;
  const auto halfWidth = [](double y) {
    double w = 0;
    if (std::fabs(y - 70) < 30) w = std::max(w, std::sqrt(30 * 30 - (y - 70) * (y - 70)));
    if (std::fabs(y - 150) < 48) w = std::max(w, 50 * std::sqrt(1 - (y - 150) * (y - 150) / (48.0 * 48)));
    if (y > 90 && y < 120) w = std::max(w, 17.0 + (y - 90) * 0.4);
    return y > 194 ? 0.0 : w;
  };
  for (int y = 30; y < kQuibbH; ++y)
    for (int x = 0; x < kQuibbW; ++x) {
      const uint32_t cov =
          Coverage(x, y, [&](double px, double py) { return std::fabs(px - cx) < halfWidth(py); });
      if (!cov) continue;
      const double shade = std::clamp(0.55 + (cx - x) / 120.0, 0.3, 1.0);
      uint32_t c = (y > 100 && y < 108) || (y > 112 && y < 118) ? L.Stripe : L.Body;
      c = MixColour(0x000000, c, uint32_t(shade * 255));
      p.Paint(x, y, c, cov);
    }
  // The outline keeps the pin readable on any backdrop.
  for (int y = 30; y < kQuibbH; ++y)
    for (int x = 0; x < kQuibbW; ++x) {
      const double w = halfWidth(y + 0.5), d = std::fabs(x + 0.5 - cx);
      if (w > 0 && d < w && d > w - 2.2) p.Paint(x, y, 0x181018, 200);
    }
  // The face.
  for (const double ex : {cx - 11, cx + 11}) {
    FillCircle(p.Colour, ex, 66, 6, 0xFFFFFF);
    FillCircle(p.Colour, ex + 1, 67, 3, 0x101018);
  }
  for (int x = -9; x <= 9; ++x) {
    const double y = 84 + (L.Frown ? -1 : 1) * (81 - x * x) / 30.0;
    p.Paint(int32_t(cx + x), int32_t(y), 0x601818, 255);
    p.Paint(int32_t(cx + x), int32_t(y) + 1, 0x601818, 160);
  }
  if (L.Frown)
    for (int i = 0; i < 8; ++i) {
      p.Paint(int32_t(cx - 16 + i), 55 + i / 3, 0x181018, 255);
      p.Paint(int32_t(cx + 16 - i), 55 + i / 3, 0x181018, 255);
    }
  // The hat.
  const auto fill = [&](auto&& In) {
    for (int y = 0; y < 80; ++y)
      for (int x = 0; x < kQuibbW; ++x)
        if (const uint32_t cov = Coverage(x, y, In)) p.Paint(x, y, L.HatColour, cov);
  };
  switch (L.Hat) {
    case 1:  // a cap with a peak to the right
      fill([&](double x, double y) {
        return ((x - cx) * (x - cx) / (31.0 * 31) + (y - 50) * (y - 50) / (16.0 * 16) < 1 && y < 50) ||
               (y >= 46 && y < 52 && x > cx && x < cx + 48);
      });
      break;
    case 2:  // a knitted hat with a bobble
      fill([&](double x, double y) {
        return ((x - cx) * (x - cx) / (31.0 * 31) + (y - 52) * (y - 52) / (26.0 * 26) < 1 && y < 52) ||
               ((x - cx) * (x - cx) + (y - 22) * (y - 22) < 81);
      });
      break;
    case 3:  // a bow on the side of the head
      fill([&](double x, double y) {
        const double dx = x - (cx + 22), dy = y - 44;
        return std::fabs(dy) < std::fabs(dx) * 0.8 + 3 && std::fabs(dx) < 16;
      });
      break;
    case 4:  // a top hat with its brim
      fill([&](double x, double y) {
        return (y > 8 && y < 44 && std::fabs(x - cx) < 22) || (y >= 40 && y < 48 && std::fabs(x - cx) < 36);
      });
      break;
    default:
      break;
  }
  p.Write(DataDir, std::string("quibb_") + L.Name);
}

// -------------------------------------------------------------- bubbles

struct Line {
  const char* Name;  // the sequence's name in the comic's layout
  const char* Text;  // UTF-8, "|" breaks the line
  bool Hero;         // said by the hero on the left (tail down left)
};

// One line of every comic, in the order their panels play.
constexpr Line kLines[] = {
    {"stage1intro_1", "Наконец-то я|на дорожке!", true},
    {"stage1intro_2", "Это мой зал.|Чужих не пускаю!", false},
    {"stage1intro_3", "Сыграем? Кто выиграет|дважды, тот и хозяин.", true},
    {"stage1ending_1", "Ладно, ладно...|зал твой.", false},
    {"stage1ending_2", "А кегли с моря?|Их увёл Ворчун!", true},
    {"stage2intro_1", "Бр-р! Кто шумит|на моём льду?", false},
    {"stage2intro_2", "Я за кеглями.|Отдавай по-хорошему!", true},
    {"stage2intro_3", "Сначала|обыграй меня!", false},
    {"stage2middle_1", "Это была|разминка!", false},
    {"stage2middle_2", "Тогда ещё|партию!", true},
    {"stage2ending_1", "Забирай своих|кеглей...", false},
    {"stage2ending_2", "Мадам Шар ждёт|меня в замке.", true},
    {"stage3intro_1", "В мой замок|без приглашения?", false},
    {"stage3intro_2", "Я пришёл|за реваншем!", true},
    {"stage3intro_3", "Две победы,|и ворота открыты.", false},
    {"stage3ending_1", "Ворота открыты. Но|Барон сильнее меня.", false},
    {"stage3ending_2", "Посмотрим!", true},
    {"stage4intro_1", "Я Барон Страйк!|Мне не проигрывают.", false},
    {"stage4intro_2", "Всё бывает|впервые.", true},
    {"stage4intro_3", "Тогда|к дорожке!", false},
    {"stage4ending_1", "Не может быть...|я проиграл!", false},
    {"stage4ending_2", "Кегли|свободны!", true},
    {"stage4ending_3", "Спасибо|за игру!", true},
};

void Bubble(const std::filesystem::path& DataDir, const sysfont::SystemFont& Font, const Line& L) {
  Piece p(kBubbleW, kBubbleH);
  const double cx = kBubbleW / 2.0, cy = 40, rx = 146, ry = 38;
  const double tailX = L.Hero ? 90 : kBubbleW - 90;
  const auto inside = [&](double x, double y, double grow) {
    const double ex = (x - cx) / (rx + grow), ey = (y - cy) / (ry + grow);
    if (ex * ex + ey * ey < 1) return true;
    // The tail: a triangle from under the bubble down to its tip.
    const double t = (y - 60) / (kBubbleH - 2 - 60.0);
    if (t < 0 || t > 1) return false;
    const double tip = tailX + (L.Hero ? -30 : 30) * t;
    return std::fabs(x - tip) < (1 - t) * (14 + grow) + grow * 0.5;
  };
  for (int y = 0; y < kBubbleH; ++y)
    for (int x = 0; x < kBubbleW; ++x) {
      if (const uint32_t edge = Coverage(x, y, [&](double px, double py) { return inside(px, py, 0); }))
        p.Paint(x, y, 0x101010, edge);
      if (const uint32_t fill = Coverage(x, y, [&](double px, double py) { return inside(px, py, -3); }))
        p.Paint(x, y, 0xFFFFF4, fill);
    }
  const std::string text = textcodec::Utf8ToCp1251(L.Text);
  const size_t bar = text.find('|');
  const std::string lines[2] = {text.substr(0, bar), bar == std::string::npos ? "" : text.substr(bar + 1)};
  const int count = lines[1].empty() ? 1 : 2;
  const int lineH = Font.TextExtent("Ay").height;
  int y = int(cy) - count * lineH / 2;
  for (int i = 0; i < count; ++i, y += lineH) {
    const sysfont::TextSize size = Font.TextExtent(lines[i]);
    DrawText(p.Colour, Font, lines[i], (kBubbleW - size.width) / 2, y, 0x1A1020);
  }
  p.Write(DataDir, L.Name);
}

}  // namespace

void GenerateComixArt(const std::filesystem::path& dataDir) {
  Backdrop(dataDir, "hall", 0x5A3418, 0x8A5A2E, 0x6A4020, 0xC8944E, false, false);
  Backdrop(dataDir, "sea", 0x2A5A9A, 0xB8D8F0, 0xDDEEFF, 0xA8C8E8, false, false);
  Backdrop(dataDir, "keep", 0x505560, 0x7A808A, 0x403A36, 0x9A8A70, true, false);
  Backdrop(dataDir, "night", 0x080C28, 0x283870, 0x2A2440, 0x8A7AB0, false, true);
  constexpr QuibbLook kQuibbs[] = {
      {"hero", 0xF4F0E8, 0xD02020, 0, 0, false},          {"timoha", 0xE8D8B0, 0x6A4A2A, 1, 0x8A5A2A, true},
      {"vorchun", 0xD8E8F4, 0x2A5AAA, 2, 0x3A6ACA, true}, {"madam", 0xF4D8E8, 0xC0407A, 3, 0xE0508A, false},
      {"baron", 0xE0E0E0, 0x202020, 4, 0x181818, true},
  };
  for (const QuibbLook& q : kQuibbs) Quibb(dataDir, q);
  const sysfont::SystemFont font("Verdana", 12, sysfont::kStyleBold);
  for (const Line& l : kLines) Bubble(dataDir, font, l);
}

}  // namespace datagen
