// The game cursor: where its picture lands, what a kind change does to its
// animotion, and the invisible cursor.
#include <gtest/gtest.h>

#include "UCursor.h"
#include "WidgetArtRig.h"

namespace {

using testsupport::QuadCorner;
using testsupport::QuadSize;

TEST(CursorTest, DrawsFrameZeroWithItsTopLeftOnTheMousePoint) {
  testsupport::ArtGuiRig r(testsupport::FakePool("ui", {{"ui/cursor", 16, 24, 2}}));
  TCursor c(*r.Rig.App);
  // The clip takes hold once the interface clock has moved.
  r.Rig.App->InterfaceTimer->Delta = 0.01;
  // A fresh cursor starts as kind 1 and visible, which the other cursor tests build on.
  EXPECT_EQ(c.Kind, 1);
  EXPECT_TRUE(c.GetVisible());
  c.Draw(30, 40);
  const auto q = r.Quads();
  ASSERT_EQ(q.size(), 1u);
  EXPECT_EQ(QuadCorner(q[0]), std::make_pair(30.f, 40.f));
  EXPECT_EQ(QuadSize(q[0]), std::make_pair(16.f, 24.f));
  // The clip has two frames, and a clock step of 0.01 is too short to leave frame 0.
  EXPECT_EQ(c.Animotion->Channel(0)->GetFrame(), 0);
}

TEST(CursorTest, OnlyANewKindRestartsTheAnimotion) {
  testsupport::ArtGuiRig r(testsupport::FakePool("ui", {{"ui/cursor", 16, 24, 1}}));
  TCursor c(*r.Rig.App);
  r.Rig.App->InterfaceTimer->Delta = 0.25;
  c.Draw(0, 0);
  const IGSegmentPtr clip = c.Animotion->Channel(0)->Segment(0);
  // The draw itself advances the channel by the timer's Delta, so one draw at 0.25 leaves its time
  // at 0.25.
  EXPECT_DOUBLE_EQ(c.Animotion->Channel(0)->GetTime(), 0.25);
  // Kind is already 1 from construction, so this call must leave both the segment and the running
  // time alone.
  c.SetKind(1);
  EXPECT_EQ(c.Animotion->Channel(0)->Segment(0), clip);
  EXPECT_DOUBLE_EQ(c.Animotion->Channel(0)->GetTime(), 0.25);
  c.SetKind(2);
  EXPECT_EQ(c.Kind, 2);
  // The new clip replaces the old one instead of queueing behind it, so the count stays 1 and the
  // time falls from 0.25 back to 0.
  ASSERT_EQ(c.Animotion->Channel(0)->SegmentCount(), 1);
  EXPECT_NE(c.Animotion->Channel(0)->Segment(0), clip);
  EXPECT_DOUBLE_EQ(c.Animotion->Channel(0)->GetTime(), 0);
}

TEST(CursorTest, AnInvisibleCursorMovesButDrawsNothing) {
  testsupport::ArtGuiRig r(testsupport::FakePool("ui", {{"ui/cursor", 16, 24, 1}}));
  TCursor c(*r.Rig.App);
  r.Rig.App->InterfaceTimer->Delta = 0.01;
  c.SetVisible(false);
  EXPECT_FALSE(c.GetVisible());
  c.Draw(50, 60);
  EXPECT_TRUE(r.Quads().empty());
  // The channel takes the position even while hidden, so the cursor does not reappear at a stale
  // point.
  EXPECT_EQ(c.Animotion->Channel(0)->GetX(), 50);
  EXPECT_EQ(c.Animotion->Channel(0)->GetY(), 60);
  c.SetVisible(true);
  c.Draw(51, 61);
  ASSERT_EQ(r.Quads().size(), 1u);
}

}  // namespace
