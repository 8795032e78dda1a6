// Input sent to the main form reaches widgets through the widget half of
// the form's root, and the start-up registration of widget classes and of
// the game's effect hook.
#include <gtest/gtest.h>

#include "GuiRig.h"
#include "QuietFormRoot.h"
#include "UEffects.h"
#include "UGAppData.h"
#include "UGGameForm.h"
#include "WidgetClasses.h"

using platform::FormEvent;
using platform::FormEventKind;
using platform::TMouseButton;
using platform::TShiftState;
using testsupport::GuiLog;

namespace {

// A form root whose widget half runs over the rig's application root; the
// rest answers nothing.
class WidgetsRoot : public testsupport::QuietFormRoot<TGFormRootWithWidgets> {
 public:
  TGAppData* App = nullptr;
  TGAppData* WidgetsAppData() const override { return App; }
};

class Form : public TGGameForm {
 public:
  TGFormRoot* Root = nullptr;
  TGFormRoot* GetAppData() override { return Root; }
};

class FormRootWidgetsTest : public testing::Test {
 protected:
  void SetUp() override {
    Root.App = Rig.App.get();
    F.Root = &Root;
    F.Create();
  }
  void Send(FormEventKind Kind, int32_t X = 0, int32_t Y = 0, TShiftState Shift = {}) {
    FormEvent e;
    e.Kind = Kind;
    e.X = X;
    e.Y = Y;
    e.Button = TMouseButton::mbLeft;
    e.Shift = Shift;
    F.Dispatch(e);
  }
  testsupport::GuiRig Rig;
  WidgetsRoot Root;
  Form F;
};

TEST_F(FormRootWidgetsTest, AClickThroughTheFormReachesTheWidgetAndALeaveHidesTheCursor) {
  // Nothing happens before the first screen.
  EXPECT_FALSE(Root.HasWidgetManager());
  Send(FormEventKind::MouseMove, 5, 5);
  Send(FormEventKind::MouseLeave);
  F.FrameTick();

  auto screen = Rig.Make("Screen", 0, 0, 800, 600);
  screen->Screen = screen->Modal = true;
  auto cursor = std::make_shared<testsupport::RecordingCursor>(&Rig.Log());
  screen->Cursor = cursor;
  Rig.Add(*screen, "Btn", 100, 100, 50, 20);
  Rig.App->SetRootWidget(std::move(screen));
  EXPECT_TRUE(Root.HasWidgetManager());
  Rig.Take();

  Send(FormEventKind::MouseMove, 110, 110);
  Send(FormEventKind::MouseDown, 110, 110, {platform::ssShift, platform::ssLeft});
  EXPECT_TRUE(Rig.Manager().Shift.Contains(platform::ssShift));
  Send(FormEventKind::MouseUp, 110, 110);
  EXPECT_FALSE(Rig.Manager().Shift.Contains(platform::ssShift));
  EXPECT_EQ(Rig.Take("Btn."), (GuiLog{"Btn.MouseEnter", "Btn.MouseMove", "Btn.Activate", "Btn.MouseDown 0",
                                      "Btn.MouseUp 0", "Btn.Click"}));
  // The form shows the modal screen's cursor on every move and hides it when the mouse leaves.
  Send(FormEventKind::MouseMove, 111, 110);
  Send(FormEventKind::MouseLeave);
  EXPECT_EQ(Rig.Take("cursor.Visible"), (GuiLog{"cursor.Visible 1", "cursor.Visible 0"}));
  EXPECT_FALSE(cursor->Visible);

  // Keys and the frame's update and draw go the same way.
  FormEvent key;
  key.Kind = FormEventKind::KeyPress;
  key.Char = 'z';
  F.Dispatch(key);
  F.FrameTick();
  EXPECT_EQ(Rig.Take("Screen."), (GuiLog{"Screen.KeyPress 122", "Screen.Update 2", "Screen.DrawSelf"}));
}

TEST(WidgetClasses, StartUpRegistersEachClassOnce) {
  WidgetClasses::RegisterWidgetClasses();
  WidgetClasses::RegisterWidgetClasses();
  const auto& classes = UGWidget::WidgetClasses();
  EXPECT_EQ(std::count(classes.begin(), classes.end(), &TGWidget::Class), 1);
  EXPECT_EQ(&TGWidget::LookupClass("Widget"), &TGWidget::Class);
}

TEST(WidgetClasses, StartUpInstallsTheGameEffectHook) {
  const TGEffectHook before = UGEffect::SetEffectHook({});
  WidgetClasses::RegisterWidgetClasses();
  const TGEffectHook installed = UGEffect::SetEffectHook(before);
  using HookFunction = void (*)(TGWidget&, TGAppData*, const IGXMLNodePtr&, IGEffectPtr&);
  const HookFunction* target = installed.target<HookFunction>();
  ASSERT_NE(target, nullptr);
  EXPECT_EQ(*target, &UEffects::EffectHook);
}

}  // namespace
