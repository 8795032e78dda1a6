#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "CoreErrors.h"
#include "MatchRig.h"
#include "UGameStateQueue.h"

namespace {

using testsupport::MatchRig;
using Log = std::vector<std::string>;

// A state that logs every slot under its name and runs a script in Enter
// and Update.
struct Probe : TGameState {
  Probe(TGameStateQueue& Q, Log& L, std::string N) : TGameState(Q), log(L), name(std::move(N)) {}
  ~Probe() override { log.push_back(name + ".free"); }
  void Update() override {
    log.push_back(name + ".update");
    if (onUpdate) onUpdate(*this);
  }
  void Draw() override { log.push_back(name + ".draw"); }
  void Enter() override {
    log.push_back(name + ".enter");
    if (onEnter) onEnter(*this);
  }
  void Leave() override { log.push_back(name + ".leave"); }
  void MouseDown(uint8_t B, TGInputState I) override {
    log.push_back(name + ".down" + std::to_string(B) + "@" + std::to_string(I.X));
    I.X = -1;  // the caller's input must not change
  }
  void MouseUp(uint8_t B, TGInputState) override { log.push_back(name + ".up" + std::to_string(B)); }
  void MouseMove(TGInputState) override { log.push_back(name + ".move"); }
  void KeyDown(uint8_t K, TGInputState) override { log.push_back(name + ".key" + std::to_string(K)); }

  Log& log;
  std::string name;
  std::function<void(Probe&)> onEnter, onUpdate;
};

struct QueueTest : ::testing::Test {
  static MatchRig& Rig() {
    static MatchRig rig("statequeue");
    return rig;
  }
  // The log outlives the queue: states still queued log their freeing.
  Log L;
  TGameStateQueue Q{*Rig().Game, Rig().Match()};
  Probe& Add(const std::string& Name) { return TGameState::Create<Probe>(Q, L, Name); }
  // Every input slot once, with the mouse at X.
  void Input(int32_t X) {
    TGInputState in;
    in.X = X;
    Q.MouseDown(0, in);
    EXPECT_EQ(in.X, X);
    Q.MouseUp(1, in);
    Q.MouseMove(in);
    Q.KeyDown(32, in);
  }
};

TEST_F(QueueTest, StateFinishingInEnterLeavesInTheSameUpdateAndTheNextOneRuns) {
  Probe& a = Add("a");
  Add("b");
  a.onEnter = [](Probe& P) { P.Finish(); };
  EXPECT_EQ(a.Status(), TGameState::gsNew);
  EXPECT_EQ(&a.Context(), &Rig().Match());
  Q.Update();
  EXPECT_EQ(L, (Log{"a.enter", "a.leave", "a.free", "b.enter", "b.update"}));
  L.clear();
  Q.Update();
  EXPECT_EQ(L, (Log{"b.update"}));
}

TEST_F(QueueTest, SuccessorsRunInCreationOrderAndTheLastLeavesTheQueueEmpty) {
  Probe& a = Add("a");
  a.onUpdate = [this](Probe& P) {
    // Created before it finishes: they wait their turn.
    Probe& b = Add("b");
    Add("c");
    b.onUpdate = [](Probe& S) { S.Finish(); };
    P.Finish();
  };
  Q.Update();
  EXPECT_EQ(L, (Log{"a.enter", "a.update", "a.leave", "a.free", "b.enter", "b.update", "b.leave", "b.free",
                    "c.enter", "c.update"}));
  EXPECT_EQ(Q.Count(), 1u);
  Q.Head()->Finish();
  L.clear();
  // A finished head still draws until the next update removes it.
  Q.Draw();
  Q.Update();
  EXPECT_EQ(L, (Log{"c.draw", "c.leave", "c.free"}));
  EXPECT_TRUE(Q.IsEmpty());
  EXPECT_EQ(Q.Head(), nullptr);
  L.clear();
  Q.Update();
  Q.Draw();
  Input(5);
  EXPECT_TRUE(L.empty());
}

TEST_F(QueueTest, InputReachesOnlyARunningHeadAsACopy) {
  Probe& a = Add("a");
  Add("b");
  Input(1);  // a is new
  Q.Update();
  Input(2);  // a runs
  a.Finish();
  Input(3);  // a finished
  EXPECT_EQ(L, (Log{"a.enter", "a.update", "a.down0@2", "a.up1", "a.move", "a.key32"}));
}

TEST_F(QueueTest, DrawingAHeadNeverEnteredRaises) {
  Add("a");
  const std::string e = testsupport::ErrorOf([this] { Q.Draw(); });
  EXPECT_NE(e.find("Top state is not initialized"), std::string::npos) << e;
  EXPECT_TRUE(L.empty());
}

TEST_F(QueueTest, DestructionFreesTheStatesWithoutLeave) {
  Log log;
  {
    TGameStateQueue q(*Rig().Game, Rig().Match());
    TGameState::Create<Probe>(q, log, "a");
    TGameState::Create<Probe>(q, log, "b");
    q.Update();
  }
  EXPECT_EQ(log, (Log{"a.enter", "a.update", "a.free", "b.free"}));
}

// A queue starts with no developer key; a key bound again does only what
// the last binding says, on the state it is given.
TEST_F(QueueTest, DeveloperKeysRunTheirLastBindingOnTheGivenState) {
  Probe& a = Add("a");
  TDevKeys& keys = Q.DevKeys();
  EXPECT_FALSE(keys.Run('X', a));
  keys.Bind('X', [this](TGameState&) { L.push_back("first"); });
  keys.Bind('X',
            [this](TGameState& S) { L.push_back(S.Queue().Head() == &S ? "second on head" : "second"); });
  EXPECT_TRUE(keys.Run('X', a));
  EXPECT_FALSE(keys.Run('Y', a));
  EXPECT_EQ(L, (Log{"second on head"}));
}

}  // namespace
