// The snow, the sea and their clocks on the recording back end: the flakes
// laid at the start and let in at the top, their fade, the capped frame, the
// four drifting sea layers and the state around them.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "DeviceRigs.h"
#include "FakeArtRig.h"
#include "TestSupport.h"
#include "UGGraphicsDevice.h"
#include "USceneDecorations.h"
#include "WorldRig.h"

namespace {

struct Rig : testsupport::FakeArtRig {
  Rig()
      : FakeArtRig(testsupport::FakePool(
            "scene", {{"textures/snow", 32, 32, 1}, {"models/scene_ice/lvliceseatilediff", 256, 256, 1}})) {}
};

// The cast is unchecked: Slot must be below ParticleCount(), and the system must hold nothing but
// flakes.
TSnowflake& Flake(const TSnowEffect& S, int32_t Slot) {
  return static_cast<TSnowflake&>(*S.System().Particle(Slot));
}

}  // namespace

TEST(Snow, StartsWith701FlakesInTheFallingBand) {
  Rig r;
  // Seeded before the effect is built, because the constructor itself draws the first flakes.
  UGUtils::RandSeed(7);
  TSnowEffect snow(*r.Dev, *r.Art.Manager);
  ASSERT_EQ(snow.ParticleCount(), 701);
  EXPECT_EQ(snow.System().Capacity(), 1000);
  EXPECT_EQ(snow.System().Blend(), bmIntense);
  EXPECT_EQ(snow.Time(), 0);
  EXPECT_FLOAT_EQ(snow.NextSpawn(), 0.02f);
  for (int32_t i = 0; i < snow.ParticleCount(); ++i) {
    const TSnowflake& f = Flake(snow, i);
    ASSERT_TRUE(f.Position.X >= -400 && f.Position.X < 400);
    ASSERT_TRUE(f.Position.Y >= 500 && f.Position.Y < 1100);
    ASSERT_TRUE(f.Position.Z >= 160 && f.Position.Z < 500);
    ASSERT_TRUE(f.Velocity.X >= -10 && f.Velocity.X < 10 && f.Velocity.Y >= -10 && f.Velocity.Y < 10);
    ASSERT_TRUE(f.Velocity.Z >= -25 && f.Velocity.Z < -20);
    ASSERT_TRUE(f.Alpha >= 0.5f && f.Alpha < 1);
  }
  // The draws run x, y, z, vx, vy, vz, alpha for each flake in turn.
  UGUtils::RandSeed(7);
  // Separate initialisers run in the order written, which function arguments need not, so the
  // replay matches the draws number for number.
  const float x = UGUtils::RandomRange(-400, 400), y = UGUtils::RandomRange(500, 1100),
              z = UGUtils::RandomRange(160, 500);
  const float vx = UGUtils::RandomRange(-10, 10), vy = UGUtils::RandomRange(-10, 10),
              vz = UGUtils::RandomRange(-25, -20), a = UGUtils::RandomRange(0.5f, 1);
  const TSnowflake& first = Flake(snow, 0);
  EXPECT_EQ(first.Position.X, x);
  EXPECT_EQ(first.Position.Y, y);
  EXPECT_EQ(first.Position.Z, z);
  EXPECT_EQ(first.Velocity.X, vx);
  EXPECT_EQ(first.Velocity.Y, vy);
  EXPECT_EQ(first.Velocity.Z, vz);
  EXPECT_EQ(first.Alpha, a);
}

TEST(Snow, ALongFrameAdvancesOnly50msAndLetsInTwoFlakesAtTheTop) {
  Rig r;
  TSnowEffect snow(*r.Dev, *r.Art.Manager);
  // 0.2 s is cut to 0.05 s. The countdown starts at 0.02, so flakes come at 0.02 and 0.04, and the
  // next is due at 0.06. A first flake drops at most 25 x 0.05 = 1.25, from 160 to 158.75 at the
  // lowest.
  snow.Update(0.2f);
  EXPECT_FLOAT_EQ(snow.Time(), 0.05f);
  ASSERT_EQ(snow.ParticleCount(), 703);  // none of the first flakes falls below 150 in 50 ms
  for (int32_t i = 701; i < 703; ++i) EXPECT_EQ(Flake(snow, i).Position.Z, 500);
  // Fifty a second however the frames fall; the countdown never runs away.
  snow.System().Clear();
  // One second in 60 frames. The first update left the countdown at 0.01, not 0.02, and the float
  // sums round, hence the margin of one.
  for (int i = 0; i < 60; ++i) snow.Update(1.0f / 60);
  EXPECT_NEAR(snow.ParticleCount(), 50, 1);
  EXPECT_GT(snow.NextSpawn(), 0);
  EXPECT_LE(snow.NextSpawn(), 0.02f);
  const int32_t n = snow.ParticleCount();
  snow.Update(0);
  snow.Update(-1);
  // NaN fails every ordered comparison, so a plain test for Dt <= 0 would let it through.
  snow.Update(std::nanf(""));
  EXPECT_EQ(snow.ParticleCount(), n);  // no time, no backwards time, no NaN: no flakes
}

TEST(Snow, FlakeAlphaFadesInAndOutAtTheEndsOfTheFall) {
  struct Case {
    float Alpha, Z;
    uint32_t Byte;
  };
  // Ten units inside either end, at 160 or 490, the fade is half: 0.5 x 255 = 127.5, which rounds
  // to 128. At 175 the flake's own alpha shows in full.
  for (const Case& c : {Case{1, 160, 128}, Case{1, 175, 255}, Case{1, 490, 128}, Case{0.5f, 175, 128},
                        Case{1, 150, 0}, Case{1, 500, 0}}) {
    TSnowflake f({1, 2, c.Z}, {0, 0, -20}, c.Alpha);
    TParticleDrawRec rec{};
    f.GetDrawRec(rec);
    EXPECT_EQ(rec.Color, (c.Byte << 24) | 0xFFFFFFu) << "alpha " << c.Alpha << " z " << c.Z;
    EXPECT_EQ(rec.HalfSize, 3);
    EXPECT_EQ(rec.Align, paBillboard);
    EXPECT_EQ(rec.U1, 1);
    EXPECT_EQ(rec.V1, 1);
    EXPECT_EQ(rec.Position.Z, c.Z);
  }
}

TEST(Snow, AFlakeBelow150Melts) {
  // The flake moves first and is tested after: 151 - 1 = 150 is kept, as the limit itself still
  // counts, while 150.9 - 1 = 149.9 returns false with the new position already stored.
  TSnowflake kept({0, 0, 151}, {2, 0, -1}, 1), gone({0, 0, 150.9f}, {0, 0, -1}, 1);
  EXPECT_TRUE(kept.Update(1));
  EXPECT_EQ(kept.Position.Z, 150);
  EXPECT_EQ(kept.Position.X, 2);
  EXPECT_FALSE(gone.Update(1));
  EXPECT_NEAR(gone.Position.Z, 149.9f, 1e-4f);
}

TEST(Snow, DrawsItsFlakesInOneBatch) {
  Rig r;
  TSnowEffect snow(*r.Dev, *r.Art.Manager);
  r.Rec().Drawn.clear();
  snow.Draw({0, 0, 300}, {0, 0, 0});
  ASSERT_EQ(r.Rec().Drawn.size(), 1u);
  // Six vertices a flake, two triangles that share none, at 24 bytes each: 12 for the position, 4
  // for the colour, 8 for the texture coordinates.
  EXPECT_EQ(r.Rec().Drawn[0].Vertices.size(), 701u * 6 * 24);
  EXPECT_EQ(r.Dev->StackDepth(), 0);
}

namespace {

// The blend switch and the vertices of each draw of one pass.
struct Pass {
  std::vector<uint32_t> Blends;
  int32_t TargetSwitches = 0;  // before the first draw
  std::vector<std::vector<testsupport::TexturedVertex>> Quads;
};

Pass RenderWater(Rig& R, TGWaterEffect& Water) {
  R.Rec().ClearLog();
  R.Rec().Drawn.clear();
  Water.RenderTexture();
  Pass p;
  uint32_t blend = R.Rec().GetRenderState(rdev::RS::AlphaBlendEnable);
  // The log is replayed in order, so each draw is paired with the blend value last set before it.
  // Blends stays empty until the first draw, which limits the count of target switches to those
  // ahead of it.
  for (const rdev::RecordedCall& c : R.Rec().Calls) {
    if (c.Kind == rdev::Call::SetRenderState && c.A == uint32_t(rdev::RS::AlphaBlendEnable)) blend = c.B;
    if (c.Kind == rdev::Call::SetRenderTarget && p.Blends.empty()) ++p.TargetSwitches;
    if (c.Kind == rdev::Call::DrawPrimitive) p.Blends.push_back(blend);
  }
  p.Quads = testsupport::TakeDrawn<testsupport::TexturedVertex>(R.Rec());
  return p;
}

}  // namespace

TEST(Water, FourLayersDriftOneTileIn20Seconds) {
  Rig r;
  TGWaterEffect water(*r.Dev, r.Art.Manager.get());
  ASSERT_TRUE(water.Texture());
  const auto target = r.Rec().CurrentTarget();
  const auto before = r.Dev->State;
  const Pass p0 = RenderWater(r, water);
  EXPECT_EQ(p0.TargetSwitches, 1);  // to the water texture, before the first layer
  // The target is compared only after ApplyState has passed the restored state on to the device.
  r.Dev->ApplyState(false);
  EXPECT_EQ(r.Rec().CurrentTarget(), target);  // the back buffer again
  EXPECT_EQ(r.Dev->StackDepth(), 0);
  EXPECT_EQ(r.Dev->State.RenderTarget, before.RenderTarget);
  EXPECT_EQ(p0.Blends, (std::vector<uint32_t>{0, 1, 1, 1}));
  ASSERT_EQ(p0.Quads.size(), 4u);
  // Layer n is laid at 1/n of 255: 255, 127.5, 85, 63.75, rounded. Each new layer shrinks those
  // under it, to 1/2, 2/3 and 3/4, so all four end with a quarter of the result.
  const uint32_t alphas[] = {255, 128, 85, 64};
  for (size_t l = 0; l < 4; ++l) {
    ASSERT_EQ(p0.Quads[l].size(), 4u);
    for (const auto& v : p0.Quads[l]) EXPECT_EQ(v.Color, (alphas[l] << 24) | 0xFFFFFFu) << "layer " << l;
  }
  // The corners cover the target: top-left, top-right, bottom-left, bottom-right.
  const auto& q = p0.Quads[0];
  EXPECT_LT(q[0].X, 0.5f);
  EXPECT_LT(q[0].Y, 0.5f);
  EXPECT_GT(q[3].X, 255);
  EXPECT_GT(q[3].Y, 255);
  EXPECT_EQ(q[1].U - q[0].U, 1);
  EXPECT_EQ(q[2].V - q[0].V, 1);
  EXPECT_EQ(p0.Quads[1][0].V, 0.25f);
  EXPECT_EQ(p0.Quads[2][0].U, 0.5f);
  EXPECT_EQ(p0.Quads[3][0].U, 0.75f);

  // Five seconds: a quarter tile in four directions.
  water.Update(5);
  // 5 / 20 = 0.25 of a tile: layers 0 and 1 move along U in opposite directions, layers 2 and 3
  // along V.
  const Pass p5 = RenderWater(r, water);
  EXPECT_FLOAT_EQ(p5.Quads[0][0].U, 0.25f);
  EXPECT_FLOAT_EQ(p5.Quads[1][0].U, -0.25f);
  EXPECT_FLOAT_EQ(p5.Quads[2][0].V, -0.25f);
  EXPECT_FLOAT_EQ(p5.Quads[3][0].V, 0.25f);

  // Twenty seconds look exactly as the start, and the clock stays small.
  water.Update(15);
  // 5 + 15 = 20 wraps to about 0. The coordinates are compared as they stand, so a clock that ran
  // on would give U = 1 in layer 0, not 0.
  EXPECT_LT(water.Time, 20);
  const Pass p20 = RenderWater(r, water);
  for (size_t l = 0; l < 4; ++l)
    for (size_t i = 0; i < 4; ++i) {
      EXPECT_NEAR(p20.Quads[l][i].U, p0.Quads[l][i].U, 1e-5f);
      EXPECT_NEAR(p20.Quads[l][i].V, p0.Quads[l][i].V, 1e-5f);
    }
}

TEST(Water, DrawsTheSeaPlaneTenTilesEachWay) {
  Rig r;
  TGWaterEffect water(*r.Dev, r.Art.Manager.get());
  r.Rec().Drawn.clear();
  water.Draw();
  const auto quads = testsupport::TakeDrawn<testsupport::TexturedVertex>(r.Rec());
  ASSERT_EQ(quads.size(), 1u);
  ASSERT_EQ(quads[0].size(), 4u);
  EXPECT_EQ(quads[0][0].X, -4500);
  EXPECT_EQ(quads[0][0].Y, 5000);
  EXPECT_EQ(quads[0][3].Z, -249);
  EXPECT_EQ(quads[0][3].U, 10);
  EXPECT_EQ(quads[0][3].V, 10);
  EXPECT_EQ(r.Dev->StackDepth(), 0);
}

// ------------------------------------------------------------ animals

namespace {

// Holds a device frame open for the whole test. The destructor body runs before the WorldRig base
// is destroyed, so Game is still there for EndFrame.
struct AnimalRig : testsupport::WorldRig {
  AnimalRig() : WorldRig(testsupport::MakeTempDir("animals")) { Game->Device->BeginFrame(); }
  ~AnimalRig() { Game->Device->EndFrame(); }
};

// Leaves the model posed at T and returns a copy of the matrix, so later poses don't change the
// result. The model must have a Head frame, as the lookup is not checked.
TGMatrix HeadAt(TGModel& M, float T) {
  M.GetAnimationSet(0).SetTime(T);
  return M.RootFrame().FindFrame("Head")->Transform;
}

void ExpectSame(const TGMatrix& A, const TGMatrix& B) {
  for (int r = 0; r < 4; ++r)
    for (int k = 0; k < 4; ++k) EXPECT_NEAR(A.m[r][k], B.m[r][k], 1e-5f) << r << "," << k;
}

}  // namespace

TEST(Animals, StartOutOfStepAndPoseTheirLoopWrapped) {
  AnimalRig rig;
  TPenguin penguin(*rig.Game);
  auto bear = TPenguin::CreateBear(*rig.Game);
  EXPECT_EQ(penguin.ModelName(), "penguin");
  EXPECT_EQ(bear->ModelName(), "bear");
  EXPECT_NE(penguin.Time, bear->Time);
  for (const TPenguin* a : {&penguin, bear.get()}) EXPECT_TRUE(a->Time >= 0 && a->Time < 20);

  TGModel& model = rig.Model("penguin");
  const float len = model.GetAnimationSet(0).Length;
  ASSERT_GT(len, 0);
  const TGMatrix expected = HeadAt(model, 0.5f);
  penguin.Time = 0.5f - 0.25f;
  // 0.25 + 0.25 + 3 x len lands three whole loops past 0.5, so the pose has to be the one at 0.5.
  penguin.Update(0.25f + 3 * len);
  // Set to another value first, so the 2 read below must come from Draw.
  rig.Game->Device->State.CullMode = 1;
  penguin.Draw();
  ExpectSame(model.RootFrame().FindFrame("Head")->Transform, expected);
  EXPECT_EQ(rig.Game->Device->State.CullMode, 2);  // set, not restored

  // A loop of no length holds its first pose.
  const TGMatrix first = HeadAt(model, 0);
  // Posed away from the start, so leftovers of the first pose can't satisfy the check. With Length
  // 0 a floating-point remainder would be NaN, so 7.3 can't simply be wrapped.
  HeadAt(model, 0.5f);
  model.GetAnimationSet(0).Length = 0;
  penguin.Time = 7.3f;
  penguin.Draw();
  ExpectSame(model.RootFrame().FindFrame("Head")->Transform, first);
}
