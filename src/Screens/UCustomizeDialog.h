// The profile editor of the menu: a profile's name, portrait and ball, or a
// new profile. Balls that a challenge unlocks stay locked ("BallLocked",
// "Earn") until the profile has passed it, and Ok refuses a locked ball
// except for the developer with Shift held. A name is trimmed of blanks and
// control characters; an empty one is ignored, a reserved one (the guest's
// in any letter case) opens "ReservedNameDialog", another profile's
// "AlreadyExistsDialog", and the dialog stays. A new profile becomes the
// current one on Ok: the menu and the two-player dialog go on with it.
#pragma once
#include <cstdint>
#include <string>
#include <utility>

#include "UGXML.h"
#include "UModalDialog.h"

class TPlayer;

namespace UCustomizeDialog {
// Name without the blanks and control characters at either end.
std::string TrimName(const std::string& Name);
}  // namespace UCustomizeDialog

class TCustomizeDialog : public TModalDialog {
 public:
  static const TGWidgetClass Class;
  using TModalDialog::TModalDialog;
  const TGWidgetClass& ClassType() const override { return Class; }

  // Binds the portrait's and the ball's arrows.
  void Loaded() override;
  void DoOk() override;

  // Opens the dialog on Player, or for a new profile when it is null.
  void ShowForPlayer(TPlayer* Player, TGNotifyEvent OnOk, TGNotifyEvent OnCancel);
  // Opened as a plain dialog: a new profile.
  void DialogShow(TGNotifyEvent OnOk, TGNotifyEvent OnCancel) override {
    ShowForPlayer(nullptr, std::move(OnOk), std::move(OnCancel));
  }
  // The portrait, the ball and the ball's lock.
  void UpdateView();
  // Steps the portrait or the ball by Delta, kept inside the list.
  void StepAvatar(int32_t Delta);
  void StepBall(int32_t Delta);

  int32_t AvatarIndex = 0;
  int32_t BallIndex = 0;
  IGXMLNodePtr BallTextures;
  TPlayer* EditedPlayer = nullptr;  // null: a new profile

 private:
  std::string EditedName() const;
};
