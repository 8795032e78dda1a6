#include "UCustomizeDialog.h"

#include <algorithm>

#include "UGWidEditBox.h"
#include "UGWidImage.h"
#include "UGameData.h"

const TGWidgetClass TCustomizeDialog::Class{"CustomizeDialog", &CreateWidget<TCustomizeDialog>};

namespace {

// Past the last challenge: every ball a challenge unlocks is free.
constexpr int32_t kAllChallengesLimit = 10;

IGXMLCollectionPtr ListOf(const TGameData& Game, const char* List, const char* Item) {
  return Game.FGameConfig->GetCollection(List)->Item(0)->GetCollection(Item);
}

// Index + Delta inside 0..Count - 1 (0 for an empty list): the arrows stop
// at the ends.
int32_t Stepped(int32_t Index, int32_t Delta, int32_t Count) {
  return std::clamp(Index + Delta, 0, std::max(0, Count - 1));
}

}  // namespace

std::string UCustomizeDialog::TrimName(const std::string& Name) {
  // Blanks and control characters are the bytes up to the blank; every
  // byte above it is a character of the 1251 text, Cyrillic included.
  const auto kept = [](char C) { return static_cast<unsigned char>(C) > ' '; };
  const auto first = std::find_if(Name.begin(), Name.end(), kept);
  const auto last = std::find_if(Name.rbegin(), Name.rend(), kept).base();
  return first < last ? std::string(first, last) : std::string();
}

void TCustomizeDialog::Loaded() {
  TModalDialog::Loaded();
  GetChild("AvatarUp").OnClick = [this](TGWidget&) { StepAvatar(-1); };
  GetChild("AvatarDown").OnClick = [this](TGWidget&) { StepAvatar(1); };
  GetChild("BallUp").OnClick = [this](TGWidget&) { StepBall(-1); };
  GetChild("BallDown").OnClick = [this](TGWidget&) { StepBall(1); };
}

void TCustomizeDialog::StepAvatar(int32_t Delta) {
  AvatarIndex = Stepped(AvatarIndex, Delta, ListOf(GameData(), "Avatars", "Avatar")->Count());
  UpdateView();
}

void TCustomizeDialog::StepBall(int32_t Delta) {
  BallIndex = Stepped(BallIndex, Delta, ListOf(GameData(), "BallTextures", "BallTexture")->Count());
  UpdateView();
}

void TCustomizeDialog::ShowForPlayer(TPlayer* Player, TGNotifyEvent OnOk, TGNotifyEvent OnCancel) {
  TGameData& game = GameData();
  BallTextures = game.FGameConfig->GetCollection("BallTextures")->Item(0);
  EditedPlayer = Player;
  TGWidEditBoxContent& name = *dynamic_cast<TGWidEditBox&>(GetChild("NameEditBox")).Content;
  name.SetText(Player ? Player->Name : std::string());
  AvatarIndex = Player ? Player->Avatar : 0;
  BallIndex = Player ? Player->Ball : 0;
  UpdateView();
  TModalDialog::DialogShow(std::move(OnOk), std::move(OnCancel));
}

void TCustomizeDialog::UpdateView() {
  const IGXMLNodePtr avatar = ListOf(GameData(), "Avatars", "Avatar")->Item(AvatarIndex);
  const IGXMLNodePtr ball = BallTextures->GetCollection("BallTexture")->Item(BallIndex);
  dynamic_cast<TGWidImage&>(GetChild("Avatar")).SetSeqId(avatar->GetString("SeqId"));
  dynamic_cast<TGWidImage&>(GetChild("BallTexture")).SetSeqId(ball->GetString("Thumb"));
  int32_t limit = 0;
  if (EditedPlayer) limit = EditedPlayer->AllChallenges ? kAllChallengesLimit : EditedPlayer->Challenge;
  const bool locked = ball->GetIntDef("OnStage", -1) >= limit;
  GetChild("BallLocked").SetVisible(locked);
  GetChild("Earn").SetVisible(locked);
}

std::string TCustomizeDialog::EditedName() const {
  return UCustomizeDialog::TrimName(dynamic_cast<TGWidEditBox&>(GetChild("NameEditBox")).Content->Text);
}

void TCustomizeDialog::DoOk() {
  if (GetChild("BallLocked").Visible() && !DeveloperOverride()) return;
  const std::string name = EditedName();
  if (name.empty()) return;
  TGameData& game = GameData();
  // The guest's name, in any letter case, would make a profile that never
  // earns trophies and shows twice in the two-player ring.
  if (UGameData::IsReservedPlayerName(name)) {
    dynamic_cast<TModalDialog&>(GetSibling("ReservedNameDialog")).DialogShow({}, {});
    return;
  }
  if (TPlayer* other = game.FindPlayer(name); other && other != EditedPlayer) {
    dynamic_cast<TModalDialog&>(GetSibling("AlreadyExistsDialog")).DialogShow({}, {});
    return;
  }
  if (EditedPlayer) {
    EditedPlayer->Name = name;
    EditedPlayer->Avatar = AvatarIndex;
    EditedPlayer->Ball = BallIndex;
    Ok();
    return;
  }
  // A full list gives no profile: the dialog stays.
  TPlayer* added = game.AddPlayer(name);
  if (!added) return;
  added->Avatar = AvatarIndex;
  added->Ball = BallIndex;
  game.SetCurrentPlayer(added);
  Ok();
}
