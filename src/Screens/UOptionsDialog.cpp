#include "UOptionsDialog.h"

#include "UGameData.h"

const TGWidgetClass TOptionsDialog::Class{"OptionsDialog", &CreateWidget<TOptionsDialog>};

namespace {
constexpr const char* kWhere = "TOptionsDialog";
}

TGameData& TOptionsDialog::Game() const {
  return UGameData::GameOf(AppData, kWhere);
}

TGWidScrollBar& TOptionsDialog::Bar(const char* Name) const {
  return UGWidget::ChildAs<TGWidScrollBar>(*this, Name, kWhere);
}

TGWidCheckBox& TOptionsDialog::Box(const char* Name) const {
  return UGWidget::ChildAs<TGWidCheckBox>(*this, Name, kWhere);
}

void TOptionsDialog::Loaded() {
  TModalDialog::Loaded();
  // A bar's percentage is the volume: the layout puts 100 at the bar's top.
  Bar(UOptionsDialog::kSoundVolume).OnChange = [this](TGWidget& Sender) {
    Game().SetSoundVolume(static_cast<TGWidScrollBar&>(Sender).GetPercent());
  };
  Bar(UOptionsDialog::kMusicVolume).OnChange = [this](TGWidget& Sender) {
    Game().SetMusicVolume(static_cast<TGWidScrollBar&>(Sender).GetPercent());
  };
  Box(UOptionsDialog::kFullScreen).OnClick = [this](TGWidget& Sender) {
    TGameData& game = Game();
    game.SetFullScreen(static_cast<TGWidCheckBox&>(Sender).Checked);
    game.ApplyFullScreen();
  };
  for (const char* name : UOptionsDialog::kQualityBoxes)
    Box(name).OnClick = [this](TGWidget& Sender) { QualityClick(Sender); };
  if (TGWidget* credits = FindChild(UOptionsDialog::kCredits))
    credits->OnClick = [this](TGWidget&) { CreditsClick(); };
}

void TOptionsDialog::CreditsClick() {
  // Only from the menus: leaving a level this way would skip its own exit,
  // which resumes the paused sounds and lets the level be entered again.
  TGameData& game = Game();
  if (game.LevelId() != -1) return;
  game.SetNextResourceSet(UOptionsDialog::kCreditsScreen);
  game.SetNextScreen(UOptionsDialog::kCreditsScreen);
}

void TOptionsDialog::DialogShow(TGNotifyEvent OnOk, TGNotifyEvent OnCancel) {
  TModalDialog::DialogShow(std::move(OnOk), std::move(OnCancel));
  const TGameData& game = Game();
  MusicVolume = game.GetMusicVolume();
  Bar(UOptionsDialog::kMusicVolume).SetPercent(MusicVolume);
  SoundVolume = game.GetSoundVolume();
  Bar(UOptionsDialog::kSoundVolume).SetPercent(SoundVolume);
  MuteSounds = game.GetMuteSounds();
  FullScreen = game.GetFullScreen();
  Box(UOptionsDialog::kFullScreen).Checked = FullScreen;
  ShowTips = game.GetShowTips();
  UpdateQualityBoxes();
  QualityLevel = game.GetGFXQualityLevel();
}

void TOptionsDialog::DoOk() {
  // Everything is in effect already.
  Ok();
}

void TOptionsDialog::DoCancel() {
  TGameData& game = Game();
  game.SetMusicVolume(MusicVolume);
  game.SetSoundVolume(SoundVolume);
  game.SetMuteSounds(MuteSounds);
  game.SetFullScreen(FullScreen);
  game.ApplyFullScreen();
  game.SetShowTips(ShowTips);
  game.SetGFXQualityLevel(QualityLevel);
  Cancel();
}

void TOptionsDialog::UpdateQualityBoxes() {
  const int32_t level = Game().GetGFXQualityLevel();
  for (int32_t i = 0; i < 3; ++i) Box(UOptionsDialog::kQualityBoxes[i]).Checked = i == level;
}

void TOptionsDialog::QualityClick(TGWidget& Sender) {
  int32_t wanted = 0;
  for (int32_t i = 0; i < 3; ++i)
    if (Sender.Name == UOptionsDialog::kQualityBoxes[i]) wanted = i;
  TGameData& game = Game();
  // The game falls back from 2 to 1 where the device cannot anti-alias.
  game.SetGFXQualityLevel(wanted);
  UpdateQualityBoxes();
  const int32_t level = game.GetGFXQualityLevel();
  // The texture depth follows the quality only where its cache exists; the
  // other depth comes with the next start.
  const bool is32 = game.Resources->Is32Bit();
  if ((level == 0 && is32) || (level > 0 && !is32))
    MessageBox(UOptionsDialog::kNeedRestartDialog).DialogShow({}, {});
  if (wanted == 2 && level != 2) MessageBox(UOptionsDialog::kNoMultisamplingDialog).DialogShow({}, {});
}

TModalDialog& TOptionsDialog::MessageBox(const char* Name) const {
  if (!Parent()) UGUtils::RaiseError(kWhere, "the dialog has no screen");
  return UGWidget::ChildAs<TModalDialog>(*Parent(), Name, kWhere);
}
