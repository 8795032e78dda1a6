// 100 animotions of 8 channels (a root and seven children) with 6 looping
// segments each (clips and motions in turn), updated and drawn every frame
// on the GL back end, against the same 800 quads drawn directly with
// TGSprite::DrawQuad in the same run. Reported: ms per frame of both, their
// ratio (animotions / direct), and heap allocations per frame of the
// animotion path once it runs steadily.
#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <new>
#include <numbers>
#include <vector>

#include "DeviceRigs.h"
#include "FakeArt.h"
#include "UGAnimotion.h"
#include "UGSprite.h"

namespace {
std::atomic<uint64_t> gAllocations{0};
}  // namespace

// The counting allocator: malloc and free behind every new and delete of
// the program (g++ cannot see that the pair below belongs together).
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

void* operator new(std::size_t Size) {
  gAllocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(Size ? Size : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void* P) noexcept {
  std::free(P);
}
void operator delete(void* P, std::size_t) noexcept {
  std::free(P);
}

namespace {

constexpr int32_t kW = 800, kH = 600, kAnimotions = 100, kChannels = 8, kSegments = 6;
constexpr double kDt = 1.0 / 60;

std::vector<testsupport::FakeSeq> Sequences() {
  std::vector<testsupport::FakeSeq> out;
  for (int32_t i = 0; i < 8; ++i)
    out.push_back({"bench/s" + UGUtils::IntToStr(i), 16 + 4 * i, 24 + 2 * i, 4});
  return out;
}

// One animotion: channel 0 at a place of its own, channels 1..7 its
// children; every channel runs clip, motion, clip, motion, clip, motion and
// loops over all six.
IGAnimotionPtr MakeAnimotion(TGResManager& Art, int32_t N) {
  IGAnimotionPtr a = TGAnimotion::CreateTimed(Art, nullptr);
  for (int32_t c = 0; c < kChannels; ++c) {
    const IGActiveChannelPtr& ch = a->Channel(c);
    ch->SetPivot(apCenter);
    if (c == 0) {
      ch->SetX(40 + (N % 10) * 72);
      ch->SetY(40 + (N / 10) * 55);
    } else {
      ch->SetParent(a->Channel(0));
      ch->SetX(std::cos(c) * 20);
      ch->SetY(std::sin(c) * 20);
    }
    for (int32_t s = 0; s < kSegments; ++s) {
      IGSegmentPtr seg;
      if (s % 2 == 0) {
        const IGClipSegPtr clip = ch->AddClip();
        clip->SetSeqId("bench/s" + UGUtils::IntToStr((c + s + N) % 8));
        clip->SetEndFrame(3);
        seg = clip;
      } else {
        const IGMotionSegPtr m = ch->AddMotion();
        m->X().SetKey(0.5, ch->GetX() + 5);
        m->Y().SetKey(0.5, ch->GetY() - 5);
        m->Angle().SetKey(1, 30.0 * s);
        m->Alpha().SetKey(0.5, 0.6);
        m->ScaleX().SetKey(0.5, 1.2);
        seg = m;
      }
      seg->SetLength(0.3 + 0.05 * ((c + s) % 4));
      if (s == 0) seg->SetLoopStart(true);
      if (s == kSegments - 1) seg->SetLoopEnd(true);
    }
  }
  return a;
}

// What a channel's drawing hands DrawQuad, worked out from its state.
struct Quad {
  TGSprite* Sprite;
  TGVector2 Origin, AxisX, AxisY;
  uint32_t Color;
  uint8_t Blend;
};

void Transform(const IGChannel& C, double& OX, double& OY, double AX[2], double AY[2], uint32_t& Color) {
  OX += C.GetX() * AX[0] + C.GetY() * AY[0];
  OY += C.GetX() * AX[1] + C.GetY() * AY[1];
  AX[0] *= C.GetScaleX(), AY[0] *= C.GetScaleX(), AX[1] *= C.GetScaleY(), AY[1] *= C.GetScaleY();
  const double r = C.GetAngle() * std::numbers::pi / 180, cs = std::cos(r), sn = std::sin(r);
  const double ax0 = AX[0] * cs - AX[1] * sn, ax1 = AX[0] * sn + AX[1] * cs;
  const double ay0 = AY[0] * cs - AY[1] * sn, ay1 = AY[0] * sn + AY[1] * cs;
  AX[0] = ax0, AX[1] = ax1, AY[0] = ay0, AY[1] = ay1;
  Color = UGUtils::ModulateColor(Color, C.GetColor());
}

std::vector<Quad> SameQuads(const std::vector<IGAnimotionPtr>& All) {
  std::vector<Quad> out;
  for (const IGAnimotionPtr& a : All)
    for (int32_t c = 0; c < kChannels; ++c) {
      IGChannel& ch = *a->Channel(c);
      double ox = 0, oy = 0, ax[2] = {1, 0}, ay[2] = {0, 1};
      uint32_t color = 0xFFFFFFFFu;
      if (c != 0) Transform(*a->Channel(0), ox, oy, ax, ay, color);
      Transform(ch, ox, oy, ax, ay, color);
      TGSprite& s = ch.GetSprite();
      const double px = s.GetWidth() / 2, py = s.GetHeight() / 2;
      ox -= px * ax[0] + py * ay[0];
      oy -= px * ax[1] + py * ay[1];
      out.push_back({&s,
                     {float(ox), float(oy)},
                     {float(ax[0]), float(ax[1])},
                     {float(ay[0]), float(ay[1])},
                     color,
                     ch.GetBlending()});
    }
  return out;
}

template <class Fn>
double FrameSeconds(TGGraphicsDevice& Dev, Fn&& Draw) {
  const auto start = std::chrono::steady_clock::now();
  Dev.BeginFrame();
  Dev.Clear(0xFF000000u, 1, 0);
  Draw();
  Dev.EndFrame();
  glFinish();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_Animotions800Quads(benchmark::State& State) {
  testsupport::HeadlessGLDeviceRig Win(kW, kH);
  if (!Win.Ok()) {
    State.SkipWithError(Win.Error.c_str());
    return;
  }
  testsupport::FakeArt Art(*Win.Dev, testsupport::FakePool("bench", Sequences()));
  std::vector<IGAnimotionPtr> all;
  for (int32_t i = 0; i < kAnimotions; ++i) all.push_back(MakeAnimotion(*Art.Manager, i));
  const auto frame = [&] {
    for (const IGAnimotionPtr& a : all) {
      a->Update(kDt);
      a->Draw(false);
    }
  };
  // Warm up: every segment started once, every state combination compiled.
  for (int32_t i = 0; i < 200; ++i) FrameSeconds(*Win.Dev, frame);
  const std::vector<Quad> quads = SameQuads(all);
  const auto direct = [&] {
    for (const Quad& q : quads) q.Sprite->DrawQuad(q.Origin, q.AxisX, q.AxisY, q.Color, q.Blend);
  };
  FrameSeconds(*Win.Dev, direct);

  double animotionSeconds = 0, directSeconds = 0;
  uint64_t allocations = 0;
  for (auto _ : State) {
    const uint64_t before = gAllocations.load(std::memory_order_relaxed);
    animotionSeconds += FrameSeconds(*Win.Dev, frame);
    allocations += gAllocations.load(std::memory_order_relaxed) - before;
    directSeconds += FrameSeconds(*Win.Dev, direct);
  }
  const double n = double(State.iterations());
  State.counters["quads"] = double(quads.size());
  State.counters["animotion_ms"] = animotionSeconds * 1e3 / n;
  State.counters["direct_ms"] = directSeconds * 1e3 / n;
  State.counters["ratio"] = animotionSeconds / directSeconds;
  State.counters["allocs_per_frame"] = double(allocations) / n;
}
BENCHMARK(BM_Animotions800Quads)->Unit(benchmark::kMillisecond);

}  // namespace
BENCHMARK_MAIN();
