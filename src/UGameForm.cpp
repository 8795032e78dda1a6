/*
 * Ties the game data's life to the form: FormCreate makes it, each frame and key reaches it
 * through the root, and FormDestroy saves and frees it. RunGame drives these steps in order and
 * turns their failures into the exit code.
 */
#include "UGameForm.h"

#include <exception>

#include "KeyMap.h"
#include "MessageBox.h"
#include "UInfoForm.h"
#include "UTrackObjects.h"
#include "WidgetClasses.h"

bool TGameFormRoot::FreeGameData() {
  if (FGameData) {
    // The result is kept because a later call finds no game data to save.
    FSaved = FGameData->SaveOnShutdown();
    FGameData.reset();
  }
  return FSaved;
}

TGameForm::TGameForm(TGDeviceApiFactory ApiFactory, TGProgressWindowFactory ProgressWindow)
    : FApiFactory(std::move(ApiFactory)), FProgressWindow(std::move(ProgressWindow)) {
  if (!FProgressWindow) {
    FProgressWindow = [] {
      auto form = std::make_unique<TInfoForm>();
      form->Show();
      return std::unique_ptr<IGProgressWindow>(std::move(form));
    };
  }
}

TGameForm::~TGameForm() {
  // Does nothing when RunGame has already freed the root.
  FormDestroy();
}

void TGameForm::FormCreate() {
  WidgetClasses::RegisterWidgetClasses();
  UTrackObjects::RegisterClasses();
  FRoot = std::make_unique<TGameFormRoot>(
      TGameData::Create("GameConfig.xml", Window().Handle(), "CoreConfig.xml", FApiFactory, FProgressWindow));
  // The inherited creation returns early without a root and would leave the idle loop unhooked, so
  // FRoot is set first.
  TGGameForm::FormCreate();
}

bool TGameForm::FormDestroy() {
  if (!FRoot) return true;
  const bool saved = FRoot->FreeGameData();
  FRoot.reset();
  UTrackObjects::FreeClasses();
  return saved;
}

void TGameForm::FormKeyDown(uint16_t& Key, platform::TShiftState Shift) {
  TGGameForm::FormKeyDown(Key, Shift);
  if (FFatal || !FRoot) return;
  TGameData& data = FRoot->GameData();
  if (Key == UGameForm::kStatsKey && data.IsDebugPlayer()) data.FShowStats = !data.FShowStats;
  // In every screen, with or without widgets.
  if (Shift.Contains(platform::ssAlt) && Key == platform::vk::Return) FRoot->ToggleFullScreen();
}

void TGameForm::DrawOverlay() {
  TGGameForm::DrawOverlay();
  // Runs inside the frame, after the widgets are drawn and before the device ends it.
  if (FRoot) FRoot->GameData().UpdateScreen();
}

namespace UGameForm {

int32_t RunGame(const std::function<void(TGameForm&)>& BeforeRun, TGDeviceApiFactory ApiFactory) {
  TGameForm form(std::move(ApiFactory));
  try {
    form.Create();
  } catch (const std::exception& E) {
    // The start-up stops at its first error; the loading window is gone
    // and nothing is saved.
    platform::ShowMessageBox(E.what(), UGGameForm::kTitle, platform::MessageIcon::Error);
    return 1;
  }
  if (BeforeRun) BeforeRun(form);
  int32_t code = form.Run();
  // Called here because the destructor drops the result; a failed save replaces even a code of 0.
  if (!form.FormDestroy()) code = 1;
  return code;
}

}  // namespace UGameForm
