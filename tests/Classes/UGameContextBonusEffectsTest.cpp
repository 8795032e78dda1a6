// The bonuses on the match: the active slots (duplicates, a full table,
// the slot machine that takes none), the ball's and the quibbs' sizes, the
// quibbs made again keeping their state, the lane objects at their places,
// the runners, the inventory and the pickups a rolling ball collects.
#include <gtest/gtest.h>
#include <ode/ode.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <utility>

#include "MatchRig.h"
#include "UBall.h"
#include "UBonusItem.h"
#include "UGResManager.h"
#include "UGameContext.h"
#include "UGameData.h"
#include "UMegatron.h"
#include "UQuibb.h"
#include "UTrackObjects.h"

namespace {

using testsupport::MatchRig;

// The fixture for the bonus tests. They share one rig, so whatever a test leaves behind is still
// there for the next one, and SetUp puts back the state these tests rely on.
struct BonusTest : ::testing::Test {
  static MatchRig& Rig() {
    // A function-local static is built on the first call and then kept until the process ends, so
    // the rig is set up once for the whole run.
    static MatchRig rig("bonus");
    return rig;
  }
  // The order matters at the end: both random generators, the game's and ODE's, are seeded after
  // the level has loaded, so numbers drawn during loading cannot shift what a test sees. The sound
  // log is cleared after the load too, otherwise Played would count sounds from the setup.
  void SetUp() override {
    Rig().Players(1);
    Rig().Game->FStoryBriefing = true;
    Rig().Game->Resources->SetResourceSet("Level01");
    Rig().LoadShippedLevel(0);
    UGUtils::RandSeed(5);
    dRandSetSeed(5);
    Rig().Sound->Calls.clear();
    M().Turns().RecordForTest(0).BonusCount = 0;
    M().Turns().RecordForTest(0).Agility = true;
  }
  TGameContext& M() const { return Rig().Match(); }
  int32_t Index(TBonus B) const { return M().BonusIndex(B); }
  void Activate(TBonus B) const { M().ActivateBonus(Index(B)); }
  // An empty slot holds -1, so counting the entries that differ from it gives the number of active
  // bonuses that took a slot.
  int32_t SlotsTaken() const {
    return int32_t(std::count_if(M().Bonuses().Slots().begin(), M().Bonuses().Slots().end(),
                                 [](int32_t s) { return s != -1; }));
  }
  // Compares the whole recorded string, so the name must be exact. The count runs from the last
  // clearing of the log, which is SetUp unless a test clears it again.
  int Played(const std::string& Name) const {
    return int(std::count(Rig().Sound->Calls.begin(), Rig().Sound->Calls.end(), "PlaySound(" + Name + ")"));
  }
  // Places the ball before making it current, because the ball bonuses and CheckPickups work on
  // the match's current ball.
  TBall& CurrentBall(const TGVector3& P) const {
    TBall& b = M().CreateBall();
    b.SetPosition(P);
    b.SetEnabled(true);
    M().SetCurrentBall(&b);
    return b;
  }
  // T + F * Fwd + S * Side, at height Z.
  TGVector3 Lane(float Fwd, float Side, float Z) const {
    // Z is overwritten after both steps, so the height of the throw position and any tilt of the
    // axes have no influence on the result.
    TGVector3 p = UGUtils::Vec3AddScaled(
        UGUtils::Vec3AddScaled(M().Tuning().FThrowPosition, M().Tuning().FLaneForward, Fwd),
        M().Tuning().FLaneSide, Side);
    p.Z = Z;
    return p;
  }
  // Picks the objects of one class out of the mixed list in the order they were added. The
  // pointers are borrowed from the list, so they must not be used after a new rack.
  template <class T>
  std::vector<T*> Objects() const {
    std::vector<T*> out;
    for (auto& o : M().TrackObjects())
      if (auto* t = dynamic_cast<T*>(o.get())) out.push_back(t);
    return out;
  }
  // Replaces what player 0 holds by writing the record directly, past the limits that CheckPickups
  // applies. The list must fit the record's array.
  void Hold(std::initializer_list<TBonus> Bonuses) const {
    TPlayerRec& p = M().Turns().RecordForTest(0);
    p.BonusCount = 0;
    for (TBonus b : Bonuses) p.Bonuses[size_t(p.BonusCount++)] = Index(b);
  }
};

// Asks ODE for the mass of the body itself, so a test sees what the simulation uses and not a
// value kept beside it.
float BodyMass(const TBall& B) {
  dMass m;
  dBodyGetMass(B.ID(), &m);
  return float(m.mass);
}

void ExpectNear(const TGVector3& A, const TGVector3& B, const char* What) {
  EXPECT_NEAR(A.X, B.X, 1e-3) << What;
  EXPECT_NEAR(A.Y, B.Y, 1e-3) << What;
  EXPECT_NEAR(A.Z, B.Z, 1e-3) << What;
}

// Covers three rules in turn: a bonus already active is refused, opposite bonuses each keep a slot
// while their effects cancel, and a full table refuses a newcomer.
TEST_F(BonusTest, SlotsTakeEachBonusOnceAndRefuseANinth) {
  TGameContext& m = M();
  const float wide = m.Lane().Measures().FTrWidth + 2 * m.Lane().Measures().FTrRunnersWidth;
  Activate(TBonus::SmallRunners);
  Activate(TBonus::SmallRunners);
  EXPECT_EQ(SlotsTaken(), 1);
  EXPECT_FLOAT_EQ(m.GetTrackWidth(), wide) << "the second one is refused, not applied";
  EXPECT_EQ(Played("TrackExpand"), 1);
  // The opposite bonus does not remove the first one: both stay in the table, and the width comes
  // from the two together. That is why six more are enough to reach eight.
  Activate(TBonus::LargeRunners);
  EXPECT_FLOAT_EQ(m.GetTrackWidth(), m.Lane().Measures().FTrWidth);

  // Six more fill the table; a ninth takes no slot and has no effect.
  for (TBonus b :
       {TBonus::Jumps, TBonus::Rocket, TBonus::Boxer, TBonus::SmallBall, TBonus::LargeBall, TBonus::SandBall})
    Activate(b);
  EXPECT_EQ(SlotsTaken(), 8) << "ball bonuses without a ball still take their slot";
  Activate(TBonus::ExtraSpeed);
  EXPECT_FALSE(m.IsBonusActive(TBonus::ExtraSpeed));
  // ExtraSpeed would put a strip on the lane, so an empty object list shows that the refused bonus
  // was not applied either.
  EXPECT_TRUE(m.TrackObjects().empty());
}

// The result is delivered by calling OnResult by hand, so the test need not wait for the reels.
// The music fade is on while the machine runs and must be off again once the result is in.
TEST_F(BonusTest, MegatronTakesNoSlotAndItsResultActivatesTheReels) {
  TGameContext& m = M();
  Activate(TBonus::Megatron);
  EXPECT_EQ(SlotsTaken(), 0);
  auto& machine = dynamic_cast<TMegatron&>(m.GameScreen().GetChild("Megatron"));
  EXPECT_TRUE(machine.Visible());
  EXPECT_TRUE(machine.Running);
  EXPECT_TRUE(m.Clock().FMusicFadeOut);
  ASSERT_TRUE(machine.OnResult);
  // The first reel gives -1, meaning no bonus. It must be skipped, so three reels lead to two
  // taken slots.
  machine.OnResult(machine, -1, Index(TBonus::Oil), Index(TBonus::Shock));
  EXPECT_FALSE(m.Clock().FMusicFadeOut);
  EXPECT_TRUE(m.IsBonusActive(TBonus::Oil));
  EXPECT_TRUE(m.IsBonusActive(TBonus::Shock));
  EXPECT_EQ(SlotsTaken(), 2);

  // A new rack stops a spin in progress without delivering it.
  Activate(TBonus::Megatron);
  m.NewRack();
  EXPECT_FALSE(machine.Running);
  EXPECT_FALSE(machine.Visible());
}

// Size follows from which of the two bonuses are active: large alone doubles the radius, and large
// with small gives the plain one. The mass has to follow the radius each time.
TEST_F(BonusTest, BallSizesUndoEachOther) {
  TGameContext& m = M();
  TBall& b = CurrentBall(Lane(20, 0, m.Tuning().FBallRadius));
  Activate(TBonus::LargeBall);
  EXPECT_FLOAT_EQ(b.Radius(), 2 * m.Tuning().FBallRadius);
  EXPECT_FLOAT_EQ(BodyMass(b), m.Tuning().FLargeBallMass);
  Activate(TBonus::SmallBall);
  EXPECT_FLOAT_EQ(b.Radius(), m.Tuning().FBallRadius);
  EXPECT_FLOAT_EQ(BodyMass(b), m.Tuning().FBallMass) << "back to the plain radius: the plain mass";
  Activate(TBonus::RubberBall);
  EXPECT_TRUE(b.Rubber);
  EXPECT_TRUE(b.IsTransforming());
  Activate(TBonus::Rocket);
  EXPECT_TRUE(b.Rocket);
  // Gloves belong to Boxer alone. Checking that they are absent after Rocket makes the later check
  // prove that Boxer added them.
  EXPECT_TRUE(b.Gloves.empty());
  Activate(TBonus::Boxer);
  EXPECT_FALSE(b.Gloves.empty());
  // One sound of each kind over all five activations: the two size changes account for them, and
  // the later bonuses must add none.
  EXPECT_EQ(Played("TrackExpand"), 1);
  EXPECT_EQ(Played("TrackShrink"), 1);
}

// A size bonus replaces the quibb objects, so the values to compare are copied first and the quibb
// is fetched again through QuibbAt afterwards. The old reference must not be used once the bonus
// is active.
TEST_F(BonusTest, SizeBonusesRemakeQuibbsKeepingTheirState) {
  TGameContext& m = M();
  TQuibb& q0 = *m.QuibbAt(3);
  const int32_t number = q0.Index;
  const TGVector3 at = q0.Position;
  // A sequence, time and speed set by hand to uncommon values, so that a freshly made quibb with
  // its defaults could not pass for a restored one.
  q0.PlaySequence("Tease1");
  q0.PlayTime = 0.4f;
  q0.Speed = 1.7f;
  Activate(TBonus::SmallQuibbs);
  TQuibb& q1 = *m.QuibbAt(3);
  EXPECT_EQ(q1.Index, number);
  ExpectNear(q1.Position, at, "place");
  EXPECT_EQ(q1.Sequence, "Tease1");
  EXPECT_FLOAT_EQ(q1.PlayTime, 0.4f);
  EXPECT_FLOAT_EQ(q1.Speed, 1.7f);
  EXPECT_FLOAT_EQ(q1.Scale, m.Tuning().FSmallQuibbsScale);
  EXPECT_FLOAT_EQ(q1.StartScale, m.Tuning().FQuibbsScale) << "shrinks from the old size";
  // The sequence carries on where it was, so no blend from another pose may be started.
  EXPECT_EQ(q1.BlendTimer, 0);
  EXPECT_EQ(m.QuibbCount(), 10);

  // Small is still active, so large brings the scale back to the plain one. Position in the list
  // and Index must still agree after the second remake.
  Activate(TBonus::LargeQuibbs);
  for (int32_t i = 0; i < m.QuibbCount(); ++i) {
    EXPECT_FLOAT_EQ(m.QuibbAt(i)->Scale, m.Tuning().FQuibbsScale) << i;
    EXPECT_EQ(m.QuibbAt(i)->Index, i);
  }
  Activate(TBonus::Shields);
  EXPECT_EQ(Played("Tease5"), 1);
  for (int32_t i = 0; i < m.QuibbCount(); ++i) {
    const TQuibb& q = *m.QuibbAt(i);
    EXPECT_FLOAT_EQ(q.Scale, m.Tuning().FQuibbsScale) << "the shields keep both sizes' sum";
    EXPECT_TRUE(q.HasShield());
    EXPECT_EQ(q.Sequence, "BringShield");
    EXPECT_FLOAT_EQ(q.Speed, 1.5f);
  }
  // Jumps under shields: nobody jumps.
  Activate(TBonus::Jumps);
  // The timer stays at zero for shielded quibbs. LargeQuibbsAloneAndFallenQuibbsLeftAlone has the
  // opposite case, where the same bonus sets it above zero.
  for (int32_t i = 0; i < m.QuibbCount(); ++i) EXPECT_EQ(m.QuibbAt(i)->JumpTimer, 0) << i;
}

// Compares the pointer for the fallen quibb: if it had been made again, its ragdoll would be lost
// and it would stand up. The others must be replaced at the large scale.
TEST_F(BonusTest, LargeQuibbsAloneAndFallenQuibbsLeftAlone) {
  TGameContext& m = M();
  TQuibb* fallen = m.QuibbAt(0);
  fallen->Hit({0, 0, 1});
  ASSERT_TRUE(fallen->IsRagdollActive());
  Activate(TBonus::LargeQuibbs);
  EXPECT_EQ(m.QuibbAt(0), fallen) << "a fallen quibb stays as it is";
  EXPECT_FLOAT_EQ(m.QuibbAt(1)->Scale, m.Tuning().FLargeQuibbsScale);
  Activate(TBonus::Jumps);
  // Starts at 1 because quibb 0 is down and is not expected to jump.
  for (int32_t i = 1; i < m.QuibbCount(); ++i) EXPECT_GT(m.QuibbAt(i)->JumpTimer, 0) << i;
}

// Ten quibbs stand in three columns: 0 to 3 in the middle at rows 0 to 3, 4 to 6 on the negative
// side and 7 to 9 on the positive side, both at rows 1 to 3.
TEST_F(BonusTest, FlagsFormation) {
  TGameContext& m = M();
  Activate(TBonus::SmallQuibbs);
  Activate(TBonus::Flags);
  for (int32_t i = 0; i < m.QuibbCount(); ++i) {
    const TQuibb& q = *m.QuibbAt(i);
    int32_t row = i;
    float side = 0;
    if (i >= 4) {
      // For example, quibb 8 gives (8 - 4) % 3 + 1 = 2, so it stands in the second row of the
      // positive side, level with quibbs 2 and 5.
      row = (i - 4) % 3 + 1;
      side = i < 7 ? -m.Tuning().FQuibbsFlagsDist : m.Tuning().FQuibbsFlagsDist;
    }
    // The factor 0.866 is the height of an equilateral triangle with side 1, so rows lie closer
    // together than FQuibbsDist.
    ExpectNear(q.Position,
               Lane(m.Tuning().FFirstQuibbDist + float(row) * 0.866f * m.Tuning().FQuibbsDist, side,
                    m.Tuning().FQuibbsHeight),
               "formation");
    // The carriers are the front quibbs of the three columns: 0 at row 0, and 4 and 7 at row 1.
    const bool carrier = i == 0 || i == 4 || i == 7;
    EXPECT_EQ(q.HasFlag(), carrier) << i;
    EXPECT_FALSE(q.HasShield());
    EXPECT_EQ(q.Sequence, carrier ? "BringFlag" : "Idle") << i;
    EXPECT_FLOAT_EQ(q.Scale, m.Tuning().FSmallQuibbsScale) << "only the small size is active";
  }
}

// Some places are drawn at random, so the test checks the rules that hold for a draw and repeats
// them with four seeds. Where a side is random, it is measured from the object and put back into
// Lane, which leaves the distance and height to be compared.
TEST_F(BonusTest, LaneObjectsStandAtTheirPlaces) {
  TGameContext& m = M();
  const float floor = m.Lane().Measures().FTrFloorHeight;
  for (uint32_t seed : {1u, 2u, 3u, 4u}) {
    SCOPED_TRACE(seed);
    // The new rack clears the lane objects and slots of the pass before; without it the bonuses
    // would be refused as already active. It comes before the seeding, so that numbers it may draw
    // do not count.
    m.NewRack();
    UGUtils::RandSeed(seed);
    for (TBonus b :
         {TBonus::ExtraSpeed, TBonus::Oil, TBonus::Scratch, TBonus::Obstacles, TBonus::Shock, TBonus::Magnet})
      Activate(b);
    // One speed strip, three oil patches, three scratch strips, two walls, one electric field and
    // one magnet make 11.
    ASSERT_EQ(m.TrackObjects().size(), 11u);

    const auto speed = Objects<TExtraSpeedObject>();
    ASSERT_EQ(speed.size(), 1u);
    ExpectNear(speed[0]->Position, Lane(300, 0, floor), "speed strip");
    ExpectNear(speed[0]->Force, UGUtils::Vec3Scale(m.Tuning().FLaneForward, 1000000), "its push");

    const auto oil = Objects<TOilObject>();
    const auto scratch = Objects<TScratchObject>();
    ASSERT_EQ(oil.size(), 3u);
    ASSERT_EQ(scratch.size(), 3u);
    std::multiset<float> sides;
    for (size_t i = 0; i < 3; ++i) {
      // The three pairs stand at the quarters of the way to the first quibb. If that were 800, k
      // would be 200, 400 and 600, with the first oil patch at 230 and the first scratch strip at
      // 170.
      const float k = m.Tuning().FFirstQuibbDist / 4 * float(i + 1);
      // Across gives an absolute value for a position, so the one of the throw position is
      // subtracted to get the offset from the middle of the lane.
      const float across = oil[i]->Across(oil[i]->Position) - oil[i]->Across(m.Tuning().FThrowPosition);
      ExpectNear(oil[i]->Position, Lane(k + 30, across, floor), "oil patch");
      EXPECT_NEAR(std::fabs(oil[i]->Force.X), m.Tuning().FOilForce, 1e-3);
      EXPECT_EQ(oil[i]->Force.Y, 0);
      sides.insert(across);
      const float sAcross =
          scratch[i]->Across(scratch[i]->Position) - scratch[i]->Across(m.Tuning().FThrowPosition);
      ExpectNear(scratch[i]->Position, Lane(k - 30, sAcross, floor), "scratch strip");
    }
    // The set is sorted, so it does not matter which patch got which side: the outer two lie at
    // -10 and 10, and the third falls from -8 up to but not including 8.
    EXPECT_NEAR(*sides.begin(), -10, 1e-3);
    EXPECT_NEAR(*sides.rbegin(), 10, 1e-3);
    EXPECT_GE(*std::next(sides.begin()), -8.0f);
    EXPECT_LT(*std::next(sides.begin()), 8.0f);

    const auto walls = Objects<TObstacleObject>();
    ASSERT_EQ(walls.size(), 2u);
    float firstSide = 0;
    for (int32_t i = 0; i < 2; ++i) {
      const TGVector3 p = walls[size_t(i)]->GetPosition();
      const float across = walls[size_t(i)]->Across(p) - walls[size_t(i)]->Across(m.Tuning().FThrowPosition);
      EXPECT_NEAR(std::fabs(across), m.Tuning().FObstaclesOffset, 1e-3);
      if (i == 0)
        firstSide = across;
      else
        EXPECT_NEAR(across, -firstSide, 1e-3) << "the second wall on the other side";
      // With a distance of 600 the walls would stand at 100 and 300, their heights being 15 and 25
      // above the floor.
      ExpectNear(
          p, Lane(m.Tuning().FFirstQuibbDist / 3 * float(i + 1) - 100, across, floor + 10 * float(i + 1) + 5),
          "wall");
      // Turned 30..50 degrees from the throw's yaw, towards the wall's side.
      const float turn =
          std::remainder(walls[size_t(i)]->GetRotation().Y - m.Tuning().FThrowAngles.Y, 360.0f);
      EXPECT_GE(std::fabs(turn), 29.9f);
      EXPECT_LT(std::fabs(turn), 50.1f);
      EXPECT_EQ(turn > 0, across > 0);
      EXPECT_LT(std::fabs(walls[size_t(i)]->GetRotation().X), 0.1f);
      EXPECT_FLOAT_EQ(walls[size_t(i)]->Mass, m.Tuning().FObstaclesMass);
      EXPECT_FLOAT_EQ(walls[size_t(i)]->Scale, m.Tuning().FObstaclesScale);
    }

    const auto shock = Objects<TShockObject>();
    ASSERT_EQ(shock.size(), 1u);
    ExpectNear(shock[0]->Position, Lane(200, 0, floor + 20), "electric field");

    const auto magnet = Objects<TMagnetObject>();
    ASSERT_EQ(magnet.size(), 1u);
    // The magnet stands beside the lane, past the runner, on either side. The projection on the
    // side axis then shows which way it pulls, and that must agree with its roll.
    const float x = magnet[0]->Across(magnet[0]->Position) - magnet[0]->Across(m.Tuning().FThrowPosition);
    EXPECT_NEAR(std::fabs(x), m.Lane().Measures().FTrWidth / 2 + m.Lane().Measures().FTrRunnersWidth + 13,
                1e-3);
    ExpectNear(magnet[0]->Position, Lane(400, x, floor + 15), "magnet");
    const float pull = UGUtils::Vec3Dot(magnet[0]->Pull, m.Tuning().FLaneSide);
    EXPECT_NEAR(std::fabs(pull), m.Tuning().FMagnetForce, 1e-2);
    EXPECT_EQ(magnet[0]->Angles.Z == 0, pull > 0) << "roll 0 pulls along the side axis, 180 against it";
    EXPECT_FLOAT_EQ(magnet[0]->Angles.X, 90);
    EXPECT_FLOAT_EQ(magnet[0]->Angles.Y, m.Tuning().FThrowAngles.Y);
  }
  // The log is not cleared between the passes, so one sound for each of the four seeds adds up to
  // 4.
  EXPECT_EQ(Played("ElectroStart"), 4);
}

// Megatron counts as both good and bad, so the four held bonuses give 2 and 3, which is one more
// than the number held.
TEST_F(BonusTest, CountAndTakeTheInventory) {
  TGameContext& m = M();
  Hold({TBonus::Oil, TBonus::Megatron, TBonus::Rocket, TBonus::Shock});
  const bool megatronGood = m.Bonuses().Types()[size_t(Index(TBonus::Megatron))].Good;
  ASSERT_TRUE(megatronGood) << "shipped as a good bonus";
  EXPECT_EQ(m.CountBonuses(0, true), 2) << "Rocket and Megatron, each once";
  EXPECT_EQ(m.CountBonuses(0, false), 3) << "Oil, Shock and Megatron";
  m.Bonuses().SetPanelPlayer(0);
  // Both flags are set first, so finding them false later proves that taking a bonus cleared them.
  m.Turns().RecordForTest(0).MayUseBonus = m.Turns().RecordForTest(0).Fair = true;
  EXPECT_EQ(m.TakeBonus(0), Index(TBonus::Oil));
  const TPlayerRec& p = m.Turns().Record(0);
  EXPECT_EQ(p.BonusCount, 3);
  // Entries do not keep their order: Oil, Megatron, Rocket, Shock becomes Shock, Megatron, Rocket.
  EXPECT_EQ(p.Bonuses[0], Index(TBonus::Shock)) << "the last entry fills the gap";
  EXPECT_FALSE(p.MayUseBonus);
  EXPECT_FALSE(p.Fair);
  EXPECT_EQ(m.BonusDisplayName(Index(TBonus::Oil)),
            m.Bonuses().Types()[size_t(Index(TBonus::Oil))].PrintName);
  const std::vector<TBonusType> shipped = m.Bonuses().Types();
  std::vector<TBonusType> unprinted = shipped;
  // Without a print name, the plain name is shown instead. The change is made on a copy, and the
  // shipped list is put back at the end because later tests use the same rig.
  unprinted[0].PrintName.clear();
  m.Bonuses().SetTypesForTest(unprinted);
  EXPECT_EQ(m.BonusDisplayName(0), m.Bonuses().Types()[0].Name);
  m.Bonuses().SetTypesForTest(shipped);
}

// One row of the pickup table. A negative Gap means that the ball overlaps the pickup, so -1 is a
// clear touch and only the held bonuses decide.
struct PickupCase {
  const char* What;
  float Gap;  // distance of the ball's surface from the pickup's sphere
  std::vector<TBonus> Held;
  TBonus Pickup;
  bool Taken;
};

// Besides the touch, two limits apply: ten bonuses in all and five of the pickup's own side.
// Megatron fills a place on both sides, so four bad ones and a Megatron leave no room for Scratch.
TEST_F(BonusTest, PickupsByTouchAndLimits) {
  const std::vector<TBonus> fourBad = {TBonus::Oil, TBonus::Shock, TBonus::Magnet, TBonus::Jumps};
  const std::vector<TBonus> fiveGood = {TBonus::Rocket, TBonus::Boxer, TBonus::LargeBall, TBonus::SandBall,
                                        TBonus::RubberBall};
  std::vector<TBonus> ten = fourBad;
  ten.insert(ten.end(), fiveGood.begin(), fiveGood.end());
  ten.push_back(TBonus::LargeQuibbs);  // six good, four bad: only the count refuses
  std::vector<TBonus> fourBadAndMegatron = fourBad;
  fourBadAndMegatron.push_back(TBonus::Megatron);
  // Stops one short of the end, so RubberBall is left out and four good ones remain; Megatron
  // makes the fifth.
  std::vector<TBonus> fourGoodAndMegatron(fiveGood.begin(), fiveGood.end() - 1);
  fourGoodAndMegatron.push_back(TBonus::Megatron);
  const PickupCase cases[] = {
      {"just inside", -0.05f, {}, TBonus::Oil, true},
      {"just outside", 0.05f, {}, TBonus::Oil, false},
      {"four of a side", -1, fourBad, TBonus::Scratch, true},
      {"ten held", -1, ten, TBonus::Scratch, false},
      {"five good take a bad one", -1, fiveGood, TBonus::Shock, true},
      {"five good", -1, fiveGood, TBonus::Megatron, false},
      {"a held Megatron is bad", -1, fourBadAndMegatron, TBonus::Scratch, false},
      {"and good when declared so", -1, fourGoodAndMegatron, TBonus::Rocket, false},
  };
  TGameContext& m = M();
  for (const PickupCase& c : cases) {
    SCOPED_TRACE(c.What);
    // Removes the item of the case before, since the checks below take the first item in the list
    // as the one just added.
    m.NewRack();
    TPlayerRec& p = m.Turns().RecordForTest(0);
    p.BonusCount = 0;
    for (TBonus b : c.Held) p.Bonuses[size_t(p.BonusCount++)] = Index(b);
    const int32_t before = p.BonusCount;
    const TGVector3 at = Lane(300, 0, 20);
    m.AddBonusItem(at, Index(c.Pickup));
    // The ball is straight above the item. With the item at 20 the pickup's sphere ends at 35, so
    // a Gap of -0.05 sinks the ball's surface to 34.95 and 0.05 leaves it at 35.05.
    CurrentBall({at.X, at.Y, at.Z + 7.5f + 7.5f + m.Tuning().FBallRadius + c.Gap});
    Rig().Sound->Calls.clear();
    m.CheckPickups();
    EXPECT_EQ(m.BonusItems()[0]->IsPicked(), c.Taken);
    EXPECT_EQ(p.BonusCount, before + (c.Taken ? 1 : 0));
    EXPECT_EQ(Played("BonusPickup"), c.Taken ? 1 : 0);
    if (c.Taken) {
      // A new bonus goes to the end, at the index equal to the old count. If it was refused, that
      // entry holds nothing meaningful.
      EXPECT_EQ(p.Bonuses[size_t(before)], Index(c.Pickup));
    }
  }
}

// Both items lie at the same spot and the ball touches both, yet one call of CheckPickups takes
// just the first. The second call must skip the picked one and go on to the next.
TEST_F(BonusTest, OnePickupAStepAndTheItemsLook) {
  TGameContext& m = M();
  const TGVector3 at = Lane(300, 0, 20);
  m.AddBonusItem(at, Index(TBonus::Oil));
  m.AddBonusItem(at, Index(TBonus::Rocket));
  const TBonusItem& first = *m.BonusItems()[0];
  EXPECT_EQ(first.IconName, "bad/" + m.Bonuses().Types()[size_t(Index(TBonus::Oil))].Tex);
  EXPECT_EQ(m.BonusItems()[1]->IconName, "good/" + m.Bonuses().Types()[size_t(Index(TBonus::Rocket))].Tex);
  EXPECT_FLOAT_EQ(first.Rotation.Y, m.Tuning().FThrowAngles.Y + 90);
  CurrentBall({at.X, at.Y, at.Z + 7.5f});
  m.CheckPickups();
  EXPECT_TRUE(m.BonusItems()[0]->IsPicked());
  EXPECT_FALSE(m.BonusItems()[1]->IsPicked());
  m.CheckPickups();
  EXPECT_TRUE(m.BonusItems()[1]->IsPicked());
  EXPECT_EQ(m.Turns().Record(0).BonusCount, 2);
}

// The three balls share the same side offset, 5 past the lane's edge, so the height and the
// distance are what separate the cases. The last ball is as low as the second but 5 behind the
// first quibb, where it costs nothing.
TEST_F(BonusTest, AGutterBallBeforeThePinsCostsAgility) {
  TGameContext& m = M();
  const float gutterZ =
      m.Lane().Measures().FTrFloorHeight - m.Lane().Measures().FTrRunnersWidth / 2 + m.Tuning().FBallRadius;
  const struct {
    const char* What;
    float Fwd, Z;
    bool Agile;
  } cases[] = {
      {"on the lane", 300, m.Lane().Measures().FTrFloorHeight + m.Tuning().FBallRadius, true},
      {"in the gutter", 300, gutterZ, false},
      {"in the gutter past the pins", m.Tuning().FFirstQuibbDist + 5, gutterZ, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    m.NewRack();
    // The case before may have cleared the flag, so it is set again for each one.
    m.Turns().RecordForTest(0).Agility = true;
    CurrentBall(Lane(c.Fwd, m.Lane().Measures().FTrWidth / 2 + 5, c.Z));
    m.CheckPickups();
    EXPECT_EQ(m.Turns().Record(0).Agility, c.Agile);
  }
}

// CheckPickups is not called here, so the pickup shows that the running match does it. The ball
// has 90 to cover at a speed of 300, which takes 0.3 of the 0.6 run.
TEST_F(BonusTest, PhysicsStepsCollectAPickupOnTheWay) {
  TGameContext& m = M();
  const TGVector3 at = Lane(150, 0, m.Lane().Measures().FTrFloorHeight);
  m.AddBonusItem(at, Index(TBonus::Shock));
  TBall& b = CurrentBall(Lane(60, 0, m.Lane().Measures().FTrFloorHeight + m.Tuning().FBallRadius));
  b.SetLinearVel(UGUtils::Vec3Scale(m.Tuning().FLaneForward, 300));
  Rig().Run(0.6);
  EXPECT_EQ(m.Turns().Record(0).BonusCount, 1);
  EXPECT_EQ(m.Turns().Record(0).Bonuses[0], Index(TBonus::Shock));
}

// The weights 2, 1 and 1 add up to 4 and become running sums: 2/4, 3/4 and 4/4. The last entry
// thus ends at 1, which covers the whole range of a draw.
TEST(DropTables, CumulativeChancesAndAnEmptyTable) {
  const auto doc = UGXML::LoadXML(
      "<Bonuses><Drop Count=\"0\" Chance=\"2\"/><Drop Count=\"1\" Chance=\"1\"/><Drop Count=\"2\" "
      "Chance=\"1\"/>"
      "<SPDrop Count=\"2\" Chance=\"0\"/></Bonuses>");
  const DropTypeArray drop = UGameContext::LoadDropTable(*doc->GetCollection("Drop"));
  ASSERT_EQ(drop.size(), 3u);
  EXPECT_FLOAT_EQ(drop[0].Chance, 0.5f);
  EXPECT_FLOAT_EQ(drop[1].Chance, 0.75f);
  EXPECT_FLOAT_EQ(drop[2].Chance, 1);
  EXPECT_EQ(drop[2].Count, 2);
  // A table whose weights add up to zero and one with no entries both give a single entry that
  // drops nothing with certainty, so a caller still finds an entry to use.
  for (const char* none : {"SPDrop", "CompDrop"}) {
    const DropTypeArray t = UGameContext::LoadDropTable(*doc->GetCollection(none));
    ASSERT_EQ(t.size(), 1u) << none;
    EXPECT_EQ(t[0].Count, 0);
    EXPECT_FLOAT_EQ(t[0].Chance, 1);
  }
  // A Drop without its Count is an error and does not fall back to a default.
  EXPECT_ANY_THROW(
      UGameContext::LoadDropTable(*UGXML::LoadXML("<B><Drop Chance=\"1\"/></B>")->GetCollection("Drop")));
}

}  // namespace
