// The particle system on the recording back end: a full system drops and
// logs newcomers, deaths swap the last particle into the freed slot, and a
// draw is one lock and one list draw of six vertices a particle whose
// corners, texture coordinates and colours follow each align, inside a
// balanced render state.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "CoreErrors.h"
#include "DeviceRigs.h"
#include "FakeArtRig.h"
#include "UDebugPrimitives.h"
#include "USimpleParticles.h"

using testsupport::ErrorOf;

namespace {

// A particle that lives a set number of updates, draws a set record and
// notes its death in a shared list.
class ScriptedParticle : public TAbstractParticle {
 public:
  ScriptedParticle(int32_t AId, int32_t AUpdates, std::vector<int32_t>* AFreed)
      : Id(AId), Updates(AUpdates), Freed(AFreed) {}
  ~ScriptedParticle() override {
    if (Freed) Freed->push_back(Id);
  }
  bool Update(float) override { return --Updates >= 0; }
  void GetDrawRec(TParticleDrawRec& R) override { R = Rec; }

  int32_t Id;
  int32_t Updates;
  std::vector<int32_t>* Freed;
  TParticleDrawRec Rec{0.25f, 0.5f, 0.75f, 1.0f, {0, 0, 0}, 1, 0, 0xFF336699u, {0, 0, 0}, paBillboard};
};

struct Rig : testsupport::FakeArtRig {
  Rig() : FakeArtRig(testsupport::FakePool("fx", {{"fx/dot", 16, 16, 1}})) {}
  std::unique_ptr<TParticleSystem> System(int32_t Capacity, uint8_t Blend = bmIntense) {
    return std::make_unique<TParticleSystem>(*Dev, *Art.Manager, Capacity, "fx", psPoolPage, Blend);
  }
};

std::unique_ptr<ScriptedParticle> Scripted(int32_t Id, int32_t Updates,
                                           std::vector<int32_t>* Freed = nullptr) {
  return std::make_unique<ScriptedParticle>(Id, Updates, Freed);
}

int32_t IdAt(const TParticleSystem& S, int32_t Slot) {
  return static_cast<ScriptedParticle*>(S.Particle(Slot))->Id;
}

TEST(ParticleSystem, AFullSystemFreesTheNewcomerAndLogsIt) {
  Rig rig;
  auto sys = rig.System(3);
  std::vector<int32_t> freed;
  std::vector<std::string> log;
  const auto old = UGUtils::SetLogSink([&](const std::string& T) { log.push_back(T); });
  for (int32_t i = 0; i < 4; ++i) sys->AddParticle(Scripted(i, 9, &freed));
  UGUtils::SetLogSink(old);
  EXPECT_EQ(sys->Count(), 3);
  EXPECT_EQ(sys->Capacity(), 3);
  EXPECT_EQ((std::vector<int32_t>{IdAt(*sys, 0), IdAt(*sys, 1), IdAt(*sys, 2)}),
            (std::vector<int32_t>{0, 1, 2}));
  EXPECT_EQ(freed, std::vector<int32_t>{3});
  EXPECT_EQ(log, std::vector<std::string>{"ParticleSystem <fx>: Too many particles! (3 max)"});
  sys.reset();
  EXPECT_EQ(freed.size(), 4u);  // the system owned the other three
}

// Particles 0, 1 and 3 of five die in one update: each death pulls the last
// particle into the freed slot, which is examined again.
TEST(ParticleSystem, DeathsSwapTheLastParticleInAndAreExaminedAgain) {
  Rig rig;
  auto sys = rig.System(5);
  std::vector<int32_t> freed;
  for (int32_t i = 0; i < 5; ++i) sys->AddParticle(Scripted(i, (i == 0 || i == 1 || i == 3) ? 0 : 5, &freed));
  sys->Update(0.01f);
  ASSERT_EQ(sys->Count(), 2);
  EXPECT_EQ(IdAt(*sys, 0), 4);
  EXPECT_EQ(IdAt(*sys, 1), 2);
  EXPECT_EQ(sys->Particle(2), nullptr);
  EXPECT_EQ(freed, (std::vector<int32_t>{0, 1, 3}));

  // The survivor of two sits in slot 0.
  auto two = rig.System(2);
  two->AddParticle(Scripted(7, 0));
  two->AddParticle(Scripted(8, 3));
  two->Update(0.01f);
  ASSERT_EQ(two->Count(), 1);
  EXPECT_EQ(IdAt(*two, 0), 8);

  sys->Clear();
  EXPECT_EQ(sys->Count(), 0);
  EXPECT_EQ(freed.size(), 5u);
}

TEST(ParticleSystem, ACapacityBeyondOneVertexBufferIsRefused) {
  Rig rig;
  EXPECT_EQ(rig.System(TParticleSystem::kMaxCapacity)->Capacity(), 10922);
  EXPECT_EQ(ErrorOf([&] { rig.System(10923); }),
            "TParticleSystem.Create: ParticleSystem <fx>: capacity 10923 is outside 0..10922");
  EXPECT_NE(ErrorOf([&] { rig.System(-1); }), "(no error)");
}

// Expected quads, from the camera at (-10, 0, 0) looking along +X (angles
// 0): its right is -Y and its up +Z.
struct QuadCase {
  const char* Name;
  uint8_t Align;
  float Angle;
  TGVector3 Direction;
  TGVector3 C0, C1, C2, C3;
};

TEST(ParticleSystem, CornersTextureAndColourFollowTheAlign) {
  constexpr float kHalfPi = 1.5707964f;
  const QuadCase cases[] = {
      {"billboard", paBillboard, 0, {}, {0, 1, 1}, {0, -1, 1}, {0, 1, -1}, {0, -1, -1}},
      {"billboard nearly 0", paBillboard, 0.00005f, {}, {0, 1, 1}, {0, -1, 1}, {0, 1, -1}, {0, -1, -1}},
      // Turned a quarter: up becomes the camera's right, right its down.
      {"billboard pi/2", paBillboard, kHalfPi, {}, {0, -1, 1}, {0, -1, -1}, {0, 1, 1}, {0, 1, -1}},
      {"flat", paFlat, 0, {}, {-1, 1, 0}, {1, 1, 0}, {-1, -1, 0}, {1, -1, 0}},
      // u = (1, 0, 0), r = (0, -1, 0).
      {"flat pi/2", paFlat, kHalfPi, {}, {1, 1, 0}, {1, -1, 0}, {-1, 1, 0}, {-1, -1, 0}},
      // Along +Z, seen from -X: across is -Y.
      {"streak", paStreak, 0.7f, {0, 0, 2}, {0, 1, 2}, {0, -1, 2}, {0, 1, -2}, {0, -1, -2}},
  };
  Rig rig;
  for (const QuadCase& c : cases) {
    SCOPED_TRACE(c.Name);
    auto sys = rig.System(4);
    auto p = Scripted(0, 9);
    p->Rec.Position = {0, 0, 0};
    p->Rec.Align = c.Align;
    p->Rec.Angle = c.Angle;
    p->Rec.Direction = c.Direction;
    sys->AddParticle(std::move(p));
    sys->Draw({-10, 0, 0}, {0, 0, 0});
    const auto drawn = testsupport::TakeDrawn<testsupport::TexturedVertex>(rig.Rec());
    ASSERT_EQ(drawn.size(), 1u);
    ASSERT_EQ(drawn[0].size(), 6u);
    const TGVector3 want[6] = {c.C0, c.C1, c.C2, c.C2, c.C1, c.C3};
    const float wantU[6] = {0.25f, 0.75f, 0.25f, 0.25f, 0.75f, 0.75f};
    const float wantV[6] = {0.5f, 0.5f, 1, 1, 0.5f, 1};
    for (int i = 0; i < 6; ++i) {
      const auto& v = drawn[0][size_t(i)];
      EXPECT_NEAR(v.X, want[i].X, 1e-5) << i;
      EXPECT_NEAR(v.Y, want[i].Y, 1e-5) << i;
      EXPECT_NEAR(v.Z, want[i].Z, 1e-5) << i;
      EXPECT_EQ(v.U, wantU[i]) << i;
      EXPECT_EQ(v.V, wantV[i]) << i;
      EXPECT_EQ(v.Color, 0xFF336699u) << i;
    }
  }
}

TEST(ParticleSystem, AnUnknownAlignRaisesAndLeavesTheStateBalanced) {
  Rig rig;
  auto sys = rig.System(2);
  auto p = Scripted(0, 9);
  p->Rec.Align = 3;
  sys->AddParticle(std::move(p));
  const int32_t depth = rig.Dev->StackDepth();
  EXPECT_EQ(ErrorOf([&] {
              sys->Draw({0, 0, 0}, {0, 0, 0});
            }),
            "TParticleSystem.DrawParticle: unknown align type 3");
  EXPECT_EQ(rig.Dev->StackDepth(), depth);
  EXPECT_EQ(rig.Rec().Count(rdev::Call::DrawPrimitive), 0u);
}

// One lock of Count x 6 vertices in the common buffer sized for the whole
// capacity, one list draw with the pool's first page, the state as before.
TEST(ParticleSystem, ADrawIsOneLockAndOneDrawInABalancedState) {
  Rig rig;
  auto sys = rig.System(7, bmIntense);
  sys->Draw({0, 0, 0}, {0, 0, 0});  // nothing lives: nothing at all
  EXPECT_EQ(rig.Rec().Count(rdev::Call::DrawPrimitive), 0u);

  for (int32_t i = 0; i < 3; ++i) sys->AddParticle(Scripted(i, 9));
  rig.Dev->State.BlendMode = bmNone;
  rig.Dev->State.ZWrite = true;
  rig.Dev->State.Lighting = true;
  const TGDeviceStateRec before = rig.Dev->State;
  const int32_t depth = rig.Dev->StackDepth();
  rig.Rec().ClearLog();
  sys->Draw({0, 0, 0}, {10, 20, 30});

  EXPECT_EQ(rig.Rec().Count(rdev::Call::DrawPrimitive), 1u);
  const auto& call = rig.Rec().Calls;
  const auto draw = std::find_if(call.begin(), call.end(), [](const rdev::RecordedCall& c) {
    return c.Kind == rdev::Call::DrawPrimitive;
  });
  ASSERT_NE(draw, call.end());
  EXPECT_EQ(draw->A, uint32_t(rdev::Primitive::TriangleList));
  EXPECT_EQ(draw->C, 6u);  // triangles
  const IGVertexBufferPtr buffer = rig.Dev->CommonVertexBuffer(0x142, 1, 24);
  EXPECT_EQ(buffer->Capacity(), 7 * 6);
  EXPECT_EQ(buffer->LockedCount(), 18);
  ASSERT_EQ(rig.Rec().Drawn.size(), 1u);
  const IGTexturePtr page = rig.Art.Manager->GetSeqPool("fx").Pack->GetPage(0);
  EXPECT_EQ(rig.Rec().Drawn[0].Texture0, dynamic_cast<IGD3DTexture&>(*page).GetD3DTexture());
  // The draw ran under its own state: additive-intense, no lighting, no depth writes.
  EXPECT_EQ(rig.Rec().GetRenderState(rdev::RS::Lighting), 0u);
  EXPECT_EQ(rig.Rec().GetRenderState(rdev::RS::ZWriteEnable), 0u);
  EXPECT_EQ(rig.Rec().GetRenderState(rdev::RS::CullMode), uint32_t(rdev::kCullCCW));

  EXPECT_EQ(rig.Dev->StackDepth(), depth);
  EXPECT_EQ(rig.Dev->State.BlendMode, before.BlendMode);
  EXPECT_EQ(rig.Dev->State.ZWrite, before.ZWrite);
  EXPECT_EQ(rig.Dev->State.Lighting, before.Lighting);
  EXPECT_EQ(rig.Dev->State.Stages[0].Texture, before.Stages[0].Texture);
  EXPECT_EQ(rig.Dev->State.VertexBuffer, before.VertexBuffer);
  // The camera of the draw is kept.
  TGVector3 f, s, u;
  UGUtils::AnglesToAxes({10, 20, 30}, f, s, u);
  EXPECT_TRUE(UGUtils::SameVec3(sys->A2(), s));
  EXPECT_TRUE(UGUtils::SameVec3(sys->A3(), u));
}

// A system of a sequence's texture draws with the page of its frame 0.
TEST(ParticleSystem, ASequenceSourceDrawsWithTheFramePage) {
  Rig rig;
  TParticleSystem sys(*rig.Dev, *rig.Art.Manager, 2, "fx/dot", psSequenceFrame, bmDefault);
  sys.AddParticle(Scripted(0, 9));
  sys.Draw({0, 0, 0}, {0, 0, 0});
  ASSERT_EQ(rig.Rec().Drawn.size(), 1u);
  const IGTexturePtr tex = UDebugPrimitives::SequenceFrameTexture(*rig.Art.Manager, "fx/dot", 0);
  EXPECT_EQ(rig.Rec().Drawn[0].Texture0, dynamic_cast<IGD3DTexture&>(*tex).GetD3DTexture());
}

}  // namespace
