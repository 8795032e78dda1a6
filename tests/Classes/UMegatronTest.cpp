// The slot machine on the match rig's game screen: the weighted choice of a
// combination (also where the chances' shares add up to just below 1), the
// configuration's lists checked at start, a reel's icon changes and stop at
// every frame rate, the deal to the reels and the delivery in reel order,
// the closing sound by the empty reels, and Abort.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "CoreErrors.h"
#include "DeviceRigs.h"
#include "FileIO.h"
#include "MatchRig.h"
#include "UGGraphicsDevice.h"
#include "UGResManager.h"
#include "UGWidAnimotion.h"
#include "UGXML.h"
#include "UGameContext.h"
#include "UMegatron.h"

namespace {

using testsupport::AnyErrorOf;
using testsupport::ErrorOf;
using testsupport::MatchRig;

std::vector<TMegatronComb> Combs(const std::vector<float>& Chances) {
  std::vector<TMegatronComb> out;
  for (const float c : Chances) out.push_back({c, {}});
  return out;
}

TEST(MegatronChoiceTest, RawRunningSumsChooseEvenWhereTheSharesEndBelowOne) {
  // 0.99999994 is the largest single below 1. The shares Chance / T of the
  // last two lists, summed in singles, end at or below it, so a draw of it
  // would choose nothing by shares.
  const struct {
    std::vector<float> Chances;
    double R;
    int32_t Chosen;
  } cases[] = {
      {{1, 1, 1}, 0, 0},
      {{1, 1, 1}, 0.34, 1},
      {{1, 1, 1}, 0.99999994, 2},
      {{0.1f, 0.2f, 0.7f}, 0.99999994, 2},
      {{1 / 3.f, 1 / 3.f, 1 / 3.f}, 0.99999994, 2},
      {{0.3f, 0.3f, 0.39999998f}, 0.99999994, 2},
      {{0.99999994f}, 0.99999994, 0},
      {{0.724f, 0.677f}, 0.99999994, 1},
      {{0.952f, 0.35f, 0.234f, 0.587f, 0.173f, 0.815f}, 0.99999994, 5},
      // A weight of 0 is never drawn, not even at the ends.
      {{0, 1}, 0, 1},
      {{2, 0}, 0.99999994, 0},
      {{0, 0}, 0.5, -1},
  };
  for (const auto& c : cases) EXPECT_EQ(UMegatron::ChooseCombination(Combs(c.Chances), c.R), c.Chosen) << c.R;
}

struct MegatronTest : ::testing::Test {
  static MatchRig& Rig() {
    static MatchRig rig("megatron");
    return rig;
  }
  TGameContext& M() const { return Rig().Match(); }
  TMegatron& Dlg() const { return dynamic_cast<TMegatron&>(Rig().Screen().GetChild("Megatron")); }
  void SetUp() override {
    Shipped = {M().Bonuses().MegatronCombs(true), M().Bonuses().MegatronCombs(false)};
    Rig().Sound->Calls.clear();
    Dlg().OnResult = nullptr;
    Dlg().Abort();
  }
  void TearDown() override {
    Dlg().Abort();
    M().Bonuses().SetMegatronCombsForTest(true, Shipped[0]);
    M().Bonuses().SetMegatronCombsForTest(false, Shipped[1]);
  }
  // One frame of the widget manager on the interface clock.
  void Frame(double Dt) const {
    Rig().Delta(0, Dt);
    Rig().Game->WidgetManager->Update();
  }
  // The good list as one combination.
  void OnlyGood(const std::array<std::string, 3>& Bonus) {
    M().Bonuses().SetMegatronCombsForTest(true, {{1, Bonus}});
  }
  std::vector<std::string> Sounds() const { return Rig().Sound->Calls; }

  std::array<std::vector<TMegatronComb>, 2> Shipped;
};

TEST_F(MegatronTest, ShippedListsEachHoldAnAllEmptyCombination) {
  for (const auto& list : Shipped) {
    bool allEmpty = false;
    for (const TMegatronComb& c : list) allEmpty |= c.Bonus == std::array<std::string, 3>{};
    EXPECT_TRUE(allEmpty);
  }
}

TEST_F(MegatronTest, ListsThatCouldNotChooseOrNameTheMachineAreRefusedNamingTheList) {
  const std::string good = "<Good><Comb Chance=\"1\"/></Good>", bad = "<Bad><Comb Chance=\"1\"/></Bad>";
  const struct {
    std::string Root, Error;
  } cases[] = {
      {"", "Megatron: missing"},
      {"<Megatron>" + good + "</Megatron>", "Megatron/Bad: missing"},
      {"<Megatron>" + bad + "</Megatron>", "Megatron/Good: missing"},
      {"<Megatron><Good/>" + bad + "</Megatron>", "Megatron/Good: no Comb"},
      {"<Megatron>" + good + "<Bad><Comb Chance=\"0\"/><Comb Chance=\"0\"/></Bad></Megatron>",
       "Megatron/Bad: the chances add up to no more than 0"},
      {"<Megatron>" + good + "<Bad><Comb Chance=\"2\"/><Comb Chance=\"-1\"/></Bad></Megatron>",
       "Megatron/Bad: Comb 2 has a negative Chance"},
      {"<Megatron><Good><Comb Chance=\"1\" Bonus2=\"Megatron\"/></Good>" + bad + "</Megatron>",
       "Megatron/Good: Comb 1 names Megatron"},
  };
  for (const auto& c : cases) {
    const IGXMLNodePtr root = UGXML::LoadXML("<R>" + c.Root + "</R>");
    EXPECT_EQ(ErrorOf([&] { M().LoadMegatron(*root); }), "TGameContext.LoadMegatron: " + c.Error) << c.Root;
  }
  // "Chance" is required; a list of its own is read whole.
  EXPECT_NE(
      AnyErrorOf([&] {
        M().LoadMegatron(*UGXML::LoadXML("<R><Megatron><Good><Comb/></Good>" + bad + "</Megatron></R>"));
      }),
      "");
  M().LoadMegatron(*UGXML::LoadXML(
      "<R><Megatron><Good><Comb Chance=\"0\"/><Comb Chance=\"2\" Bonus1=\"Boxer\" Bonus3=\"\"/></Good>" +
      bad + "</Megatron></R>"));
  ASSERT_EQ(M().Bonuses().MegatronCombs(true).size(), 2u);
  EXPECT_EQ(M().Bonuses().MegatronCombs(true)[1].Chance, 2);
  EXPECT_EQ(M().Bonuses().MegatronCombs(true)[1].Bonus, (std::array<std::string, 3>{"Boxer", "", ""}));
}

TEST(MegatronStartTest, ABadShippedListStopsTheStartOfTheGame) {
  const std::string error = AnyErrorOf([] {
    MatchRig rig("megatron_bad", nullptr, 7, [] {
      const std::string file = "game/Megatron.xml";
      std::string text = fileio::ReadExistingFile(file);
      text.replace(text.find("<Bad>"), 5, "<Bad><Comb Chance=\"1\" Bonus1=\"Megatron\"/>");
      testsupport::WriteFile(file, text);
    });
  });
  EXPECT_NE(error.find("Megatron/Bad: Comb 1 names Megatron"), std::string::npos) << error;
}

TEST_F(MegatronTest, AReelChangesItsIconNPlusOneTimesAndStopsWithTheResultInTheMiddle) {
  TRoll& roll = Dlg().Roll(1);
  roll.Good = false;
  for (const int32_t n : {1, 20, 30, 40})
    for (const double dt : {0.01, 0.016, 0.05}) {
      SCOPED_TRACE("NumRolls " + std::to_string(n) + ", frame " + std::to_string(dt));
      roll.Reset();
      roll.StartRoll(7, n);
      // Each frame the slots are marked with a value the reel never shows,
      // so every change is seen even when it repeats an icon.
      int32_t changes = 0, frames = 0;
      std::array<int32_t, 2> shown{-2, -2};
      while (!roll.IsStopped() && frames < 10000) {
        roll.Icons = {-9, -9};
        Rig().Delta(0, dt);
        roll.Update(0, {});
        ++frames;
        for (size_t i = 0; i < 2; ++i)
          if (roll.Icons[i] != -9) {
            ++changes;
            shown[i] = roll.Icons[i];
            // A random icon is the empty one or a bad bonus of the table.
            if (roll.Icons[i] != 7) {
              EXPECT_TRUE(roll.Icons[i] == -1 || !M().Bonuses().Types()[size_t(roll.Icons[i])].Good);
            }
          }
      }
      roll.Icons = shown;
      EXPECT_EQ(changes, n + 1);
      EXPECT_NEAR(frames * dt, n / 10.0, dt + 1e-3);
      // Stopped on a slot's boundary: that slot is at the bottom, the other
      // (the result) in the middle of the window.
      EXPECT_EQ(roll.Position, std::round(roll.Position));
      const int32_t middle = roll.Boundary(0) - roll.Position == 1 ? 0 : 1;
      EXPECT_EQ(roll.Boundary(middle) - roll.Position, 1);
      EXPECT_EQ(roll.Icons[size_t(middle)], 7);
      // A stopped reel stays where it is.
      roll.Update(0, {});
      EXPECT_EQ(roll.Icons, shown);
    }
  EXPECT_EQ(ErrorOf([&] { roll.StartRoll(1, 0); }), "TRoll.StartRoll: NumRolls < 1");
}

TEST_F(MegatronTest, TheDealVariesButTheHandlerGetsTheResultsInReelOrder) {
  const int32_t ball = M().FindBonusType("Large ball"), boxer = M().FindBonusType("Boxer");
  OnlyGood({"Large ball", "Boxer", ""});
  std::set<std::vector<int32_t>> deals;
  for (uint32_t seed = 1; seed <= 40; ++seed) {
    UGUtils::RandSeed(seed);
    std::vector<int32_t> got;
    bool visibleInHandler = false;
    Dlg().OnResult = [&](TGWidget& Sender, int32_t R1, int32_t R2, int32_t R3) {
      EXPECT_EQ(&Sender, &Dlg());
      got = {R1, R2, R3};
      visibleInHandler = Dlg().Visible() && Dlg().Result == 2;
    };
    int32_t oks = 0;
    Dlg().DialogShow([&](TGWidget&) { ++oks; }, nullptr);
    Dlg().Start(true);
    const std::vector<int32_t> dealt = {Dlg().Roll(1).Result, Dlg().Roll(2).Result, Dlg().Roll(3).Result};
    for (int32_t f = 0; f < 1000 && got.empty(); ++f) Frame(0.01);
    EXPECT_EQ(got, dealt);
    EXPECT_EQ(std::multiset<int32_t>(got.begin(), got.end()), (std::multiset<int32_t>{ball, boxer, -1}));
    EXPECT_TRUE(visibleInHandler);
    EXPECT_FALSE(Dlg().Visible());
    EXPECT_EQ(Dlg().Result, 0);
    EXPECT_EQ(oks, 1);
    EXPECT_FALSE(Dlg().Running);
    deals.insert(got);
  }
  // Every one of the six orders turns up.
  EXPECT_EQ(deals.size(), 6u);
}

TEST_F(MegatronTest, ClosingSoundAndDeliveryTimeByTheEmptyReels) {
  const struct {
    std::array<std::string, 3> Bonus;
    const char* Sound;  // after "MegatronStart"
    double AfterLastStop;
  } cases[] = {
      {{"Large ball", "Boxer", "Rocket"}, "Megatron3", 2.3},
      {{"Large ball", "", "Rocket"}, "Megatron2", 2.3},
      // A name the table lacks is an empty reel.
      {{"Large ball", "Nope", ""}, nullptr, 1.5},
      {{"", "", ""}, "Megatron0", 2.3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Bonus[0] + "/" + c.Bonus[1] + "/" + c.Bonus[2]);
    OnlyGood(c.Bonus);
    Rig().Sound->Calls.clear();
    std::vector<int32_t> got;
    Dlg().OnResult = [&](TGWidget&, int32_t R1, int32_t R2, int32_t R3) { got = {R1, R2, R3}; };
    Dlg().DialogShow(nullptr, nullptr);
    Dlg().Start(true);
    int32_t frames = 0, lastStop = -1, soundAt = -1;
    while (got.empty() && frames < 1000) {
      Frame(0.01);
      ++frames;
      if (lastStop < 0 && Dlg().Roll(3).IsStopped()) lastStop = frames;
      if (soundAt < 0 && Sounds().size() > 1) soundAt = frames;
    }
    EXPECT_NEAR(lastStop * 0.01, 4.0, 0.02);
    EXPECT_NEAR((frames - lastStop) * 0.01, c.AfterLastStop, 0.02);
    if (c.Sound) {
      EXPECT_EQ(Sounds(), (std::vector<std::string>{"PlaySound(MegatronStart)",
                                                    std::string("PlaySound(") + c.Sound + ")"}));
      EXPECT_NEAR((soundAt - lastStop) * 0.01, 0.4, 0.02);
    } else {
      EXPECT_EQ(Sounds(), std::vector<std::string>{"PlaySound(MegatronStart)"});
    }
    int32_t empty = 0;
    for (const int32_t r : got) empty += r == -1;
    EXPECT_EQ(empty, int32_t(std::count(c.Bonus.begin(), c.Bonus.end(), "")) + (c.Bonus[1] == "Nope"));
  }
}

TEST_F(MegatronTest, AbortCancelsASpinWithoutTheHandler) {
  OnlyGood({"Large ball", "", ""});
  bool handled = false;
  int32_t cancels = 0;
  Dlg().OnResult = [&](TGWidget&, int32_t, int32_t, int32_t) { handled = true; };
  Dlg().DialogShow(nullptr, [&](TGWidget&) { ++cancels; });
  Dlg().Start(true);
  for (int32_t f = 0; f < 300; ++f) Frame(0.01);
  Dlg().Abort();
  EXPECT_FALSE(Dlg().Visible());
  EXPECT_EQ(Dlg().Result, 1);
  EXPECT_EQ(cancels, 1);
  for (int32_t n = 1; n <= 3; ++n) {
    EXPECT_TRUE(Dlg().Roll(n).IsStopped());
    EXPECT_EQ(Dlg().Roll(n).Icons, (std::array<int32_t, 2>{-2, -2}));
  }
  for (int32_t f = 0; f < 800; ++f) Frame(0.01);
  EXPECT_FALSE(handled);
  // Hidden already, a second abort cancels nothing.
  Dlg().Abort();
  EXPECT_EQ(cancels, 1);
}

TEST_F(MegatronTest, TheBadSideShowsBadBonusesAndEveryIconHasItsPicture) {
  M().Bonuses().SetMegatronCombsForTest(false, {{1, {"Oil", "", ""}}});
  Dlg().DialogShow(nullptr, nullptr);
  Dlg().Start(false);
  for (int32_t n = 1; n <= 3; ++n) EXPECT_FALSE(Dlg().Roll(n).Good);
  // Every bonus icon the reels and the panels show lies in the pool.
  for (const TBonusType& t : M().Bonuses().Types())
    EXPECT_NO_THROW(Rig().Game->Resources->GetSeq("ui/gamescreen/bonusicons/" + t.Tex)) << t.Tex;
  EXPECT_NO_THROW(Rig().Game->Resources->GetSeq("ui/gamescreen/bonusicons/empty"));
}

TEST_F(MegatronTest, IconsAreDrawnDownTheWindowFromTheDialogsCornerLessItsRestingPlace) {
  TRoll& roll = Dlg().Roll(1);
  roll.Good = true;
  roll.Position = 1;
  // Slot 0 is half-way (t 0.5, full height), slot 1 just leaving (t 1, 0.8 high).
  roll.Icons = {-1, M().FindBonusType("Boxer")};
  auto& rec = Rig().Rec();
  TGGraphicsDevice& dev = *Rig().Game->Device;
  for (const TGVector2 at : {TGVector2{188, 148}, TGVector2{100, 50}}) {
    Dlg().X = at.X;
    Dlg().Y = at.Y;
    rec.KeepVertices = true;
    rec.ClearLog();
    dev.BeginFrame();
    roll.DrawSelf();
    dev.EndFrame();
    rec.KeepVertices = false;
    const auto drawn = testsupport::TakeDrawn<testsupport::TexturedVertex>(rec);
    ASSERT_EQ(drawn.size(), 2u);
    const double x = roll.X + at.X - 188, dy = at.Y - 148;
    const struct { double Top, Height; } want[] = {{328 - 23 + dy, 46}, {403 - 23 * 0.8 + dy, 46 * 0.8}};
    for (size_t i = 0; i < 2; ++i) {
      float x0 = 1e9f, x1 = -1e9f, y0 = 1e9f, y1 = -1e9f;
      for (const auto& v : drawn[i]) {
        x0 = std::min(x0, v.X), x1 = std::max(x1, v.X), y0 = std::min(y0, v.Y), y1 = std::max(y1, v.Y);
      }
      EXPECT_NEAR(x0 + 0.5, x, 1e-3) << i;
      EXPECT_NEAR(x1 - x0, 46, 1e-3) << i;
      EXPECT_NEAR(y0 + 0.5, want[i].Top, 1e-3) << i;
      EXPECT_NEAR(y1 - y0, want[i].Height, 1e-3) << i;
    }
  }
  Dlg().X = 188;
  Dlg().Y = 148;
  roll.Reset();
}

TEST_F(MegatronTest, TheMachineArrivesAlongItsPathAndRestsWhereItsReelsMeetTheWindows) {
  Dlg().X = 0;
  Dlg().Y = 0;
  Dlg().DialogShow(nullptr, nullptr);
  ASSERT_NE(Dlg().CurrentEffect, nullptr);
  // Not blocking: the reels turn while it arrives.
  EXPECT_FALSE(Dlg().IsLocked());
  TGGraphicsDevice& dev = *Rig().Game->Device;
  for (int32_t f = 0; f < 100 && Dlg().CurrentEffect; ++f) {
    Rig().Delta(0, 0.01);
    dev.BeginFrame();
    Dlg().Draw();
    dev.EndFrame();
  }
  EXPECT_EQ(Dlg().CurrentEffect, nullptr);
  EXPECT_NEAR(Dlg().X, 188, 1e-3);
  EXPECT_NEAR(Dlg().Y, 148, 1e-3);
  for (const char* lamp : {"Ani1", "Ani2"}) {
    const auto& ani = dynamic_cast<TGWidAnimotion&>(Dlg().GetChild(lamp));
    EXPECT_EQ(ani.Animotion->Channel(0)->GetX(), 0);
    EXPECT_EQ(ani.Animotion->Channel(0)->GetY(), 0);
  }
}

}  // namespace
