#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <pugixml.hpp>
#include <set>
#include <sstream>

#include "Generators.h"
#include "SystemFont.h"
#include "TestSupport.h"
#include "TextCodec.h"

namespace {

namespace fs = std::filesystem;

std::string ReadBytes(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Every file below Dir by relative path, with its bytes.
std::map<std::string, std::string> Tree(const fs::path& dir) {
  std::map<std::string, std::string> files;
  for (const auto& e : fs::recursive_directory_iterator(dir))
    if (e.is_regular_file()) files[fs::relative(e.path(), dir).generic_string()] = ReadBytes(e.path());
  return files;
}

struct Rgb {
  int32_t width = 0, height = 0;
  std::vector<uint8_t> px;
  uint32_t At(int32_t x, int32_t y) const {
    const uint8_t* p = &px[(static_cast<size_t>(y) * width + x) * 3];
    return (uint32_t{p[0]} << 16) | (uint32_t{p[1]} << 8) | p[2];
  }
};

Rgb ReadPng(const fs::path& file) {
  png_image im{};
  im.version = PNG_IMAGE_VERSION;
  EXPECT_TRUE(png_image_begin_read_from_file(&im, file.c_str())) << file;
  im.format = PNG_FORMAT_RGB;
  Rgb out;
  out.width = static_cast<int32_t>(im.width);
  out.height = static_cast<int32_t>(im.height);
  out.px.resize(PNG_IMAGE_SIZE(im));
  EXPECT_TRUE(png_image_finish_read(&im, nullptr, out.px.data(), 0, nullptr)) << file;
  return out;
}

// How a pool names a file of its folder Path: Path + the file name,
// lower-cased and cut at its first point; and how many frames a strip holds.
std::string SequenceName(const std::string& path, const std::string& fileName) {
  std::string n = path + fileName.substr(0, fileName.find('.'));
  std::transform(n.begin(), n.end(), n.begin(), [](unsigned char c) { return std::tolower(c); });
  return n;
}
int FrameCount(const std::string& fileName) {
  const size_t a = fileName.find('.'), b = fileName.find('.', a + 1);
  return b == std::string::npos ? 1 : std::stoi(fileName.substr(a + 1, b - a - 1));
}

class DataGen : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = new fs::path(testsupport::MakeTempDir("datagen"));
    datagen::GenerateAll(*dir_);
  }
  static void TearDownTestSuite() { delete dir_; }
  static const fs::path& Dir() { return *dir_; }

 private:
  static fs::path* dir_;
};
fs::path* DataGen::dir_ = nullptr;

TEST_F(DataGen, WritesTheSameBytesEveryRun) {
  const fs::path again = testsupport::MakeTempDir("datagen-again");
  datagen::GenerateAll(again);
  const auto first = Tree(Dir()), second = Tree(again);
  EXPECT_EQ(first.size(), second.size());
  for (const auto& [name, bytes] : first) {
    ASSERT_TRUE(second.count(name)) << name;
    EXPECT_TRUE(bytes == second.at(name)) << name << " differs between runs";
  }
  for (const std::string& f :
       {datagen::kLoadingMovieFile, datagen::ImageFontSheetFile("12px"), datagen::ImageFontAlphaFile("12px"),
        datagen::ImageFontElementFile("12px"), datagen::kTestCharacterSkinFile})
    EXPECT_TRUE(first.count(f)) << f << " missing";
}

TEST_F(DataGen, PortraitsAreDistinctShadedSquaresNamedForTheirPool) {
  std::vector<std::string> files;
  for (int i = 0; i < datagen::kAvatarCount; ++i) files.push_back(datagen::AvatarFile(i));
  files.push_back(datagen::kGuestAvatarFile);
  std::vector<std::vector<uint8_t>> pixels;
  for (const std::string& f : files) {
    const fs::path file = Dir() / f;
    EXPECT_EQ(file.parent_path().filename(), "avatars") << f;
    const Rgb img = ReadPng(file);
    ASSERT_EQ(img.width, datagen::kAvatarSize) << f;
    ASSERT_EQ(img.height, datagen::kAvatarSize) << f;
    std::set<uint32_t> colours;
    for (int32_t y = 0; y < img.height; ++y)
      for (int32_t x = 0; x < img.width; ++x) colours.insert(img.At(x, y));
    EXPECT_GT(colours.size(), 100u) << f << " is not shaded";
    pixels.push_back(img.px);
  }
  EXPECT_EQ(SequenceName("avatars/", fs::path(datagen::kGuestAvatarFile).filename().string()),
            "avatars/guest");
  EXPECT_EQ(SequenceName("avatars/", fs::path(datagen::AvatarFile(7)).filename().string()),
            "avatars/avatar8");
  for (size_t a = 0; a < pixels.size(); ++a)
    for (size_t b = a + 1; b < pixels.size(); ++b)
      EXPECT_NE(pixels[a], pixels[b]) << files[a] << " " << files[b];
}

TEST_F(DataGen, LoadingMovieIsAStripOfDistinctOpaqueFrames) {
  const fs::path file = Dir() / datagen::kLoadingMovieFile;
  EXPECT_EQ(SequenceName("ui/", file.filename().string()), "ui/loading_movie");
  EXPECT_EQ(FrameCount(file.filename().string()), datagen::kLoadingMovieFrames);
  const Rgb img = ReadPng(file);
  ASSERT_EQ(img.width, datagen::kLoadingMovieWidth * datagen::kLoadingMovieFrames);
  ASSERT_EQ(img.height, datagen::kLoadingMovieHeight);
  std::vector<std::vector<uint32_t>> frames(datagen::kLoadingMovieFrames);
  for (int f = 0; f < datagen::kLoadingMovieFrames; ++f)
    for (int32_t y = 0; y < img.height; ++y)
      for (int32_t x = 0; x < datagen::kLoadingMovieWidth; ++x) {
        const uint32_t c = img.At(f * datagen::kLoadingMovieWidth + x, y);
        EXPECT_NE(c, 0xFF00FFu) << "magenta would be keyed out";
        frames[f].push_back(c);
      }
  for (int f = 1; f < datagen::kLoadingMovieFrames; ++f) EXPECT_NE(frames[f], frames[f - 1]) << f;
  EXPECT_FALSE(fs::exists(Dir() / "gfx/ui/loading_movie_a.png"));  // opaque: no alpha partner
}

TEST_F(DataGen, GlyphSheetMatchesItsImageFontElement) {
  pugi::xml_document doc;
  ASSERT_TRUE(doc.load_file((Dir() / datagen::ImageFontElementFile("12px")).c_str()));
  const pugi::xml_node res = doc.child("Resource");
  EXPECT_STREQ(res.attribute("Id").value(), "12px");
  EXPECT_STREQ(res.attribute("Type").value(), "ImageFont");
  const std::string seq = res.attribute("SeqId").value();
  EXPECT_EQ(seq, SequenceName("fonts/", fs::path(datagen::ImageFontSheetFile("12px")).filename().string()));
  const std::string chars = textcodec::Utf8ToCp1251(res.attribute("Chars").value());
  std::vector<int32_t> widths;
  std::stringstream list(res.attribute("Widths").value());
  for (std::string item; std::getline(list, item, ',');) widths.push_back(std::stoi(item));
  ASSERT_EQ(widths.size(), chars.size());

  // Printable 1251 text in both cases: ASCII, the Cyrillic alphabet, Ё and ё.
  for (int c = 32; c < 127; ++c) EXPECT_NE(chars.find(static_cast<char>(c)), std::string::npos) << c;
  for (int c = 0xC0; c <= 0xFF; ++c) EXPECT_NE(chars.find(static_cast<char>(c)), std::string::npos) << c;
  EXPECT_NE(chars.find('\xA8'), std::string::npos);
  EXPECT_NE(chars.find('\xB8'), std::string::npos);
  EXPECT_EQ(chars.find('\x98'), std::string::npos);  // no glyph in 1251

  const Rgb colour = ReadPng(Dir() / datagen::ImageFontSheetFile("12px"));
  const Rgb alpha = ReadPng(Dir() / datagen::ImageFontAlphaFile("12px"));
  int32_t total = 0;
  for (int32_t w : widths) total += w;
  const sysfont::SystemFont font("Tahoma", 7.5, sysfont::kStyleRegular);
  ASSERT_EQ(colour.width, total);
  ASSERT_EQ(alpha.width, total);
  EXPECT_EQ(colour.height, font.LineHeight());
  EXPECT_EQ(alpha.height, font.LineHeight());
  for (int32_t y = 0; y < colour.height; ++y)
    for (int32_t x = 0; x < colour.width; ++x) ASSERT_EQ(colour.At(x, y), 0xFFFFFFu);

  // Cell i is the band from the sum of the widths before it: its ink is
  // exactly glyph i of the font, whole, and touches no other cell.
  int32_t x0 = 0;
  for (size_t i = 0; i < chars.size(); ++i) {
    const uint8_t c = static_cast<uint8_t>(chars[i]);
    const sysfont::GlyphMetrics& g = font.Glyph(c);
    SCOPED_TRACE(testing::Message() << "glyph " << int(c));
    EXPECT_GE(widths[i], g.advance);
    int32_t left = INT32_MAX, top = INT32_MAX;
    for (int32_t y = 0; y < alpha.height; ++y)
      for (int32_t x = 0; x < widths[i]; ++x) {
        const uint32_t v = alpha.At(x0 + x, y);
        ASSERT_EQ(v, (v & 0xFF) * 0x010101u) << "grey";
        if (v) left = std::min(left, x), top = std::min(top, y);
      }
    int64_t atlasInk = 0;
    for (int32_t y = 0; y < g.height; ++y)
      for (int32_t x = 0; x < g.width; ++x) atlasInk += font.Atlas().At(g.atlasX + x, g.atlasY + y);
    if (atlasInk == 0) {
      EXPECT_EQ(left, INT32_MAX) << "blank glyph with ink";
    } else {
      ASSERT_NE(left, INT32_MAX) << "glyph without ink";
      // Align the glyph bitmap's ink with the cell's ink and compare all.
      int32_t gl = INT32_MAX, gt = INT32_MAX;
      for (int32_t y = 0; y < g.height; ++y)
        for (int32_t x = 0; x < g.width; ++x)
          if (font.Atlas().At(g.atlasX + x, g.atlasY + y)) gl = std::min(gl, x), gt = std::min(gt, y);
      for (int32_t y = 0; y < g.height; ++y)
        for (int32_t x = 0; x < g.width; ++x) {
          const int32_t cx = left - gl + x, cy = top - gt + y;
          const uint8_t want = font.Atlas().At(g.atlasX + x, g.atlasY + y);
          if (want == 0) continue;
          ASSERT_TRUE(cx >= 0 && cx < widths[i] && cy >= 0 && cy < alpha.height) << "ink outside its cell";
          ASSERT_EQ(alpha.At(x0 + cx, cy) & 0xFF, want);
        }
      EXPECT_EQ(top - gt, g.offsetY) << "glyphs share the baseline";
    }
    x0 += widths[i];
  }
}

}  // namespace

namespace {

// The loading window's pictures: their sizes, outside the pool art, and
// the parts a player sees in them.
TEST_F(DataGen, LoaderPicturesShowALaneUnderTheTitleAndAShadedBar) {
  for (const std::string& f :
       {datagen::kLoaderBackgroundFile, datagen::kLoaderBarEmptyFile, datagen::kLoaderBarFullFile})
    EXPECT_NE(f.rfind("loader/", 0), std::string::npos) << f << ": outside gfx/, beyond the art stamp";
  const Rgb bg = ReadPng(Dir() / datagen::kLoaderBackgroundFile);
  const Rgb empty = ReadPng(Dir() / datagen::kLoaderBarEmptyFile);
  const Rgb full = ReadPng(Dir() / datagen::kLoaderBarFullFile);
  ASSERT_EQ(bg.width, 800);
  ASSERT_EQ(bg.height, 600);
  for (const Rgb* bar : {&empty, &full}) {
    ASSERT_EQ(bar->width, 300);
    ASSERT_EQ(bar->height, 44);
  }
  const auto r = [](uint32_t c) { return int((c >> 16) & 255); };
  const auto g = [](uint32_t c) { return int((c >> 8) & 255); };
  const auto b = [](uint32_t c) { return int(c & 255); };
  const auto luma = [&](uint32_t c) { return r(c) * 3 + g(c) * 6 + b(c); };
  const auto count = [&](const Rgb& img, int32_t x0, int32_t y0, int32_t x1, int32_t y1, auto&& pred) {
    int n = 0;
    for (int32_t y = y0; y < y1; ++y)
      for (int32_t x = x0; x < x1; ++x) n += pred(img.At(x, y)) ? 1 : 0;
    return n;
  };
  // Gold letters across the top, white pins at the lane's far end, wood
  // near the bottom, and a dark panel where the bar and the text go.
  EXPECT_GT(count(bg, 200, 30, 600, 130, [&](uint32_t c) { return r(c) > 200 && b(c) < 140; }), 1000);
  EXPECT_GT(count(bg, 360, 200, 440, 260, [&](uint32_t c) { return r(c) > 220 && g(c) > 220 && b(c) > 210; }),
            50);
  const uint32_t wood = bg.At(400, 560);
  EXPECT_TRUE(r(wood) > g(wood) && g(wood) > b(wood) && r(wood) > 150) << std::hex << wood;
  EXPECT_LT(luma(bg.At(300, 420)) * 2, luma(bg.At(300, 445)));
  // The trough is dark, shadowed from its top; the fill is orange and glossy.
  int64_t emptySum = 0, fullSum = 0;
  for (int32_t y = 2; y < 42; ++y)
    for (int32_t x = 2; x < 298; ++x) emptySum += luma(empty.At(x, y)), fullSum += luma(full.At(x, y));
  EXPECT_GT(fullSum, 3 * emptySum);
  EXPECT_GT(r(full.At(150, 30)), 2 * b(full.At(150, 30)));
  EXPECT_GT(luma(full.At(150, 8)), luma(full.At(150, 36)));
  EXPECT_LT(luma(empty.At(150, 4)), luma(empty.At(150, 38)));
}

}  // namespace

namespace {

// The interface look: four distinct button faces (hover lighter, pressed
// inset, disabled grey), a dialog frame whose rim differs from its tiling
// centre, a full-size backdrop and a pointer opaque at its tip.
TEST_F(DataGen, InterfaceArtIsShadedAndReadable) {
  const auto luma = [](uint32_t c) { return ((c >> 16) & 255) * 3 + ((c >> 8) & 255) * 6 + (c & 255); };
  const Rgb button = ReadPng(Dir() / datagen::kButtonFile);
  ASSERT_EQ(button.width, datagen::kButtonWidth * datagen::kButtonFrames);
  ASSERT_EQ(button.height, datagen::kButtonHeight);
  EXPECT_EQ(FrameCount(fs::path(datagen::kButtonFile).filename().string()), 4);
  const auto centre = [&](int f) { return button.At(f * datagen::kButtonWidth + 80, 20); };
  EXPECT_GT(luma(centre(1)), luma(centre(0)));  // over is lighter
  EXPECT_LT(luma(centre(2)), luma(centre(0)));  // pressed is darker...
  // ... and lit from below: its bottom bevel is brighter than its top one.
  const int pressed = 2 * datagen::kButtonWidth;
  EXPECT_GT(luma(button.At(pressed + 80, 38)), luma(button.At(pressed + 80, 1)));
  EXPECT_LT(luma(button.At(80, 38)), luma(button.At(80, 1)));  // the normal face the other way
  const uint32_t grey = centre(3);
  const int r = (grey >> 16) & 255, g = (grey >> 8) & 255, b = grey & 255;
  EXPECT_LT(std::max({r, g, b}) - std::min({r, g, b}), 12) << std::hex << grey;  // disabled: no hue
  for (int f = 0; f < 4; ++f) EXPECT_NE(button.At(f * datagen::kButtonWidth + 80, 20), 0xFF00FFu);

  const Rgb dialog = ReadPng(Dir() / datagen::kDialogFile);
  ASSERT_EQ(dialog.width, datagen::kDialogSize);
  ASSERT_EQ(dialog.height, datagen::kDialogSize);
  const int m = datagen::kDialogMargin, inner = datagen::kDialogSize - 2 * m;
  // The inner tile repeats without a seam: shifted by a stripe, wrapping
  // round, it is the same picture.
  for (int y = m; y < m + inner; ++y)
    for (int x = m; x < m + inner; ++x)
      ASSERT_EQ(dialog.At(x, y), dialog.At(m + (x - m + 8) % inner, y)) << x;
  EXPECT_NE(dialog.At(m / 2, m / 2), dialog.At(m + 5, m + 5));

  const Rgb backdrop = ReadPng(Dir() / datagen::kBackdropFile);
  EXPECT_EQ(backdrop.width, 800);
  EXPECT_EQ(backdrop.height, 600);

  const Rgb cursor = ReadPng(Dir() / datagen::kCursorFile),
            alpha = ReadPng(Dir() / datagen::kCursorAlphaFile);
  ASSERT_EQ(cursor.width, datagen::kCursorWidth);
  ASSERT_EQ(alpha.height, datagen::kCursorHeight);
  EXPECT_EQ(alpha.At(0, 0), 0xFFFFFFu);                   // the tip
  EXPECT_EQ(cursor.At(0, 0), 0u);                         // outlined
  EXPECT_EQ(cursor.At(2, 8), 0xFFFFFFu);                  // a white body
  EXPECT_EQ(alpha.At(datagen::kCursorWidth - 1, 0), 0u);  // clear beside it
  EXPECT_EQ(SequenceName("ui/", "Cursor.png"), "ui/cursor");
}

}  // namespace

namespace {

// The score sheet's fonts: white glyphs in a dark ring one pixel wide, the
// ring in the alpha too, the line two pixels taller than the face's; each
// larger than the one before.
TEST_F(DataGen, OutlinedFontsRingWhiteGlyphsInDark) {
  int32_t lastHeight = 0;
  for (const datagen::OutlinedFont& f : datagen::kOutlinedFonts) {
    SCOPED_TRACE(f.Id);
    const Rgb colour = ReadPng(Dir() / datagen::ImageFontSheetFile(f.Id));
    const Rgb alpha = ReadPng(Dir() / datagen::ImageFontAlphaFile(f.Id));
    const sysfont::SystemFont font("Tahoma", f.Points, f.Style);
    ASSERT_EQ(colour.height, font.LineHeight() + 2);
    ASSERT_EQ(alpha.width, colour.width);
    EXPECT_GT(colour.height, lastHeight);
    lastHeight = colour.height;
    int64_t white = 0, ring = 0, darkBare = 0;
    for (int32_t y = 0; y < colour.height; ++y)
      for (int32_t x = 0; x < colour.width; ++x) {
        const uint32_t c = colour.At(x, y) & 0xFF, a = alpha.At(x, y) & 0xFF;
        if (c == 0xFF && a == 0xFF) ++white;
        if (c < 0x40 && a > 0x80) ++ring;
        if (c < 0xFF && a == 0) ++darkBare;  // colour where nothing shows
      }
    EXPECT_GT(white, 0);
    EXPECT_GT(ring, white / 4);
    EXPECT_EQ(darkBare, 0);
    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_file((Dir() / datagen::ImageFontElementFile(f.Id)).c_str()));
    int32_t total = 0;
    std::stringstream list(doc.child("Resource").attribute("Widths").value());
    for (std::string item; std::getline(list, item, ',');) total += std::stoi(item);
    EXPECT_EQ(total, colour.width);
  }
}

// The lane tiles: square pages, the gutters (the outer 15.5 %) unlike the
// lane, and the top row running on into the bottom one along the lane.
TEST_F(DataGen, LaneTilesRepeatAlongTheLaneWithTheGuttersOutside) {
  const auto diff = [](uint32_t a, uint32_t b) {
    int32_t d = 0;
    for (int s = 0; s < 24; s += 8) d += std::abs(int32_t((a >> s) & 255) - int32_t((b >> s) & 255));
    return d;
  };
  for (const char* level : {"level01", "level02", "level03"}) {
    SCOPED_TRACE(level);
    const Rgb tile = ReadPng(Dir() / "gfx" / level / "lane.png");
    ASSERT_EQ(tile.width, datagen::kLaneTileSize);
    ASSERT_EQ(tile.height, datagen::kLaneTileSize);
    const int32_t n = tile.width, edge = n * 155 / 1000;
    // The step from the last row to the first is no larger than the
    // largest step between two rows inside the tile.
    const auto step = [&](int32_t a, int32_t b) {
      int64_t d = 0;
      for (int32_t x = 0; x < n; ++x) d += diff(tile.At(x, a), tile.At(x, b));
      return d;
    };
    int64_t inside = 0, gutterVsLane = 0;
    for (int32_t y = 0; y + 1 < n; ++y) inside = std::max(inside, step(y, y + 1));
    for (int32_t y = 0; y < n; y += 8)
      gutterVsLane += diff(tile.At(edge / 2, y), tile.At(n / 2, y)) +
                      diff(tile.At(n - 1 - edge / 2, y), tile.At(n / 2, y));
    EXPECT_LE(step(n - 1, 0), inside);
    EXPECT_GT(gutterVsLane / (2 * n / 8), 40);
  }
}

}  // namespace
