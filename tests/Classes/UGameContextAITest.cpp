// The computer opponent on the match rig: its skill and tuning blocks, the
// bonus script (conditions, held choices, the draw) and its checks, the
// sorted check points, the planned throw in its situations with the aiming
// error off, the rack helpers, the pickups it passes by, the aiming error
// itself and the rubber ball's target.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "CoreErrors.h"
#include "GameDataRig.h"
#include "MatchRig.h"
#include "UAIStuff.h"
#include "UBall.h"
#include "UBonusItem.h"
#include "UGUtils.h"
#include "UGXML.h"
#include "UGameContext.h"
#include "UGameData.h"
#include "UQuibb.h"
#include "URocketArea.h"
#include "UShootBallState.h"
#include "UThrowStates.h"
#include "UTrackObjects.h"

namespace {

using testsupport::ErrorOf;
using testsupport::FixtureLevel;
using testsupport::MatchRig;
using testsupport::ScriptedDraws;

// The helpers are static and work on one match shared by all tests, this fixture's and those of
// the turn tests derived from it. Whatever a test changes there stays until SetUp or the test
// itself puts it back, so a new test has to check that SetUp covers what it touches.
struct AITest : ::testing::Test {
  // The computer's blocks with the aiming error off and every chance of
  // planning certain but the strike line's (a draw below 0.5 throws it);
  // block 3, for no skill the game gives, has an aiming error.
  static MatchRig& Rig() {
    static MatchRig rig("ai", nullptr, 7, [] {
      std::string blocks;
      // One block is written for each skill, in order from 0. Each has its own RubberBallControl,
      // so reading that one value tells which block was picked: 40 for skill 0, 25 for 1, 15 for 2
      // and 10 for 3. Decimals are written with a comma.
      for (const char* k : {"40", "25", "15", "10"}) {
        const bool noisy = std::string(k) == "10";
        blocks += std::string(
                      "<AISettings BonusPass=\"1\" ObstaclePass=\"1\" MagnetPass=\"1\" ScratchPass=\"1\" "
                      "OilPass=\"1\" StrikeChance=\"0,5\" RocketMinSteps=\"1\" RocketMaxSteps=\"3\" "
                      "RocketRandom=\"0\" BadControlAfterOil=\"1,5\" RubberBallControl=\"") +
                  k + "\" " +
                  (noisy ? "CommonRandomX1=\"4\" CommonRandomX2=\"6\" CommonRandomY=\"10\""
                         : "CommonRandomX1=\"0\" CommonRandomX2=\"0\" CommonRandomY=\"0\"") +
                  "/>";
      }
      testsupport::WriteFile("game/AISettings.xml", blocks);
    });
    // A static initialised by a lambda, so the resource set is loaded once, after the rig exists,
    // and not at each call.
    static const bool artLoaded = [] {
      rig.Game->Resources->SetResourceSet("Level01");
      return true;
    }();
    (void)artLoaded;
    return rig;
  }
  static TGameContext& M() { return Rig().Match(); }
  static int32_t B(TBonus Which) { return M().BonusIndex(Which); }

  // A match of the guest against a computer at Skill, with a full rack at
  // the lane's full width, no bonus, no pickup, no lane object, and every
  // block's aiming error off and every chance of planning certain.
  void SetUp() override {
    // Players and level come first, because the rack, the turns, the script and the check points
    // are then set up on top of them.
    Rig().Players(2);
    Rig().LoadLevel(FixtureLevel());
    M().Turns().ForceForTest({.DiceMode = false});
    M().NewRack();
    SetSkill(1);
    M().Opponent().UseBonusScript(ShippedScript());
    M().Bonuses().SetPanelPlayer(1);
    M().Turns().ForceForTest({.Player = 1, .Frame = 0, .Throw = 0});
    M().AIClearCheckPoints();
  }
  void TearDown() override { M().Opponent().UseBonusScript(ShippedScript()); }

  // Taken from the loaded game configuration at each call. Tests put scripts of their own into the
  // opponent, and this one is set back before and after each test.
  static IGXMLNodePtr ShippedScript() {
    return Rig().Game->FGameConfig->GetCollection("AIChoosesGoodBonus")->Item(0);
  }
  // The skill is read when it is asked for, so a test can change it between two calls without
  // loading anything again.
  static void SetSkill(int32_t K) { Rig().Game->FSkillOverride = K; }
  // Fills the slots from the first one up and leaves later slots alone. A second call with fewer
  // bonuses does not clear the rest, so tests that go through several sets empty the slots or
  // start a new rack in between.
  static void Activate(std::initializer_list<TBonus> Bonuses) {
    size_t slot = 0;
    for (const TBonus b : Bonuses) M().Bonuses().SetSlotForTest(slot++, M().BonusIndex(b));
  }
  // Only the count says how many bonuses are held; entries behind it keep their old values. The
  // order matters, since the computer's choice is given as a place in this list and not as a bonus
  // index.
  static void Hold(int32_t Player, const std::vector<int32_t>& Bonuses) {
    TPlayerRec& p = M().Turns().RecordForTest(Player);
    p.BonusCount = int32_t(Bonuses.size());
    for (size_t i = 0; i < Bonuses.size(); ++i) p.Bonuses[i] = Bonuses[i];
  }
  // Only the quibbs with these numbers stay in the rack.
  static void Keep(std::initializer_list<int32_t> Numbers) {
    // Goes from the back because FreeQuibb takes a place in the list, and freeing one shifts those
    // behind it. The numbers to keep are the quibbs' own and not their places. The test before the
    // decrement also ends the loop at once for an empty list.
    for (size_t i = M().Quibbs().size(); i-- > 0;)
      if (std::find(Numbers.begin(), Numbers.end(), M().Quibbs()[i]->Index) == Numbers.end())
        M().FreeQuibb(i, true);
  }
  // The world point at lane coordinates (X across, Y along).
  static TGVector3 World(float X, float Y, float Z = 0) {
    // Starts at the throw position and goes Y along the lane and X across it. Z is then set
    // outright and not added, so a point's height does not depend on that of the throw position.
    // LanePoint leads back to the same X and Y.
    TGVector3 p = UGUtils::Vec3AddScaled(
        UGUtils::Vec3AddScaled(M().Tuning().FThrowPosition, M().Tuning().FLaneForward, Y),
        M().Tuning().FLaneSide, X);
    p.Z = Z;
    return p;
  }
  static TBonusItem& AddPickup(TBonus Which, float X, float Y) {
    auto item = std::make_unique<TBonusItem>(*Rig().Game);
    item->Position = World(X, Y, 10);
    item->Bonus = M().BonusIndex(Which);
    // The match owns the pickup from here on; the reference is good for as long as the match keeps
    // it.
    return M().AddBonusItemForTest(std::move(item));
  }
  template <class T>
  static T& AddLaneObject() {
    auto o = std::make_unique<T>(*Rig().Game, M().World(), M().Space(), M().Tuning().FLaneForward,
                                 M().Tuning().FLaneSide, M().Particles(), M().ParticlesMul());
    // The reference is taken before the move, since the pointer is empty afterwards. The object
    // itself stays where it is on the heap, so the caller can still place it.
    T& ref = *o;
    M().AddTrackObject(std::move(o));
    return ref;
  }
  static TGVector2 Lane(const TGVector3& P) {
    const TGVector3 l = UAIStuff::LanePoint(M(), P);
    return {l.X, l.Y};
  }
  static TGVector2 LaneOf(int32_t Quibb) { return Lane(M().QuibbByNumber(Quibb)->Position); }
  static std::vector<TGVector2> Plan() {
    // Adds to the points already there and clears nothing, so a test that plans more than once has
    // to clear them before each plan.
    M().AISetCheckPoints();
    return M().Opponent().CheckPoints();
  }
};

// The sizes are compared first, so the loop can index both lists. Each coordinate may be off by a
// thousandth, which covers the float error of going from the lane to the world and back.
MATCHER_P(PointsNear, Expected, "") {
  if (arg.size() != Expected.size()) return false;
  for (size_t i = 0; i < arg.size(); ++i)
    if (std::fabs(arg[i].X - Expected[i].X) > 1e-3f || std::fabs(arg[i].Y - Expected[i].Y) > 1e-3f)
      return false;
  return true;
}

std::string Show(const std::vector<TGVector2>& Points) {
  std::string s;
  // Appended piece by piece: "(" put before a temporary string makes GCC 12
  // at -O3 warn of an overlap (-Wrestrict) that cannot happen.
  for (const TGVector2& p : Points) {
    s += "(";
    s += UGUtils::FloatToText(p.X) + " " + UGUtils::FloatToText(p.Y);
    s += ")";
  }
  return s;
}

// ------------------------------------------------------------ skill and tuning

TEST_F(AITest, TheSkillOfAComputerSecondPlayerPicksItsBlockEvenWhileTheHumanThrows) {
  M().Turns().ForceForTest({.Player = 0});
  // Skill 2 is asked for at both ends of the table, with others in between, so a block remembered
  // from an earlier question would show.
  const struct {
    int32_t Skill;
    float Control;
  } cases[] = {{2, 15}, {0, 40}, {1, 25}, {2, 15}};
  for (const auto& c : cases) {
    SetSkill(c.Skill);
    EXPECT_EQ(M().AISkill(), c.Skill);
    EXPECT_EQ(M().AIFloatSetting("RubberBallControl"), c.Control) << c.Skill;
    EXPECT_EQ(M().AIIntSetting("RocketMaxSteps"), 3);
  }
  // A human second player, or none, leaves block 0.
  M().Turns().RecordForTest(1).IsComputer = false;
  EXPECT_EQ(M().AISkill(), 0);
  EXPECT_EQ(M().AIFloatSetting("RubberBallControl"), 40);
  M().Turns().RecordForTest(1).IsComputer = true;
  M().Turns().ForceForTest({.PlayerCount = 1});
  EXPECT_EQ(M().AISkill(), 0);
  // The number of players is put back because the match is shared.
  M().Turns().ForceForTest({.PlayerCount = 2});
}

TEST_F(AITest, ASkillWithoutABlockRaisesFromTheSettingAskedFor) {
  // Four blocks were written, for skills 0 to 3, so 4 is the first without one. The error names
  // the call that asked, which is why both kinds of setting are tried.
  SetSkill(4);
  EXPECT_EQ(ErrorOf([] { M().AIFloatSetting("BonusPass"); }),
            "TGameContext.AIFloatSetting: no AISettings block for skill 4");
  EXPECT_EQ(ErrorOf([] { M().AIIntSetting("RocketMinSteps"); }),
            "TGameContext.AIIntSetting: no AISettings block for skill 4");
  SetSkill(1);
  EXPECT_THROW(M().AIFloatSetting("NoSuchSetting"), std::exception);
}

// ------------------------------------------------------------ the bonus script

TEST_F(AITest, ScriptChecksNameTheScriptAndTheUnknownBonus) {
  // A Choose directly under the root does not count as a block. The last case has its mistake in
  // the second choice of the second block, so the check must get past an empty If and the
  // permitted "None" to find it.
  const struct {
    const char* Script;
    const char* Error;
  } cases[] = {
      {"<S/>", "Script [Test] does not have any blocks"},
      {"<S><Choose Bonus=\"Boxer\" Chance=\"1\"/></S>", "Script [Test] does not have any blocks"},
      {"<S><If Active=\"Boxr\"/></S>", "unknown bonus [Boxr] in script [Test]"},
      {"<S><If/><If><Choose Bonus=\"None\" Chance=\"1\"/><Choose Bonus=\"Rockets\" Chance=\"1\"/></If></S>",
       "unknown bonus [Rockets] in script [Test]"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Script);
    const IGXMLNodePtr node = UGXML::LoadXML(c.Script);
    EXPECT_EQ(ErrorOf([&] { M().ValidateAIChooseScript("Test", *node); }),
              std::string("TGameContext.ValidateAIChooseScript: ") + c.Error);
  }
  // "Active2" is not checked, and "None" is no bonus name to check.
  const IGXMLNodePtr fine = UGXML::LoadXML(
      "<S><If Active=\"Oil\" Active2=\"Whatever\"><Choose Bonus=\"None\" Chance=\"1\"/></If></S>");
  EXPECT_EQ(ErrorOf([&] { M().ValidateAIChooseScript("Test", *fine); }), "(no error)");
  // The shipped script passes at the start and uses every kind of condition.
  const IGXMLNodePtr shipped = ShippedScript();
  const IGXMLCollectionPtr blocks = shipped->GetCollection("If");
  EXPECT_GE(blocks->Count(), 4);
  for (const char* kind : {"Active", "Active2", "FirstThrow", "Skill", "Bonuses", "BoxerConditions"}) {
    bool used = false;
    // Gathers over all blocks, since a kind of condition need only appear in one of them.
    for (int32_t i = 0; i < blocks->Count(); ++i) used |= blocks->Item(i)->HasAttribute(kind);
    EXPECT_TRUE(used) << kind;
  }
}

TEST(AIScript, ABrokenScriptStopsTheStart) {
  // Must match the text in the fixture's configuration character for character. If it did not,
  // find would give npos and replace would throw before the rig was even made.
  const std::string script =
      "<AIChoosesGoodBonus><If><Choose Bonus=\"None\" Chance=\"1\"/></If></AIChoosesGoodBonus>";
  const struct {
    const char* Script;
    const char* Error;
  } cases[] = {
      {"<AIChoosesGoodBonus><If><Choose Bonus=\"Large bal\" Chance=\"1\"/></If></AIChoosesGoodBonus>",
       "TGameContext.ValidateAIChooseScript: unknown bonus [Large bal] in script [AIChoosesGoodBonus]"},
      {"<AIChoosesGoodBonus/>",
       "TGameContext.ValidateAIChooseScript: Script [AIChoosesGoodBonus] does not have any blocks"},
  };
  int32_t n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Script);
    std::string body = testsupport::kFixtureGameBody + testsupport::FixtureMatchBlock();
    body.replace(body.find(script), script.size(), c.Script);
    // Each case gets a numbered directory of its own, so the files of one start cannot reach the
    // next.
    testsupport::GameDataRig rig(testsupport::MakeTempDir("aiscript" + std::to_string(n++)),
                                 testsupport::FixtureGameConfig(testsupport::kFixtureGameAttrs, body));
    EXPECT_EQ(testsupport::AnyErrorOf([&] { rig.Start(); }), c.Error);
  }
}

TEST_F(AITest, TheFirstBlockWhoseConditionsHoldDecides) {
  M().Opponent().UseBonusScript(
      UGXML::LoadXML("<S>"
                     "<If Active=\"Oil\" Active2=\"Magnet\"><Choose Bonus=\"Boxer\" Chance=\"1\"/></If>"
                     "<If FirstThrow=\"1\"><Choose Bonus=\"Rocket\" Chance=\"1\"/></If>"
                     "<If Skill=\"2\"><Choose Bonus=\"Large ball\" Chance=\"1\"/></If>"
                     "<If Bonuses=\"3\"><Choose Bonus=\"Extra speed\" Chance=\"1\"/></If>"
                     "<If BoxerConditions=\"1\"><Choose Bonus=\"Sand ball\" Chance=\"1\"/></If>"
                     "<If Active=\"Scratch\"/>"
                     "<If><Choose Bonus=\"Rubber ball\" Chance=\"1\"/></If>"
                     "</S>"));
  // Held: 0 Boxer, 1 Rocket, 2 Large ball, 3 Extra speed, 4 Sand ball, 5
  // Rubber ball, 6 Oil (bad: not counted among the good ones).
  Hold(1, {B(TBonus::Boxer), B(TBonus::Rocket), B(TBonus::LargeBall), B(TBonus::ExtraSpeed),
           B(TBonus::SandBall), B(TBonus::RubberBall), B(TBonus::Oil)});
  // Expected is a place in the held list. The first case activates Magnet before Oil although the
  // script names them the other way round, so the slots' order must not matter. The case with
  // three good bonuses holds four, Oil being left out of the count, and takes Extra speed at place
  // 0.
  const struct {
    const char* Situation;
    std::function<void()> Set;
    int32_t Expected;
  } cases[] = {
      {"both bonuses active",
       [] {
         Activate({TBonus::Magnet, TBonus::Oil});
       },
       0},
      {"the first throw of a rack", [] { M().Turns().ForceForTest({.FirstThrowOfFrame = true}); }, 1},
      {"skill 2", [] { SetSkill(2); }, 2},
      {"three good bonuses held",
       [] {
         Hold(1, {B(TBonus::ExtraSpeed), B(TBonus::Oil), B(TBonus::Boxer), B(TBonus::RubberBall)});
       },
       0},
      {"the wide split",
       [] {
         Keep({3, 5, 9});
       },
       4},
      {"an empty block ends the search", [] { Activate({TBonus::Scratch}); }, -1},
      {"only oil active", [] { Activate({TBonus::Oil}); }, 5},
      {"nothing holds", [] {}, 5},
  };
  // Copied out first, because one of the cases replaces the held bonuses and the later ones need
  // them back.
  const std::vector<int32_t> held(M().Turns().Record(1).Bonuses.begin(),
                                  M().Turns().Record(1).Bonuses.begin() + 7);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Situation);
    SetSkill(1);
    M().Turns().ForceForTest({.FirstThrowOfFrame = false});
    M().Bonuses().FreeSlots();
    M().NewRack();
    // Cleared again after the new rack, so the block for a first throw can only match in the case
    // that sets the flag itself.
    M().Turns().ForceForTest({.FirstThrowOfFrame = false});
    Hold(1, held);
    c.Set();
    // The deciding blocks offer at most one choice each, so the draw cannot change the result and
    // only the search through the blocks is tested.
    ScriptedDraws draws({0.5});
    EXPECT_EQ(M().AIChooseBonus(), c.Expected);
  }
  // Split left standing but with another quibb beside it: no boxer block.
  M().NewRack();
  M().Turns().ForceForTest({.FirstThrowOfFrame = false});
  Keep({3, 5, 4});
  ScriptedDraws draws({0.5});
  EXPECT_EQ(M().AIChooseBonus(), 5);
}

TEST_F(AITest, OnlyHeldChoicesAreDrawnAndTheFirstHeldPlaceIsGiven) {
  M().Opponent().UseBonusScript(UGXML::LoadXML(
      "<S><If><Choose Bonus=\"None\" Chance=\"100\"/><Choose Bonus=\"Boxer\" Chance=\"1\"/>"
      "<Choose Bonus=\"Rocket\" Chance=\"0\"/><Choose Bonus=\"Large ball\" Chance=\"3\"/></If></S>"));
  Hold(1, {B(TBonus::Oil), B(TBonus::LargeBall), B(TBonus::Boxer), B(TBonus::LargeBall), B(TBonus::Rocket)});
  // Shares: Boxer 0.25, Rocket 0, Large ball 0.75; "None" takes no part.
  const struct {
    // The draw is held against the running sum of the shares: 0.2499 is still below Boxer's 0.25,
    // while 0.25 itself already goes to the Large ball. That one is held at places 1 and 3, and
    // the first is given.
    double Draw;
    int32_t Expected;
  } cases[] = {{0, 2}, {0.2499, 2}, {0.25, 1}, {0.9999, 1}};
  for (const auto& c : cases) {
    ScriptedDraws draws({c.Draw});
    EXPECT_EQ(M().AIChooseBonus(), c.Expected) << c.Draw;
  }
  // Nothing held that the block offers, or chances adding to nothing.
  Hold(1, {B(TBonus::Oil), B(TBonus::Rocket)});
  EXPECT_EQ(M().AIChooseBonus(), -1);
  Hold(1, {});
  EXPECT_EQ(M().AIChooseBonus(), -1);
}

TEST_F(AITest, ADrawAboveTheLastShareAfterRoundingTakesTheLastChoice) {
  // Seven shares of 1/7 add up to a hair below 1.
  M().Opponent().UseBonusScript(UGXML::LoadXML(
      "<S><If><Choose Bonus=\"Large ball\" Chance=\"1\"/><Choose Bonus=\"Boxer\" Chance=\"1\"/>"
      "<Choose Bonus=\"Small runners\" Chance=\"1\"/><Choose Bonus=\"Extra speed\" Chance=\"1\"/>"
      "<Choose Bonus=\"Large quibbs\" Chance=\"1\"/><Choose Bonus=\"Rocket\" Chance=\"1\"/>"
      "<Choose Bonus=\"Rubber ball\" Chance=\"1\"/></If></S>"));
  Hold(1, {B(TBonus::LargeBall), B(TBonus::Boxer), B(TBonus::SmallRunners), B(TBonus::ExtraSpeed),
           B(TBonus::LargeQuibbs), B(TBonus::Rocket), B(TBonus::RubberBall)});
  // The largest double below 1 lies above the summed shares, so no share claims it. The last
  // choice, held at place 6, must take it, or the draw would end without a result.
  ScriptedDraws draws({std::nextafter(1.0, 0.0)});
  EXPECT_EQ(M().AIChooseBonus(), 6);
}

// ------------------------------------------------------------ check points

TEST_F(AITest, CheckPointsStaySortedAlongTheLaneAndAreLogged) {
  std::vector<std::string> log;
  // The sink refers to the local list, so the old one is put back before the checks and long
  // before the list goes away.
  auto old = UGUtils::SetLogSink([&](const std::string& T) { log.push_back(T); });
  M().AIClearCheckPoints();
  M().AIAddCheckPoint({1.5f, 700});
  M().AIAddCheckPoint({-2, 200});
  // Has the same distance as the first point and must come after it, so equal distances keep the
  // order in which they were added. The log follows the order of the calls and not the sorted one.
  M().AIAddCheckPoint({3, 700});
  M().AIAddCheckPoint({4, 450});
  M().AIAddWorldCheckPoint(World(-7.25f, 100, 30));
  UGUtils::SetLogSink(old);
  EXPECT_THAT(M().Opponent().CheckPoints(),
              PointsNear(std::vector<TGVector2>{{-7.25f, 100}, {-2, 200}, {4, 450}, {1.5f, 700}, {3, 700}}));
  EXPECT_EQ(log, (std::vector<std::string>{"AIClearCheckPoints", "AIAddCheckPoint: 1,5 700",
                                           "AIAddCheckPoint: -2 200", "AIAddCheckPoint: 3 700",
                                           "AIAddCheckPoint: 4 450", "AIAddCheckPoint: -7,25 100"}));
}

// ------------------------------------------------------------ the plan

TEST_F(AITest, EachSkillAimsAtItsTargetAlongAStraightLine) {
  // The straight line's draws: x1, y1, x2, y2 (here at their ranges'
  // middles), then the target's aiming error.
  const TGVector2 head = LaneOf(0);
  // The middle of the three front quibbs. Skill 2 aims there, so that the ball goes in between
  // them, where the weaker skills aim at the head quibb itself.
  const TGVector3 pocket = UGUtils::Vec3Scale(
      UGUtils::Vec3Add(UGUtils::Vec3Add(M().QuibbByNumber(0)->Position, M().QuibbByNumber(1)->Position),
                       M().QuibbByNumber(2)->Position),
      1.0f / 3);
  const struct {
    int32_t Skill;
    TGVector2 Target;
  } cases[] = {{0, head}, {1, head}, {2, Lane(pocket)}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Skill);
    SetSkill(c.Skill);
    M().AIClearCheckPoints();
    // Four draws place the two points of the straight line and the fifth goes to the aiming error.
    // The check that none is left over makes a plan that draws more or less often fail, even when
    // its points come out right.
    ScriptedDraws draws({0.5, 0.5, 0.5, 0.5, 0.5});
    EXPECT_THAT(Plan(), PointsNear(std::vector<TGVector2>{{c.Target.X, 250}, {c.Target.X, 550}, c.Target}))
        << Show(M().Opponent().CheckPoints());
    EXPECT_EQ(draws.Left(), 0u);
  }
  // The weakest goes for the front-most quibb, the others for the one with
  // most behind it; a small ball aims at the quibb itself.
  Keep({4, 5, 8, 9});
  SetSkill(0);
  M().AIClearCheckPoints();
  EXPECT_NEAR(Plan().back().X, LaneOf(4).X, 1e-3f);
  SetSkill(1);
  M().AIClearCheckPoints();
  EXPECT_NEAR(Plan().back().X, LaneOf(5).X, 1e-3f);
  Activate({TBonus::SmallBall});
  SetSkill(2);
  M().AIClearCheckPoints();
  EXPECT_NEAR(Plan().back().X, LaneOf(5).X, 1e-3f);
}

TEST_F(AITest, DiceAimAtThoseThrownAndARocketPlansNothing) {
  M().Turns().ForceForTest({.DiceMode = true});
  M().FreeAllQuibbs();
  // With no die on the lane yet, the aim comes from the draws alone and lands in the middle.
  M().SetCurrentBall(&M().CreateBall());
  ScriptedDraws draws({0.5, 0.9, 0.5, 0.25});
  M().AISetCheckPoints();
  EXPECT_THAT(M().Opponent().CheckPoints(), PointsNear(std::vector<TGVector2>{{0, 504}}))
      << Show(M().Opponent().CheckPoints());
  TBall& first = *M().CurrentBall();
  // The die thrown first is put at 20 across and 600 along. The next one takes over its X and aims
  // a little short of it, at 597.5.
  first.SetPosition(World(20, 600, 5));
  M().SetCurrentBall(&M().CreateBall());
  M().AIClearCheckPoints();
  M().AISetCheckPoints();
  EXPECT_THAT(M().Opponent().CheckPoints(), PointsNear(std::vector<TGVector2>{{20, 597.5f}}))
      << Show(M().Opponent().CheckPoints());

  // Back from the dice to a standing rack, so that the empty plan is due to the rocket and not to
  // a lack of targets.
  M().Turns().ForceForTest({.DiceMode = false});
  M().NewRack();
  Activate({TBonus::Rocket});
  M().AIClearCheckPoints();
  EXPECT_TRUE(Plan().empty());
}

TEST_F(AITest, StrikeLinesSweepAFullRack) {
  // Marks the cases without a strike line. Their plan is only checked to end at the rack, beyond
  // 800, since the points before that depend on the target.
  const TGVector2 none{9999, 9999};
  const struct {
    // The line starts on one side and crosses to the other, {20, 670} to {-5, 880} when the coin
    // gives +1. After a pickup at -15 it is mirrored, {-20, 670} to {5, 880}, so the side the ball
    // is already on takes the place of the coin.
    const char* Situation;
    int32_t Skill;
    std::vector<TBonus> Active;
    bool Pickup;  // one on the left first
    std::vector<TGVector2> Line;
  } cases[] = {
      {"flags at skill 2", 2, {TBonus::Flags}, false, {{20, 670}, {-5, 880}}},
      {"flags after a pickup on the left", 2, {TBonus::Flags}, true, {{-15, 400}, {-20, 670}, {5, 880}}},
      {"flags at skill 1 with a large ball",
       1,
       {TBonus::Flags, TBonus::LargeBall},
       false,
       {{7.5f, 700}, {7.5f, 880}}},
      {"flags at skill 2 on a narrowed lane",
       2,
       {TBonus::Flags, TBonus::LargeRunners},
       false,
       {{7.5f, 700}, {7.5f, 880}}},
      {"the sweeping line at skill 2", 2, {}, false, {{10, 700}, {0, 840}}},
      {"flags at skill 1 keep the target", 1, {TBonus::Flags}, false, {none}},
      {"the sweeping line not with a small ball", 2, {TBonus::SmallBall}, false, {none}},
      {"the sweeping line not on a narrowed lane", 2, {TBonus::LargeRunners}, false, {none}},
      {"no line for gloves", 2, {TBonus::Flags, TBonus::Boxer}, false, {none}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Situation);
    M().NewRack();
    M().Bonuses().FreeSlots();
    for (size_t i = 0; i < c.Active.size(); ++i) M().Bonuses().SetSlotForTest(i, B(c.Active[i]));
    if (c.Pickup) AddPickup(TBonus::LargeBall, -15, 400);
    SetSkill(c.Skill);
    M().AIClearCheckPoints();
    // The pickup's pass and its error; or the strike chance (where it is
    // drawn) and the coin, both below 0.5 (the coin gives +1), then whatever
    // the target needs.
    ScriptedDraws draws(c.Pickup ? std::vector<double>{0, 0.5}
                                 : std::vector<double>{0.25, 0.25, 0.5, 0.5, 0.5, 0.5, 0.5});
    const std::vector<TGVector2> plan = Plan();
    if (c.Line[0].X == none.X) {
      ASSERT_FALSE(plan.empty());
      EXPECT_GT(plan.back().Y, 800) << "the target ends the plan: " << Show(plan);
    } else {
      EXPECT_THAT(plan, PointsNear(c.Line)) << Show(plan);
    }
  }
}

TEST_F(AITest, ATargetBeyondTheLaneEdgeIsComeAtFromTheEdge) {
  // E = 880 - 100 - 350: the edge is reached at E + 50.
  for (const int32_t quibb : {9, 6}) {
    SCOPED_TRACE(quibb);
    M().NewRack();
    // Half of this width is 15. The check below makes sure that the quibb really stands further
    // out, or the case would test an ordinary target.
    M().SetTrackWidth(30);
    Keep({quibb});
    SetSkill(0);
    M().AIClearCheckPoints();
    const TGVector2 target = LaneOf(quibb);
    ASSERT_GT(std::fabs(target.X), 15);
    EXPECT_THAT(Plan(), PointsNear(std::vector<TGVector2>{{target.X > 0 ? 5.0f : -5.0f, 480}, target}))
        << Show(M().Opponent().CheckPoints());
  }
}

TEST_F(AITest, DetoursPassSandpaperOilObstaclesAndMagnets) {
  SetSkill(2);
  // Plans once with nothing in the way and keeps the last point. The cases at skill 2 must still
  // end there, whatever detour comes before it.
  const TGVector2 pocket = [] {
    M().AIClearCheckPoints();
    ScriptedDraws draws({0.5, 0.5, 0.5, 0.5, 0.5});
    return Plan().back();
  }();
  // The full width, so the lane's edges are at -35 and 35. Detours go through the middle of the
  // gap beside an object: sandpaper at 0 reaches to 13, and (13 + 35) / 2 = 24. Oil at 0 reaches
  // to 10, which gives 22.5.
  const float w = 70;
  struct TCase {
    const char* Situation;
    int32_t Skill;
    std::function<void()> Set;
    std::vector<TGVector2> Points;  // before the target
  };
  const std::vector<TCase> cases = {
      {"sandpaper in the middle: passed on the right, over its span",
       2,
       [] {
         Activate({TBonus::Scratch});
         AddLaneObject<TScratchObject>().SetPosition(World(0, 300));
       },
       {{24, 276}, {24, 324}}},
      {"sandpaper at skill 1: one point at its middle",
       1,
       [] {
         Activate({TBonus::Scratch});
         // At -5 the sandpaper's right side is at 8, and halfway from there to the edge at 35 is
         // 21.5. The weaker skill gives one point at its middle, where skill 2 gives two, 24
         // before it and 24 after it.
         AddLaneObject<TScratchObject>().SetPosition(World(-5, 300));
       },
       {{(w - (w / 2 - 8)) / 2, 300}}},
      {"sandpaper on the right: passed on the left",
       2,
       [] {
         Activate({TBonus::Scratch});
         // Shifted to the right, the sandpaper leaves the wider gap on the left, from -35 to -3,
         // whose middle is -19.
         AddLaneObject<TScratchObject>().SetPosition(World(10, 300));
       },
       {{(w / 2 - 3 - w) / 2, 276}, {(w / 2 - 3 - w) / 2, 324}}},
      {"a pickup beside the sandpaper is worth more",
       2,
       [] {
         Activate({TBonus::Scratch});
         AddLaneObject<TScratchObject>().SetPosition(World(0, 300));
         // The pickup lies right behind the sandpaper, so the detour and the pickup cannot both be
         // had; the plan keeps only the pickup's point.
         AddPickup(TBonus::LargeBall, 0, 350);
       },
       {{0, 350}}},
      {"oil at its middle, at skill 2 too",
       2,
       [] {
         Activate({TBonus::Oil});
         AddLaneObject<TOilObject>().Position = World(0, 400);
       },
       {{(w - (w / 2 - 10)) / 2, 400}}},
      {"oil does not matter to a sand ball",
       2,
       [] {
         Activate({TBonus::Oil, TBonus::SandBall});
         AddLaneObject<TOilObject>().Position = World(0, 400);
       },
       {{pocket.X, 250}, {pocket.X, 550}}},
      {"an obstacle on the right is passed on the left",
       2,
       [] {
         Activate({TBonus::Obstacles});
         AddLaneObject<TObstacleObject>().SetPosition(World(20, 173));
       },
       {{10 - w / 2, 173}}},
      {"a magnet pulling to the right: start on the left",
       2,
       [] {
         Activate({TBonus::Magnet});
         TMagnetObject& m = AddLaneObject<TMagnetObject>();
         // The pull points to the lane's right. The plan answers with a start near the left edge,
         // at 5 - 35 = -30, and lets the ball be drawn to the middle by 500.
         m.Pull = UGUtils::Vec3Scale(M().Tuning().FLaneSide, 20000);
         m.SetPosition(World(48, 400, 15));
       },
       {{5 - w / 2, 300}, {0, 500}}},
      {"a speed strip is driven over",
       2,
       [] {
         Activate({TBonus::ExtraSpeed});
         AddLaneObject<TExtraSpeedObject>().SetPosition(World(0, 300));
       },
       {{0, 300}}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Situation);
    // The only reset between the cases, so bonuses and objects of the case before must be gone
    // once it returns.
    M().NewRack();
    c.Set();
    SetSkill(c.Skill);
    M().AIClearCheckPoints();
    // Every chance passes and the aiming error is off: the draws only place
    // a straight line at its ranges' middles.
    ScriptedDraws draws(std::vector<double>(12, 0.5));
    std::vector<TGVector2> plan = Plan();
    ASSERT_FALSE(plan.empty());
    if (c.Skill == 2) {
      EXPECT_NEAR(plan.back().X, pocket.X, 1e-3f);
    }
    // The target has been checked, where it is known, so it is taken off and the rest must be
    // exactly the detour.
    plan.pop_back();
    EXPECT_THAT(plan, PointsNear(c.Points)) << Show(plan);
  }
}

TEST_F(AITest, TheShockFieldIsPassedAlongTheSideThePlanLeansTo) {
  SetSkill(1);
  Activate({TBonus::Shock, TBonus::SmallRunners});
  // Half of this width is 45, and the way past the field runs 3 inside the edge, at -42. The
  // pickup at -20 comes first and makes the plan lean to the left, which decides the side.
  M().SetTrackWidth(90);
  AddPickup(TBonus::LargeBall, -20, 100);
  std::vector<TGVector2> plan = Plan();
  // Stops the test here if points are missing, since the next line takes the first two by
  // iterator.
  ASSERT_EQ(plan.size(), 3u) << Show(plan);
  EXPECT_THAT(std::vector<TGVector2>(plan.begin(), plan.begin() + 2),
              PointsNear(std::vector<TGVector2>{{-20, 100}, {-(45 - 3), 200}}));
}

// ------------------------------------------------------------ the helpers

TEST_F(AITest, RackHelpersCountAndAimWithThePresentQuibbs) {
  // The rows hold 1, 2, 3 and 4 quibbs, so row 2 runs from number 3 to 5. Quibb 1 has 3 and 4
  // behind it and then 6, 7 and 8, which makes five.
  const struct {
    int32_t Q, Row, First, Last, Behind, InLine;
  } rows[] = {{0, 0, 0, 0, 9, 3}, {1, 1, 1, 2, 5, 2}, {2, 1, 1, 2, 5, 1}, {3, 2, 3, 5, 2, 0},
              {4, 2, 3, 5, 2, 2}, {5, 2, 3, 5, 2, 1}, {6, 3, 6, 9, 0, 0}, {7, 3, 6, 9, 0, 2}};
  for (const auto& r : rows) {
    SCOPED_TRACE(r.Q);
    EXPECT_EQ(UAIStuff::QuibbRow(r.Q), r.Row);
    EXPECT_EQ(UAIStuff::RowFirst(r.Row), r.First);
    EXPECT_EQ(UAIStuff::RowLast(r.Row), r.Last);
    EXPECT_EQ(UAIStuff::CountBehind(M(), r.Q), r.Behind);
    EXPECT_EQ(UAIStuff::CountBehindInLine(M(), r.Q), r.InLine);
  }
  EXPECT_EQ(UAIStuff::TargetValue(M(), 4), 2);
  // Quibbs 6 and 7 are gone. Behind quibb 1 that leaves 3, 4 and 8, and behind 4 only 8, so the
  // counts go by the quibbs present and not by the full rack.
  Keep({0, 1, 2, 3, 4, 5, 8, 9});
  EXPECT_EQ(UAIStuff::CountBehind(M(), 1), 3);
  EXPECT_EQ(UAIStuff::CountBehind(M(), 4), 1);
  Activate({TBonus::Flags});
  EXPECT_EQ(UAIStuff::TargetValue(M(), 4), 1);

  auto pos = [](int32_t Q) { return M().QuibbByNumber(Q)->Position; };
  // The plain average of the named quibbs' positions, worked out apart from the helpers so that
  // their aim points have something to be held against.
  auto mean = [&](std::initializer_list<int32_t> Qs) {
    TGVector3 s{0, 0, 0};
    for (const int32_t q : Qs) s = UGUtils::Vec3Add(s, pos(q));
    return UGUtils::Vec3Scale(s, 1.0f / float(Qs.size()));
  };
  auto near = [](const TGVector3& A, const TGVector3& B) {
    return UGUtils::Vec3Length(UGUtils::Vec3Sub(A, B)) < 1e-3f;
  };
  // 4 with 3 and 5 beside it and 8 behind (7 is gone).
  EXPECT_TRUE(near(UAIStuff::AimPointInTriangle(M(), *M().QuibbByNumber(4)), mean({3, 4, 5, 8})));
  EXPECT_TRUE(near(UAIStuff::AimPointInTriangle(M(), *M().QuibbByNumber(9)), mean({9, 8})));
  EXPECT_TRUE(near(UAIStuff::AimPointInLine(M(), *M().QuibbByNumber(4)), mean({4, 5})));
  EXPECT_TRUE(near(UAIStuff::AimPointInLine(M(), *M().QuibbByNumber(3)), pos(3)));
  EXPECT_TRUE(near(UAIStuff::AimPointInLine(M(), *M().QuibbByNumber(5)), pos(5)));  // 6 is gone
  // Flags are still active from above, and the general helper then gives the point in the line,
  // {4, 5}, and not the one in the triangle.
  EXPECT_TRUE(near(UAIStuff::AimPoint(M(), *M().QuibbByNumber(4)), mean({4, 5})));
}

TEST_F(AITest, PickupsThatAreNotWorthTheDetour) {
  struct TCase {
    const char* Situation;
    std::function<void()> Set;
    TBonus Bonus;
    float X, Y;
    bool Unreachable;
  };
  // Frames and throws count from 0, so Frame 9 is the tenth and Throw 2 the third. Neighbouring
  // cases close in on a limit from both sides: with the pickup at 400, an obstacle at 260 spoils
  // it and one at 250 does not, and a speed strip at 540 does while one at 550 does not.
  const std::vector<TCase> cases = {
      {"a good one in the open", [] {}, TBonus::LargeBall, 0, 400, false},
      {"a bad one in the tenth to the last thrower", [] { M().Turns().ForceForTest({.Frame = 9}); },
       TBonus::Oil, 0, 400, true},
      {"a bad one in the tenth to the first thrower",
       [] {
         M().Turns().ForceForTest({.Frame = 9});
         M().Turns().ForceForTest({.Player = 0});
       },
       TBonus::Oil, 0, 400, false},
      {"reverse order: the first player throws last",
       [] {
         M().Turns().ForceForTest({.Frame = 9});
         M().Turns().ForceForTest({.Player = 0, .ReverseOrder = true});
       },
       TBonus::Oil, 0, 400, true},
      {"a good one on the tenth's third throw", [] { M().Turns().ForceForTest({.Frame = 9, .Throw = 2}); },
       TBonus::LargeBall, 0, 400, true},
      {"near the edge for the weakest", [] { SetSkill(0); }, TBonus::LargeBall, 26, 400, true},
      {"just inside the edge for the weakest", [] { SetSkill(0); }, TBonus::LargeBall, -24, 400, false},
      {"near the edge for a stronger one", [] {}, TBonus::LargeBall, 26, 400, false},
      {"in a magnet's pull", [] { AddLaneObject<TMagnetObject>().SetPosition(World(48, 400, 15)); },
       TBonus::LargeBall, 0, 400, true},
      {"in a magnet's pull on a widened lane",
       [] {
         AddLaneObject<TMagnetObject>().SetPosition(World(48, 400, 15));
         M().SetTrackWidth(80);
       },
       TBonus::LargeBall, 0, 400, false},
      {"beside an obstacle", [] { AddLaneObject<TObstacleObject>().SetPosition(World(20, 260)); },
       TBonus::LargeBall, 0, 400, true},
      {"well past an obstacle", [] { AddLaneObject<TObstacleObject>().SetPosition(World(20, 250)); },
       TBonus::LargeBall, 0, 400, false},
      {"after a speed strip", [] { AddLaneObject<TExtraSpeedObject>().SetPosition(World(0, 100)); },
       TBonus::LargeBall, 0, 400, true},
      {"just before a speed strip", [] { AddLaneObject<TExtraSpeedObject>().SetPosition(World(0, 540)); },
       TBonus::LargeBall, 0, 400, true},
      {"well before a speed strip", [] { AddLaneObject<TExtraSpeedObject>().SetPosition(World(0, 550)); },
       TBonus::LargeBall, 0, 400, false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Situation);
    M().NewRack();
    M().Turns().ForceForTest({.Frame = 0, .Throw = 0});
    // Player and order are put back before the case's own settings, since several cases change
    // just one of them.
    M().Turns().ForceForTest({.Player = 1, .ReverseOrder = false});
    SetSkill(1);
    c.Set();
    EXPECT_EQ(UAIStuff::IsPickupUnreachable(M(), AddPickup(c.Bonus, c.X, c.Y)), c.Unreachable);
  }
  // SetUp does not touch the order of play, so it has to be left as it was found.
  M().Turns().ForceForTest({.ReverseOrder = false});
}

TEST_F(AITest, TheAimingErrorIsWidestInTheLanesMiddle) {
  SetSkill(3);
  // The error's width is 4 + 6 in the middle and shrinks to 4 at 26 across; further out it stays
  // 4. A draw of 0.5 gives no error. At 13, halfway, the width is 4 + 3 = 7, so a draw of 0 gives
  // 13 - 3.5 = 9.5. Along the lane the point is pulled back by 10 each time.
  const struct {
    float X;
    double Draw;
    float Expected;
  } cases[] = {{0, 0, -5}, {0, 0.75, 2.5f}, {13, 0, 9.5f}, {26, 0, 24}, {-40, 0.75, -39}, {-26, 0.5, -26}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.X);
    ScriptedDraws draws({c.Draw});
    const TGVector2 p = UAIStuff::NoisyPoint(M(), c.X, 300);
    EXPECT_NEAR(p.X, c.Expected, 1e-4f);
    EXPECT_FLOAT_EQ(p.Y, 290);
  }
  ScriptedDraws draws({0.5});
  const TGVector3 l = UAIStuff::NoisyLanePoint(M(), {3, 400, 12});
  EXPECT_NEAR(l.X, 3, 1e-4f);
  EXPECT_FLOAT_EQ(l.Y, 390);
  EXPECT_EQ(l.Z, 0);
}

TEST_F(AITest, ARubberBallSteersForTheQuibbNearestAcross) {
  TGVector3 at;
  // Not above skill 0, or not a rubber ball: the first quibb of the list.
  SetSkill(0);
  M().SetCurrentBall(&M().CreateBall());
  M().CurrentBall()->Rubber = true;
  M().CurrentBall()->SetPosition({13, 700, 5});
  ASSERT_TRUE(M().AIRubberBallTarget(at));
  EXPECT_EQ(at.X, M().Quibbs()[0]->Position.X);
  // Above it, the quibb nearest across: quibb 3 stands a rack's spacing to
  // the left, the ball just right of it.
  SetSkill(1);
  const float d = M().Tuning().FQuibbsDist;
  // Puts the ball 1 to the right of quibb 3, so no other quibb is as near across, whatever place
  // in the list it has.
  M().CurrentBall()->SetPosition({1 - d, 700, 5});
  ASSERT_TRUE(M().AIRubberBallTarget(at));
  const TQuibb& three = *M().QuibbByNumber(3);
  ASSERT_NEAR(three.Position.X, -d, 1e-3f);
  EXPECT_EQ(at.X, three.Position.X);
  EXPECT_EQ(at.Y, three.Position.Y);
  // Only the ball's kind changes here; skill and place stay, so the return to the first quibb of
  // the list is due to that alone.
  M().CurrentBall()->Rubber = false;
  ASSERT_TRUE(M().AIRubberBallTarget(at));
  EXPECT_EQ(at.X, M().Quibbs()[0]->Position.X);
  M().FreeAllQuibbs();
  EXPECT_FALSE(M().AIRubberBallTarget(at));
}

}  // namespace

// ------------------------------------------------------------ the computer's turn

struct ComputerTurnTest : AITest {
  void SetUp() override {
    // The base goes first, because the queue is made on the loaded match and the settings below
    // change what the base has set.
    AITest::SetUp();
    Queue = std::make_unique<TGameStateQueue>(*Rig().Game, M());
    M().Turns().ForceForTest({.FirstThrowOfFrame = true});
    for (const int32_t seat : {0, 1}) {
      TPlayerRec& p = M().Turns().RecordForTest(seat);
      p.BonusCount = 0;
      p.MayUseBonus = true;
    }
    // Random drops stay off the lane, and the quibbs play no trick.
    M().Bonuses().WatchPickups([](const TGVector3&, int32_t) {});
    M().Bonuses().WatchActivations([](int32_t) {});
    auto& panel = dynamic_cast<TRollOutPanel&>(M().GameScreen().GetChild("RightPanel"));
    panel.SetVisible(false);
    // Hidden and not rolling, so a roll that an earlier test left half done cannot go on in this
    // one.
    panel.Progress = 1;
    panel.Rolling = false;
  }
  void TearDown() override {
    // The watchers sit in the shared match, so they are taken out again before the base clears up.
    M().Bonuses().WatchPickups(nullptr);
    M().Bonuses().WatchActivations(nullptr);
    AITest::TearDown();
  }
  // One frame through the queue; the side panel rolls as the game screen
  // would draw it.
  void Frame(double Dt) {
    Rig().Delta(Dt, Dt);
    Queue->Update();
    auto& panel = dynamic_cast<TRollOutPanel&>(M().GameScreen().GetChild("RightPanel"));
    if (panel.Visible()) {
      Rig().Game->Device->BeginFrame();
      panel.DrawSelf();
      Rig().Game->Device->EndFrame();
    }
  }
  template <class T>
  T* HeadAs() const {
    return dynamic_cast<T*>(Queue->Head());
  }
  // Frames of Dt until the head is a T; false when it never comes.
  template <class T>
  bool RunUntil(double Seconds, double Dt = 0.01) {
    // The head is looked at before each frame, so nothing runs when the state is already there.
    // Rounding keeps a quotient such as 5 / 0.01 from losing its last frame to float error.
    for (int32_t i = 0, n = int32_t(std::lround(Seconds / Dt)); i < n && !HeadAs<T>(); ++i) Frame(Dt);
    return HeadAs<T>() != nullptr;
  }
  std::unique_ptr<TGameStateQueue> Queue;
};

TEST_F(ComputerTurnTest, TheComputerPicksItsBonusThenThrowsAlongItsPlan) {
  SetSkill(2);
  M().Turns().ForceForTest({.Player = 1});
  // A check point left from before is gone once the new ball hangs.
  M().AIAddCheckPoint({99, 10});
  Hold(1, {B(TBonus::Oil), B(TBonus::LargeQuibbs)});
  TGameState::Create<TCreateNewBallState>(*Queue);
  // A frame of no length starts the state, which hangs the new ball and clears the old check
  // points without using up any of the second before the press.
  Frame(0);
  auto* s = HeadAs<TCreateNewBallState>();
  ASSERT_NE(s, nullptr);
  EXPECT_TRUE(M().Opponent().CheckPoints().empty());
  // The good panel comes at once; its press a second later: the script's
  // skill-2 opening block takes the held large quibbs, offered on the
  // first button.
  Frame(0.01);
  ASSERT_TRUE(s->GoodOffered());
  // With the frame before, 99 frames make 0.99 s, just short of the second; the next frame of 0.02
  // s passes it.
  for (int32_t i = 0; i < 98; ++i) Frame(0.01);
  EXPECT_FALSE(M().IsBonusActive(TBonus::LargeQuibbs));
  Frame(0.02);
  EXPECT_TRUE(M().IsBonusActive(TBonus::LargeQuibbs));
  EXPECT_EQ(M().Turns().Record(1).BonusCount, 1);
  // The plan is made from the check points it set.
  const std::vector<TGVector2> points = M().Opponent().CheckPoints();
  ASSERT_FALSE(points.empty()) << "no plan";
  const TAIThrowPlan plan = s->AIPlan();
  // Calls the planner itself with the points the state used, so this checks what the state hands
  // to it: the skill, and half the lane's width less the ball's radius.
  const TAIThrowPlan expected = TCreateNewBallState::PlanAIThrow(
      points, 2, M().GetTrackWidth() / 2 - M().CurrentBall()->Radius(), false);
  EXPECT_NEAR(plan.Side, expected.Side, 1e-4f);
  EXPECT_NEAR(plan.Angle, expected.Angle, 1e-4f);
  EXPECT_NEAR(plan.Force, expected.Force, 1e-4f);
  ASSERT_TRUE(RunUntil<TShootBallState>(5));
  // Released from its planned place, at its planned angle and force.
  TBall& ball = *M().CurrentBall();
  const TGVector3 at = UAIStuff::LanePoint(M(), ball.GetPosition());
  EXPECT_NEAR(at.X, plan.Side, 0.5f);
  // Repeats the release by hand: the throw angles turned by the plan's angle give the direction,
  // and the speed is the least force plus the plan's share of the range, so a force of 0.5 means
  // half the range on top.
  TGVector3 f, side, up, angles = M().Tuning().FThrowAngles;
  angles.Y += plan.Angle;
  UGUtils::AnglesToAxes(angles, f, side, up);
  const TGVector3 v = ball.GetLinearVel();
  const float speed = M().Tuning().FThrowForceMin + M().Tuning().FThrowForceRange * plan.Force;
  EXPECT_NEAR(v.X, f.X * speed, 1);
  EXPECT_NEAR(v.Y, f.Y * speed, 1);
}

TEST_F(ComputerTurnTest, TheComputersRocketFiresOnItsOwnTowardsItsQuibb) {
  SetSkill(2);
  M().Turns().ForceForTest({.Player = 1});
  Keep({9});
  M().Bonuses().SetSlotForTest(0, B(TBonus::Rocket));
  TGameState::Create<TCreateNewBallState>(*Queue);
  Frame(0);
  ASSERT_TRUE(M().CurrentBall()->Rocket);
  // Fine frames, so the swing is caught where it was planned to fire.
  ASSERT_TRUE(RunUntil<TWaitRocketFuseBurnState>(10, 0.001));
  const TGVector2 target = LaneOf(9);
  // The angle from straight ahead, in degrees: across over along, hence X before Y.
  const float aim = std::atan2(target.X, target.Y) * 180 / 3.14159265f;
  EXPECT_NEAR(M().RocketArea().AimAngle(), aim, 0.3f);
  // Turned that way the rocket flies towards the quibb's side of the lane.
  TGVector3 f, side, up;
  UGUtils::AnglesToAxes({0, M().Tuning().FThrowAngles.Y + M().RocketArea().AimAngle(), 0}, f, side, up);
  // The sideways part over the forward part of the direction is the tangent of the aim, so it must
  // equal the quibb's X over its Y.
  EXPECT_NEAR(UGUtils::Vec3Dot(f, M().Tuning().FLaneSide) / UGUtils::Vec3Dot(f, M().Tuning().FLaneForward),
              target.X / target.Y, 0.01f);
}

TEST_F(ComputerTurnTest, AComputersRubberBallHopsTowardsItsQuibb) {
  SetSkill(1);
  M().Turns().ForceForTest({.Player = 1});
  Keep({3, 9});
  TBall& ball = M().CreateBall();
  M().SetCurrentBall(&ball);
  ball.Rubber = true;
  ball.SetPosition(World(12, 750, 5), M().Tuning().FLaneForward, M().Tuning().FLaneUp,
                   M().Tuning().FLaneSide);
  ball.SetVelocity(UGUtils::Vec3Scale(M().Tuning().FLaneForward, 300));
  auto& s = TGameState::Create<TShootBallState>(*Queue);
  Frame(0);
  // Quibb 9 is nearest across; the steer is the distance over the rubber
  // ball's control of block 1, 25.
  const float want = (M().QuibbByNumber(9)->Position.X - ball.GetPosition().X) / 25;
  EXPECT_NEAR(s.AISteer(), want, 1e-4f);
  ball.SetPosition(World(-60, 750, 5), M().Tuning().FLaneForward, M().Tuning().FLaneUp,
                   M().Tuning().FLaneSide);
  // 40 / 25 would be 1.6, so the steer is held at its full value of 1.
  EXPECT_EQ(s.AISteer(), 1);  // quibb 3, 40 across, beyond the control
  // Without a quibb standing it does not steer.
  M().FreeAllQuibbs();
  EXPECT_EQ(s.AISteer(), 0);
}

TEST(RocketFirePhase, TheNthSwingThroughTheAimAfterTheStart) {
  constexpr double kPi = 3.14159265358979323846;
  // The swing goes as 8 * sin(phase), so an aim of 2 is passed where the sine is 2 / 8, at phi and
  // again on the way back at pi - phi, in each turn of 2 * pi.
  const double phi = std::asin(0.25);
  const struct {
    float Aim;
    double Start;
    int32_t Further;
    double Expected;
  } cases[] = {
      {2, 0, 0, phi},
      {2, 0.5, 0, kPi - phi},
      {2, 0.5, 1, 2 * kPi + phi},
      {2, 0.5, 2, 3 * kPi - phi},
      {-2, 0, 0, kPi + phi},  // -phi lies before the start
      {-2, 0, 1, 2 * kPi - phi},
      {20, 1, 0, kPi / 2},  // beyond the swing: its end
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.Aim) + " from " + std::to_string(c.Start) + " +" +
                 std::to_string(c.Further));
    EXPECT_NEAR(UAIStuff::RocketFirePhase(c.Aim, 8, c.Start, c.Further), c.Expected, 1e-9);
  }
}
