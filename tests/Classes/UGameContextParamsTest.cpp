// The match's tuning values and the start-up's refusals: what the game
// data's start makes of a "GameData" element, and the match object that is
// never made from a broken one.
#include <gtest/gtest.h>

#include <cctype>
#include <cmath>

#include "GameDataRig.h"
#include "TestSupport.h"
#include "UGameContext.h"

namespace {

using testsupport::GameDataRig;

// Attrs with Key set to Value (added when absent) or,
// with Value empty, removed.
std::string WithKey(const std::string& Attrs, const std::string& Key, const std::string& Value) {
  // Works on a copy. Each match of Key is cut out before the new value is added, so a key given
  // twice in Attrs ends up there once, or not at all when Value is empty.
  std::string attrs = Attrs;
  const std::string opening = Key + "=\"";
  for (size_t at = attrs.find(opening); at != std::string::npos; at = attrs.find(opening, at)) {
    // A match counts only at the start of the list or after a space. Looking for Mass would
    // otherwise hit the tail of BallMass="..." and cut that attribute in half.
    if (at > 0 && attrs[at - 1] != ' ') {
      at += opening.size();
      continue;
    }
    const size_t close = attrs.find('"', at + opening.size());
    // The space before the key goes with it, so repeated edits leave no double spaces.
    const size_t from = at > 0 ? at - 1 : at;
    // With no closing quote the rest of the list is dropped, since there is no telling where the
    // value ends.
    attrs.erase(from, close == std::string::npos ? std::string::npos : close + 1 - from);
    at = from;
  }
  // The key moves to the end of the list even when it replaces an earlier value, so callers must
  // not count on its place.
  if (!Value.empty()) attrs += " " + Key + "=\"" + Value + "\"";
  return attrs;
}

// The attribute names of an attribute list, in order.
std::vector<std::string> AttributeNames(const std::string& Attrs) {
  std::vector<std::string> names;
  // The search stops at each =" and reads the name backwards from there. Going on at eq + 2 after
  // a closing quote skips at most the space and the first letter of the next name, never its =".
  for (size_t eq = Attrs.find("=\""); eq != std::string::npos; eq = Attrs.find("=\"", eq + 2)) {
    size_t start = eq;
    while (start > 0 &&
           (std::isalnum(static_cast<unsigned char>(Attrs[start - 1])) || Attrs[start - 1] == '_'))
      --start;
    names.push_back(Attrs.substr(start, eq - start));
    // Jumps to the value's closing quote. For a value ending in an equals sign, such as A="x=",
    // the last two characters would otherwise pass for the start of another attribute.
    eq = Attrs.find('"', eq + 2);
    // Without this break, npos + 2 would wrap round to 1 and the search would start over near the
    // front of the list.
    if (eq == std::string::npos) break;
  }
  return names;
}

std::string ConfigWith(const std::string& GameDataAttrs, const std::string& Extra = "") {
  return testsupport::FixtureGameConfig(
      testsupport::kFixtureGameAttrs,
      testsupport::kFixtureGameBody + testsupport::FixtureMatchBlock(GameDataAttrs) + Extra);
}

TEST(MatchParams, OnlyTheRequiredKeysGiveTheDefaults) {
  GameDataRig rig(testsupport::MakeTempDir("params-defaults"));
  auto game = rig.Start();
  const TGameContext& m = game->GameContext();
  EXPECT_EQ(m.Tuning().FCameraFov, 90);
  for (float f :
       {m.Tuning().FBodyAndGroundFriction, m.Tuning().FBallAndGroundFriction, m.Tuning().FBodyAndBallFriction,
        m.Tuning().FBodyAndBodyFriction, m.Tuning().FBallAndBallFriction,
        m.Tuning().FOilBallAndGroundFriction, m.Tuning().FOilBallAndBodyFriction})
    EXPECT_EQ(f, 1e10f);
  EXPECT_EQ(m.Tuning().FTestBlurSteps, 0);
  EXPECT_EQ(m.Tuning().FTestBlurDeviation, 3.0f);
  EXPECT_EQ(m.Tuning().FMaxCamFlyDist, 0);
  EXPECT_EQ(m.Tuning().FRubberBallCamFlyDist, 0);
  EXPECT_EQ(m.Tuning().FMaxControlDist, 0);
  // The lane runs along +Y from the throw point.
  EXPECT_NEAR(m.Tuning().FLaneForward.Y, 1, 1e-5);
  // Only the axis is fixed here; the side vector may point to either +X or -X.
  EXPECT_NEAR(std::fabs(m.Tuning().FLaneSide.X), 1, 1e-5);
  EXPECT_NEAR(m.Tuning().FLaneUp.Z, 1, 1e-5);
  EXPECT_EQ(m.Tuning().FThrowAngles.Y, 270);
  for (int32_t slot : m.Bonuses().Slots()) EXPECT_EQ(slot, -1);
}

TEST(MatchParams, ValuesAreConvertedAsRead) {
  struct Case {
    std::vector<std::pair<std::string, std::string>> Keys;
    std::function<void(const TGameContext&)> Check;
  };
  const Case cases[] = {
      {{{"MaxCamFlyDist", "100"}, {"ThrowPosition", "0 10 0"}, {"ThrowYaw", "90"}},
       [](const TGameContext& m) {
         // The stored limit is a position along the lane: the distance given plus the throw
         // point's projection on the lane direction. This check takes that direction from the same
         // context, so a wrong one could pass; the fixed number below catches it, 100 - 10 = 90.
         EXPECT_NEAR(m.Tuning().FMaxCamFlyDist, 100 + UGUtils::Vec3Dot(m.Tuning().FLaneForward, {0, 10, 0}),
                     1e-4);
         // Yaw 90 turns the lane round: the throw point lies 10 behind.
         EXPECT_NEAR(m.Tuning().FMaxCamFlyDist, 90, 1e-4);
       }},
      {{{"MaxControlDist", "-20"}, {"RubberBallCamFlyDist", "50"}},
       [](const TGameContext& m) {
         // A negative distance is kept as it is, not clamped to 0.
         EXPECT_EQ(m.Tuning().FMaxControlDist, -20);
         EXPECT_NEAR(m.Tuning().FRubberBallCamFlyDist, 50, 1e-4);  // the fixture throws from y 0
       }},
      {{{"BallMass", "0,005"}}, [](const TGameContext& m) { EXPECT_EQ(m.Tuning().FBallMass, 0.5f); }},
      {{{"BallMass", "0"}}, [](const TGameContext& m) { EXPECT_EQ(m.Tuning().FBallMass, 0.5f); }},
      {{{"BallMass", "0,01"}}, [](const TGameContext& m) { EXPECT_EQ(m.Tuning().FBallMass, 0.01f); }},
      {{{"ThrowForceMin", "100"}, {"ThrowForceMax", "300"}},
       [](const TGameContext& m) {
         EXPECT_EQ(m.Tuning().FThrowForceMin, 100);
         // The range is the maximum less the minimum, 300 - 100 = 200, not the maximum itself.
         EXPECT_EQ(m.Tuning().FThrowForceRange, 200);
       }},
      {{{"RagdollPunchForce", "20"}, {"ShieldsRagdollPunchForce", "3"}},
       [](const TGameContext& m) {
         // Punch forces are stored squared: 20 gives 400 and 3 gives 9. Code comparing against
         // them must square its own side too.
         EXPECT_EQ(m.Tuning().FRagdollPunchForceSq, 400);
         EXPECT_EQ(m.Tuning().FShieldsRagdollPunchForceSq, 9);
       }},
      {{{"CameraFov", "75"}, {"TestBlurSteps", "4"}, {"BallAndGroundFriction", "2,5"}},
       [](const TGameContext& m) {
         EXPECT_EQ(m.Tuning().FCameraFov, 75);
         EXPECT_EQ(m.Tuning().FTestBlurSteps, 4);
         // A comma is read as the decimal mark, as in the ball masses above, where 0,01 is kept
         // but 0,005 and 0 both give 0.5.
         EXPECT_EQ(m.Tuning().FBallAndGroundFriction, 2.5f);
       }},
  };
  int n = 0;
  for (const Case& c : cases) {
    // Every case starts again from the fixture's attributes, so no key carries over from the case
    // before.
    std::string attrs = testsupport::kFixtureGameDataAttrs;
    for (const auto& [k, v] : c.Keys) attrs = WithKey(attrs, k, v);
    // The rig is declared before the game and so outlives it, as locals are destroyed in reverse
    // order.
    GameDataRig rig(testsupport::MakeTempDir("params-" + std::to_string(n++)), ConfigWith(attrs));
    auto game = rig.Start();
    SCOPED_TRACE(c.Keys.front().first);
    c.Check(game->GameContext());
  }
}

TEST(MatchParams, EachRequiredKeyMissingStopsTheStartUp) {
  const std::string attrs = testsupport::kFixtureGameDataAttrs;
  const std::vector<std::string> keys = AttributeNames(attrs);
  // Pins the number of names found, so that a list read short can't let the loop pass with few or
  // no keys tried. A key added to the fixture must be counted here, and it must be a required one,
  // as the loop expects an error for each.
  ASSERT_EQ(keys.size(), 35u);
  const std::filesystem::path dir = testsupport::MakeTempDir("params-missing");
  int n = 0;
  for (const std::string& key : keys) {
    SCOPED_TRACE(key);
    GameDataRig rig(dir / std::to_string(n++), ConfigWith(WithKey(attrs, key, "")));
    // Declared outside the lambda so it can be looked at after the failure: when Start throws, the
    // assignment never happens and the pointer stays null.
    std::unique_ptr<TGameData> game;
    EXPECT_EQ(testsupport::AnyErrorOf([&] { game = rig.Start(); }),
              "Attribute \"" + key + "\" not found failed");
    EXPECT_EQ(game, nullptr);
  }
}

TEST(MatchParams, MissingMatchConfigurationStopsTheStartUp) {
  const std::string body = testsupport::kFixtureGameBody + testsupport::FixtureMatchBlock();
  struct Case {
    std::string Cut, Error;
  };
  const Case cases[] = {
      {"<Widget Name=\"Draw\"/>", "ImportCustomAnimotion: Animotion Draw not found"},
      {"<Widget Name=\"Aurora1\"/>", "ImportCustomAnimotion: Animotion Aurora1 not found"},
  };
  const std::filesystem::path dir = testsupport::MakeTempDir("params-config");
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Cut);
    std::string cut = body;
    // If the fixture no longer holds this text, find gives npos and erase throws
    // std::out_of_range, so the case can't go on with an uncut configuration.
    cut.erase(cut.find(c.Cut), c.Cut.size());
    GameDataRig rig(dir / std::to_string(n++),
                    testsupport::FixtureGameConfig(testsupport::kFixtureGameAttrs, cut));
    std::unique_ptr<TGameData> game;
    EXPECT_EQ(testsupport::AnyErrorOf([&] { game = rig.Start(); }), c.Error);
    EXPECT_EQ(game, nullptr);
  }
  // A "Bonus" without its required attribute.
  std::string noTex = body;
  noTex.erase(noTex.find(" Tex=\"largeball\""), std::string(" Tex=\"largeball\"").size());
  GameDataRig rig(dir / "tex", testsupport::FixtureGameConfig(testsupport::kFixtureGameAttrs, noTex));
  EXPECT_EQ(testsupport::AnyErrorOf([&] { rig.Start(); }), "Attribute \"Tex\" not found failed");
}

TEST(MatchParams, BonusTableInDocumentOrderWithNamesResolvedOnce) {
  GameDataRig rig(testsupport::MakeTempDir("params-bonuses"), ConfigWith(testsupport::kFixtureGameDataAttrs));
  auto game = rig.Start();
  TGameContext& m = game->GameContext();
  ASSERT_EQ(m.Bonuses().Types().size(), 2u);
  EXPECT_EQ(m.Bonuses().Types()[0].Name, "Large ball");
  EXPECT_TRUE(m.Bonuses().Types()[0].Good);
  EXPECT_FALSE(m.Bonuses().Types()[1].Good);
  EXPECT_EQ(m.Bonuses().Types()[1].PrintName, "");
  EXPECT_EQ(m.FindBonusType("Small ball"), 1);
  // Names are matched with their case; an unknown one gives -1.
  EXPECT_EQ(m.FindBonusType("small ball"), -1);
  EXPECT_EQ(m.BonusIndex(TBonus::LargeBall), 0);
  EXPECT_EQ(m.BonusIndex(TBonus::Rocket), -1);
  EXPECT_FALSE(m.IsBonusActive(TBonus::SmallBall));
  // Puts table index 1, "Small ball", into slot 3. The lookups by enum value and by name must both
  // find it there.
  m.Bonuses().SetSlotForTest(3, 1);
  EXPECT_TRUE(m.IsBonusActive(TBonus::SmallBall));
  EXPECT_TRUE(m.IsBonusActive("Small ball"));
  EXPECT_FALSE(m.IsBonusActive(TBonus::LargeBall));
  // Rocket's index is -1, the same value an idle slot holds, so comparing index and slots alone
  // would report it as active.
  EXPECT_FALSE(m.IsBonusActive(TBonus::Rocket));  // not in the table: never active
}

}  // namespace
