// The main form against a recording application root and a fake clock.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "Clock.h"
#include "KeyMap.h"
#include "TestSupport.h"
#include "UGGameForm.h"
#include "UGUtils.h"
#include "UGWidget.h"
#include "UGXML.h"
#include "UGameForm.h"

using platform::FormEvent;
using platform::FormEventKind;
using platform::TMouseButton;
using platform::TShiftState;

namespace {

// Writes every call the form makes as one line of text.
class RecordingRoot : public TGFormRoot {
 public:
  // The form's own calls and the widgets' calls share this one list, so comparing it whole also
  // checks the order between the two. Nothing here empties it; a test clears it before the step it
  // wants to look at.
  std::vector<std::string> Calls;
  IGXMLNodePtr Config;
  bool WidgetManager = true, CanDraw = true, FullScreen = false, MuteSounds = false;
  // Each of these raises after the call has been written down, so the failing call is still in the
  // list.
  bool ThrowInUpdate = false, ThrowInDraw = false, ThrowInKeyDown = false;

  // The root keeps ownership and hands out a raw pointer, null while Config is unset. Plain
  // questions such as this one write no line, so the expected lists hold actions alone.
  const IGXMLNode* CoreConfig() const override { return Config.get(); }
  void UpdateTimers(bool Active) override { Add(std::string("UpdateTimers ") + (Active ? "1" : "0")); }
  IGWidgetInput* Widgets() const override { return WidgetManager ? &FWidgets : nullptr; }
  void SetModalCursorVisible(bool V) override { Add(std::string("Cursor ") + (V ? "1" : "0")); }
  void DeviceClear(uint32_t C, float D, uint32_t S) override {
    Add("Clear " + std::to_string(C) + " " + UGUtils::FloatToText(D) + " " + std::to_string(S));
  }
  void DevicePresent() override { Add("Present"); }
  // The line is written before the answer is given, so a refused frame still shows as
  // "BeginFrame", with nothing of the drawing after it.
  bool DeviceBeginFrame() override {
    Add("BeginFrame");
    return CanDraw;
  }
  void DeviceClearDepthStencil(float D, uint32_t S) override {
    Add("ClearDepthStencil " + UGUtils::FloatToText(D) + " " + std::to_string(S));
  }
  void DeviceEndFrame() override { Add("EndFrame"); }
  void DeviceRequestScreenshot() override { Add("Screenshot"); }
  bool DeviceFullScreen() const override { return FullScreen; }
  void ToggleFullScreen() override { Add("ToggleFullScreen"); }
  void SoundSetMuted(bool M) override { Add(std::string("Muted ") + (M ? "1" : "0")); }
  bool GetMuteSounds() const override { return MuteSounds; }
  void Pause() override { Add("Pause"); }
  void Resume() override { Add("Resume"); }
  bool QuitRequested() const override { return Quit; }
  bool Quit = false;

 private:
  // The widget calls, written into the same list.
  class RecordingWidgets : public IGWidgetInput {
   public:
    explicit RecordingWidgets(RecordingRoot& R) : Root(R) {}
    void Update() override {
      Root.Add("Update");
      if (Root.ThrowInUpdate) UGUtils::RaiseError("TGTest", "broken");
    }
    void Draw() override {
      Root.Add("Draw");
      if (Root.ThrowInDraw) UGUtils::RaiseError("TGTest", "draw failed");
    }
    void MouseDown(uint8_t B) override { Root.Add("MouseDown " + std::to_string(B)); }
    void MouseUp(uint8_t B) override { Root.Add("MouseUp " + std::to_string(B)); }
    void MouseMove(int32_t X, int32_t Y) override {
      Root.Add("MouseMove " + std::to_string(X) + "," + std::to_string(Y));
    }
    void KeyDown(uint16_t K) override {
      Root.Add("KeyDown " + std::to_string(K));
      if (Root.ThrowInKeyDown) UGUtils::RaiseError("TGTest", "key failed");
    }
    void KeyUp(uint16_t K) override { Root.Add("KeyUp " + std::to_string(K)); }
    // Where char is signed, '\xC6' would print as -58. Going through uint8_t gives 198 on every
    // platform.
    void KeyPress(char C) override { Root.Add("KeyPress " + std::to_string(static_cast<uint8_t>(C))); }
    void MouseWheelDown() override { Root.Add("WheelDown"); }
    void MouseWheelUp() override { Root.Add("WheelUp"); }
    void DblClick() override { Root.Add("DblClick"); }
    // The set is logged as its bit value: ssShift gives 1, ssLeft gives 8 and an empty set gives
    // 0.
    void SetShift(TShiftState S) override { Root.Add("Shift " + std::to_string(S.Bits())); }

   private:
    RecordingRoot& Root;
  };

  void Add(std::string S) { Calls.push_back(std::move(S)); }
  // Widgets() is const but hands out a pointer that can be written through, hence mutable. The
  // object keeps a reference to this root, so a copied root would still log into the one it was
  // copied from.
  mutable RecordingWidgets FWidgets{*this};
};

class TestForm : public TGGameForm {
 public:
  // Not owned. While it is null the form has no application root, which is the state
  // WithoutARootNothingRuns tests.
  RecordingRoot* Root = nullptr;
  TGFormRoot* GetAppData() override { return Root; }
  void DrawOverlay() override {
    TGGameForm::DrawOverlay();
    if (Root) Root->Calls.push_back("Overlay");
  }
};

class GameFormTest : public testing::Test {
 protected:
  void SetUp() override {
    // From here on time stands still unless a test changes Now. The lambda captures the fixture,
    // so TearDown has to put the old clock back before the fixture is gone.
    FOldClock = platform::SetClock([this] { return Now; });
    testsupport::MessageBoxes().clear();
  }
  void TearDown() override { platform::SetClock(FOldClock); }

  // A created form over Root, whose CoreConfig root element is ConfigXml.
  void Make(const std::string& ConfigXml = "<CoreConfig MaxFPS=\"60\"/>") {
    if (!ConfigXml.empty()) Root.Config = UGXML::LoadXML(ConfigXml);
    // The root must be in place before Create, which reads MaxFPS from its configuration and hooks
    // the idle handler only if there is a root.
    Form.Root = &Root;
    Form.Create();
    // Drops whatever Create itself logged, so the tests start from an empty list.
    Root.Calls.clear();
  }
  // Idle turns, each advancing the clock by Step ms; returns the number of ticks.
  int IdleTurns(int Turns, uint32_t Step) {
    // A tick is recognised by the list having grown, which works because a tick logs at least
    // "UpdateTimers". The clock moves after the idle call, so the first turn runs at the present
    // time and Now ends Turns * Step later.
    int ticks = 0;
    for (int i = 0; i < Turns; ++i) {
      const size_t before = Root.Calls.size();
      bool done = true;
      Form.FormIdle(done);
      // False asks for another idle call. It has to come back on turns without a tick too, or the
      // loop would stop asking before the next frame is due.
      EXPECT_FALSE(done);
      if (Root.Calls.size() > before) ++ticks;
      Now += Step;
    }
    return ticks;
  }
  void Send(FormEventKind Kind, uint16_t Key = 0, TShiftState Shift = {}) {
    FormEvent e;
    e.Kind = Kind;
    e.Key = Key;
    e.Shift = Shift;
    Form.Dispatch(e);
  }
  void SendButton(FormEventKind Kind, TMouseButton B) {
    FormEvent e;
    e.Kind = Kind;
    e.Button = B;
    e.X = 3;
    e.Y = 4;
    Form.Dispatch(e);
  }

  uint32_t Now = 5000;
  // Declared before Form, so it is destroyed after it and the form's pointer stays valid to the
  // end.
  RecordingRoot Root;
  TestForm Form;
  platform::ClockFunction FOldClock;
};

using Calls = std::vector<std::string>;

}  // namespace

TEST_F(GameFormTest, FrameTickInItsOrderWithTheFirstFrameCleared) {
  Make();
  Send(FormEventKind::Activate);
  Root.Calls.clear();
  Form.FrameTick();
  // The timers come first so that the widgets update on the new time. Present comes before
  // BeginFrame: a tick shows the picture drawn by the tick before it, and the clear gives the very
  // first Present something defined to show.
  EXPECT_EQ(Root.Calls, (Calls{"UpdateTimers 1", "Update", "Clear 0 1 0", "Present", "BeginFrame",
                               "ClearDepthStencil 1 0", "Draw", "Overlay", "EndFrame"}));
  Root.Calls.clear();
  Form.FrameTick();  // no clear after the first frame
  EXPECT_EQ(Root.Calls, (Calls{"UpdateTimers 1", "Update", "Present", "BeginFrame", "ClearDepthStencil 1 0",
                               "Draw", "Overlay", "EndFrame"}));
  // A device that cannot draw: update and present only. No widget manager: no update or draw.
  Root.CanDraw = false;
  Root.WidgetManager = false;
  Send(FormEventKind::Deactivate);
  // Removes the "Muted 1" and "Pause" that the deactivation logged.
  Root.Calls.clear();
  Form.FrameTick();
  EXPECT_EQ(Root.Calls, (Calls{"UpdateTimers 0", "Present", "BeginFrame"}));
  Root.CanDraw = true;
  Root.Calls.clear();
  Form.FrameTick();
  // The overlay does not depend on the widget manager, so it is drawn between the depth clear and
  // EndFrame even with no widgets.
  EXPECT_EQ(Root.Calls, (Calls{"UpdateTimers 0", "Present", "BeginFrame", "ClearDepthStencil 1 0", "Overlay",
                               "EndFrame"}));
}

TEST_F(GameFormTest, PacingByMaxFPS) {
  const struct {
    const char* Xml;
    // The attribute is read into an unsigned value, so "-1" becomes 4294967295. The gap between
    // ticks is 1000 div this value, in whole milliseconds: 20 for 50, 16 for 60.
    uint32_t MaxFPS;
    int Turns;
    uint32_t Step;
    int Ticks;
  } cases[] = {
      {"<CoreConfig/>", 0, 10, 1, 10},                 // absent: every turn
      {"<CoreConfig MaxFPS=\"0\"/>", 0, 10, 0, 10},    // 0: every turn, even with no time passing
      {"<CoreConfig MaxFPS=\"50\"/>", 50, 100, 1, 5},  // at most one tick per 20 ms
      {"<CoreConfig MaxFPS=\"50\"/>", 50, 10, 25, 10},
      {"<CoreConfig MaxFPS=\"60\"/>", 60, 160, 1, 10},          // 16 ms apart
      {"<CoreConfig MaxFPS=\"-1\"/>", 4294967295u, 10, 0, 10},  // 1000 div it is 0: every turn
  };
  // Each case has its own root and form, so no frame time carries over, while the clock runs on.
  // With MaxFPS 50 and 1 ms steps, the 100 turns cover 0 to 99 ms and tick at 0, 20, 40, 60 and
  // 80. With 60, the 160 turns tick at 0, 16 and so on up to 144, ten in all.
  for (const auto& c : cases) {
    RecordingRoot root;
    root.Config = UGXML::LoadXML(c.Xml);
    TestForm form;
    form.Root = &root;
    form.Create();
    EXPECT_EQ(form.MaxFPS(), c.MaxFPS) << c.Xml;
    EXPECT_TRUE(form.IdleHooked());
    int ticks = 0;
    for (int i = 0; i < c.Turns; ++i) {
      const size_t before = root.Calls.size();
      bool done = true;
      form.FormIdle(done);
      EXPECT_FALSE(done);
      if (root.Calls.size() > before) ++ticks;
      Now += c.Step;
    }
    EXPECT_EQ(ticks, c.Ticks) << c.Xml << " step " << c.Step;
  }
}

TEST_F(GameFormTest, LoopWaitsForTheNextFrameTimeAcrossTheClockWrap) {
  // Counted from the wrap, the ticks fall at -24, -4 and +16 ms. A plain "now >= next" on the
  // unsigned values would go wrong between the last two, where the next time is a small number and
  // the clock still a huge one.
  Now = 0xFFFFFFE8u;  // 24 ms before the wrap
  Make("<CoreConfig MaxFPS=\"50\"/>");
  EXPECT_EQ(Form.IdleWaitTime(), 0u);        // the first tick is due at once
  for (int frame = 0; frame < 3; ++frame) {  // the second frame time lies past the wrap
    EXPECT_EQ(IdleTurns(1, 5), 1);
    // IdleTurns moved the clock 5 ms on after the tick, which leaves 15 of the 20 ms.
    EXPECT_EQ(Form.IdleWaitTime(), 15u);
    EXPECT_EQ(IdleTurns(3, 5), 0);  // 5, 10 and 15 ms after the tick
    EXPECT_EQ(Form.IdleWaitTime(), 0u);
  }
  // A clock that jumped back does not stall the loop.
  Now -= 1000;
  // The next frame time now lies 1000 ms ahead, far more than one 20 ms frame could ask for. It
  // has to count as due, or the game would freeze for that second.
  EXPECT_EQ(Form.IdleWaitTime(), 0u);
  EXPECT_EQ(IdleTurns(1, 0), 1);
}

TEST_F(GameFormTest, WithoutARootNothingRuns) {
  // The window and its title do not need a root, but the idle hook does. Every call below must
  // cope with GetAppData returning null.
  Form.Create();
  EXPECT_FALSE(Form.IdleHooked());
  EXPECT_EQ(SDL_GetWindowTitle(Form.Window().Handle()), std::string("Zorvex 7"));
  Form.FrameTick();
  Send(FormEventKind::KeyDown, 'A');
  Send(FormEventKind::Activate);
  Send(FormEventKind::Deactivate);
  Send(FormEventKind::MouseLeave);
  EXPECT_TRUE(Root.Calls.empty());
}

// The game's form on the shipped data from a fresh per-user folder, twice
// (the texture bundles built, then read): the splash first, keys cutting its
// logos short, then the menu; Alt+Enter switches full screen; closing
// stores the settings.
TEST_F(GameFormTest, GameFormRunsOnTheRootOfTheShippedConfiguration) {
  namespace fs = std::filesystem;
  const fs::path copy = testsupport::CopyOfShippedData("gameform");
  testsupport::WriteFile(copy / "fastload", "");
  const fs::path old = fs::current_path();
  // The game looks for its data in the current folder, so the test moves into the copy and returns
  // to the old folder at the end.
  fs::current_path(copy);
  const fs::path settings = fs::path(UGUtils::GameDataPath()) / "Settings";
  // Makes the first run start with no stored settings. The second run then starts from those the
  // first one saved.
  fs::remove_all(settings);
  for (int run = 0; run < 2; ++run) {
    SCOPED_TRACE(run);
    TGameForm game;
    game.Create();
    ASSERT_NE(game.GetAppData(), nullptr);
    EXPECT_TRUE(game.IdleHooked());
    EXPECT_EQ(game.MaxFPS(), 60u);
    EXPECT_EQ(game.GetAppData()->CoreConfig()->GetString("RegistryKey"), "Settings");
    game.FrameTick();
    EXPECT_EQ(game.GameData()->GetScreenName(), "SplashScreen");
    // The limit of 20 turns a splash screen that never ends into a failed check on the screen's
    // name instead of an endless loop.
    for (int i = 0; i < 20 && game.GameData()->GetScreenName() != "MenuScreen"; ++i) {
      FormEvent key;
      key.Kind = FormEventKind::KeyPress;
      key.Char = ' ';
      game.Dispatch(key);
      game.FrameTick();
    }
    EXPECT_EQ(game.GameData()->GetScreenName(), "MenuScreen");
    EXPECT_FALSE(game.Fatal());
    // Alt+Enter switches to full screen and back; Enter alone does not.
    const TGGraphicsDevice& device = *game.GameData()->Device;
    const auto press = [&](TShiftState Shift) {
      FormEvent e;
      e.Kind = FormEventKind::KeyDown;
      e.Key = platform::vk::Return;
      e.Shift = Shift;
      game.Dispatch(e);
    };
    press({});
    EXPECT_FALSE(device.FullScreen);
    press({platform::ssAlt});
    EXPECT_TRUE(device.FullScreen);
    game.FrameTick();
    press({platform::ssAlt});
    EXPECT_FALSE(device.FullScreen);
    // The settings are stored here, while the form still exists, so the files can be checked
    // before its destructor runs.
    EXPECT_TRUE(game.FormDestroy());
    for (const char* key : {"Data", "DefaultScores", "GFXQualityLevel"})
      EXPECT_TRUE(fs::exists(settings / key)) << key;
  }
  fs::current_path(old);
}

TEST_F(GameFormTest, InputReachesTheWidgetManager) {
  Make();
  const TShiftState shift{platform::ssShift};
  const struct {
    FormEventKind Kind;
    uint16_t Key;
    Calls Expected;
  } keys[] = {
      {FormEventKind::KeyDown, 'A', {"Shift 1", "KeyDown 65"}},
      {FormEventKind::KeyDown, platform::vk::F5, {"Shift 1", "Screenshot"}},  // never seen by widgets
      {FormEventKind::KeyUp, platform::vk::F5, {"Shift 1", "KeyUp 116"}},     // but its key up is
      {FormEventKind::MouseWheelDown, 0, {"Shift 1", "WheelDown"}},
      {FormEventKind::MouseWheelUp, 0, {"Shift 1", "WheelUp"}},
      {FormEventKind::DblClick, 0, {"DblClick"}},
  };
  // Each row is sent with Shift held, and "Shift 1" comes ahead of the event itself, so a widget
  // asking for the shift state during KeyDown sees the current one. DblClick logs no shift because
  // the form does not pass one on for it.
  for (const auto& c : keys) {
    Root.Calls.clear();
    Send(c.Kind, c.Key, shift);
    EXPECT_EQ(Root.Calls, c.Expected);
  }
  Root.Calls.clear();
  // Built by hand because Send has no parameter for the character.
  FormEvent press;
  press.Kind = FormEventKind::KeyPress;
  press.Char = '\xC6';
  Form.Dispatch(press);
  EXPECT_EQ(Root.Calls, (Calls{"KeyPress 198"}));  // the shift state is not stored

  Root.Calls.clear();
  SendButton(FormEventKind::MouseDown, TMouseButton::mbLeft);
  SendButton(FormEventKind::MouseUp, TMouseButton::mbLeft);
  SendButton(FormEventKind::MouseDown, TMouseButton::mbRight);
  SendButton(FormEventKind::MouseUp, TMouseButton::mbRight);
  // The widgets get the button as a number, left as 0 and right as 1. The shift state goes ahead
  // of each press and release.
  EXPECT_EQ(Root.Calls, (Calls{"Shift 0", "MouseDown 0", "Shift 0", "MouseUp 0", "Shift 0", "MouseDown 1",
                               "Shift 0", "MouseUp 1"}));
  Root.Calls.clear();
  SendButton(FormEventKind::MouseDown, TMouseButton::mbMiddle);
  SendButton(FormEventKind::MouseUp, TMouseButton::mbMiddle);
  EXPECT_EQ(Root.Calls, (Calls{"Shift 0", "Shift 0"}));  // stored, but the press does nothing

  Root.Calls.clear();
  FormEvent move;
  move.Kind = FormEventKind::MouseMove;
  move.X = 10;
  move.Y = 20;
  move.Shift = TShiftState{platform::ssLeft};
  Form.Dispatch(move);
  // For a move the shift state comes after the position, the reverse of keys and buttons. A widget
  // handling MouseMove therefore still has the state from the event before.
  EXPECT_EQ(Root.Calls, (Calls{"Cursor 1", "MouseMove 10,20", "Shift 8"}));

  // Without a widget manager only the cursor follows the mouse.
  Root.WidgetManager = false;
  Root.Calls.clear();
  Form.Dispatch(move);
  Send(FormEventKind::KeyDown, 'A');
  SendButton(FormEventKind::MouseDown, TMouseButton::mbLeft);
  // Neither the key nor the button leaves a line, not even its shift state, since that too is
  // stored in the widget manager.
  EXPECT_EQ(Root.Calls, (Calls{"Cursor 1"}));
}

TEST_F(GameFormTest, MouseLeaveHidesTheCursorOncePerTracking) {
  Make();
  FormEvent move;
  move.Kind = FormEventKind::MouseMove;
  // The move starts the tracking; without it the first MouseLeave below would have nothing to end.
  Form.Dispatch(move);
  Root.Calls.clear();
  Send(FormEventKind::MouseLeave);
  Send(FormEventKind::MouseLeave);  // not tracked again until the next move or activation
  EXPECT_EQ(Root.Calls, (Calls{"Cursor 0"}));
  Send(FormEventKind::MouseEnter);
  Form.Dispatch(move);
  // MouseEnter adds no line of its own. It is the move that shows the cursor again and starts a
  // new tracking.
  EXPECT_EQ(Root.Calls, (Calls{"Cursor 0", "Cursor 1", "MouseMove 0,0", "Shift 0"}));
}

TEST_F(GameFormTest, DeactivationMutesAndPausesActivationUndoesIt) {
  Make();
  Send(FormEventKind::Deactivate);
  EXPECT_EQ(Root.Calls, (Calls{"Muted 1", "Pause"}));
  Form.FrameTick();
  // Entries 0 and 1 are still the "Muted 1" and "Pause" of the deactivation, so the tick's first
  // line is at index 2.
  EXPECT_EQ(Root.Calls[2], "UpdateTimers 0");  // game and interface time stand still
  Root.Calls.clear();
  Send(FormEventKind::Activate);
  EXPECT_EQ(Root.Calls, (Calls{"Muted 0", "Resume"}));
  Root.Calls.clear();
  Root.MuteSounds = true;  // the player's setting keeps the sounds muted
  Send(FormEventKind::Restore);
  // There is no "Muted 0" here: the sound is switched back on only if the player has not muted it,
  // but the game resumes either way.
  EXPECT_EQ(Root.Calls, (Calls{"Resume"}));
  Form.FrameTick();
  EXPECT_EQ(Root.Calls[1], "UpdateTimers 1");
  // A windowed game is not minimised.
  EXPECT_FALSE(SDL_GetWindowFlags(Form.Window().Handle()) & SDL_WINDOW_MINIMIZED);
}

TEST_F(GameFormTest, AQuitRequestEndsTheLoopAfterTheFrameThatSawIt) {
  Make();
  Form.FrameTick();
  EXPECT_FALSE(Form.Terminated());
  Root.Quit = true;
  Root.Calls.clear();
  Form.FrameTick();
  // The request does not cut the frame short, so BeginFrame is still matched by its EndFrame
  // before the loop ends.
  EXPECT_EQ(Root.Calls.back(), "EndFrame");  // the frame was drawn whole
  EXPECT_TRUE(Form.Terminated());
  EXPECT_EQ(Form.ExitCode(), 0);
}

TEST_F(GameFormTest, FatalErrorShowsOneBoxThenEverythingStops) {
  Make();
  Root.ThrowInDraw = true;
  Form.FrameTick();
  // The frame is ended on the device even though drawing failed.
  EXPECT_EQ(Root.Calls.back(), "EndFrame");
  ASSERT_EQ(testsupport::MessageBoxes().size(), 1u);
  // RaiseError puts the class name and a colon in front of the message, and the box shows that
  // text as it is.
  EXPECT_EQ(testsupport::MessageBoxes()[0].Text, "TGTest: draw failed");
  EXPECT_EQ(testsupport::MessageBoxes()[0].Caption, "Zorvex 7");
  EXPECT_EQ(testsupport::MessageBoxes()[0].Icon, platform::MessageIcon::Error);
  EXPECT_TRUE(Form.Fatal());
  EXPECT_TRUE(Form.Terminated());
  EXPECT_EQ(Form.ExitCode(), 1);

  Root.Calls.clear();
  // After a fatal error the tick, the idle handler and the input handlers must return before
  // touching the root. ThrowInDraw is still set, so a tick that got through would also bring up a
  // second box.
  Form.FrameTick();
  bool done = true;
  Form.FormIdle(done);
  Send(FormEventKind::KeyDown, 'A');
  Send(FormEventKind::KeyUp, 'A');
  Send(FormEventKind::DblClick);
  SendButton(FormEventKind::MouseDown, TMouseButton::mbLeft);
  FormEvent move;
  move.Kind = FormEventKind::MouseMove;
  Form.Dispatch(move);
  EXPECT_TRUE(Root.Calls.empty());
  // The mouse leaving still hides the cursor.
  Send(FormEventKind::MouseLeave);
  EXPECT_EQ(Root.Calls, (Calls{"Cursor 0"}));
  EXPECT_EQ(testsupport::MessageBoxes().size(), 1u);
}

TEST_F(GameFormTest, FatalErrorInTheUpdateStopsTheTickThere) {
  Make();
  Root.ThrowInUpdate = true;
  Form.FrameTick();
  // The timers get 0 because this form was never activated. Nothing follows "Update", so neither
  // Present nor BeginFrame is reached after the failure.
  EXPECT_EQ(Root.Calls, (Calls{"UpdateTimers 0", "Update"}));
  EXPECT_EQ(Form.ExitCode(), 1);
  EXPECT_EQ(testsupport::MessageBoxes().size(), 1u);
}

TEST_F(GameFormTest, RunEndsWithTheWindowClosedOrAFatalError) {
  Make();
  SDL_Event quit{};
  quit.type = SDL_QUIT;
  // Queued before Run, so the loop finds it and ends by itself.
  SDL_PushEvent(&quit);
  EXPECT_EQ(Form.Run(), 0);
  EXPECT_TRUE(Form.Window().Visible());

  RecordingRoot root;
  root.Config = UGXML::LoadXML("<CoreConfig/>");
  root.ThrowInUpdate = true;
  TestForm form;
  form.Root = &root;
  form.Create();
  // No quit event is queued this time; the error in the first update is what ends the loop. The
  // single box counted below also shows that the first run brought up none.
  EXPECT_EQ(form.Run(), 1);
  EXPECT_EQ(testsupport::MessageBoxes().size(), 1u);
}

// Only the frame tick's engine errors are fatal: one escaping an input
// handler is reported, and the game goes on.
TEST_F(GameFormTest, ErrorInAnInputHandlerIsReportedAndTheGameGoesOn) {
  Make();
  Root.ThrowInKeyDown = true;
  SDL_Event key{};
  key.type = SDL_KEYDOWN;
  key.key.keysym.scancode = SDL_SCANCODE_A;
  // The key goes in ahead of the quit event, so its handler fails while the loop is still running
  // and the loop has to survive to reach the quit.
  SDL_PushEvent(&key);
  SDL_Event quit{};
  quit.type = SDL_QUIT;
  SDL_PushEvent(&quit);
  EXPECT_EQ(Form.Run(), 0);
  ASSERT_EQ(testsupport::MessageBoxes().size(), 1u);
  EXPECT_EQ(testsupport::MessageBoxes()[0].Text, "TGTest: key failed");
  EXPECT_EQ(testsupport::MessageBoxes()[0].Caption, "Zorvex 7");
  EXPECT_FALSE(Form.Fatal());
  Root.Calls.clear();
  // A fatal error would have made this tick do nothing, so any line in the list shows that the
  // form is still working.
  Form.FrameTick();
  EXPECT_FALSE(Root.Calls.empty());
}
