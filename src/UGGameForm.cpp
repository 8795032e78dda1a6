#include "UGGameForm.h"

#include <SDL.h>

#include <exception>
#include <vector>

#include "Clock.h"
#include "KeyMap.h"
#include "MessageBox.h"
#include "UGAppData.h"
#include "UGUtils.h"
#include "UGWidget.h"
#include "UGXML.h"

using platform::FormEvent;
using platform::FormEventKind;
using platform::TMouseButton;
using platform::TShiftState;

// ------------------------------------------------------ root with widgets

IGWidgetInput* TGFormRootWithWidgets::Widgets() const {
  TGAppData* app = WidgetsAppData();
  return app ? app->WidgetManager.get() : nullptr;
}

bool TGFormRootWithWidgets::QuitRequested() const {
  const TGAppData* app = WidgetsAppData();
  return app && app->QuitRequested();
}

void TGFormRootWithWidgets::SetModalCursorVisible(bool Visible) {
  TGAppData* app = WidgetsAppData();
  if (!app || !app->RootWidget) return;
  if (const IGCursorPtr cursor = app->RootWidget->GetModal()->GetCursor()) cursor->SetVisible(Visible);
}

// ------------------------------------------------------------- the form

TGGameForm::TGGameForm() : FWindow(std::make_unique<platform::GameWindow>(UGGameForm::kTitle, 800, 600)) {}

void TGGameForm::Create() {
  FormCreate();
}

void TGGameForm::FormCreate() {
  FWindow->SetTitle(UGGameForm::kTitle);
  TGFormRoot* root = GetAppData();
  if (!root) return;
  // The game draws its own cursor.
  FWindow->SetSystemCursorVisible(false);
  FNextFrameTime = 0;
  // Stored unsigned: a negative value becomes a cap so large that frames
  // are 0 ms apart, a tick on every turn of the loop.
  const IGXMLNode* config = root->CoreConfig();
  FMaxFPS = config ? static_cast<uint32_t>(config->GetIntDef("MaxFPS", 0)) : 0;
  FIdleHooked = true;
}

void TGGameForm::FormPaint() {
  // The whole window is drawn by the frame tick.
}

void TGGameForm::GameTimerTimer() {
  if (GetAppData()) FrameTick();
}

bool TGGameForm::FrameDue(uint32_t t) const {
  // Due once t has reached FNextFrameTime, compared modulo 2^32 so that the
  // clock's wrap changes nothing. A next time further ahead than one frame
  // cannot come from pacing (the first one, 0, or a clock that went back)
  // and is due at once.
  const uint32_t interval = FMaxFPS > 0 ? 1000u / FMaxFPS : 0u;
  return platform::ClockDiff(FNextFrameTime, t) >= 0 || FNextFrameTime - t > interval;
}

void TGGameForm::FormIdle(bool& Done) {
  if (FMaxFPS > 0) {
    const uint32_t t = platform::TimeGetTime();
    if (FrameDue(t)) {
      GameTimerTimer();
      FNextFrameTime = t + 1000u / FMaxFPS;
    }
  } else {
    GameTimerTimer();
  }
  Done = false;
}

uint32_t TGGameForm::IdleWaitTime() const {
  if (FMaxFPS == 0) return 0;
  const uint32_t t = platform::TimeGetTime();
  if (FrameDue(t)) return 0;
  return FNextFrameTime - t;
}

void TGGameForm::FrameTick() {
  TGFormRoot* root = GetAppData();
  if (FFatal || !root) return;
  try {
    root->UpdateTimers(FAppActive);
    if (IGWidgetInput* w = root->Widgets()) w->Update();
    if (FFirstFrame) root->DeviceClear(0, 1.0f, 0);
    FFirstFrame = false;
    root->DevicePresent();
    if (!root->DeviceBeginFrame()) {
      if (root->QuitRequested()) Terminate();
      return;
    }
    try {
      root->DeviceClearDepthStencil(1.0f, 0);
      if (IGWidgetInput* w = root->Widgets()) w->Draw();
      DrawOverlay();
    } catch (...) {
      root->DeviceEndFrame();
      throw;
    }
    root->DeviceEndFrame();
    // The frame that answered an exit is the last one.
    if (root->QuitRequested()) Terminate();
  } catch (const TMyException& E) {
    ReportFatal(E.what());
  }
}

void TGGameForm::ReportFatal(const std::string& Message) {
  // Set first: events dispatched while the box is open must do nothing.
  FFatal = true;
  platform::ShowMessageBox(Message, UGGameForm::kTitle, platform::MessageIcon::Error);
  FExitCode = 1;
  Terminate();
}

void TGGameForm::DrawOverlay() {}

// ------------------------------------------------------------------- input

IGWidgetInput* TGGameForm::InputWidgets() {
  TGFormRoot* root = GetAppData();
  return !FFatal && root ? root->Widgets() : nullptr;
}

namespace {
// The widget manager's number of a button; -1 for the middle one, which the game ignores.
int32_t WidgetButton(TMouseButton Button) {
  if (Button == TMouseButton::mbLeft) return 0;
  if (Button == TMouseButton::mbRight) return 1;
  return -1;
}
}  // namespace

void TGGameForm::FormMouseDown(TMouseButton Button, TShiftState Shift, int32_t, int32_t) {
  IGWidgetInput* w = InputWidgets();
  if (!w) return;
  w->SetShift(Shift);
  if (const int32_t b = WidgetButton(Button); b >= 0) w->MouseDown(static_cast<uint8_t>(b));
}

void TGGameForm::FormMouseUp(TMouseButton Button, TShiftState Shift, int32_t, int32_t) {
  IGWidgetInput* w = InputWidgets();
  if (!w) return;
  w->SetShift(Shift);
  if (const int32_t b = WidgetButton(Button); b >= 0) w->MouseUp(static_cast<uint8_t>(b));
}

void TGGameForm::FormMouseMove(TShiftState Shift, int32_t X, int32_t Y) {
  TrackMouseLeave();
  TGFormRoot* root = GetAppData();
  if (FFatal || !root) return;
  root->SetModalCursorVisible(true);
  if (IGWidgetInput* w = root->Widgets()) {
    w->MouseMove(X, Y);
    w->SetShift(Shift);
  }
}

void TGGameForm::WMMouseLeave() {
  if (TGFormRoot* root = GetAppData()) root->SetModalCursorVisible(false);
}

void TGGameForm::FormKeyDown(uint16_t& Key, TShiftState Shift) {
  IGWidgetInput* w = InputWidgets();
  if (!w) return;
  w->SetShift(Shift);
  if (Key == platform::vk::F5)
    GetAppData()->DeviceRequestScreenshot();
  else
    w->KeyDown(Key);
}

void TGGameForm::FormKeyPress(char& Key) {
  IGWidgetInput* w = InputWidgets();
  if (!w) return;
  w->KeyPress(Key);
}

void TGGameForm::FormKeyUp(uint16_t& Key, TShiftState Shift) {
  IGWidgetInput* w = InputWidgets();
  if (!w) return;
  w->SetShift(Shift);
  w->KeyUp(Key);
}

void TGGameForm::FormMouseWheelDown(TShiftState Shift, bool&) {
  IGWidgetInput* w = InputWidgets();
  if (!w) return;
  w->SetShift(Shift);
  w->MouseWheelDown();
}

void TGGameForm::FormMouseWheelUp(TShiftState Shift, bool&) {
  IGWidgetInput* w = InputWidgets();
  if (!w) return;
  w->SetShift(Shift);
  w->MouseWheelUp();
}

void TGGameForm::FormDblClick() {
  IGWidgetInput* w = InputWidgets();
  if (!w) return;
  w->DblClick();
}

void TGGameForm::TrackMouseLeave() {
  // As the window system's leave tracking: one report per request.
  FTrackingLeave = true;
}

// -------------------------------------------------------------- activation

void TGGameForm::AppActivate() {
  FAppActive = true;
  if (TGFormRoot* root = GetAppData()) {
    if (!root->GetMuteSounds()) root->SoundSetMuted(false);
    root->Resume();
  }
  TrackMouseLeave();
}

void TGGameForm::AppDeactivate() {
  FAppActive = false;
  TGFormRoot* root = GetAppData();
  if (root && root->DeviceFullScreen()) FWindow->Minimise();
  if (root) {
    root->SoundSetMuted(true);
    root->Pause();
  }
  FWindow->ReleaseCursorClip();
}

// ------------------------------------------------------------ message loop

void TGGameForm::Dispatch(const FormEvent& Event) {
  switch (Event.Kind) {
    case FormEventKind::MouseMove:
      FormMouseMove(Event.Shift, Event.X, Event.Y);
      break;
    case FormEventKind::MouseDown:
      FormMouseDown(Event.Button, Event.Shift, Event.X, Event.Y);
      break;
    case FormEventKind::MouseUp:
      FormMouseUp(Event.Button, Event.Shift, Event.X, Event.Y);
      break;
    case FormEventKind::MouseWheelDown: {
      bool handled = false;
      FormMouseWheelDown(Event.Shift, handled);
      break;
    }
    case FormEventKind::MouseWheelUp: {
      bool handled = false;
      FormMouseWheelUp(Event.Shift, handled);
      break;
    }
    case FormEventKind::DblClick:
      FormDblClick();
      break;
    case FormEventKind::KeyDown: {
      uint16_t key = Event.Key;
      FormKeyDown(key, Event.Shift);
      break;
    }
    case FormEventKind::KeyUp: {
      uint16_t key = Event.Key;
      FormKeyUp(key, Event.Shift);
      break;
    }
    case FormEventKind::KeyPress: {
      char ch = Event.Char;
      FormKeyPress(ch);
      break;
    }
    case FormEventKind::Activate:
    case FormEventKind::Restore:
      AppActivate();
      break;
    case FormEventKind::Deactivate:
      AppDeactivate();
      break;
    case FormEventKind::MouseLeave:
      if (FTrackingLeave) {
        FTrackingLeave = false;
        WMMouseLeave();
      }
      break;
    case FormEventKind::MouseEnter:
      break;  // the next move shows the cursor again
    case FormEventKind::Quit:
      Terminate();
      break;
  }
}

void TGGameForm::ReportUnhandled(const std::exception& E) {
  platform::ShowMessageBox(E.what(), UGGameForm::kTitle, platform::MessageIcon::Error);
}

void TGGameForm::DispatchGuarded(const FormEvent& Event) {
  // Only an engine error of the frame tick ends the game; an error escaping
  // an input handler is reported by the loop, which goes on.
  try {
    Dispatch(Event);
  } catch (const std::exception& E) {
    ReportUnhandled(E);
  }
}

int32_t TGGameForm::Run() {
  FWindow->Show();
  std::vector<FormEvent> events;
  auto handle = [&](const SDL_Event& E) {
    events.clear();
    FTranslator.Translate(E, events);
    for (const FormEvent& e : events) {
      if (FTerminated) break;
      DispatchGuarded(e);
    }
  };
  SDL_Event e;
  while (!FTerminated) {
    while (!FTerminated && SDL_PollEvent(&e)) handle(e);
    if (FTerminated) break;
    if (!FIdleHooked) {
      // Nothing to do between events.
      if (SDL_WaitEvent(&e)) handle(e);
      continue;
    }
    try {
      bool done = true;
      FormIdle(done);
    } catch (const TMyException& E) {
      ReportFatal(E.what());
    } catch (const std::exception& E) {
      ReportUnhandled(E);
    }
    // Rest until the next event or the next frame time instead of spinning.
    const uint32_t wait = IdleWaitTime();
    if (!FTerminated && wait > 0 && SDL_WaitEventTimeout(&e, static_cast<int>(wait))) handle(e);
  }
  return FExitCode;
}
