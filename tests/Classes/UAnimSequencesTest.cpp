// Sequences: where a play time lands in the animation set, when a sequence
// has finished, its flags and the errors of a broken table.
#include <gtest/gtest.h>

#include "CoreErrors.h"
#include "UAnimSequences.h"
#include "UGXML.h"

namespace {

using testsupport::ErrorOf;

// Builds small sequence tables from inline XML and checks the times, finished states, flags,
// indices and errors that come back. Every test gets its manager here: the body is pasted
// unescaped into a root element carrying the frame rate, so it must already be valid XML. Fps is
// text so that a test can also pass a rate that has to be refused.
TAnimSequenceManager Make(const std::string& Body, const std::string& Fps = "25") {
  return TAnimSequenceManager(*UGXML::LoadXML("<S Fps=\"" + Fps + "\">" + Body + "</S>"));
}

TEST(AnimSequences, TimesFinishedAndLoopsOverATable) {
  const TAnimSequenceManager m = Make(
      R"(<Sequence Name="Run" Start="50" End="100"/>
         <Sequence Name="Loop" Start="50" End="100" Loop="75"/>
         <Sequence Name="Back" Start="100" End="50"/>
         <Sequence Name="BackLoop" Start="100" End="50" Loop="75"/>
         <Sequence Name="Pose" Start="50" End="50"/>
         <Sequence Name="Bare" Start="30"/>
         <Sequence Name="AtEnd" Start="50" End="100" Loop="100"/>)");
  // T is the play time in seconds since the sequence began; Time is the expected position in the
  // animation set, also in seconds.
  struct Case {
    const char* Name;
    float T, Time;
    bool Finished;
  };
  // Frames divide by 25, so Run covers 2 to 4 s. Loop at 2.5 reaches 4.5, and the 0.5 past the end
  // carries on from the loop point at 3, giving 3.5. BackLoop mirrors this downwards: 4 - 2.5 =
  // 1.5, 0.5 past the end at 2, so 3 - 0.5 = 2.5. Landing exactly on the end is not yet finished.
  const Case cases[] = {
      {"Run", 0, 2.0f, false},         {"Run", -1, 2.0f, false},    {"Run", 1.0f, 3.0f, false},
      {"Run", 2.0f, 4.0f, false},      {"Run", 2.01f, 4.0f, true},  {"Run", 5, 4.0f, true},
      {"Loop", 2.5f, 3.5f, false},     {"Loop", 1.0f, 3.0f, false}, {"Loop", 50, 3.0f, false},
      {"Back", 1.0f, 3.0f, false},     {"Back", 2.0f, 2.0f, false}, {"Back", 3, 2.0f, true},
      {"BackLoop", 2.5f, 2.5f, false}, {"Pose", 0, 2.0f, true},     {"Pose", 9, 2.0f, true},
      {"Bare", 4, 1.2f, true},         {"AtEnd", 7, 4.0f, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.Name) + " at " + std::to_string(c.T));
    EXPECT_NEAR(m.GetAnimTime(c.Name, c.T), c.Time, 1e-5);
    EXPECT_EQ(m.Finished(c.Name, c.T), c.Finished);
  }
  EXPECT_TRUE(m.SequenceLooped("Loop"));
  EXPECT_TRUE(m.SequenceLooped("BackLoop"));
  EXPECT_FALSE(m.SequenceLooped("AtEnd"));  // a loop point at the end holds there
  EXPECT_FALSE(m.SequenceLooped("Pose"));
  EXPECT_TRUE(m.Sequence(m.IndexOf("Pose")).Static);
  // A pose does not keep its End of 50, so check Static before relying on End.
  EXPECT_EQ(m.Sequence(m.IndexOf("Pose")).End, 0);
}

TEST(AnimSequences, FlagsIgnoreLetterCaseNamesDoNot) {
  const TAnimSequenceManager m = Make(
      R"(<Sequence Name="Shield" Start="1"><Attr Name="DrawShield"/><Attr Name="drawshield"/><Attr Name="B"/></Sequence>
         <Sequence Name="Plain" Start="2"/>
         <Sequence Name="Shield" Start="3"/>)");
  EXPECT_TRUE(m.CheckFlag("Shield", "DRAWSHIELD"));
  EXPECT_TRUE(m.CheckFlag("Shield", "b"));
  EXPECT_FALSE(m.CheckFlag("Shield", "DrawFlag"));
  EXPECT_FALSE(m.CheckFlag("Plain", "DrawShield"));
  // DrawShield and drawshield count as one flag, leaving that and B.
  EXPECT_EQ(m.Sequence(0).Attrs.size(), 2u);  // the duplicate dropped
  EXPECT_EQ(m.IndexOf("Shield"), 0);          // the first of two
  EXPECT_EQ(m.IndexOf("Plain"), 1);
  EXPECT_EQ(m.IndexOf("shield"), -1);
  EXPECT_EQ(m.IndexOf(""), -1);
}

TEST(AnimSequences, ErrorsNameTheSequenceAndTheOperation) {
  const TAnimSequenceManager m = Make(R"(<Sequence Name="A" Start="1"/>)");
  EXPECT_EQ(ErrorOf([&] { m.GetAnimTime("a", 0); }),
            "TAnimSequenceManager.GetAnimTime: Sequence a not found");
  // The message for Finished carries the name GetAnimTime, and this text pins that.
  EXPECT_EQ(ErrorOf([&] { m.Finished("B", 0); }), "TAnimSequenceManager.GetAnimTime: Sequence B not found");
  EXPECT_EQ(ErrorOf([&] { m.CheckFlag("B", "X"); }), "TAnimSequenceManager.CheckFlag: Sequence B not found");
  EXPECT_EQ(ErrorOf([&] { m.SequenceLooped("B"); }),
            "TAnimSequenceManager.SequenceLooped: Sequence B not found");
  EXPECT_EQ(ErrorOf([] { Make(R"(<Sequence Name="F" Start="10" End="20" Loop="21"/>)"); }),
            "TAnimSequenceManager.Create: In Sequence F LoopTime > EndTime");
  // A reversed sequence runs down from 20 to 10, so a loop point of 9 lies beyond its end.
  EXPECT_EQ(ErrorOf([] { Make(R"(<Sequence Name="R" Start="20" End="10" Loop="9"/>)"); }),
            "TAnimSequenceManager.Create: In Sequence (rev) R LoopTime < EndTime");
  // A loop point is not read for a pose.
  EXPECT_EQ(ErrorOf([] { Make(R"(<Sequence Name="P" Start="20" End="20" Loop="99"/>)"); }), "(no error)");
  for (const char* fps : {"0", "-25"})
    EXPECT_EQ(ErrorOf([&] { Make(R"(<Sequence Name="A" Start="1"/>)", fps); }),
              "TAnimSequenceManager.Create: Fps must be greater than 0");
  // Only the presence of an error is checked here, not its wording.
  EXPECT_NE(ErrorOf([] { Make(R"(<Sequence Name="A"/>)"); }), "(no error)");  // Start is required
}

}  // namespace
