// The modal dialog: Enter and Esc, the Ok and Cancel buttons, the order of
// hiding, result and callback, and a callback that opens the next dialog.
#include <gtest/gtest.h>

#include "GuiRig.h"
#include "UModalDialog.h"

namespace {

using testsupport::GuiLog;

// Each test builds its own rig, so no dialog state carries over. Style D gives ModalDialog its
// Background visual, and plain test widgets report their events to the rig's log.
struct DialogRig {
  testsupport::GuiRig Rig{R"(<WidgetStyle Name="T" DefaultWidget="TestWidget"/>
       <WidgetStyle Name="D" DefaultWidget="ModalDialog"><Visual Name="Background" Type="TestVisual"/></WidgetStyle>)"};
  TGWidget* Root = nullptr;

  // Root (a test widget, 800 x 600) holding the layout Children.
  explicit DialogRig(const std::string& Children) {
    // The class list is shared by all rigs in the process, and this constructor runs once per
    // case, so the class is registered only when it is not listed yet.
    auto& classes = UGWidget::WidgetClasses();
    if (std::find(classes.begin(), classes.end(), &TModalDialog::Class) == classes.end())
      TGWidget::RegisterWidgetClass(TModalDialog::Class);
    Root = &Rig.SetRootLayout(Children);
    // Drops what building the layout logged, so a test sees only the events it causes.
    Rig.Take();
  }
  // The cast is unchecked: Name must belong to a ModalDialog directly under Root.
  TModalDialog& Dialog(const std::string& Name) { return static_cast<TModalDialog&>(Root->GetChild(Name)); }
};

// Button positions are relative to the dialog at (100, 100). On screen Ok covers x 110 to 160 and
// Cancel x 200 to 250, both y 160 to 180; the clicks at (120, 170) and (210, 170) rely on this.
const char* const kOkCancel =
    R"(<Widget Type="ModalDialog" Name="D" X="100" Y="100" Width="200" Height="100" Modal="1">
         <Widget Type="TestWidget" Name="Ok" X="10" Y="60" Width="50" Height="20"/>
         <Widget Type="TestWidget" Name="Cancel" X="100" Y="60" Width="50" Height="20"/>
       </Widget>
       <Widget Type="TestWidget" Name="Outside" X="500" Y="500" Width="50" Height="50"/>)";

TEST(ModalDialogTest, KeysAndButtonsEndItWithTheirResultBeforeTheCallback) {
  const struct {
    const char* Name;
    std::function<void(DialogRig&)> End;
    uint8_t Result;
    const char* Callback;
  } cases[] = {
      {"Enter", [](DialogRig& r) { r.Rig.Manager().KeyPress(13); }, 0, "ok"},
      {"Esc", [](DialogRig& r) { r.Rig.Manager().KeyPress(27); }, 1, "cancel"},
      {"Ok button",
       [](DialogRig& r) {
         r.Rig.Manager().MouseMove(120, 170);
         r.Rig.Manager().MouseDown(0);
         r.Rig.Manager().MouseUp(0);
       },
       0, "ok"},
      {"Cancel button",
       [](DialogRig& r) {
         r.Rig.Manager().MouseMove(210, 170);
         r.Rig.Manager().MouseDown(0);
         r.Rig.Manager().MouseUp(0);
       },
       1, "cancel"},
  };
  for (const auto& c : cases) {
    DialogRig r(kOkCancel);
    TModalDialog& d = r.Dialog("D");
    GuiLog calls;
    // What is captured by value because the returned callback outlives this call's parameter; d
    // and calls live as long as the case. The text records Result as the callback sees it, so
    // "cancel 1" shows that the result was set first, and a single entry shows that only one
    // callback ran.
    const auto note = [&](const char* What) {
      return [&, What](TGWidget& Sender) {
        EXPECT_EQ(&Sender, &d);
        EXPECT_FALSE(d.Visible()) << "hidden before the callback";
        calls.push_back(std::string(What) + " " + std::to_string(d.Result));
      };
    };
    d.DialogShow(note("ok"), note("cancel"));
    // 2 stands for a dialog still open; ending it turns this into 0 for Ok or 1 for Cancel.
    EXPECT_EQ(d.Result, 2);
    c.End(r);
    EXPECT_EQ(d.Result, c.Result) << c.Name;
    EXPECT_EQ(calls, GuiLog{std::string(c.Callback) + " " + std::to_string(c.Result)}) << c.Name;
  }
}

TEST(ModalDialogTest, WithoutOkOrCancelChildrenEnterAndEscDoNothing) {
  DialogRig r(R"(<Widget Type="ModalDialog" Name="D" Width="200" Height="100" Modal="1">
                   <Widget Type="TestWidget" Name="Other" Width="10" Height="10"/></Widget>)");
  TModalDialog& d = r.Dialog("D");
  int32_t calls = 0;
  // Both callbacks raise the same counter, so 0 rules out either one.
  d.DialogShow([&](TGWidget&) { ++calls; }, [&](TGWidget&) { ++calls; });
  r.Rig.Take();
  r.Rig.Manager().KeyPress(13);
  r.Rig.Manager().KeyPress(27);
  EXPECT_EQ(calls, 0);
  EXPECT_EQ(d.Result, 2);
  EXPECT_TRUE(d.Visible());
  // The keys still reach the children.
  EXPECT_EQ(r.Rig.Take(), (GuiLog{"Other.KeyPress 13", "Other.KeyPress 27"}));
}

TEST(ModalDialogTest, AModalDialogKeepsClicksOutsideFromTheScreen) {
  DialogRig r(kOkCancel);
  r.Dialog("D").DialogShow({}, {});
  r.Rig.Manager().MouseMove(510, 510);
  r.Rig.Manager().MouseDown(0);
  r.Rig.Manager().MouseUp(0);
  EXPECT_EQ(r.Rig.Take("Outside.Click"), GuiLog{});
  // The counter-check: with the dialog hidden, a click on the same widget arrives, so the empty
  // log above was the dialog's doing and not a missed position.
  r.Dialog("D").Hide();
  r.Rig.Manager().MouseMove(511, 510);
  r.Rig.Manager().MouseDown(0);
  r.Rig.Manager().MouseUp(0);
  EXPECT_EQ(r.Rig.Take("Outside.Click"), GuiLog{"Outside.Click"});
}

TEST(ModalDialogTest, ACallbackMayOpenTheNextDialogOrThisOneAgain) {
  DialogRig r(std::string(kOkCancel) +
              R"(<Widget Type="ModalDialog" Name="Next" Visible="0" Width="100" Height="100" Modal="1">
                   <Widget Type="TestWidget" Name="Ok" Width="50" Height="20"/></Widget>)");
  TModalDialog& d = r.Dialog("D");
  TModalDialog& next = r.Dialog("Next");
  int32_t nextOk = 0;
  // Runs inside the first dialog's Ok, when that one is already hidden, so the second opens with
  // nothing modal above it.
  d.DialogShow([&](TGWidget&) { next.DialogShow([&](TGWidget&) { ++nextOk; }, {}); }, {});
  r.Rig.Manager().KeyPress(13);
  EXPECT_FALSE(d.Visible());
  EXPECT_TRUE(next.Visible());
  EXPECT_EQ(next.Result, 2);
  EXPECT_EQ(&r.Root->Child(r.Root->ChildCount() - 1), &next);
  r.Rig.Manager().KeyPress(13);  // the new modal dialog takes the key
  EXPECT_EQ(nextOk, 1);
  EXPECT_EQ(d.Result, 0);

  // Showing itself again from its own callback replaces the callback that runs.
  int32_t again = 0;
  // The outer callback is replaced while it is still running, so its captures must stay alive
  // until it returns. The first Ok only reopens the dialog, with Result back at 2 and again still
  // 0; the second Ok runs the inner callback and makes it 1.
  d.DialogShow([&](TGWidget&) { d.DialogShow([&](TGWidget&) { ++again; }, {}); }, {});
  d.Ok();
  EXPECT_TRUE(d.Visible());
  EXPECT_EQ(d.Result, 2);
  d.Ok();
  EXPECT_EQ(again, 1);
}

}  // namespace
