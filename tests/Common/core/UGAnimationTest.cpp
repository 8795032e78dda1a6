// The keyframe timeline: adding keys, linear interpolation, the loop and
// its errors, and the sprite it draws on the recording back end.
#include <gtest/gtest.h>

#include <cstring>

#include "CoreErrors.h"
#include "DeviceRigs.h"
#include "FakeArt.h"
#include "UGAnimation.h"
#include "UGTimer.h"

namespace {

using testsupport::ErrorOf;

class TTestAnimation : public TGAnimation {
 public:
  TTestAnimation(TGResManager& R, TGTimer& T) : TGAnimation(R), FTimer(&T) {}
  TGTimer& GetTimer() const override { return *FTimer; }

 private:
  TGTimer* FTimer;
};

struct Rig : testsupport::RecordingRig {
  std::unique_ptr<testsupport::FakeArt> Art;
  TGTimer Timer{1.0};
  std::unique_ptr<TTestAnimation> A;
  Rig() {
    Dev->Initialize({});
    Dev->BeginFrame();
    Rec().KeepVertices = true;
    Art = std::make_unique<testsupport::FakeArt>(*Dev, testsupport::FakePool("art", {{"walk", 20, 10, 4}}));
    A = std::make_unique<TTestAnimation>(*Art->Manager, Timer);
  }
  // The top-left corner of each quad drawn since the last call.
  std::vector<std::pair<float, float>> Corners() {
    std::vector<std::pair<float, float>> out;
    for (const auto& d : Rec().Drawn) {
      float v[24];
      std::memcpy(v, d.Vertices.data(), sizeof v);
      out.push_back({v[12] + 0.5f, v[13] + 0.5f});  // the third vertex
    }
    Rec().Drawn.clear();
    return out;
  }
};

TEST(AnimationTest, KeysInterpolateLinearly) {
  Rig r;
  TGKey& k0 = r.A->AddKey(0);
  k0.SetSeq(*r.Art->Manager, "walk");
  k0.FPS = 2;
  TGKey& k1 = r.A->AddKey(2);
  EXPECT_EQ(k1.SeqId, "walk");
  EXPECT_EQ(k1.FramePos, 4);  // 2 s at 2 frames a second
  EXPECT_EQ(k1.ClipRight, 20);
  k1.X = 100;
  k1.Alpha = 55;
  r.Timer.Delta = 0.5;
  r.A->Draw();                         // at 0
  EXPECT_EQ(r.A->CurrentKey().X, 25);  // the time moved on after the drawing
  EXPECT_EQ(r.A->CurrentKey().Alpha, 205);
  EXPECT_EQ(r.A->CurrentKey().FramePos, 1);
  r.A->Draw();
  r.A->Draw();
  r.A->Draw();  // at 1.5; now past the last key
  EXPECT_TRUE(r.A->IsFinished());
  EXPECT_EQ(r.A->CurrentKey().X, 100);
  const auto c = r.Corners();
  ASSERT_EQ(c.size(), 4u);
  EXPECT_FLOAT_EQ(c[1].first, 25);
  EXPECT_FLOAT_EQ(c[3].first, 75);
  EXPECT_EQ(ErrorOf([&] { r.A->AddKey(-0.1); }), "AddKey failed failed");
}

TEST(AnimationTest, EqualKeyTimesRaise) {
  Rig r;
  r.A->AddKey(0);
  r.A->AddKey(0);
  EXPECT_EQ(ErrorOf([&] { r.A->Draw(); }), "Update failed");
}

TEST(AnimationTest, LoopJumpsBackAndDropsTheKeysBeforeIt) {
  Rig r;
  r.A->AddKey(0);
  TGKey& a = r.A->AddKey(1);
  a.X = 10;
  TGKey& b = r.A->AddKey(1);
  b.X = 20;
  EXPECT_EQ(ErrorOf([&] { r.A->LoopRange(b, a); }), "LoopRange failed");
  TGKey stranger;
  EXPECT_EQ(ErrorOf([&] { r.A->LoopRange(a, stranger); }), "LoopRange failed");
  r.A->LoopRange(a, b);
  EXPECT_TRUE(r.A->IsLooping());
  r.Timer.Delta = 0.75;
  r.A->Draw();  // 0.75
  r.A->Draw();  // 1.5
  r.A->Draw();  // 2.25 reached the loop's end: back to 1
  EXPECT_DOUBLE_EQ(r.A->GetTime(), 1);
  EXPECT_FALSE(r.A->IsFinished());
  r.A->Draw();
  EXPECT_EQ(r.A->KeyCount(), 2);  // the first key is gone
  EXPECT_EQ(ErrorOf([&] { r.A->LoopRange(*r.A->LastKey(), *r.A->LastKey()); }), "(no error)");
  r.Timer.Delta = 0.5;
  r.A->Draw();
  EXPECT_EQ(ErrorOf([&] { r.A->LoopRange(a, b); }), "LoopRange failed failed");  // a is passed
}

TEST(AnimationTest, FrameLoopHitTestAndFreeze) {
  Rig r;
  TGKey& k = r.A->AddKey(0);
  k.SetSeq(*r.Art->Manager, "walk");
  k.FPS = 4;
  k.X = 50;
  k.Pivot = kpCenter;
  r.A->AddFrameLoop(true);
  ASSERT_EQ(r.A->KeyCount(), 3);
  EXPECT_NEAR(r.A->LastKey()->T, 1 - 1e-5, 1e-12);  // four frames at four a second
  EXPECT_TRUE(r.A->IsLooping());
  EXPECT_TRUE(r.A->HitTest(41, -4));
  EXPECT_FALSE(r.A->HitTest(61, 0));
  r.Timer.Delta = 0.6;
  r.A->Draw();
  r.A->Freeze();
  EXPECT_EQ(r.A->KeyCount(), 1);
  EXPECT_FALSE(r.A->IsLooping());
  EXPECT_DOUBLE_EQ(r.A->LastKey()->T, 0.6);
  EXPECT_NEAR(r.A->LastKey()->FramePos, 2.4, 1e-9);
  r.A->SetLooping(true);
  EXPECT_TRUE(r.A->IsLooping());
  r.A->Draw();  // one key loops on itself without raising
}

TEST(AnimationTest, ParentsAddTheirPositionAndACycleRaises) {
  Rig r;
  auto parent = std::make_shared<TTestAnimation>(*r.Art->Manager, r.Timer);
  parent->AddKey(0).X = 30;
  r.A->AddKey(0).X = 5;
  r.A->SetParent(parent);
  EXPECT_EQ(r.A->GetPosition().X, 35);
  auto self = std::make_shared<TTestAnimation>(*r.Art->Manager, r.Timer);
  self->SetParent(self);
  EXPECT_EQ(ErrorOf([&] { self->GetPosition(); }),
            "TGAnimation.GetPosition: Parent chain longer than 32 timelines");
}

}  // namespace
