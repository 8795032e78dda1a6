// The match's frame picture on GL: a box close to the camera stays in front
// of the sky drawn after it; the blur view keeps a mark in the top-left of
// the scene in the top-left of the screen; the first shipped level shows
// its lane and its rack, and under the game screen's score panels their
// sheet and rack markers in the colours of their art.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <optional>
#include <string>

#include "FileIO.h"
#include "GLTestWindow.h"
#include "GameWindow.h"
#include "ImageFile.h"
#include "MatchRig.h"
#include "UCamera.h"
#include "UDebugPrimitives.h"
#include "UGGraphicsDevice.h"
#include "UGResManager.h"
#include "UTrackObjects.h"

namespace {

constexpr int32_t W = 800, H = 600;
constexpr uint32_t kClear = 0xFFFF00FFu;

using gltest::Rgb;
Rgb At(const std::vector<uint32_t>& Img, int X, int Y) {
  return gltest::RgbAt(Img, W, X, Y);
}
bool White(const Rgb& C) {
  return C.R > 240 && C.G > 240 && C.B > 240;
}

// A solid lane object: an unlit white box at a fixed place.
struct WhiteBox : TBaseTrackObject {
  WhiteBox(TGameContext& M, const TGVector3& At, float Size)
      : TBaseTrackObject(*M.GameData(), M.World(), M.Space(), M.Tuning().FLaneForward, M.Tuning().FLaneSide,
                         M.Particles(), M.ParticlesMul()),
        Pos(At),
        S(Size) {}
  void InteractWithBall(TBall&) override {}
  int32_t DrawLayer() const override { return 1; }
  void Draw() override {
    TGGraphicsDevice& dev = *GameData.Device;
    dev.PushState();
    dev.State.Lighting = false;
    dev.State.Stages[0].Texture = nullptr;
    dev.State.CullMode = 0;
    UDebugPrimitives::DrawBox(dev, Pos, {S, S, S}, {0, 0, 0});
    dev.PopState();
  }
  TGVector3 Pos;
  float S;
};

// A shipped picture with its alpha (the "_a" twin), as the generator wrote it.
struct Art {
  imagefile::Bitmap Colour, Alpha;
  explicit Art(const std::string& Name) {
    for (auto [suffix, out] : {std::pair{"", &Colour}, std::pair{"_a", &Alpha}}) {
      const std::optional<std::string> png = fileio::ReadWholeFile("gfx/" + Name + suffix + ".png");
      EXPECT_TRUE(png) << Name << suffix;
      if (png) *out = imagefile::DecodePng(reinterpret_cast<const uint8_t*>(png->data()), png->size()).Colour;
    }
  }
  Rgb At(int32_t X, int32_t Y) const {
    const uint32_t c = Colour.Get(X, Y);
    return {int((c >> 16) & 0xFF), int((c >> 8) & 0xFF), int(c & 0xFF)};
  }
  bool Opaque(int32_t X, int32_t Y) const { return (Alpha.Get(X, Y) & 0xFF) > 250; }
};
int Distance(const Rgb& A, const Rgb& B) {
  return std::max({std::abs(A.R - B.R), std::abs(A.G - B.G), std::abs(A.B - B.B)});
}

// A match on GL on shipped level Level (its set entered), the frame's
// picture read back.
struct DrawGL {
  gltest::HiddenWindow Window;
  std::unique_ptr<testsupport::MatchRig> Rig;
  DrawGL(const char* Tag, int32_t Level) : Window(Tag, W, H) {
    if (!Window.Window) return;
    Rig = std::make_unique<testsupport::MatchRig>(Tag, Window.Window);
    Rig->Players(1);
    Rig->Game->FStoryBriefing = true;
    Rig->Game->Resources->SetResourceSet(Level == 0 ? "Level01" : "Level02");
    Rig->LoadShippedLevel(Level);
    Rig->Frame(0.01, 0.01);
  }
  ~DrawGL() { Rig.reset(); }
  TGameContext& M() const { return Rig->Match(); }
  void Aim(const TGVector3& From, const TGVector3& To, float Fov = 70) const {
    M().Camera().SetPosition(From);
    M().Camera().SetRotation(UGUtils::DirectionToAngles(UGUtils::Vec3Sub(To, From)));
    M().Camera().Fov = Fov;
  }
  // Where pixel (X, Y) of the camera's view lies Distance ahead of it.
  TGVector3 Ahead(int X, int Y, float Distance) const {
    const TGVector3 ray = M().Camera().GetPickRay(W, H, X, Y);
    return UGUtils::Vec3AddScaled(M().Camera().Position, ray, Distance);
  }
  // With Panels the game screen's tree is drawn over the scene, as the
  // screen draws it.
  std::vector<uint32_t> Picture(bool Panels = false) const {
    TGGraphicsDevice& dev = *Rig->Game->Device;
    Rig->Delta(0, 0);
    EXPECT_TRUE(dev.BeginFrame());
    dev.Clear(kClear, 1, 0);
    M().Draw();
    if (Panels) Rig->Screen().Draw();
    dev.ApplyState(false);
    std::vector<uint32_t> img = gltest::ReadBackBuffer(*dev.D3DDevice);
    dev.EndFrame();
    return img;
  }
};

TEST(MatchDrawGLTest, ANearBoxStaysBeforeTheSkyDrawnAfterIt) {
  DrawGL g("draw-sky-gl", 1);
  ASSERT_NE(g.Window.Window, nullptr) << g.Window.Error;
  // Up into the sky over the sea, nothing of the floe in the middle.
  g.Aim({0, 0, 30}, {0, 2000, 1200});
  const std::vector<uint32_t> sky = g.Picture();
  const Rgb open = At(sky, W / 2, H / 2);
  EXPECT_FALSE(White(open));
  EXPECT_FALSE(open.R == 255 && open.G == 0 && open.B == 255) << "no sky drawn";

  g.M().AddTrackObject(std::make_unique<WhiteBox>(g.M(), g.Ahead(W / 2, H / 2, 30), 8));
  const std::vector<uint32_t> boxed = g.Picture();
  EXPECT_TRUE(White(At(boxed, W / 2, H / 2)));
  // Away from the box the sky is as before.
  const Rgb corner = At(boxed, 60, 60), was = At(sky, 60, 60);
  EXPECT_EQ(corner.R + corner.G + corner.B, was.R + was.G + was.B);
}

TEST(MatchDrawGLTest, BlurKeepsATopLeftMarkTopLeft) {
  DrawGL g("draw-blur-gl", 1);
  ASSERT_NE(g.Window.Window, nullptr) << g.Window.Error;
  g.Aim({0, 0, 30}, {0, 2000, 1200});
  // A box in the scene's top-left, at (160, 120) of the full view.
  g.M().AddTrackObject(std::make_unique<WhiteBox>(g.M(), g.Ahead(160, 120, 40), 8));
  {
    TMatchTuning t = g.M().Tuning();
    t.FTestBlurSteps = 2;
    t.FTestBlurDeviation = 1.0f;
    g.M().SetTuning(t);
  }
  const std::vector<uint32_t> img = g.Picture();
  // Shown stretched over the screen the mark is still at (160, 120); its
  // mirror images below and to the right are sky.
  EXPECT_TRUE(White(At(img, 160, 120)));
  EXPECT_FALSE(White(At(img, 160, H - 120)));
  EXPECT_FALSE(White(At(img, W - 160, 120)));
  // No screen corner shows the target's unused quarter (left clear).
  const Rgb c = At(img, W - 2, H - 2);
  EXPECT_FALSE(c.R > 200 && c.G < 50 && c.B > 200);
}

TEST(MatchDrawGLTest, FirstLevelShowsItsLaneAndItsRack) {
  DrawGL g("draw-level-gl", 0);
  ASSERT_NE(g.Window.Window, nullptr) << g.Window.Error;
  g.Aim({0, -40, 30}, {0, 850, 15}, 60);
  const std::vector<uint32_t> withRack = g.Picture();

  // The lane under the view's lower middle, in its tile's lane colours.
  const std::optional<std::string> png = fileio::ReadWholeFile("gfx/" + g.M().TrackTexture() + ".png");
  ASSERT_TRUE(png);
  const imagefile::Bitmap tile =
      imagefile::DecodePng(reinterpret_cast<const uint8_t*>(png->data()), png->size()).Colour;
  double r = 0, gg = 0, b = 0, n = 0;
  for (int32_t y = 0; y < tile.Height; ++y)
    for (int32_t x = tile.Width / 3; x < tile.Width * 2 / 3; ++x) {
      const uint32_t c = tile.Get(x, y);
      r += (c >> 16) & 0xFF;
      gg += (c >> 8) & 0xFF;
      b += c & 0xFF;
      n += 1;
    }
  const Rgb lane = At(withRack, W / 2, H - 40);
  EXPECT_LT(std::abs(lane.R - int(r / n)) + std::abs(lane.G - int(gg / n)) + std::abs(lane.B - int(b / n)),
            120)
      << lane.R << "," << lane.G << "," << lane.B;

  // The rack: what changes without it lies about the lane's far end, in
  // the middle of the view.
  g.M().FreeAllQuibbs();
  const std::vector<uint32_t> without = g.Picture();
  int64_t changed = 0, sumX = 0;
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x)
      if (withRack[size_t(y) * W + size_t(x)] != without[size_t(y) * W + size_t(x)]) {
        ++changed;
        sumX += x;
      }
  ASSERT_GT(changed, 400);
  EXPECT_NEAR(double(sumX) / double(changed), W / 2, 60);
}

TEST(MatchDrawGLTest, FirstLevelUnderThePanelsShowsLaneRackSheetAndMarkers) {
  DrawGL g("draw-panels-gl", 0);
  ASSERT_NE(g.Window.Window, nullptr) << g.Window.Error;
  g.Aim({0, -40, 30}, {0, 850, 15}, 60);
  const std::vector<uint32_t> scene = g.Picture();
  const std::vector<uint32_t> shown = g.Picture(true);

  // Below the one-player strip (800 x 84 at the top) the scene is untouched:
  // the lane at the view's lower middle is the scene's.
  EXPECT_EQ(Distance(At(shown, W / 2, H - 40), At(scene, W / 2, H - 40)), 0);
  // The rack still shows below the strip: what changes without the quibbs
  // lies about the middle of the view.
  g.M().FreeAllQuibbs();
  g.M().UpdateCorpseMarkers();  // the match's step would
  const std::vector<uint32_t> bare = g.Picture(true);
  int64_t changed = 0, sumX = 0;
  for (int y = 84; y < H; ++y)
    for (int x = 0; x < W; ++x)
      if (shown[size_t(y) * W + size_t(x)] != bare[size_t(y) * W + size_t(x)]) {
        ++changed;
        sumX += x;
      }
  ASSERT_GT(changed, 400);
  EXPECT_NEAR(double(sumX) / double(changed), W / 2, 60);

  // The sheet: "Bkg" at (200, 4). Its opaque pixels away from the written
  // figures (an empty sheet carries only its frame lines) are the card's own
  // colours, not the scene's.
  const Art sheet("ui/score/sheet");
  int64_t opaque = 0, same = 0, sceneLike = 0;
  for (int32_t y = 0; y < sheet.Colour.Height; ++y)
    for (int32_t x = 0; x < sheet.Colour.Width; ++x)
      if (sheet.Opaque(x, y)) {
        ++opaque;
        const Rgb got = At(shown, 200 + x, 4 + y);
        same += Distance(got, sheet.At(x, y)) <= 24;
        sceneLike += Distance(got, At(scene, 200 + x, 4 + y)) <= 8;
      }
  ASSERT_GT(opaque, 410 * 60 / 2);
  EXPECT_GT(double(same) / double(opaque), 0.9) << same << " of " << opaque;
  EXPECT_LT(double(sceneLike) / double(opaque), 0.1);

  // The sheet's figures are the match's own, written over "Bkg" from
  // (208, 11): a first throw of 7 lights its first frame's column (x 208
  // to 242) in white where the card is not, and leaves the second's alone.
  g.M().Turns().RecordForTest(0).Frames[0].ThrowPrint[0] = "7";
  g.M().Turns().RecordForTest(0).Frames[0].TotalPrint = "7";
  const std::vector<uint32_t> written = g.Picture(true);
  const auto inked = [&](int32_t X0, int32_t X1) {
    int32_t n = 0;
    for (int32_t y = 11; y < 11 + 52; ++y)
      for (int32_t x = X0; x < X1; ++x) {
        const Rgb c = At(written, x, y);
        n += White(c) && !White(sheet.At(x - 200, y - 4));
      }
    return n;
  };
  EXPECT_GT(inked(208, 242), 10);
  EXPECT_EQ(inked(242, 274), 0);

  // The markers: "CorpseMarker" at (714, 11); with the full rack standing
  // every pin "P0".."P9" shows its art's middle at its place; with the rack
  // gone each marker is hidden and its spot shows the empty rack instead.
  const Art pin("ui/score/pin"), rack("ui/score/rack");
  const int32_t px = pin.Colour.Width / 2, py = pin.Colour.Height / 2;
  ASSERT_TRUE(pin.Opaque(px, py));
  const std::array<std::pair<int32_t, int32_t>, 10> spots = {
      {{27, 45}, {19, 31}, {35, 31}, {11, 17}, {27, 17}, {43, 17}, {3, 3}, {19, 3}, {35, 3}, {51, 3}}};
  for (size_t i = 0; i < spots.size(); ++i) {
    SCOPED_TRACE("P" + std::to_string(i));
    const int32_t x = 714 + spots[i].first + px, y = 11 + spots[i].second + py;
    EXPECT_LE(Distance(At(shown, x, y), pin.At(px, py)), 24);
    const int32_t rx = spots[i].first + px, ry = spots[i].second + py;
    if (rack.Opaque(rx, ry)) {
      EXPECT_LE(Distance(At(bare, x, y), rack.At(rx, ry)), 24);
      EXPECT_GT(Distance(rack.At(rx, ry), pin.At(px, py)), 24) << "pin and empty spot look alike";
    }
  }
}

}  // namespace
