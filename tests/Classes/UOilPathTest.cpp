// The oil trail on the recording back end: the pairs each point writes, the
// rewritten open end, bends, the full buffer and the flicker frames.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "CoreErrors.h"
#include "DeviceRigs.h"
#include "UGGraphicsDevice.h"
#include "UOilPath.h"

using testsupport::ErrorOf;

namespace {

// Path is held by pointer so that it can be built after Initialize has run on the device it refers
// to. As a member of the derived struct it is destroyed before the base rig.
struct Rig : testsupport::RecordingRig {
  std::unique_ptr<TOilPath> Path;
  Rig() {
    Dev->Initialize(TGDeviceParamsRec{});
    Path = std::make_unique<TOilPath>(*Dev, nullptr);
  }
  // The vertices of strip S.
  std::vector<TOilVertex> Vertices(size_t S = 0) {
    // A strip of n triangles has n + 2 vertices, so 6 triangles read back as 8 vertices, or 4
    // pairs. They are copied out because the locked pointer is no longer valid after Unlock.
    const TSavedStrip& st = Path->Strips().at(S);
    const int32_t n = static_cast<int32_t>(st.TriCount + 2);
    auto* p = static_cast<TOilVertex*>(Path->VertexBuffer()->Lock(n, false, static_cast<int32_t>(st.Start)));
    std::vector<TOilVertex> out(p, p + n);
    Path->VertexBuffer()->Unlock();
    return out;
  }
  void Add(float X, float Y) { Path->AddPoint({X, Y}); }
};

std::vector<uint32_t> Alphas(const std::vector<TOilVertex>& V) {
  std::vector<uint32_t> out;
  for (size_t i = 0; i < V.size(); i += 2) out.push_back(V[i].Color >> 24);
  return out;
}

}  // namespace

// A segment of 30 is split at 10 and 20, with a fade over the first and the last ten units: 4
// pairs, 8 vertices, 6 triangles. V grows by 0.03 per unit of length, and each edge lies 3 from
// the middle.
TEST(OilPath, LongFirstSegmentFadesInAndOut) {
  Rig r;
  r.Add(0, 0);
  EXPECT_TRUE(r.Path->Strips().empty());
  r.Add(0, 30);
  ASSERT_EQ(r.Path->Strips().size(), 1u);
  EXPECT_EQ(r.Path->Strips()[0].TriCount, 6u);
  const auto v = r.Vertices();
  EXPECT_EQ(Alphas(v), (std::vector<uint32_t>{0, 255, 255, 0}));
  const float vs[] = {0, 0.3f, 0.6f, 0.9f};
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_NEAR(v[2 * i].V, vs[i], 1e-5f);
    EXPECT_EQ(v[2 * i].V, v[2 * i + 1].V);
    // Heading +y, the right-hand side is +x and carries u = 1.
    EXPECT_EQ(v[2 * i].U, 1);
    EXPECT_NEAR(v[2 * i].X, 3, 1e-5f);
    EXPECT_EQ(v[2 * i + 1].U, 0);
    EXPECT_NEAR(v[2 * i + 1].X, -3, 1e-5f);
    EXPECT_EQ(v[2 * i].Z, 0);
    EXPECT_EQ(v[2 * i].Color & 0xFFFFFF, 0xFFFFFFu);
  }
  EXPECT_NEAR(v[2].Y, 10, 1e-5f);
  EXPECT_NEAR(v[4].Y, 20, 1e-5f);
  EXPECT_EQ(r.Path->Committed, 2u);
  EXPECT_EQ(r.Path->LastLen, 10);  // the stretch after the fade-in counts as 10
}

// At lengths of 5 and 12 the two fades of ten overlap, so there is a single middle pair at half
// the length, with an alpha of length / 20. The second short point moves the end instead of adding
// to it, which leaves three pairs from y = 0.
TEST(OilPath, ShortPointsReshapeTheOpenEndFromTheSameStart) {
  Rig r;
  r.Add(0, 0);
  r.Add(0, 5);
  EXPECT_EQ(Alphas(r.Vertices()), (std::vector<uint32_t>{0, 64, 0}));  // 0.25 x 255 = 63.75
  EXPECT_EQ(r.Path->Committed, 0u);
  r.Add(0, 12);
  const auto v = r.Vertices();
  ASSERT_EQ(v.size(), 6u);
  EXPECT_NEAR(v[0].Y, 0, 1e-6f);
  EXPECT_NEAR(v[2].Y, 6, 1e-5f);
  EXPECT_NEAR(v[4].Y, 12, 1e-5f);
  EXPECT_EQ(Alphas(v)[1], 153u);  // 12 / 20
  EXPECT_EQ(r.Path->Committed, 1u);
}

TEST(OilPath, BendsUpTo45DegreesContinueSharperOnesStartANewStrip) {
  for (const auto& [deg, strips] : {std::pair{44.0, 1u}, std::pair{46.0, 2u}}) {
    Rig r;
    r.Add(0, 0);
    r.Add(30, 0);
    const double a = deg * std::numbers::pi / 180;
    const float x = 30 + static_cast<float>(15 * std::cos(a)), y = static_cast<float>(15 * std::sin(a));
    r.Add(x, y);
    // At both angles the point after the corner leaves one strip. The second strip at 46 degrees
    // shows only with the next point, which keeps the heading and so adds no bend of its own.
    ASSERT_EQ(r.Path->Strips().size(), 1u) << deg;
    const TSavedStrip first = r.Path->Strips()[0];
    r.Add(x + 30 * static_cast<float>(std::cos(a)), y + 30 * static_cast<float>(std::sin(a)));
    ASSERT_EQ(r.Path->Strips().size(), strips) << deg;
    if (strips == 2) {
      EXPECT_EQ(first.TriCount, 6u);  // the old strip keeps its faded end
      EXPECT_EQ(r.Path->Strips()[1].Start, first.Start + first.TriCount + 2);
      EXPECT_EQ(Alphas(r.Vertices(1)).front(), 0u);
      EXPECT_EQ(Alphas(r.Vertices(0)).back(), 0u);
    } else {
      EXPECT_EQ(r.Path->Committed, 4u);
    }
  }
}

// After a break the next point draws nothing and only becomes the start of the strip that the
// point after it opens. Nothing joins (0, 30) to (50, 50).
TEST(OilPath, BreakPathRecordsThePointOnly) {
  Rig r;
  r.Add(0, 0);
  r.Add(0, 30);
  r.Path->BreakPath();
  r.Add(50, 50);
  ASSERT_EQ(r.Path->Strips().size(), 1u);
  r.Add(50, 80);
  ASSERT_EQ(r.Path->Strips().size(), 2u);
  EXPECT_EQ(r.Path->Strips()[1].Start, 8u);
  EXPECT_NEAR(r.Vertices(1)[0].Y, 50, 1e-5f);
}

TEST(OilPath, StepsOfTenGrowTheStripUntilAFullBufferStopsTheTrailQuietly) {
  Rig r;
  r.Add(0, 0);
  uint32_t lastTris = 0;
  int added = 0;
  for (int i = 1; i < 2000 && !r.Path->Stopped(); ++i, ++added) {
    r.Add(0, 10.0f * static_cast<float>(i));
    const uint32_t t = r.Path->Strips()[0].TriCount;
    // Each further step of ten adds one pair, that is two triangles. The first two points still
    // shape the fades, and the point that stops the trail need not add any.
    if (i > 2 && !r.Path->Stopped()) {
      EXPECT_EQ(t, lastTris + 2) << i;
    }
    lastTris = t;
  }
  ASSERT_TRUE(r.Path->Stopped());
  ASSERT_EQ(r.Path->Strips().size(), 1u);
  EXPECT_LE(r.Path->Strips()[0].TriCount + 2, 2004u);
  EXPECT_GT(added, 990);
  // Points after the stop are ignored without an error. Clear lifts the stop and starts again at
  // vertex 0.
  r.Add(0, 1e5f);
  r.Add(0, 2e5f);
  EXPECT_EQ(r.Path->Strips().size(), 1u);
  r.Path->Draw();
  r.Path->Clear();
  EXPECT_FALSE(r.Path->Stopped());
  r.Add(0, 0);
  r.Add(0, 30);
  ASSERT_EQ(r.Path->Strips().size(), 1u);
  EXPECT_EQ(r.Path->Strips()[0].Start, 0u);
}

TEST(OilPath, MisuseErrors) {
  Rig r;
  EXPECT_EQ(ErrorOf([&] { r.Path->UnlockBuffer(); }), "TOilPath.UnlockBuffer: not locked");
  EXPECT_EQ(ErrorOf([&] {
              r.Path->WritePoint({0, 0}, {0, 0}, 0, 0);
            }),
            "TOilPath.WritePoint: buffer not locked");
  r.Add(0, 0);
  r.Add(0, 30);
  // The lock is still held after the failed second call, so the unlock succeeds. It has to come
  // before the last check, which is about the limit and not the lock.
  r.Path->LockBuffer(1);
  EXPECT_EQ(ErrorOf([&] { r.Path->LockBuffer(1); }), "TOilPath.LockBuffer: already locked");
  r.Path->UnlockBuffer();
  EXPECT_EQ(ErrorOf([&] { r.Path->LockBuffer(1002); }), "TOilPath.LockBuffer: buffer limit exceeded");
}

TEST(OilPath, BurnTileFlickersThroughEightFrames) {
  // The expected names fit 10 t rounded to the nearest whole number, halves to the even one, then
  // taken modulo 8, plus 1. So 0.75 gives 7.5, 8, 0 and "01", while 1.25 gives 12.5, 12, 4 and
  // "05".
  const std::pair<float, const char*> cases[] = {{0.0f, "01"},  {0.25f, "03"}, {0.5f, "06"},
                                                 {0.75f, "01"}, {1.25f, "05"}, {0.05f, "01"}};
  for (const auto& [t, suffix] : cases)
    EXPECT_EQ(UOilPath::StripSequenceName("textures/burn_tile", t),
              std::string("textures/burn_tile") + suffix)
        << t;
  EXPECT_EQ(UOilPath::StripSequenceName("textures/oil_tile", 0.75f), "textures/oil_tile");
}

TEST(OilPath, DrawsOneStripPerRecordWithoutDepth) {
  Rig r;
  r.Dev->BeginFrame();
  r.Path->Draw();
  EXPECT_EQ(r.Dev->DrawCalls, 0);
  r.Add(0, 0);
  r.Add(0, 30);
  r.Path->BreakPath();
  r.Add(40, 0);
  r.Add(40, 30);
  r.Rec().KeepVertices = true;
  r.Path->Draw();
  EXPECT_EQ(r.Dev->DrawCalls, 2);
  ASSERT_EQ(r.Rec().Drawn.size(), 2u);
  EXPECT_EQ(r.Rec().Drawn[0].Type, rdev::Primitive::TriangleStrip);
  EXPECT_EQ(r.Rec().Drawn[1].Vertices.size(), 8 * sizeof(TOilVertex));
  EXPECT_EQ(r.Dev->StackDepth(), 0);
  r.Dev->EndFrame();
}
