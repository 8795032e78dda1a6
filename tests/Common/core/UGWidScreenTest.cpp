// Screens and dialogs: a screen built hidden, ScreenToFront over a visible
// sibling with and without its hide effect, a click inside a dialog
// bringing it to the front, and a movable dialog dragged by the manager.
#include <gtest/gtest.h>

#include "GuiRig.h"
#include "TestSupport.h"
#include "UGWidDialog.h"
#include "UGWidScreen.h"

namespace {

using testsupport::FakeEffect;
using testsupport::GuiLog;

// Checks how screens and dialogs come to the front, both by a direct ScreenToFront call and by
// mouse presses sent through the widget manager. The last child of a parent is the front one, so
// the tests read child positions to see the order. Screens start hidden and need ScreenToFront
// before the mouse can reach the dialogs inside them. Test widgets and fake effects write to the
// rig's log, and Take hands it over to be compared.
const char* const kStyles =
    R"(<WidgetStyle Name="T" DefaultWidget="TestWidget"/>
       <WidgetStyle Name="S" DefaultWidget="Screen"><Visual Name="Image" Type="Image"/></WidgetStyle>
       <WidgetStyle Name="D" DefaultWidget="Dialog"><Visual Name="Background" Type="TestVisual"/></WidgetStyle>)";

// Can be called by several tests in one run: the class list is shared, and classes already in it
// are skipped. It must run before a layout names one of these types.
void RegisterScreens() {
  auto& classes = UGWidget::WidgetClasses();
  for (const TGWidgetClass* c : {&TGWidImage::Class, &TGWidDialog::Class, &TGWidScreen::Class})
    if (std::find(classes.begin(), classes.end(), c) == classes.end()) TGWidget::RegisterWidgetClass(*c);
}

// A screen that counts its AfterScreenToFront calls.
class CountingScreen : public TGWidScreen {
 public:
  using TGWidScreen::TGWidScreen;
  // Counts calls on this object, which tells the screen that was raised from the one that made
  // way.
  int32_t After = 0;
  void AfterScreenToFront() override { ++After; }
};

TEST(ScreenTest, IsBuiltHiddenAndConfinesInput) {
  RegisterScreens();
  testsupport::GuiRig rig(kStyles);
  auto s = rig.Build(R"(<Widget Type="Screen" Name="Menu" Width="800" Height="600"/>)");
  // The layout doesn't ask for this: hidden is the screen's own starting state.
  EXPECT_FALSE(s->Visible());
  EXPECT_TRUE(s->IsScreen());
  EXPECT_TRUE(s->IsModal());
  EXPECT_TRUE(s->HitTestable());
  EXPECT_EQ(s->TypeName(), "Screen");
}

TEST(ScreenTest, ScreenToFrontHidesTheSiblingOnTopAndComesLast) {
  for (const bool withHideEffect : {true, false}) {
    testsupport::GuiRig rig;
    auto root = rig.Make("Root", 0, 0, 800, 600);
    // The screens are created directly, not from XML, so this test needs neither styles nor
    // registered classes. The children begin as old, next, other.
    auto& old =
        static_cast<CountingScreen&>(root->AddWidget(std::make_unique<CountingScreen>(rig.App.get())));
    auto& next =
        static_cast<CountingScreen&>(root->AddWidget(std::make_unique<CountingScreen>(rig.App.get())));
    auto& other = rig.Add(*root, "Other", 0, 0, 10, 10);  // not a screen
    old.Name = "Old";
    next.Name = "Next";
    // Hidden first, so that being visible later can be put down to ScreenToFront.
    next.SetVisible(false);
    auto show = std::make_shared<FakeEffect>(&next, rig.App.get(), "show", 2, true);
    next.ShowEffect = show;
    if (withHideEffect) old.HideEffect = std::make_shared<FakeEffect>(&old, rig.App.get(), "hide", 2, true);

    next.ScreenToFront();
    // The new screen's effect starts before the old one's, so the two overlap and no gap opens
    // between them.
    EXPECT_EQ(rig.Take(), withHideEffect ? (GuiLog{"show.Start", "hide.Start"}) : (GuiLog{"show.Start"}));
    EXPECT_TRUE(next.Visible());
    EXPECT_EQ(next.CurrentEffect, show);
    // next moves from position 1 to the end, past a widget that is no screen, and other slides
    // down to 1.
    EXPECT_EQ(&root->Child(2), &next);
    EXPECT_EQ(&root->Child(1), &other);
    EXPECT_EQ(old.Visible(), withHideEffect);  // leaves with its effect, or at once
    EXPECT_EQ(next.After, 1);
    EXPECT_EQ(old.After, 0);
    TGWidget *top, *previous;
    root->GetTopScreens(top, previous);
    EXPECT_EQ(top, &next);
  }
}

TEST(ScreenTest, ARootScreenOnlyShowsItself) {
  testsupport::GuiRig rig;
  // It has no parent, so there are no siblings to hide or reorder. Showing itself and calling
  // AfterScreenToFront must still work.
  CountingScreen s(rig.App.get());
  s.SetVisible(false);
  s.ScreenToFront();
  EXPECT_TRUE(s.Visible());
  EXPECT_EQ(s.After, 1);
}

// A root with one screen holding dialogs A and B. B comes last in the layout and so starts in
// front.
struct DialogScene {
  testsupport::GuiRig Rig{kStyles};
  TGWidget* Screen = nullptr;
  DialogScene() {
    RegisterScreens();
    auto root = Rig.Build(R"(<Widget Type="TestWidget" Name="Root" Hit="0" Width="800" Height="600">
        <Widget Type="Screen" Name="S" Width="800" Height="600">
          <Widget Type="Dialog" Name="A" X="100" Y="100" Width="200" Height="200" Movable="1">
            <Widget Type="TestWidget" Name="InA" X="20" Y="20" Width="40" Height="20"/>
          </Widget>
          <Widget Type="Dialog" Name="B" X="400" Y="100" Width="200" Height="200"/>
        </Widget></Widget>)");
    // The pointer is taken while root is still owned here. It stays valid after the move below,
    // since only ownership changes hands.
    Screen = &root->GetChild("S");
    static_cast<TGWidScreen*>(Screen)->ScreenToFront();
    Rig.App->SetRootWidget(std::move(root));
    // Empties the log, so the tests see just the entries they cause.
    Rig.Take();
  }
  TGWidgetManager& M() { return Rig.Manager(); }
};

TEST(DialogTest, AClickInsideADialogBringsItToTheFront) {
  DialogScene s;
  EXPECT_EQ(s.Screen->Child(1).Name, "B");
  // InA covers 120 to 160 across and 120 to 140 down, its own offset of 20 added to the dialog's
  // 100.
  s.M().MouseMove(130, 130);  // on InA
  s.M().MouseDown(0);
  EXPECT_EQ(s.Screen->Child(1).Name, "A");
  // The press went up to the dialog and stopped there.
  EXPECT_EQ(s.Rig.Take(), (GuiLog{"InA.MouseEnter", "InA.MouseMove", "InA.Activate", "InA.MouseDown 0"}));
  // Ends the press on InA before the pointer goes to B, so that the next press starts a new one
  // there.
  s.M().MouseUp(0);
  s.M().MouseMove(450, 150);  // B itself
  s.M().MouseDown(0);
  EXPECT_EQ(s.Screen->Child(1).Name, "B");
}

TEST(DialogTest, AMovableDialogFollowsTheHeldMouse) {
  DialogScene s;
  // Found by name because a press changes the child order. The references stay good through that
  // reordering.
  TGWidget& a = s.Screen->GetChild("A");
  TGWidget& b = s.Screen->GetChild("B");
  s.M().MouseMove(110, 250);
  s.M().MouseDown(0);
  s.M().MouseMove(140, 260);
  s.M().MouseMove(150, 275);
  // The pointer went from 110, 250 to 150, 275 in two moves. Their sum, 40 and 25, is added to the
  // dialog's 100, 100.
  EXPECT_EQ(a.X, 140);
  EXPECT_EQ(a.Y, 125);
  s.M().MouseUp(0);
  s.M().MouseMove(160, 280);
  // The button is up, so this last move of 10 no longer carries the dialog along.
  EXPECT_EQ(a.X, 140);
  // B is not movable.
  s.M().MouseMove(410, 250);
  s.M().MouseDown(0);
  s.M().MouseMove(440, 260);
  EXPECT_EQ(b.X, 400);
}

TEST(DialogTest, DrawsItsBackgroundAndRaisesWithoutOne) {
  RegisterScreens();
  testsupport::GuiRig rig(std::string(kStyles) + R"(<WidgetStyle Name="Bare"/>)");
  auto d = rig.Build(R"(<Widget Type="Dialog" Width="50" Height="50"/>)");
  d->Draw();
  EXPECT_EQ(static_cast<testsupport::TestVisual&>(d->Style()->GetVisual("Background")).Draws, 1);
  // A dialog without a background can be built. The missing visual is noticed when it draws.
  auto bare = rig.Build(R"(<Widget Type="Dialog" Style="Bare" Width="50" Height="50"/>)");
  EXPECT_EQ(testsupport::AnyErrorOf([&] { bare->Draw(); }),
            "TGWidgetStyle.GetVisual: Unknown visual \"Background\" for style \"Bare\"");
}

}  // namespace
