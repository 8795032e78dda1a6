// The lane's physics part: a rule that raises inside ODE's walk must not
// unwind through it. The pass is cut short, the error comes out after the
// walk, and the space is usable again.
#include <gtest/gtest.h>

#include <stdexcept>

#include "UMatchPhysics.h"

namespace {

struct TRuleLog {
  int Calls = 0;
  bool Raise = false;
};

void Rule(void* Data, dGeomID, dGeomID) {
  auto& log = *static_cast<TRuleLog*>(Data);
  ++log.Calls;
  if (log.Raise) throw std::runtime_error("rule failed");
}

// Three planes: every pair of them is offered to the rules (no bodies).
struct PhysicsPartTest : ::testing::Test {
  TMatchPhysics P;
  TRuleLog Log;
  PhysicsPartTest() {
    for (size_t i = 0; i < 3; ++i) P.PlacePlane(i, {0, 0, 1}, float(i), 0);
  }
};

TEST_F(PhysicsPartTest, RuleErrorStopsThePassAndIsRaisedAfterTheWalk) {
  P.Collide(&Log, &Rule);
  ASSERT_EQ(Log.Calls, 3);

  Log = {0, true};
  EXPECT_THROW(P.Collide(&Log, &Rule), std::runtime_error);
  EXPECT_EQ(Log.Calls, 1);

  // The space is not left locked: geometry changes and a new pass runs.
  P.PlacePlane(3, {0, 0, 1}, 3, 0);
  Log = {0, false};
  EXPECT_NO_THROW(P.Collide(&Log, &Rule));
  EXPECT_EQ(Log.Calls, 6);
}

TEST_F(PhysicsPartTest, ReleasedLaneGeometryLeavesTheSpace) {
  P.PlaceTrackBox(0, {1, 1, 1}, {0, 0, 0, 1}, {0, 0, 0});
  P.ResizeTrackBox(1, {2, 2, 2});  // not placed: nothing to resize
  EXPECT_EQ(P.TrackBox(1), nullptr);
  EXPECT_EQ(dSpaceGetNumGeoms(P.Space().ID()), 4);
  P.ReleaseLaneGeometry();
  EXPECT_EQ(dSpaceGetNumGeoms(P.Space().ID()), 0);
}

}  // namespace
