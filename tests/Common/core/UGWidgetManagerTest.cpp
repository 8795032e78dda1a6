// The widget manager: who gets each mouse and key event, capture and
// hover, modal confinement, locks by blocking effects, drawing of the top
// screens and the cursor.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "GuiRig.h"
#include "UGWidget.h"

namespace {

using testsupport::FakeEffect;
using testsupport::GuiLog;
using testsupport::TestWidget;

class WidgetManagerTest : public testing::Test {
 protected:
  // Root (takes no hits) > S (modal screen, 800 x 600) > Btn (100,100 50x20), Other (300,100 50x20).
  void SetUp() override {
    auto root = Rig.Make("Root", 0, 0, 800, 600);
    root->Hit = false;
    Root = root.get();
    S = &Rig.Add(*root, "S", 0, 0, 800, 600);
    S->Screen = S->Modal = true;
    Btn = &Rig.Add(*S, "Btn", 100, 100, 50, 20);
    Other = &Rig.Add(*S, "Other", 300, 100, 50, 20);
    Rig.App->SetRootWidget(std::move(root));
    Rig.Take();
  }
  TGWidgetManager& M() { return Rig.Manager(); }
  // A blocking or non-blocking effect running on W.
  std::shared_ptr<FakeEffect> Lock(TGWidget& W, bool Blocking = true, int32_t Frames = 1) {
    auto e = std::make_shared<FakeEffect>(&W, Rig.App.get(), W.Name + "fx", Frames, Blocking);
    W.CurrentEffect = e;
    return e;
  }

  testsupport::GuiRig Rig;
  TestWidget *Root = nullptr, *S = nullptr, *Btn = nullptr, *Other = nullptr;
};

TEST_F(WidgetManagerTest, TheCaptureKeepsTheReleaseAndTheHoverOnThePressedWidget) {
  Btn->Cursor = std::make_shared<testsupport::RecordingCursor>(&Rig.Log());
  const struct {
    std::function<void()> Step;
    GuiLog Calls;
  } steps[] = {
      {[&] { M().MouseMove(110, 110); }, {"Btn.MouseEnter", "cursor.SetKind 1", "Btn.MouseMove"}},
      {[&] { M().MouseDown(0); }, {"Btn.Activate", "S.Activate", "Root.Activate", "Btn.MouseDown 0"}},
      {[&] { M().MouseMove(310, 110); }, {"Btn.MouseLeave"}},  // over Other: nothing else is hovered
      {[&] { M().MouseMove(320, 110); }, {}},
      {[&] { M().MouseMove(120, 110); }, {"Btn.MouseEnter", "cursor.SetKind 1", "Btn.MouseMove"}},
      {[&] { M().MouseMove(310, 110); }, {"Btn.MouseLeave"}},
      {[&] { M().MouseUp(0); }, {"Btn.MouseUp 0"}},  // outside: no click
      {[&] { M().MouseMove(311, 110); }, {"Other.MouseEnter", "Other.MouseMove"}},
      {[&] { M().MouseMove(110, 110); },
       {"Other.MouseLeave", "Btn.MouseEnter", "cursor.SetKind 1", "Btn.MouseMove"}},
      {[&] { M().MouseDown(0); }, {"Btn.Activate", "S.Activate", "Root.Activate", "Btn.MouseDown 0"}},
      {[&] { M().MouseUp(0); }, {"Btn.MouseUp 0", "Btn.Click"}},
      // The right button: no capture, no click; the release goes to the widget under the mouse.
      {[&] { M().MouseDown(1); }, {"Btn.Activate", "S.Activate", "Root.Activate", "Btn.MouseDown 1"}},
      {[&] { M().MouseUp(1); }, {"Btn.MouseUp 1"}},
      {[&] { M().DblClick(); }, {"Btn.Activate", "S.Activate", "Root.Activate", "Btn.DblClick"}},
      {[&] { M().MouseWheelUp(); }, {"Btn.WheelUp"}},
      {[&] { M().MouseWheelDown(); }, {"Btn.WheelDown"}},
  };
  Btn->ClickSound = "click";
  Btn->EnterSound = "enter";
  for (size_t i = 0; i < std::size(steps); ++i) {
    steps[i].Step();
    EXPECT_EQ(Rig.Take(), steps[i].Calls) << "step " << i;
  }
  EXPECT_EQ(M().Captured, nullptr);
  EXPECT_FALSE(Btn->Pressed);
  EXPECT_EQ(Rig.Sound->Played, (std::vector<std::string>{"enter", "enter", "enter", "click"}));
}

TEST_F(WidgetManagerTest, ADraggedWidgetFollowsTheMouseWithoutHoverEvents) {
  TestWidget& d = Rig.Add(*S, "D", 100, 300, 200, 100);
  d.Modal = d.Draggable = true;
  M().MouseMove(150, 350);
  M().MouseDown(0);
  Rig.Take();
  M().MouseMove(170, 360);
  M().MouseMove(200, 420);  // also off the dialog
  EXPECT_EQ(Rig.Take(), (GuiLog{"D.Drag", "D.Drag"}));
  EXPECT_EQ(d.X, 150);
  EXPECT_EQ(d.Y, 370);
  M().MouseUp(0);
  EXPECT_EQ(Rig.Take(), (GuiLog{"D.MouseUp 0", "D.Click"}));
}

TEST_F(WidgetManagerTest, ButtonsReachOnlyTheTopModalWidgetAndItsSubtree) {
  TestWidget& d1 = Rig.Add(*S, "D1", 400, 300, 100, 100);
  d1.Modal = true;
  Rig.Add(d1, "B1", 10, 10, 20, 20);
  TestWidget& d2 = Rig.Add(*S, "D2", 600, 300, 100, 100);
  d2.Modal = true;
  Rig.Add(d2, "B2", 10, 10, 20, 20);
  auto clickAt = [&](int32_t X, int32_t Y) {
    M().MouseMove(X, Y);
    M().MouseDown(0);
    M().MouseUp(0);
    M().MouseWheelUp();
    M().DblClick();
    return Rig.Take();
  };
  EXPECT_TRUE(clickAt(110, 110).empty());  // the screen's button, under the dialogs' modal
  EXPECT_TRUE(clickAt(415, 315).empty());  // the earlier dialog
  EXPECT_EQ(clickAt(615, 315),
            (GuiLog{"B2.MouseEnter", "B2.MouseMove", "B2.Activate", "D2.Activate", "S.Activate",
                    "Root.Activate", "B2.MouseDown 0", "B2.MouseUp 0", "B2.Click", "B2.WheelUp",
                    "B2.Activate", "D2.Activate", "S.Activate", "Root.Activate", "B2.DblClick"}));
  EXPECT_EQ(clickAt(650, 350),
            (GuiLog{"B2.MouseLeave", "D2.MouseEnter", "D2.MouseMove", "D2.Activate", "S.Activate",
                    "Root.Activate", "D2.MouseDown 0", "D2.MouseUp 0", "D2.Click", "D2.WheelUp",
                    "D2.Activate", "S.Activate", "Root.Activate", "D2.DblClick"}));
  d2.SetVisible(false);
  EXPECT_EQ(clickAt(415, 315).front(), "D2.MouseLeave");
}

TEST_F(WidgetManagerTest, CharactersGoToTheModalWidgetAndItsVisibleDescendantsButNotIntoScreens) {
  // S > D (modal) > E1 > E2; D > NS (screen) > E3; D > Inv (invisible) > E4.
  TestWidget& d = Rig.Add(*S, "D", 0, 0, 10, 10);
  d.Modal = true;
  TestWidget& e1 = Rig.Add(d, "E1", 0, 0, 10, 10);
  Rig.Add(e1, "E2", 0, 0, 10, 10);
  TestWidget& ns = Rig.Add(d, "NS", 0, 0, 10, 10);
  ns.Screen = true;
  Rig.Add(ns, "E3", 0, 0, 10, 10);
  TestWidget& inv = Rig.Add(d, "Inv", 0, 0, 10, 10);
  Rig.Add(inv, "E4", 0, 0, 10, 10);
  inv.SetVisible(false);

  M().KeyPress('x');
  EXPECT_EQ(Rig.Take(), (GuiLog{"D.KeyPress 120", "E1.KeyPress 120", "E2.KeyPress 120", "NS.KeyPress 120"}));
  Lock(e1);  // locked: passed over, and its children are locked too
  M().KeyPress('x');
  EXPECT_EQ(Rig.Take(), (GuiLog{"D.KeyPress 120", "NS.KeyPress 120"}));
  // Key down and up: every visible widget that is not locked, inside the modal widget or not.
  M().KeyDown(65);
  EXPECT_EQ(Rig.Take(), (GuiLog{"Root.KeyDown 65", "S.KeyDown 65", "Btn.KeyDown 65", "Other.KeyDown 65",
                                "D.KeyDown 65", "NS.KeyDown 65", "E3.KeyDown 65"}));
  e1.CurrentEffect = nullptr;
  M().KeyUp(65);
  EXPECT_EQ(Rig.Take().size(), 9u);
  // Without the dialog the modal screen keeps characters from its children.
  d.SetVisible(false);
  M().KeyPress('x');
  EXPECT_EQ(Rig.Take(), (GuiLog{"S.KeyPress 120"}));
}

TEST_F(WidgetManagerTest, KeyFlagsAndTheCounter) {
  const TGInputState& in = M().Input;
  M().KeyPress('a');
  EXPECT_TRUE(in.Keys[97]);
  M().KeyUp(65);  // the letter's key code is another flag
  EXPECT_TRUE(in.Keys[97]);
  M().KeyUp(97);
  EXPECT_FALSE(in.Keys[97]);
  M().KeyDown(300);  // codes wrap into the 256 flags
  EXPECT_TRUE(in.Keys[44]);
  M().KeyPress(static_cast<char>(0xE0));  // a Cyrillic letter indexes as an unsigned byte
  EXPECT_TRUE(in.Keys[0xE0]);
  EXPECT_EQ(M().Counter, 5);
  M().Update();
  EXPECT_EQ(M().Counter, 6);
  M().MouseDown(0);
  M().MouseDown(1);
  EXPECT_EQ(in.Buttons, 3);
  M().MouseUp(0);
  EXPECT_EQ(in.Buttons, 2);
}

TEST_F(WidgetManagerTest, ABlockingTransitionDrawsThePreviousScreenAndLocksItsTree) {
  TestWidget& s2 = Rig.Add(*Root, "S2", 0, 0, 800, 600);
  s2.Screen = s2.Modal = true;
  Rig.Add(s2, "B2", 100, 100, 50, 20);
  Btn->SetVisible(false);  // invisible widgets still get Update
  auto fx = Lock(s2, true, 2);
  Rig.Take();

  M().Draw();
  EXPECT_EQ(Rig.Take(), (GuiLog{"S.DrawSelf", "Other.DrawSelf", "S2fx.Draw 0,0"}));
  M().MouseMove(110, 110);
  M().MouseDown(0);
  M().KeyPress('q');
  M().KeyDown(81);
  EXPECT_EQ(Rig.Take(), (GuiLog{"Root.KeyDown 81", "S.KeyDown 81", "Other.KeyDown 81"}));
  M().Update();
  EXPECT_EQ(Rig.Take(), (GuiLog{"Root.Update 3", "S.Update 3", "Btn.Update 3", "Other.Update 3"}));

  M().Draw();  // the effect ends here: from now on the top screen alone
  Rig.Take();
  M().Draw();
  EXPECT_EQ(Rig.Take(), (GuiLog{"S2.DrawSelf", "B2.DrawSelf"}));
  // A non-blocking effect draws no previous screen.
  Lock(s2, false);
  M().Draw();
  EXPECT_EQ(Rig.Take(), (GuiLog{"S2fx.Draw 0,0"}));
}

TEST_F(WidgetManagerTest, ALockedCapturedWidgetKeepsTheCaptureAtRelease) {
  M().MouseMove(110, 110);
  M().MouseDown(0);
  Lock(*S);
  Rig.Take();
  M().MouseUp(0);
  EXPECT_TRUE(Rig.Take().empty());
  EXPECT_EQ(M().Captured, Btn);
  S->CurrentEffect = nullptr;
  M().MouseUp(0);
  EXPECT_EQ(Rig.Take(), (GuiLog{"Btn.MouseUp 0", "Btn.Click"}));
  EXPECT_EQ(M().Captured, nullptr);
}

TEST_F(WidgetManagerTest, TheCursorOfTheWidgetUnderTheMouseIsDrawnLast) {
  auto cursor = std::make_shared<testsupport::RecordingCursor>(&Rig.Log());
  Root->Cursor = cursor;
  M().MouseMove(110, 110);
  Rig.Take();
  M().Draw();
  EXPECT_EQ(Rig.Take(), (GuiLog{"S.DrawSelf", "Btn.DrawSelf", "Other.DrawSelf", "cursor.Draw 110,110"}));
  // Over no hit-testable widget: no cursor.
  S->Hit = false;
  M().MouseMove(700, 500);
  Rig.Take();
  M().Draw();
  EXPECT_EQ(Rig.Take(), (GuiLog{"S.DrawSelf", "Btn.DrawSelf", "Other.DrawSelf"}));
  // Without a visible screen only the cursor step runs.
  S->Screen = false;
  M().MouseMove(110, 110);
  Rig.Take();
  M().Draw();
  EXPECT_EQ(Rig.Take(), (GuiLog{"cursor.Draw 110,110"}));
}

}  // namespace
