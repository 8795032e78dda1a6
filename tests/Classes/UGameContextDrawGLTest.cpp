// The match's frame picture on GL: a box close to the camera stays in front
// of the sky drawn after it; the blur view keeps a mark in the top-left of
// the scene in the top-left of the screen; the first shipped level shows
// its lane and its rack.
#include <gtest/gtest.h>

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

struct Rgb {
  int R, G, B;
};
Rgb At(const std::vector<uint32_t>& Img, int X, int Y) {
  const uint32_t c = Img[size_t(Y) * W + size_t(X)];
  return {int((c >> 16) & 0xFF), int((c >> 8) & 0xFF), int(c & 0xFF)};
}
bool White(const Rgb& C) {
  return C.R > 240 && C.G > 240 && C.B > 240;
}

// A solid lane object: an unlit white box at a fixed place.
struct WhiteBox : TBaseTrackObject {
  WhiteBox(TGameContext& M, const TGVector3& At, float Size)
      : TBaseTrackObject(*M.GameData(), M.World(), M.Space(), M.FLaneForward, M.FLaneSide, M.Particles(),
                         M.ParticlesMul()),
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

struct MatchWindow {
  SDL_Window* Window = nullptr;
  std::string Error;
  explicit MatchWindow(const char* Title) {
    if (!platform::VideoInit(Error)) return;
    Window = SDL_CreateWindow(Title, 0, 0, W, H, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    if (!Window) Error = SDL_GetError();
  }
  ~MatchWindow() {
    if (Window) SDL_DestroyWindow(Window);
  }
  MatchWindow(const MatchWindow&) = delete;
  MatchWindow& operator=(const MatchWindow&) = delete;
};

// A match on GL on shipped level Level (its set entered), the frame's
// picture read back.
struct DrawGL {
  MatchWindow Window;
  std::unique_ptr<testsupport::MatchRig> Rig;
  DrawGL(const char* Tag, int32_t Level) : Window(Tag) {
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
    M().FCamera->SetPosition(From);
    M().FCamera->SetRotation(UGUtils::DirectionToAngles(UGUtils::Vec3Sub(To, From)));
    M().FCamera->Fov = Fov;
  }
  // Where pixel (X, Y) of the camera's view lies Distance ahead of it.
  TGVector3 Ahead(int X, int Y, float Distance) const {
    const TGVector3 ray = M().FCamera->GetPickRay(W, H, X, Y);
    return UGUtils::Vec3AddScaled(M().FCamera->Position, ray, Distance);
  }
  std::vector<uint32_t> Picture() const {
    TGGraphicsDevice& dev = *Rig->Game->Device;
    Rig->Delta(0, 0);
    EXPECT_TRUE(dev.BeginFrame());
    dev.Clear(kClear, 1, 0);
    M().Draw();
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

  g.M().FTrackObjects.push_back(std::make_unique<WhiteBox>(g.M(), g.Ahead(W / 2, H / 2, 30), 8));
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
  g.M().FTrackObjects.push_back(std::make_unique<WhiteBox>(g.M(), g.Ahead(160, 120, 40), 8));
  g.M().FTestBlurSteps = 2;
  g.M().FTestBlurDeviation = 1.0f;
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
  const std::optional<std::string> png = fileio::ReadWholeFile("gfx/" + g.M().FTrackTexture + ".png");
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

}  // namespace
