// The engine's main form: the one window, the frame tick run from the idle
// loop, input forwarded to the widget manager, activation and deactivation,
// and the fatal-error path.
#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "FormEvents.h"
#include "GameWindow.h"

class IGWidgetInput;
class IGXMLNode;
class TGAppData;

// What the main form calls on the application root. The root (which owns the
// graphics device, the sound engine, the timers, the widget manager and the
// configuration) implements it by forwarding to those members; the form
// knows nothing else of it.
class TGFormRoot {
 public:
  virtual ~TGFormRoot() = default;

  // The root element of "CoreConfig.xml", or nullptr.
  virtual const IGXMLNode* CoreConfig() const = 0;
  // Advances the game and interface timers when Active, the real-time timer always.
  virtual void UpdateTimers(bool Active) = 0;

  // The one way to the widget manager: nullptr while there is none.
  virtual IGWidgetInput* Widgets() const = 0;
  bool HasWidgetManager() const { return Widgets() != nullptr; }
  // Shows or hides the game cursor of the modal widget of the root widget;
  // nothing when there is no root widget, modal widget or cursor.
  virtual void SetModalCursorVisible(bool Visible) = 0;

  // The graphics device.
  virtual void DeviceClear(uint32_t Color, float Depth, uint32_t Stencil) = 0;  // target, depth, stencil
  virtual void DevicePresent() = 0;
  // Begins the scene (resetting a lost device when it can); false when
  // nothing can be drawn this frame.
  virtual bool DeviceBeginFrame() = 0;
  virtual void DeviceClearDepthStencil(float Depth, uint32_t Stencil) = 0;
  virtual void DeviceEndFrame() = 0;
  // A screenshot is taken after the next present.
  virtual void DeviceRequestScreenshot() = 0;
  virtual bool DeviceFullScreen() const = 0;

  // Switches between full screen and window; the switch is no frame time.
  virtual void ToggleFullScreen() = 0;

  // The sound engine.
  virtual void SoundSetMuted(bool Muted) = 0;

  // The game: the player's "mute sounds" setting, and pausing the game's
  // sounds and time while the application is inactive.
  virtual bool GetMuteSounds() const = 0;
  virtual void Pause() = 0;
  virtual void Resume() = 0;

  // Whether the game asked to end the program; the form terminates its loop
  // after the frame that saw it.
  virtual bool QuitRequested() const { return false; }
};

// A root that has no widget manager yet: the form makes no widget call.
class TGFormRootWithoutWidgets : public TGFormRoot {
 public:
  IGWidgetInput* Widgets() const override { return nullptr; }
  void SetModalCursorVisible(bool) override {}
};

// The widget half of a root over the application root with widgets: the
// form's widget calls go to its widget manager, and none is made while there
// is none.
class TGFormRootWithWidgets : public TGFormRoot {
 public:
  // The application root whose widgets get the calls; nullptr while there is none.
  virtual TGAppData* WidgetsAppData() const = 0;

  IGWidgetInput* Widgets() const override;
  void SetModalCursorVisible(bool Visible) override;
  // The application root's quit request.
  bool QuitRequested() const override;
};

namespace UGGameForm {
// The application title and the caption of every message box of the form.
inline const std::string kTitle = "Zorvex 7";
}  // namespace UGGameForm

class TGGameForm {
 public:
  // Creates the window, hidden, with a client area of 800 x 600.
  TGGameForm();
  virtual ~TGGameForm() = default;
  TGGameForm(const TGGameForm&) = delete;
  TGGameForm& operator=(const TGGameForm&) = delete;

  // The second step of construction: runs FormCreate.
  void Create();

  virtual void GameTimerTimer();
  virtual void FormCreate();
  virtual void FormPaint();
  virtual void FormMouseMove(platform::TShiftState Shift, int32_t X, int32_t Y);
  virtual void FormMouseDown(platform::TMouseButton Button, platform::TShiftState Shift, int32_t X,
                             int32_t Y);
  virtual void FormMouseUp(platform::TMouseButton Button, platform::TShiftState Shift, int32_t X, int32_t Y);
  virtual void FormKeyDown(uint16_t& Key, platform::TShiftState Shift);
  virtual void FormKeyPress(char& Key);
  virtual void FormKeyUp(uint16_t& Key, platform::TShiftState Shift);
  virtual void FormMouseWheelDown(platform::TShiftState Shift, bool& Handled);
  virtual void FormMouseWheelUp(platform::TShiftState Shift, bool& Handled);
  virtual void FormDblClick();
  // The application root, or nullptr while there is none: then the tick and
  // the input handlers do nothing.
  virtual TGFormRoot* GetAppData() = 0;
  virtual void DrawOverlay();

  void WMMouseLeave();
  // One turn of the idle loop: a tick when its time has come. Done := false,
  // the loop never rests between turns on its own (Run waits instead).
  void FormIdle(bool& Done);
  void FrameTick();
  // Arms the one mouse-leave report that follows.
  void TrackMouseLeave();
  void AppActivate();
  void AppDeactivate();

  // --- the message loop ---
  // Hands one window event to its handler.
  void Dispatch(const platform::FormEvent& Event);
  // Shows the window and runs the loop until Terminate or the window is
  // closed; returns the process exit code (1 after a fatal error).
  int32_t Run();
  void Terminate() { FTerminated = true; }
  bool Terminated() const { return FTerminated; }
  // Milliseconds the loop may wait for an event before the next tick is due
  // (0: tick at once).
  uint32_t IdleWaitTime() const;
  bool IdleHooked() const { return FIdleHooked; }
  int32_t ExitCode() const { return FExitCode; }
  uint32_t MaxFPS() const { return FMaxFPS; }
  bool Fatal() const { return FFatal; }
  platform::GameWindow& Window() { return *FWindow; }

 protected:
  // The widgets for an input handler: nullptr after a fatal error, without a
  // root or without a widget manager, when the handler does nothing.
  IGWidgetInput* InputWidgets();

  bool FAppActive = false;
  bool FFatal = false;
  bool FFirstFrame = true;
  uint32_t FNextFrameTime = 0;
  uint32_t FMaxFPS = 0;

 private:
  // Whether t has reached FNextFrameTime on the wrapping clock.
  bool FrameDue(uint32_t t) const;
  void ReportFatal(const std::string& Message);
  // Reports an error no handler dealt with; the loop goes on.
  void ReportUnhandled(const std::exception& E);
  void DispatchGuarded(const platform::FormEvent& Event);

  std::unique_ptr<platform::GameWindow> FWindow;
  platform::EventTranslator FTranslator;
  bool FIdleHooked = false;
  bool FTrackingLeave = false;
  bool FTerminated = false;
  int32_t FExitCode = 0;
};
