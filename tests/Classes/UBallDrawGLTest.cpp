// The ball through the GL back end, read back from the screen: a kind
// change halfway down shows the new (red rubber) look above the ring, the
// old (blue) look below it and the bright ring between; a glass ball over a
// checkerboard tints the board without hiding it.
#include <SDL.h>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "DeviceRigs.h"
#include "GLTestWindow.h"
#include "GameWindow.h"
#include "TestSupport.h"
#include "UBall.h"
#include "USimpleParticles.h"
#include "WorldRig.h"

namespace {

constexpr int32_t W = 800, H = 600;

struct Rgb {
  int R, G, B;
  int Sum() const { return R + G + B; }
};

class BallGLTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(platform::VideoInit(error)) << error;
    Window = SDL_CreateWindow("ball", 0, 0, W, H, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    ASSERT_NE(Window, nullptr) << SDL_GetError();
    Rig = std::make_unique<testsupport::WorldRig>(testsupport::MakeTempDir("ballgl"),
                                                  testsupport::kFixtureSequences, 7, Window);
    Dev = Rig->Game->Device.get();
    Add = std::make_unique<TParticleSystem>(*Rig->Game, 10, "Particles", psPoolPage, bmIntense);
    Alpha = std::make_unique<TParticleSystem>(*Rig->Game, 10, "Particles", psPoolPage, bmDefault);
    Ball = std::make_unique<TBall>(*Rig->Game, Rig->World, Rig->Space, 10, 5, *Add, *Alpha, false);
    Ball->SetPosition({0, 0, 50}, {0, 1, 0}, {0, 0, 1}, {1, 0, 0});
    ASSERT_TRUE(Dev->BeginFrame());
    Dev->Clear(0xFF000000u, 1, 0);
  }
  void TearDown() override {
    Ball.reset();
    Add.reset();
    Alpha.reset();
    Rig.reset();
    if (Window) SDL_DestroyWindow(Window);
  }

  // The scene's camera 30 units before the ball, looking along +X (its
  // right is -Y, its up +Z), with the ball lit from the camera.
  void Camera() {
    TGDeviceStateRec& s = Dev->State;
    s.Is3D = true;
    s.CameraPos = {-30, 0, 50};
    s.CameraAngles = {0, 0, 0};
    s.Fov = 90;
    s.ZEnable = s.ZWrite = true;
    s.Lighting = true;
    s.Ambient = 0xFF505050u;
    s.Lights[0].Enabled = true;
    s.Lights[0].LightType = 3;
    s.Lights[0].Color = 0xFFFFFFFFu;
    s.Lights[0].Direction = {1, 0, 0};
  }
  // Both passes of the ball under the camera, the frame ended; the picture.
  std::vector<uint32_t> DrawBall() {
    Camera();
    Dev->PushState();
    Ball->Draw(0);
    Ball->DrawTransparent(0);
    Dev->PopState();
    std::vector<uint32_t> img = Read();
    Dev->EndFrame();
    return img;
  }
  std::vector<uint32_t> Read() {
    Dev->ApplyState(false);
    return gltest::ReadBackBuffer(*Dev->D3DDevice);
  }
  static Rgb At(const std::vector<uint32_t>& Img, int X, int Y) {
    const uint32_t c = Img[size_t(Y) * W + size_t(X)];
    return {int((c >> 16) & 0xFF), int((c >> 8) & 0xFF), int(c & 0xFF)};
  }

  SDL_Window* Window = nullptr;
  std::unique_ptr<testsupport::WorldRig> Rig;
  TGGraphicsDevice* Dev = nullptr;
  std::unique_ptr<TParticleSystem> Add, Alpha;
  std::unique_ptr<TBall> Ball;
};

TEST_F(BallGLTest, AKindChangeShowsTheNewLookAboveTheRingAndTheOldBelow) {
  Ball->Rubber = true;
  Ball->StartTransformEffect();
  Ball->TransformTimer = 0.5f;  // the ring round the middle
  ASSERT_FLOAT_EQ(Ball->TransformAngle(), 0);
  const std::vector<uint32_t> img = DrawBall();
  // The ball's radius is about 67 pixels round the centre (400, 300).
  for (const int dy : {20, 35, 50}) {
    const Rgb above = At(img, 400, 300 - dy), below = At(img, 400, 300 + dy);
    EXPECT_GT(above.R, above.B + 40) << dy << ": " << above.R << "," << above.G << "," << above.B;
    EXPECT_GT(below.B, below.R + 40) << dy << ": " << below.R << "," << below.G << "," << below.B;
  }
  // The ring: brighter than the ball just above and below it.
  int ring = 0;
  for (int y = 294; y <= 306; ++y) ring = std::max(ring, At(img, 400, y).Sum());
  EXPECT_GT(ring, At(img, 400, 280).Sum() + 60);
  EXPECT_GT(ring, At(img, 400, 320).Sum() + 60);
  // Beside the ball nothing is drawn but the ring's ends.
  EXPECT_EQ(At(img, 400, 200).Sum(), 0);
}

TEST_F(BallGLTest, AGlassBallTintsACheckerboardWithoutHidingIt) {
  // A board of 20-pixel squares behind everything.
  Dev->PushState();
  Dev->State.Is3D = false;
  Dev->State.ZEnable = false;
  for (int y = 0; y < H; y += 20)
    for (int x = 0; x < W; x += 20)
      Dev->DrawRect({float(x), float(y)}, {float(x + 20), float(y + 20)},
                    ((x + y) / 20) % 2 ? 0xFFFFFFFFu : 0xFF000000u, bmNone);
  Dev->PopState();
  const std::vector<uint32_t> board = Read();
  Ball->Texture = TBall::kGlassTexture;
  const std::vector<uint32_t> img = DrawBall();
  // Inside the ball's disc (radius about 67 pixels) the board still shows:
  // its white squares stay clearly brighter than its black ones, and the
  // glass has changed the picture.
  int whiteMin = 3 * 255, blackMax = 0, changed = 0;
  for (int y = 260; y < 340; ++y)
    for (int x = 360; x < 440; ++x) {
      const bool white = At(board, x, y).Sum() > 3 * 128;
      const int s = At(img, x, y).Sum();
      if (white)
        whiteMin = std::min(whiteMin, s);
      else
        blackMax = std::max(blackMax, s);
      changed += std::abs(s - At(board, x, y).Sum()) > 12;
    }
  EXPECT_GT(whiteMin, blackMax + 60) << whiteMin << " " << blackMax;
  EXPECT_GT(changed, 80 * 80 / 3);
  // Far from the ball the board is untouched.
  EXPECT_EQ(At(img, 40, 40).Sum(), At(board, 40, 40).Sum());
}

}  // namespace
