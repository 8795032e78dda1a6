// 3,000 sprite draws a frame (mixed plain, rotated and clipped, from two
// pages) through TGSprite on the GL back end, against the same quads drawn
// with raw GL calls (client vertex arrays, one draw per quad). Reported: us
// per sprite, device calls per sprite (counted on the recording back end)
// and the GL calls per sprite the GL back end made, beside the raw GL calls
// per quad of the baseline. Their time ratio is engine / raw.
#include <SDL.h>
#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "DeviceRigs.h"
#include "RenderDeviceGL.h"
#include "RenderDeviceRecording.h"
#include "UGGraphicsDevice.h"
#include "UGSprite.h"

namespace {

constexpr int32_t kW = 800, kH = 600, kSprites = 3000;

struct Item {
  int32_t Sprite;  // index into the sprite list
  float X, Y, Angle;
  bool Clipped;
};

std::vector<Item> Items(int32_t SpriteCount) {
  UGUtils::RandSeed(7);
  std::vector<Item> Out;
  for (int32_t I = 0; I < kSprites; ++I) {
    Item It{UGUtils::RandomInt(SpriteCount), float(UGUtils::RandomInt(kW - 64)),
            float(UGUtils::RandomInt(kH - 64)), 0, false};
    if (I % 3 == 1) It.Angle = UGUtils::RandomRange(0.1f, 6.0f);
    if (I % 3 == 2) It.Clipped = true;
    Out.push_back(It);
  }
  return Out;
}

// Two 256 x 256 pages of 8-64 px sprites.
struct Scene {
  std::unique_ptr<TGTexturePack> Pack;
  std::vector<std::unique_ptr<TGSprite>> Sprites;
  explicit Scene(TGGraphicsDevice& Dev) {
    Pack = std::make_unique<TGTexturePack>(Dev, false, TGPixelFormat::pfA8R8G8B8, 256, 256, false, false);
    UGUtils::RandSeed(3);
    while (Pack->PageCount() < 2 || Sprites.size() < 40) {
      const int32_t W = 8 + UGUtils::RandomInt(57), H = 8 + UGUtils::RandomInt(57);
      auto S = TGSprite::CreateInPack(*Pack, W, H, false);
      TGBitmap B(W, H);
      B.Fill(0x406080u + uint32_t(Sprites.size()) * 0x030201u);
      S->LoadBitmaps(B, nullptr, false);
      Sprites.push_back(std::move(S));
      if (Pack->PageCount() > 2) break;
    }
  }
  void Draw(const std::vector<Item>& List) {
    for (const Item& It : List) {
      TGSprite& S = *Sprites[size_t(It.Sprite)];
      if (It.Clipped)
        S.DrawClipped({2, 2, float(S.Width) / 2, float(S.Height) / 2}, It.X, It.Y, 0xFFFFFFFF, bmDefault);
      else if (It.Angle != 0)
        S.DrawRotated({It.X + 10, It.Y + 10}, {1, 1}, It.X, It.Y, It.Angle, 0xC0FFFFFF, bmDefault);
      else
        S.DrawAt(It.X, It.Y, 0xFFFFFFFF, bmDefault);
    }
  }
};

struct Window : testsupport::HeadlessGLDeviceRig {
  Window() : HeadlessGLDeviceRig(kW, kH) {}
};

// Device-layer calls of one frame on the recording back end.
double DeviceCallsPerSprite() {
  testsupport::RecordingRig Rig;
  TGGraphicsDevice& Dev = *Rig.Dev;
  const auto& Api = Rig.Api;
  Dev.Initialize({});
  Scene S(Dev);
  const auto List = Items(int32_t(S.Sprites.size()));
  Dev.BeginFrame();
  S.Draw(List);  // warm: the first draws set every state once
  Api->LastDevice->ClearLog();
  S.Draw(List);
  Dev.EndFrame();
  return double(Api->LastDevice->Calls.size()) / kSprites;
}

void BM_Sprites3000_Engine(benchmark::State& State) {
  Window Win;
  Scene S(*Win.Dev);
  const auto List = Items(int32_t(S.Sprites.size()));
  int32_t Draws = 0;
  uint64_t GLCalls = 0;
  double Seconds = 0;
  for (auto _ : State) {
    const auto Start = std::chrono::steady_clock::now();
    Win.Dev->BeginFrame();
    Win.Dev->Clear(0xFF000000u, 1, 0);
    const uint64_t CallsBefore = rdev::GLCallCount();
    S.Draw(List);
    GLCalls = rdev::GLCallCount() - CallsBefore;
    Draws = Win.Dev->DrawCalls;
    Win.Dev->EndFrame();
    glFinish();
    Seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - Start).count();
  }
  State.counters["us_per_sprite"] = Seconds * 1e6 / (double(State.iterations()) * kSprites);
  State.counters["draw_calls_per_sprite"] = double(Draws) / kSprites;
  State.counters["device_calls_per_sprite"] = DeviceCallsPerSprite();
  State.counters["gl_calls_per_sprite"] = double(GLCalls) / kSprites;
}
BENCHMARK(BM_Sprites3000_Engine)->Unit(benchmark::kMillisecond);

struct RawVertex {
  float X, Y, Z;
  uint32_t Color;
  float U, V;
};

// The baseline: the same quads (geometry worked out beforehand) with two raw
// GL textures, one texture bind, blend and draw per quad.
void BM_Sprites3000_RawGL(benchmark::State& State) {
  Window Win;
  Scene S(*Win.Dev);
  const auto List = Items(int32_t(S.Sprites.size()));
  // The engine's own quads, captured on the recording back end.
  testsupport::RecordingRig RecRig;
  TGGraphicsDevice& Rec = *RecRig.Dev;
  const auto& Api = RecRig.Api;
  TGDeviceParamsRec P;
  P.Width = kW;
  P.Height = kH;
  Rec.Initialize(P);
  Scene RS(Rec);
  Rec.BeginFrame();
  Api->LastDevice->KeepVertices = true;
  RS.Draw(List);
  std::vector<RawVertex> Quads;
  std::vector<int32_t> PageOf;
  for (const auto& D : Api->LastDevice->Drawn) {
    const auto* V = reinterpret_cast<const RawVertex*>(D.Vertices.data());
    Quads.insert(Quads.end(), V, V + 4);
    PageOf.push_back(
        D.Texture0 == std::dynamic_pointer_cast<IGD3DTexture>(RS.Pack->GetPage(0))->GetD3DTexture() ? 0 : 1);
  }
  Rec.EndFrame();

  GLuint Tex[2];
  glGenTextures(2, Tex);
  std::vector<uint32_t> Pixels(256 * 256, 0xFF406080u);
  for (GLuint T : Tex) {
    glBindTexture(GL_TEXTURE_2D, T);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 256, 256, 0, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV,
                 Pixels.data());
  }
  glUseProgram(0);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glOrtho(0, kW, kH, 0, -1, 1);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glEnable(GL_TEXTURE_2D);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  glEnableClientState(GL_VERTEX_ARRAY);
  glEnableClientState(GL_COLOR_ARRAY);
  glEnableClientState(GL_TEXTURE_COORD_ARRAY);
  double Seconds = 0;
  for (auto _ : State) {
    const auto Start = std::chrono::steady_clock::now();
    glClear(GL_COLOR_BUFFER_BIT);
    for (size_t Q = 0; Q < PageOf.size(); ++Q) {
      const RawVertex* V = Quads.data() + Q * 4;
      glBindTexture(GL_TEXTURE_2D, Tex[PageOf[Q]]);
      glVertexPointer(3, GL_FLOAT, sizeof(RawVertex), &V->X);
      glColorPointer(GL_BGRA, GL_UNSIGNED_BYTE, sizeof(RawVertex), &V->Color);
      glTexCoordPointer(2, GL_FLOAT, sizeof(RawVertex), &V->U);
      glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    }
    glFinish();
    Seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - Start).count();
  }
  glDeleteTextures(2, Tex);
  State.counters["us_per_sprite"] = Seconds * 1e6 / (double(State.iterations()) * kSprites);
  State.counters["gl_calls_per_sprite"] = 5.0 * double(PageOf.size()) / kSprites;
}
BENCHMARK(BM_Sprites3000_RawGL)->Unit(benchmark::kMillisecond);

}  // namespace
BENCHMARK_MAIN();
