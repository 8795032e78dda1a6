// Animotions: the curves, a channel's timeline under fixed steps, import
// from configuration with its errors, and the quads a channel chain draws
// on the recording back end.
#include <gtest/gtest.h>

#include <cstring>

#include "CoreErrors.h"
#include "DeviceRigs.h"
#include "FakeArt.h"
#include "UGAnimation.h"
#include "UGAnimotion.h"
#include "UGBaseAppData.h"
#include "UGResManager.h"
#include "UGSprite.h"
#include "UGTimer.h"
#include "UGXML.h"

namespace {

using testsupport::ErrorOf;

// ------------------------------------------------------------------ curves

std::unique_ptr<TGCurve> Curve(std::initializer_list<TGCurveKey> Keys, bool Closed = false) {
  // Keys go in one at a time through SetKey, which keeps them sorted by time, so a test may list
  // them in any order.
  auto c = TGCatmullRom::Create();
  for (const TGCurveKey& k : Keys) c->SetKey(k.T, k.V);
  c->Closed = Closed;
  return c;
}

TEST(CurveTest, OpenCurveHoldsItsEndsOutsideTheKeys) {
  const auto c = Curve({{0, 0}, {1, 10}});
  // T = 0.5 lies midway between the two keys, where the curve gives the mean, 5. At -1 and 2 it
  // returns the nearest key's value instead of extrapolating.
  const struct { double T, V; } cases[] = {{-1, 0}, {0, 0}, {0.5, 5}, {1, 10}, {2, 10}};
  for (const auto& k : cases) EXPECT_DOUBLE_EQ(c->GetP(k.T), k.V) << "T = " << k.T;
}

TEST(CurveTest, ClosedCurveRunsSmoothlyThroughItsWrap) {
  const std::initializer_list<TGCurveKey> keys = {{0, 0}, {0.25, 2}, {0.5, -1}, {0.75, 1}, {1, 0}};
  const double h = 1e-6;
  // One-sided differences taken just inside the range: forward from 0 and backward from 1.
  // Stepping outside would measure the flat part that an open curve holds beyond its keys.
  const auto slopes = [&](const TGCurve& c) {
    return std::pair{(c.GetP(h) - c.GetP(0)) / h, (c.GetP(1) - c.GetP(1 - h)) / h};
  };
  const auto [closedIn, closedOut] = slopes(*Curve(keys, true));
  // The first and last keys share the value 0, so the curve has no jump at the wrap and equal
  // slopes make it smooth there. The tolerance absorbs the error of the finite step h.
  EXPECT_NEAR(closedIn, closedOut, 1e-3);
  EXPECT_GT(closedIn, 1);  // it really moves there
  // Open, the same keys flatten at both ends differently.
  const auto [openIn, openOut] = slopes(*Curve(keys));
  EXPECT_GT(std::fabs(openIn - openOut), 1);
}

TEST(CurveTest, SetKeyReplacesWithinTheToleranceAndKeepsOrder) {
  auto c = Curve({{1, 10}, {0, 0}, {0.5, 3}});
  // The replaced key takes the new value but keeps its own time, so ts below expects exactly 0.5.
  // The tolerance lies somewhere between 5e-6, which replaces, and 5e-5, which inserts.
  c->SetKey(0.5 + 5e-6, 4);  // replaces
  c->SetKey(0.5 + 5e-5, 7);  // a new key after it
  ASSERT_EQ(c->Keys.size(), 4u);
  const double ts[] = {0, 0.5, 0.5 + 5e-5, 1}, vs[] = {0, 4, 7, 10};
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_DOUBLE_EQ(c->Keys[i].T, ts[i]);
    EXPECT_DOUBLE_EQ(c->Keys[i].V, vs[i]);
  }
  // One key spans no interval, so GetP raises even when asked for that key's own time. Two keys
  // are enough, as the first curve test shows.
  EXPECT_EQ(ErrorOf([] { (void)Curve({{0, 1}})->GetP(0); }), "TGCatmullRom.GetP failed");
}

// --------------------------------------------------------- the test rig

struct Vertex {
  // The field order and sizes must match the recorded vertex bytes, because Quads copies them in
  // with memcpy: six 4-byte values, 24 bytes a vertex and 96 a quad.
  float X, Y, Z;
  uint32_t Color;
  float U, V;
};

// A recording device, art of a few sequences and an animotion on it.
struct Rig : testsupport::RecordingRig {
  // Members are destroyed in reverse order, so A goes first, while the timer it points to and the
  // art manager it draws from still exist.
  std::unique_ptr<testsupport::FakeArt> Art;
  TGTimer Timer{1.0};
  std::shared_ptr<TGAnimotion> A;

  Rig() {
    Dev->Initialize({});
    Dev->BeginFrame();
    // Quads reads the vertex bytes back from the recorder, so they must be kept from the first
    // draw on.
    Rec().KeepVertices = true;
    // An entry gives name, width, height and frame count. The second resource set has its own
    // "box", 30 x 6 instead of 10 x 4, so a width tells a test which pool a sprite came from.
    Art = std::make_unique<testsupport::FakeArt>(
        *Dev,
        testsupport::FakePool(
            "art",
            {{"box", 10, 4, 1}, {"clip", 8, 8, 25}, {"ui/comixscreens/page1", 8, 8, 1}, {"big", 40, 20, 2}}),
        R"(<Resource Type="TestSeqPool" Id="other"><Seq Name="box" Width="30" Height="6"/></Resource>
           <ResourceSet Name="Other"><Include ResType="TestSeqPool" Path="other"/></ResourceSet>)");
    A = std::make_shared<TGAnimotion>(*Art->Manager, &Timer);
  }
  // Asking for a channel that does not exist yet makes it, so tests can set up Ch(0) without
  // adding anything first. An id outside 0..31 raises.
  const IGActiveChannelPtr& Ch(int32_t Id) { return A->Channel(Id); }
  void Import(const std::string& Xml) { A->Import(*UGXML::LoadXML(Xml)); }

  // The quads drawn since the last call: each one's four vertices.
  std::vector<std::array<Vertex, 4>> Quads() {
    std::vector<std::array<Vertex, 4>> out;
    for (const auto& d : Rec().Drawn) {
      std::array<Vertex, 4> v;
      // This copies a fixed 96 bytes, so a recorded draw must hold at least four vertices.
      std::memcpy(v.data(), d.Vertices.data(), sizeof v);
      out.push_back(v);
    }
    // Emptying the record here lets a test draw, read, change something and draw again without
    // seeing the earlier quads.
    Rec().Drawn.clear();
    return out;
  }
};

// The top-left corner of a quad, where the channel's origin lands (sprite
// vertices sit half a pixel up and left of it).
std::pair<float, float> Corner(const std::array<Vertex, 4>& Q) {
  // Vertex 2 is the top-left corner of an unrotated quad and vertex 3 the top-right, so Q[3].X -
  // Q[2].X is the drawn width.
  return {Q[2].X + 0.5f, Q[2].Y + 0.5f};
}

// ------------------------------------------------------------ timelines

TEST(AnimotionTimelineTest, ZeroLengthSegmentStartsAndFinishesAtItsEndState) {
  Rig r;
  const auto m = r.A->AddMotion(0);
  // Curve time runs from 0 to 1 over the segment whatever its length in seconds, so a key at 1
  // sets the end state. The length is left at zero here.
  m->X().SetKey(1, 50);
  int32_t starts = 0;
  m->SetOnStart([&](const IGSegmentPtr& S) {
    EXPECT_EQ(S, IGSegmentPtr(m));
    ++starts;
  });
  m->SetTag("t1");
  r.A->Update(0.1);
  EXPECT_EQ(r.Ch(0)->GetX(), 50);
  EXPECT_EQ(r.Ch(0)->GetTag(), "t1");
  // The first step has already finished the segment; the second must not start it again.
  r.A->Update(0.1);
  EXPECT_EQ(starts, 1);
}

TEST(AnimotionTimelineTest, ClipAtTenFramesASecond) {
  Rig r;
  r.Ch(0)->SetSeqId("box");  // captured, then replaced by the clip's
  const auto c = r.A->AddClip(0);
  c->SetSeqId("clip");
  // SetFPS also derives the length from the frame range: 25 frames at 10 a second make 2.5 s.
  c->SetFPS(10);
  EXPECT_EQ(c->GetStartFrame(), 0);
  EXPECT_EQ(c->GetEndFrame(), 24);
  EXPECT_DOUBLE_EQ(c->GetLength(), 2.5);
  // 1.35 s is frame 13.5 and shows 13, so the fraction is cut, not rounded. 2.5 s would be frame
  // 25 and is held at 24, the last one; a negative time is held at 0.
  const struct {
    double T;
    int32_t Frame;
  } cases[] = {{0, 0}, {1.25, 12}, {1.35, 13}, {2.5, 24}, {9, 24}, {-4, 0}};
  for (const auto& k : cases) {
    c->Apply(k.T);
    EXPECT_EQ(r.Ch(0)->GetFrame(), k.Frame) << "T = " << k.T;
    EXPECT_EQ(r.Ch(0)->GetSeqId(), "clip");
  }
  c->SetSeqId("");
  EXPECT_EQ(ErrorOf([&] { c->Seq(); }), "TGClipSeg.Seq failed");
  // SetFPS needs the sequence for its length, so it fails with the error of Seq rather than one of
  // its own.
  EXPECT_EQ(ErrorOf([&] { c->SetFPS(10); }), "TGClipSeg.Seq failed");
}

TEST(AnimotionTimelineTest, LoopJumpsBackInTheSameStep) {
  for (const char* seq : {"box", "ui/comixscreens/page1"}) {
    Rig r;
    r.Ch(0)->SetSeqId(seq);
    // This first segment fills 0 to 1 s and the loop fills 1 to 2 s. A jump back to 0 instead of
    // to the loop's start would therefore show in the time.
    r.A->AddMotion(0)->SetLength(1);
    const auto loop = r.A->AddMotion(0);
    loop->SetLength(1);
    // Both marks sit on one segment, so the loop returns to that segment's own start.
    loop->SetLoopStart(true);
    loop->SetLoopEnd(true);
    int32_t starts = 0;
    loop->SetOnStart([&](const IGSegmentPtr&) { ++starts; });
    for (int32_t i = 0; i < 6; ++i) r.A->Update(0.3);  // up to 1.8
    EXPECT_NEAR(r.Ch(0)->GetTime(), 1.8, 1e-9);
    r.A->Update(0.3);  // finishes at 2.0: back to 1.0, the 0.1 beyond dropped
    // An exact comparison works here, unlike for the summed 1.8 above, because the jump sets the
    // time to the segment's start instead of subtracting a length.
    EXPECT_DOUBLE_EQ(r.Ch(0)->GetTime(), 1.0);
    r.A->Update(0.3);
    // The jump alone does not call OnStart; the step after it, which plays the segment again from
    // 1.0, brings the count to 2.
    EXPECT_EQ(starts, 2);
    // A looping channel never finishes, except a comic page.
    EXPECT_EQ(r.A->IsFinished(), std::string(seq) != "box") << seq;
    loop->SetLoopEnd(false);  // a loop start without a finishing end runs on
    // Ten more steps take the time from 1.3 to about 4.3, well past the end at 2. The box channel
    // still counts as unfinished because its loop start mark remains.
    for (int32_t i = 0; i < 10; ++i) r.A->Update(0.3);
    EXPECT_EQ(r.A->IsFinished(), std::string(seq) != "box") << seq;
  }
}

TEST(AnimotionTimelineTest, EndTimeIsTheLastSegmentsAndSetTimeStopsThere) {
  Rig r;
  const auto& ch = r.Ch(0);
  EXPECT_TRUE(ch->IsFinished());  // no segments
  r.A->AddMotion(0)->SetLength(3);
  const auto second = r.A->AddMotion(0);
  second->SetLength(1);
  EXPECT_DOUBLE_EQ(second->GetStartTime(), 3);
  // The second segment now covers 0 to 1 while the first still runs to 3. EndTime takes the last
  // one in the list, so it reports 1, and the next segment added starts there too.
  second->SetStartTime(0);
  EXPECT_DOUBLE_EQ(ch->EndTime(), 1);  // not the latest end (3)
  EXPECT_DOUBLE_EQ(r.A->AddMotion(0)->GetStartTime(), 1);
  ch->SetTime(100);
  EXPECT_DOUBLE_EQ(ch->GetTime(), ch->EndTime());
  EXPECT_FALSE(ch->IsFinished());  // at the end, not past it
  // Finished means strictly past the end, so a small step from exactly 1 is enough.
  r.A->Update(0.01);
  EXPECT_TRUE(ch->IsFinished());
  ch->Clear();  // the list only
  EXPECT_EQ(ch->SegmentCount(), 0);
  // 1 from SetTime plus the 0.01 step: clearing the segments does not rewind the channel.
  EXPECT_DOUBLE_EQ(ch->GetTime(), 1.01);
  EXPECT_THROW(ch->Segment(0), std::out_of_range);
}

TEST(AnimotionTimelineTest, AppliesTheTimeBeforeEachStep) {
  Rig r;
  // Traced in steps of 0.4: times 0 and 0.4 are applied from the first motion, and the step from
  // 0.8 passes 1.0 and leaves its end state, 10. Time 1.2 is 0.2 into the second motion. The step
  // from 1.6 lands on 2.0 and changes nothing, and the sixth step finishes at 20.
  const auto m = r.A->AddMotion(0);
  m->SetLength(1);
  m->X().SetKey(1, 10);
  const auto later = r.A->AddMotion(0);  // captures X = 10 at its start
  later->SetLength(1);
  later->X().SetKey(1, 20);
  // The step that reaches a segment's end exactly applies nothing; the
  // next one finishes it.
  const double expected[] = {0, m->X().GetP(0.4), 10, later->X().GetP(0.2), later->X().GetP(0.2), 20};
  for (double x : expected) {
    r.A->Update(0.4);
    EXPECT_DOUBLE_EQ(r.Ch(0)->GetX(), x) << "after t = " << r.Ch(0)->GetTime();
  }
}

TEST(AnimotionTimelineTest, MotionCapturesTheEndStateAndWhitensTheColour) {
  Rig r;
  const auto& ch = r.Ch(0);
  ch->SetColor(0x80102030u);
  ch->SetX(5);
  ch->SetScaleY(3);
  // A new motion starts with two keys in a curve, at 0 and 1, both holding the state the channel
  // would have at that moment. Properties that get no further keys therefore stay constant.
  const auto m = r.A->AddMotion(0);
  m->SetLength(1);
  // A time between the captured ends adds a third key, while a key at 0 or 1 would replace a
  // captured one.
  m->Y().SetKey(0.5, 7);
  EXPECT_EQ(m->X().Keys.size(), 2u);
  EXPECT_EQ(m->Y().Keys.size(), 3u);
  m->Apply(0.5);
  EXPECT_EQ(ch->GetX(), 5);
  EXPECT_EQ(ch->GetY(), 7);
  EXPECT_EQ(ch->GetScaleY(), 3);
  // The alpha curve runs from 0 to 1: byte 128 is captured as 128 / 255 and comes back as 0x80.
  EXPECT_EQ(ch->GetColor(), 0x80FFFFFFu);  // the captured alpha, RGB white
  // Alpha overshooting its keys stays a byte.
  m->Alpha().SetKey(0.5, 1.5);
  m->Apply(0.5);
  EXPECT_EQ(ch->GetColor(), 0xFFFFFFFFu);
}

TEST(AnimotionTimelineTest, AngleFollowsThePath) {
  Rig r;
  const auto m = r.A->AddMotion(0);
  m->SetLength(1);
  m->SetAngleFollowByPath(true);
  m->X().SetKey(1, 10);
  m->Y().SetKey(1, 10);
  // The angle comes from the move since the last applied position: from (0, 0) to (5, 5) is 45
  // degrees.
  m->Apply(0.5);
  EXPECT_NEAR(r.Ch(0)->GetAngle(), 45, 1e-9);
  m->Apply(0.5);  // no movement: the angle stays
  EXPECT_NEAR(r.Ch(0)->GetAngle(), 45, 1e-9);
  // Replacing both end keys makes X a constant 5, which is where the channel already stands. The
  // next move is then purely vertical, and positive Y gives exactly 90.
  m->X().SetKey(0, 5);
  m->X().SetKey(1, 5);
  m->Apply(0.6);  // straight down
  EXPECT_EQ(r.Ch(0)->GetAngle(), 90);
}

TEST(AnimotionTimelineTest, AlignEndsPadsTheShorterChannels) {
  Rig r;
  r.A->AddMotion(0)->SetLength(1.0);
  // This is the longest channel, so it sets the common end. Channel 0 ends at 1.0 and is padded
  // with one segment of 1.5 s.
  r.A->AddMotion(1)->SetLength(2.5);
  const auto loop = r.A->AddMotion(2);
  loop->SetLoopStart(true);  // looping channels are left alone
  r.A->AlignEnds();
  ASSERT_EQ(r.Ch(0)->SegmentCount(), 2);
  EXPECT_DOUBLE_EQ(r.Ch(0)->Segment(1)->GetStartTime(), 1.0);
  EXPECT_DOUBLE_EQ(r.Ch(0)->Segment(1)->GetLength(), 1.5);
  EXPECT_EQ(r.Ch(1)->SegmentCount(), 1);
  EXPECT_EQ(r.Ch(2)->SegmentCount(), 1);
}

TEST(AnimotionTimelineTest, TimerPausedAndChannelIds) {
  Rig r;
  r.A->AddMotion(0)->SetLength(5);
  r.Timer.Delta = 0.25;
  r.A->SetVisible(false);
  r.A->Draw(true);  // advances while invisible
  EXPECT_DOUBLE_EQ(r.Ch(0)->GetTime(), 0.25);
  // Passing false draws without reading the timer, so the 0.25 must stay as it is.
  r.A->Draw(false);
  r.A->SetPaused(true);
  r.A->UpdateByTimer();
  EXPECT_DOUBLE_EQ(r.Ch(0)->GetTime(), 0.25);
  r.A->SetPaused(false);
  r.A->SetTime(3);
  EXPECT_DOUBLE_EQ(r.Ch(0)->GetTime(), 3);

  TGAnimotion untimed(*r.Art->Manager, nullptr);
  EXPECT_EQ(ErrorOf([&] { untimed.UpdateByTimer(); }), "TGAnimotion.UpdateByTimer failed");
  untimed.Draw(true);  // no timer: nothing to advance
  EXPECT_TRUE(untimed.IsFinished());
  // These are the ids just outside each end of the valid range; 31 below is the last one accepted.
  for (int32_t id : {-1, 32})
    EXPECT_EQ(ErrorOf([&] { untimed.Channel(id); }),
              "TGAnimotion.Channel: Channel id " + UGUtils::IntToStr(id) + " is outside 0..31");
  untimed.Channel(31);
  r.A->Clear();
  EXPECT_TRUE(r.A->IsFinished());
}

TEST(AnimotionTimelineTest, AppRootGivesTheInterfaceTimerOrNone) {
  testsupport::RecordingRig rec;
  TGBaseAppData app(UGXML::LoadXML(
      R"(<CoreConfig ScreenWidth="640" ScreenHeight="480" RegistryKey="AnimotionTest" SoundsEnabled="0"><ResourceSet Name="MenuScreen"/></CoreConfig>)"));
  app.Create(nullptr, true, {}, false, testsupport::RecordingFactory(rec.Api));
  app.InterfaceTimer->Delta = 0.5;
  // Both are built from the same root, but the interface class takes the root's InterfaceTimer
  // while the plain one gets no timer. Draw(true) therefore advances the first by 0.5 and leaves
  // the second at 0.
  TGInterfaceAnimotion timed(app);
  TGAnimotion untimed(app);
  for (TGAnimotion* a : {static_cast<TGAnimotion*>(&timed), &untimed}) {
    a->AddMotion(0)->SetLength(2);
    a->Draw(true);
  }
  EXPECT_DOUBLE_EQ(timed.Channel(0)->GetTime(), 0.5);
  EXPECT_DOUBLE_EQ(untimed.Channel(0)->GetTime(), 0);
  EXPECT_EQ(&TGInterfaceAnimation(app).GetTimer(), app.InterfaceTimer.get());
}

// ------------------------------------------------------------------ import

TEST(AnimotionImportTest, ChannelsSegmentsAndParent) {
  Rig r;
  // Numbers in this format use a decimal comma, so "50,5" is 50.5, and CustomPivot separates its
  // two numbers with a space. Channel 1 comes first and channel 2 names it as its parent.
  r.Import(R"(<Widget>
    <Channel Id="1" X="100" Y="50,5" Angle="10" ScaleX="2" ScaleY="3" Visible="0" Pivot="Center"
             SeqId="box" Frame="0" Blending="Add" Color="$80FF0000"/>
    <Channel Id="2" Parent="1" CustomPivot="3,6 4,4" Pivot="LeftTop">
      <Segment Type="Clip" SeqId="clip" FPS="10" Pivot="BottomMiddle" LoopStart="1"/>
      <Segment Type="Motion" Length="2" ClosedX="1" AngleFollowByPath="1" LoopEnd="1">
        <X T="0,5">12,5</X><Y T="1">-3</Y><Alpha T="0">0,5</Alpha>
      </Segment>
      <Segment Type="Clip" SeqId="big" StartFrame="1" EndFrame="0" StartTime="10" LoopStart="0"/>
    </Channel>
  </Widget>)");
  const auto& c1 = r.Ch(1);
  EXPECT_EQ(c1->GetX(), 100);
  EXPECT_EQ(c1->GetY(), 50.5);
  EXPECT_EQ(c1->GetAngle(), 10);
  EXPECT_EQ(c1->GetScaleX(), 2);
  EXPECT_EQ(c1->GetScaleY(), 3);
  EXPECT_FALSE(c1->GetVisible());
  EXPECT_EQ(c1->GetPivot(), apCenter);
  EXPECT_EQ(c1->GetBlending(), abAdd);
  EXPECT_EQ(c1->GetColor(), 0x80FF0000u);
  EXPECT_EQ(c1->SegmentCount(), 0);

  const auto& c2 = r.Ch(2);
  EXPECT_EQ(c2->GetParent(), IGChannelPtr(c1));
  EXPECT_EQ(c2->GetPivot(), apCustom);   // CustomPivot comes after Pivot
  EXPECT_EQ(c2->GetCustomPivot().X, 4);  // 3,6 rounded
  EXPECT_EQ(c2->GetCustomPivot().Y, 4);  // 4,4
  ASSERT_EQ(c2->SegmentCount(), 3);
  const auto clip = std::dynamic_pointer_cast<IGClipSeg>(c2->Segment(0));
  ASSERT_TRUE(clip);
  EXPECT_DOUBLE_EQ(clip->GetLength(), 2.5);
  EXPECT_EQ(clip->GetEndFrame(), 24);
  EXPECT_EQ(clip->GetPivot(), apBottomMiddle);
  // The segment names no parent, so it has the one of its channel.
  EXPECT_EQ(clip->GetParent(), IGChannelPtr(c1));
  const auto motion = std::dynamic_pointer_cast<IGMotionSeg>(c2->Segment(1));
  ASSERT_TRUE(motion);
  // Without a StartTime a segment begins where the one before it ends, here after the 2.5 s clip.
  // The last segment overrides this with 10.
  EXPECT_DOUBLE_EQ(motion->GetStartTime(), 2.5);
  EXPECT_TRUE(motion->X().Closed);
  EXPECT_FALSE(motion->Y().Closed);
  EXPECT_TRUE(motion->GetAngleFollowByPath());
  ASSERT_EQ(motion->X().Keys.size(), 3u);  // the captured ends and 0,5
  EXPECT_EQ(motion->X().Keys[1].V, 12.5);
  // Key 1 is the end key at T = 1. Y got no key in between, unlike X, whose key 1 is the added one
  // at 0.5.
  EXPECT_EQ(motion->Y().Keys[1].V, -3);  // replaced the captured end
  EXPECT_EQ(motion->Alpha().Keys[0].V, 0.5);
  const auto last = std::dynamic_pointer_cast<IGClipSeg>(c2->Segment(2));
  EXPECT_DOUBLE_EQ(last->GetStartTime(), 10);
  EXPECT_EQ(last->GetStartFrame(), 1);
  // A channel has a single loop start, so the value written by a later segment decides.
  EXPECT_EQ(c2->GetLoopStart(), nullptr);  // "0" cleared the first clip's mark
  EXPECT_EQ(c2->GetLoopEnd(), c2->Segment(1));
}

TEST(AnimotionImportTest, EveryPivotAndBlendingName) {
  const char* pivots[] = {"LeftMiddle", "LeftTop", "Center", "LeftBottom", "CenterTop", "BottomMiddle"};
  const char* blendings[] = {"None", "Default", "Add", "Mul", "Intense"};
  // The position in the array is the expected constant, so the names must stay in the order of the
  // pivot and blending constants.
  for (uint8_t i = 0; i < 6; ++i) EXPECT_EQ(UGAnimotion::StrToPivot(pivots[i]), i);
  for (uint8_t i = 0; i < 5; ++i) EXPECT_EQ(UGAnimotion::StrToBlending(blendings[i]), i);
  // Names are matched by exact case: "Center" is accepted above, "center" is not.
  EXPECT_EQ(ErrorOf([] { UGAnimotion::StrToPivot("center"); }), "StrToPivot failed");
  EXPECT_EQ(ErrorOf([] { UGAnimotion::StrToBlending("Alpha"); }), "StrToBlending failed");
}

TEST(AnimotionImportTest, Errors) {
  // The parent cycles in this table raise during the import itself, although nothing is drawn and
  // the message names TGChannel.Draw.
  const struct {
    const char* Xml;
    const char* Error;
  } cases[] = {
      {R"(<W><Channel><Segment Type="Path"/></Channel></W>)", "TGAnimotion.Import failed"},
      {R"(<W><Channel Pivot="Middle"/></W>)", "StrToPivot failed"},
      {R"(<W><Channel><Segment Type="Clip" SeqId="clip" Pivot="Top"/></Channel></W>)", "StrToPivot failed"},
      {R"(<W><Channel Blending="Alpha"/></W>)", "StrToBlending failed"},
      {R"(<W><Channel Id="32"/></W>)", "TGAnimotion.Channel: Channel id 32 is outside 0..31"},
      {R"(<W><Channel Parent="-1"/></W>)", "TGAnimotion.Channel: Parent id -1 is outside 0..31"},
      {R"(<W><Channel Id="3" Parent="3"/></W>)", "TGChannel.Draw: Parent chain longer than 32 channels"},
      {R"(<W><Channel Id="0" Parent="1"/><Channel Id="1" Parent="2"/><Channel Id="2" Parent="0"/></W>)",
       "TGChannel.Draw: Parent chain longer than 32 channels"},
      {R"(<W><Channel><Segment Type="Clip" SeqId="none" FPS="10"/></Channel></W>)",
       "TGResManager.GetSeq: Sequence \"none\" not found"},
  };
  for (const auto& k : cases) {
    // A new rig for each case keeps channels and parents set before one failure from affecting the
    // next.
    Rig r;
    EXPECT_EQ(ErrorOf([&] { r.Import(k.Xml); }), k.Error) << k.Xml;
  }
  Rig r;  // a missing Type or SeqId is the reader's error
  EXPECT_NE(ErrorOf([&] { r.Import(R"(<W><Channel><Segment/></Channel></W>)"); }), "(no error)");
  EXPECT_NE(ErrorOf([&] { r.Import(R"(<W><Channel><Segment Type="Clip"/></Channel></W>)"); }), "(no error)");
  EXPECT_ANY_THROW(
      r.Import(R"(<W><Channel><Segment Type="Motion"><X T="1">1.5</X></Segment></Channel></W>)"));
}

// ------------------------------------------------------------------ drawing

TEST(AnimotionDrawTest, ChildFollowsItsScaledParent) {
  Rig r;
  r.Import(R"(<W>
    <Channel Id="0" X="100" Y="50" ScaleX="2" ScaleY="2"/>
    <Channel Id="1" Parent="0" X="10" SeqId="box" Pivot="LeftTop"/>
  </W>)");
  r.A->Draw(false);
  const auto q = r.Quads();
  ASSERT_EQ(q.size(), 1u);  // the parent has no sequence
  // The child's offset is scaled by its parent: 100 + 2 * 10 = 120. Its Y offset is zero, so it
  // stays at the parent's 50.
  EXPECT_FLOAT_EQ(Corner(q[0]).first, 120);
  EXPECT_FLOAT_EQ(Corner(q[0]).second, 50);
  EXPECT_FLOAT_EQ(q[0][3].X - q[0][2].X, 20);  // 10 px wide, twice
  // Each white link of the chain takes one off every byte: (255 * 255) shr 8.
  for (const Vertex& v : q[0]) EXPECT_EQ(v.Color, 0xFDFDFDFDu);

  r.Ch(0)->SetVisible(false);  // a hidden ancestor hides the chain
  r.A->Draw(false);
  EXPECT_TRUE(r.Quads().empty());
}

TEST(AnimotionDrawTest, ScaleActsAlongTheScreenAxesAfterRotation) {
  Rig r;
  r.Ch(0)->SetAngle(90);
  r.Ch(1)->SetParent(r.Ch(0));
  r.Ch(1)->SetSeqId("box");  // 10 x 4
  r.Ch(1)->SetPivot(apLeftTop);
  r.Ch(1)->SetScaleX(2);
  r.A->Draw(false);
  const auto q = r.Quads();
  ASSERT_EQ(q.size(), 1u);
  // After the rotation vertex 2 need not be the top-left corner, so the size is measured from the
  // extremes of the four vertices.
  float minX = 1e9f, maxX = -1e9f, minY = 1e9f, maxY = -1e9f;
  for (const Vertex& v : q[0]) {
    minX = std::min(minX, v.X), maxX = std::max(maxX, v.X);
    minY = std::min(minY, v.Y), maxY = std::max(maxY, v.Y);
  }
  // The sprite's width runs down the screen, unscaled; its height runs
  // along the screen's x axis, which the scale stretches.
  EXPECT_NEAR(maxY - minY, 10, 1e-4);
  // The 10 x 4 box turned by 90 degrees is 4 wide on the screen, and the scale of 2 makes that 8.
  EXPECT_NEAR(maxX - minX, 8, 1e-4);
}

TEST(AnimotionDrawTest, PivotsAndColours) {
  Rig r;
  const auto& ch = r.Ch(0);
  ch->SetSeqId("big");  // 40 x 20
  ch->SetX(100);
  ch->SetY(100);
  ch->SetColor(0x80FF8040u);
  // The expected corner is the channel's position minus the pivot's offset within the 40 x 20
  // sprite. The centre gives (100 - 20, 100 - 10) = (80, 90), and the custom pivot (100 - 3, 100 -
  // 5) = (97, 95).
  const struct {
    uint8_t Pivot;
    float X, Y;
  } cases[] = {{apLeftMiddle, 100, 90}, {apLeftTop, 100, 100},    {apCenter, 80, 90}, {apLeftBottom, 100, 80},
               {apCenterTop, 80, 100},  {apBottomMiddle, 80, 80}, {apCustom, 97, 95}};
  // Set before the loop because a custom pivot can also switch the pivot kind, as the import does;
  // SetPivot then selects the kind for each case.
  ch->SetCustomPivot({3, 5});
  for (const auto& k : cases) {
    ch->SetPivot(k.Pivot);
    r.A->Draw(false);
    const auto q = r.Quads();
    ASSERT_EQ(q.size(), 1u);
    EXPECT_FLOAT_EQ(Corner(q[0]).first, k.X) << int(k.Pivot);
    EXPECT_FLOAT_EQ(Corner(q[0]).second, k.Y) << int(k.Pivot);
    // The colour is multiplied by white once, each byte becoming (b * 255) shr 8: 0x80 gives 127
    // (0x7F), 0xFF gives 0xFE and 0x40 gives 63 (0x3F).
    EXPECT_EQ(q[0][0].Color, 0x7FFE7F3Fu);
  }
}

TEST(AnimotionDrawTest, OverridesServeOneDrawing) {
  Rig r;
  const auto& ch = r.Ch(0);
  ch->SetSeqId("box");
  // The top byte 0xAA does not reach the vertex: alpha comes from the separate alpha override, and
  // the RGB bytes arrive exactly as given, without the usual loss of one.
  ch->SetRGBOverride(0xAA123456u);
  ch->SetAlphaOverride(0.5);
  ch->SetVisible(false);
  r.A->Draw(false);  // not drawn: the overrides wait
  ch->SetVisible(true);
  r.A->Draw(false);
  r.A->Draw(false);
  const auto q = r.Quads();
  ASSERT_EQ(q.size(), 2u);
  EXPECT_EQ(q[0][0].Color, 0x80123456u);  // Round(127,5) = 128
  EXPECT_EQ(q[1][0].Color, 0xFEFEFEFEu);
  ch->SetAlphaOverride(7);  // clamped
  r.A->Draw(false);
  // 7 is held at 1, giving alpha 0xFF. The RGB override was used up earlier, so those bytes are
  // plain white less one again.
  EXPECT_EQ(r.Quads()[0][0].Color, 0xFFFEFEFEu);
}

TEST(AnimotionDrawTest, FindsTheSpriteAgainAfterTheArtChanges) {
  Rig r;
  const auto& ch = r.Ch(0);
  ch->SetSeqId("box");
  ch->SetPivot(apLeftTop);
  const auto width = [&] {
    r.A->Draw(false);
    const auto q = r.Quads();
    // Using at() makes a draw that recorded no quad throw here instead of reading past the end.
    return q.at(0)[3].X - q.at(0)[2].X;
  };
  EXPECT_FLOAT_EQ(width(), 10);
  // The second draw has the same art generation as the first, so it must give the same sprite and
  // width.
  EXPECT_FLOAT_EQ(width(), 10);
  const uint32_t g = r.Art->Manager->Generation();
  r.Art->Manager->SetResourceSet("Other");  // frees "art", loads "other"
  EXPECT_NE(r.Art->Manager->Generation(), g);
  // The channel still has the same SeqId; the changed generation makes it look the name up again
  // and find the 30-pixel box.
  EXPECT_FLOAT_EQ(width(), 30);
  ch->SetSeqId("big");  // gone with its pool
  EXPECT_EQ(ErrorOf([&] { r.A->Draw(false); }), "TGResManager.GetSeq: Sequence \"big\" not found");
  r.Art->Manager->SetResourceSet("Art");
  // "big" has two frames, so 1 is the last valid index and 2 below throws when drawn, not when
  // set.
  ch->SetFrame(1);
  EXPECT_FLOAT_EQ(width(), 40);
  ch->SetFrame(2);
  EXPECT_THROW(r.A->Draw(false), std::out_of_range);
}

TEST(AnimotionDrawTest, CycleMadeInCodeRaisesWhenDrawn) {
  Rig r;
  r.Ch(0)->SetSeqId("box");
  r.Ch(0)->SetParent(r.Ch(1));
  r.Ch(1)->SetParent(r.Ch(0));
  EXPECT_EQ(ErrorOf([&] { r.A->Draw(false); }), "TGChannel.Draw: Parent chain longer than 32 channels");
  // A chain of exactly 32 draws.
  r.Ch(1)->SetParent(nullptr);
  // Channel 0 already has channel 1 as its parent, so linking 1 to 2 and on up to 30 to 31 gives a
  // chain of 32. Channel 0 alone has a sequence, hence the single quad.
  for (int32_t i = 1; i < 31; ++i) r.Ch(i)->SetParent(r.Ch(i + 1));
  r.A->Draw(false);
  EXPECT_EQ(r.Quads().size(), 1u);
}

TEST(AnimotionDrawTest, ParentsAndSegmentsDoNotKeepChannelsAlive) {
  std::weak_ptr<IGActiveChannel> c0;
  IGSegmentPtr kept;
  {
    Rig r;
    // The two channels are each other's parent. Owning links would form a cycle that keeps both
    // alive after Clear, and the weak pointer below would not expire.
    r.Ch(0)->SetParent(r.Ch(1));
    r.Ch(1)->SetParent(r.Ch(0));
    // The segment is held outside the block, so it outlives its channel, the animotion and the
    // rig; the calls at the end must cope with that.
    kept = r.A->AddMotion(0);
    c0 = r.Ch(0);
    r.A->Clear();
  }
  EXPECT_TRUE(c0.expired());
  kept->SetLoopStart(true);  // its channel is gone: nothing to act on
  kept->Apply(0);
}

}  // namespace
