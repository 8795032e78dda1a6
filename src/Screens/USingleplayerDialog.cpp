/*
 * Lets the player choose a location and a mode, shows progress through the score challenges, and
 * turns a confirmed choice into a running match. Opening takes the first "Levels" element and
 * refreshes the view; the arrow handlers then change LocationIndex or Mode and call the matching
 * update method. Hover handlers write only the wanted texts, and Update fades the shown ones
 * towards them frame by frame. Ok keeps a fixed order: lock check, bonus table check, closing,
 * match set-up, start. The continue variant reuses this path with its own opening location, start
 * and cancel.
 */
#include "USingleplayerDialog.h"

#include <algorithm>
#include <cmath>

#include "TextCodec.h"
#include "UGWidLabel.h"
#include "UGameContext.h"
#include "UGameData.h"
#include "UMenuScreen.h"
#include "UTrophyThumbDraw.h"

const TGWidgetClass TSingleplayerDialog::Class{"SingleplayerDialog", &CreateWidget<TSingleplayerDialog>};
const TGWidgetClass TSingleplayerContinueDialog::Class{"SingleplayerContinueDialog",
                                                       &CreateWidget<TSingleplayerContinueDialog>};
const TGWidgetClass TWidImageMouseTrap::Class{"ActiveImage", &CreateWidget<TWidImageMouseTrap>};

using namespace USingleplayerDialog;
using textcodec::Utf8ToCp1251;

namespace {

const char* const kFillWhere = "TSingleplayerDialog.FillRandomBonuses";
const std::string kOil = "Oil";
const std::string kMegatron = "Megatron";

// Megatron stays out of the draw even when its entry is marked good. The check and the fill share
// this test, so they agree on which types count.
bool DrawsAsGood(const TBonusType& T) {
  return T.Good && T.Name != kMegatron;
}

int32_t OilIndex(const std::vector<TBonusType>& Types) {
  for (size_t i = 0; i < Types.size(); ++i)
    if (Types[i].Name == kOil) return int32_t(i);
  return -1;
}

const std::string& ModeCaption(int32_t Mode) {
  // Converted once, on the first call. The index is not checked here: NextMode and PrevMode keep
  // Mode within 0..2 by their modulo.
  static const std::string captions[kModeCount] = {Utf8ToCp1251("Стандарт"), Utf8ToCp1251("Набор бонусов "),
                                                   Utf8ToCp1251("Профи     ")};
  return captions[Mode];
}

void SetCaption(const TGWidget& Parent, const std::string& Name, const std::string& Text) {
  UGWidget::ChildAs<TGWidLabel>(Parent, Name, "TSingleplayerDialog").SetCaption(Text);
}

}  // namespace

namespace USingleplayerDialog {

void CheckBonusTable(const std::vector<TBonusType>& Types) {
  if (OilIndex(Types) < 0) UGUtils::RaiseError(kFillWhere, "no Oil bonus");
  double sum = 0;
  for (const TBonusType& t : Types)
    if (DrawsAsGood(t)) sum += t.Chance;
  // Written as a negation so that a NaN sum is refused too. Past this point FillRandomBonuses has
  // a positive sum to divide by.
  if (!(sum > 0)) UGUtils::RaiseError(kFillWhere, "no good bonuses");
}

void FillRandomBonuses(const std::vector<TBonusType>& Types, std::array<int32_t, 20>& Slots) {
  CheckBonusTable(Types);
  const int32_t oil = OilIndex(Types);
  double sum = 0;
  int32_t lastWeighed = -1;
  for (size_t i = 0; i < Types.size(); ++i)
    if (DrawsAsGood(Types[i])) {
      sum += Types[i].Chance;
      if (Types[i].Chance > 0) lastWeighed = int32_t(i);
    }
  Slots.fill(oil);
  for (int32_t s = 0; s < 5; ++s) {
    const float r = float(UGUtils::Random());
    // Single-precision shares may end a hair below 1: a draw past them all
    // takes the last type that weighs anything, never the Oil.
    int32_t chosen = lastWeighed;
    float running = 0;
    for (size_t i = 0; i < Types.size(); ++i) {
      if (!DrawsAsGood(Types[i])) continue;
      running += float(Types[i].Chance / sum);
      // The comparison is strict, so a type of Chance 0 at the head of the table is not taken by a
      // draw of exactly 0.
      if (running > r) {
        chosen = int32_t(i);
        break;
      }
    }
    Slots[size_t(s)] = chosen;
  }
}

// AllDone is tested before the current challenge, so it wins for every index. Otherwise, with
// Current at 3, challenge 2 is done, 3 is current and 4 is locked.
std::string StatusText(int32_t I, int32_t Current, bool AllDone) {
  std::string s = Utf8ToCp1251("Статус: ");
  if (I < Current || AllDone) return s + Utf8ToCp1251("Готово  ");
  if (I == Current) return s + Utf8ToCp1251("Текущий");
  return s + "Locked";
}

}  // namespace USingleplayerDialog

// ------------------------------------------------------------ the dialog

TSingleplayerDialog::TSingleplayerDialog(TGAppData* AppData)
    : TModalDialog(AppData), Glow(std::make_unique<TGlow>(AppData)) {
  Glow->Active = true;
}

TGameData& TSingleplayerDialog::Game() const {
  return UGameData::GameOf(AppData, "TSingleplayerDialog");
}

// Returns a reference to the live profile, so the attempt SetUpMatch counts through it lands in
// the player's, or the guest's, own data.
TPlayer& TSingleplayerDialog::Profile() const {
  TGameData& game = Game();
  return game.GetCurrentPlayer() ? *game.GetCurrentPlayer() : game.GetGuestPlayer();
}

// Needs Levels to be set and LocationIndex to be in range, as neither is checked here. LevelCount
// is the one that accepts a null Levels.
IGXMLNodePtr TSingleplayerDialog::Level() const {
  return Levels->GetCollection("Level")->Item(LocationIndex);
}

int32_t TSingleplayerDialog::LevelCount() const {
  return Levels ? Levels->GetCollection("Level")->Count() : 0;
}

TGWidImage& TSingleplayerDialog::ChallengeButton(int32_t I) const {
  return UGWidget::ChildAs<TGWidImage>(*this, UGUtils::IntToStr(kChallengeScores[size_t(I)]),
                                       "TSingleplayerDialog.ChallengeButton");
}

// The inverse of ChallengeButton: the button's name is compared with each score written as decimal
// text. Gives -1 for a widget that is no challenge button, which both callers test before
// indexing.
int32_t TSingleplayerDialog::ChallengeIndex(const TGWidget& Button) const {
  for (size_t i = 0; i < kChallengeScores.size(); ++i)
    if (Button.Name == UGUtils::IntToStr(kChallengeScores[i])) return int32_t(i);
  return -1;
}

void TSingleplayerDialog::Loaded() {
  TModalDialog::Loaded();
  GetChild("LocationPrev").OnClick = [this](TGWidget&) { PrevLocation(); };
  GetChild("LocationNext").OnClick = [this](TGWidget&) { NextLocation(); };
  GetChild("ModePrev").OnClick = [this](TGWidget&) { PrevMode(); };
  GetChild("ModeNext").OnClick = [this](TGWidget&) { NextMode(); };
  for (size_t i = 0; i < kChallengeScores.size(); ++i) {
    TGWidImage& b = ChallengeButton(int32_t(i));
    // One pair of handlers serves all the buttons, since Sender's name tells which challenge it
    // stands for.
    b.OnMouseMove = [this](TGWidget& Sender, const TGInputState&) { ScoreButtonMouseMove(Sender); };
    b.OnClick = [this](TGWidget& Sender) { ScoreButtonMouseClick(Sender); };
  }
  GetChild("Area").OnMouseMove = [this](TGWidget&, const TGInputState&) { AreaMouseMove(); };
  OnAfterDraw = [this](TGWidget&) { DrawGlow(); };
}

void TSingleplayerDialog::DialogShow(TGNotifyEvent OnOk, TGNotifyEvent OnCancel) {
  TModalDialog::DialogShow(std::move(OnOk), std::move(OnCancel));
  // Far above kDoubleClickTime, so the first developer click after opening does not count as the
  // second of a pair.
  ClickTimer = 999;
  LocationIndex = 0;
  Mode = 0;
  const IGXMLCollectionPtr all = Game().FGameConfig->GetCollection("Levels");
  if (all->Count() == 0 || all->Item(0)->GetCollection("Level")->Count() == 0)
    UGUtils::RaiseError("TSingleplayerDialog.DialogShow", "no scenes");
  Levels = all->Item(0);
  UpdateLocation();
  UpdateMode();
  UpdateChallengeButtons();
  // The cleared texts are applied at once, without the fade, so nothing hovered during an earlier
  // showing is left on the labels.
  InfoFade = 0;
  ClearInfoTexts();
  ApplyInfoTexts();
}

void TSingleplayerDialog::NextLocation() {
  const int32_t n = LevelCount();
  if (n == 0) return;
  LocationIndex = (n + LocationIndex + 1) % n;
  UpdateLocation();
}

void TSingleplayerDialog::PrevLocation() {
  const int32_t n = LevelCount();
  if (n == 0) return;
  // Adding n first keeps the dividend from going negative, because % in C++ keeps the sign: with
  // five locations, index 0 gives 4 % 5 = 4, the last one.
  LocationIndex = (n + LocationIndex - 1) % n;
  UpdateLocation();
}

void TSingleplayerDialog::NextMode() {
  Mode = (Mode + 1) % kModeCount;
  UpdateMode();
}

void TSingleplayerDialog::PrevMode() {
  // Adding 2 is one step back modulo 3: mode 0 goes to 2, and 2 goes to 1. This holds only while
  // kModeCount is 3.
  Mode = (Mode + 2) % kModeCount;
  UpdateMode();
}

void TSingleplayerDialog::UpdateLocation() {
  const TPlayer& p = Profile();
  UGWidget::ChildAs<TGWidImage>(*this, "Avatar", "TSingleplayerDialog.UpdateLocation")
      .SetSeqId(p.GetAvatarSeqId());
  SetCaption(*this, "PlayerName", p.Name);
  UGWidget::ChildAs<TTrophyThumbDraw>(*this, "TrophyThumbs", "TSingleplayerDialog.UpdateLocation")
      .TrophyBits = p.Trophies;
  const IGXMLNodePtr level = Level();
  UGWidget::ChildAs<TGWidImage>(*this, "LocationImg", "TSingleplayerDialog.UpdateLocation")
      .SetSeqId(level->GetString("Thumb"));
  SetCaption(*this, "LocationName", level->GetString("Name"));
  // A level without the attribute reads as -1 and is open to everyone. Otherwise the value is a
  // zero-based index, so 2 asks for the third entry of StageCompleted.
  const int32_t stage = level->GetIntDef("NeedCompleteStage", -1);
  // A stage past the story's four is a broken configuration: at() raises.
  const bool locked = stage >= 0 && !p.StageCompleted.at(size_t(stage));
  // OkAllowed reads the lock back from this child's visibility, so every change of LocationIndex
  // has to be followed by UpdateLocation.
  GetChild("LocationLocked").SetVisible(locked);
  GetChild("LockedMsg").SetVisible(locked);
}

void TSingleplayerDialog::UpdateMode() {
  SetCaption(*this, "ModeName", ModeCaption(Mode));
  GetChild("StdDesc").SetVisible(Mode == 0);
  GetChild("BonusSetDesc").SetVisible(Mode == 1);
  GetChild("NoBonusDesc").SetVisible(Mode == 2);
}

void TSingleplayerDialog::UpdateChallengeButtons() {
  const TPlayer& p = Profile();
  for (int32_t i = 0; i < int32_t(kChallengeScores.size()); ++i) {
    int32_t frame = kFrameDone;
    // With Challenge at 3, buttons 0 to 2 are done, 3 is current and the rest are locked.
    // AllChallenges skips this and leaves every button done.
    if (!p.AllChallenges)
      frame = i < p.Challenge ? kFrameDone : i == p.Challenge ? kFrameCurrent : kFrameLocked;
    ChallengeButton(i).SetFrame(frame);
  }
}

std::string TSingleplayerDialog::GetBallThumb(int32_t I) const {
  const IGXMLCollectionPtr all = Game().FGameConfig->GetCollection("BallTextures");
  if (all->Count() == 0) return "";
  const IGXMLCollectionPtr balls = all->Item(0)->GetCollection("BallTexture");
  // An entry without "OnStage" reads as -1 and so matches no challenge, whose indices start at 0.
  for (int32_t i = 0; i < balls->Count(); ++i)
    if (balls->Item(i)->GetIntDef("OnStage", -1) == I) return balls->Item(i)->GetString("Thumb");
  return "";
}

// ------------------------------------------------------ hover information

void TSingleplayerDialog::ScoreButtonMouseMove(TGWidget& Sender) {
  ShowModeInfo(false);
  const int32_t i = ChallengeIndex(Sender);
  if (i < 0) return;
  const TPlayer& p = Profile();
  PointsText = Utf8ToCp1251("Очки:") + std::string(9, ' ') + Sender.Name;
  StatusText = USingleplayerDialog::StatusText(i, p.Challenge, p.AllChallenges);
  AttemptsText = Utf8ToCp1251("попыток:") + std::string(7, ' ') + UGUtils::IntToStr(p.Attempts[size_t(i)]);
  BallThumb = GetBallThumb(i);
}

void TSingleplayerDialog::AreaMouseMove() {
  ClearInfoTexts();
  ShowModeInfo(false);
}

void TSingleplayerDialog::MouseMove(const TGInputState& Input) {
  TModalDialog::MouseMove(Input);
  ClearInfoTexts();
  ShowModeInfo(true);
}

void TSingleplayerDialog::ShowModeInfo(bool Show) {
  // The labels are hidden by a fully transparent colour, not by visibility, because UpdateMode
  // uses visibility to pick which description belongs to the mode. Using it here as well would
  // lose that choice.
  for (const char* name : {"ModeName", "StdDesc", "NoBonusDesc", "BonusSetDesc"})
    UGWidget::ChildAs<TGWidLabel>(*this, name, "TSingleplayerDialog.ShowModeInfo").Color =
        Show ? 0xFFFFFFFFu : 0;
  GetChild("ModePrev").SetVisible(Show);
  GetChild("ModeNext").SetVisible(Show);
}

void TSingleplayerDialog::ClearInfoTexts() {
  PointsText.clear();
  StatusText.clear();
  AttemptsText.clear();
  BallThumb.clear();
}

void TSingleplayerDialog::ApplyInfoTexts() {
  SetCaption(*this, "Points", PointsText);
  SetCaption(*this, "Status", StatusText);
  SetCaption(*this, "Attempts", AttemptsText);
  UGWidget::ChildAs<TGWidImage>(*this, "BallTexture", "TSingleplayerDialog.ApplyInfoTexts")
      .SetSeqId(BallThumb);
}

void TSingleplayerDialog::ApplyInfoFade() {
  // The fade becomes the top byte of an ARGB colour over white: 0.2 gives 51, or 0x33FFFFFF. The
  // clamp keeps the value within that one byte.
  const uint32_t a = uint32_t(std::clamp<int64_t>(UGUtils::Round(InfoFade * 255.0), 0, 255));
  for (const char* name : {"Points", "Status", "Attempts"})
    UGWidget::ChildAs<TGWidLabel>(*this, name, "TSingleplayerDialog.ApplyInfoFade").Color =
        (a << 24) | 0xFFFFFFu;
  UGWidget::ChildAs<TGWidImage>(*this, "BallTexture", "TSingleplayerDialog.ApplyInfoFade").Alpha = InfoFade;
  UGWidget::ChildAs<TGWidImage>(*this, "BallTextureBorder", "TSingleplayerDialog.ApplyInfoFade").Alpha =
      InfoFade;
}

void TSingleplayerDialog::Update(int32_t Counter, const TGInputState& Input) {
  TModalDialog::Update(Counter, Input);
  const float dt = float(AppData->InterfaceTimer->Delta);
  ClickTimer += dt;
  // The captions are what is shown, the members what is wanted. The ball image needs no test of
  // its own, since PointsText carries the challenge's score and changes along with it.
  const bool changed =
      UGWidget::ChildAs<TGWidLabel>(*this, "Points", "TSingleplayerDialog.Update").Caption != PointsText ||
      UGWidget::ChildAs<TGWidLabel>(*this, "Status", "TSingleplayerDialog.Update").Caption != StatusText ||
      UGWidget::ChildAs<TGWidLabel>(*this, "Attempts", "TSingleplayerDialog.Update").Caption != AttemptsText;
  if (changed) {
    // At 0.02 s a frame the fade drops by 0.12, so from 1 the texts are swapped on the ninth frame
    // and rise again from the next. If the pointer returns to the shown challenge before the swap,
    // the old texts simply fade back in.
    InfoFade -= kInfoFadeSpeed * dt;
    if (!(InfoFade > 0)) {
      ApplyInfoTexts();
      InfoFade = 0;
    }
  } else if (!PointsText.empty()) {
    InfoFade = std::min(1.0f, InfoFade + kInfoFadeSpeed * dt);
  }
  ApplyInfoFade();
}

// ------------------------------------------------------ the glow, the clicks

void TSingleplayerDialog::DrawGlow() {
  const int32_t c = Profile().Challenge;
  if (c < 0 || c >= int32_t(kChallengeScores.size())) return;
  const TGWidImage& b = ChallengeButton(c);
  TGVector2 point{float(b.X + 39), float(b.Y + 3)};
  // With the dialog at (-10, -20) and the button at (100, 50), the point (139, 53) becomes (73,
  // 2). The shift applies only when both dialog coordinates are negative.
  if (X < 0 && Y < 0) point = {float(point.X + X - 56), float(point.Y + Y - 31)};
  Glow->Draw(point, kGlowSequence, float(AppData->InterfaceTimer->Delta));
}

void TSingleplayerDialog::ScoreButtonMouseClick(TGWidget& Sender) {
  TGameData& game = Game();
  // Without Shift and a debug player a click changes nothing. The guest is excluded further down,
  // because GetCurrentPlayer is used here and not Profile.
  if (!game.WidgetManager || !game.WidgetManager->Shift.Contains(platform::ssShift) || !game.IsDebugPlayer())
    return;
  const int32_t i = ChallengeIndex(Sender);
  TPlayer* p = game.GetCurrentPlayer();
  if (i < 0 || !p) return;
  p->Challenge = i;
  // ClickTimer grows in Update and restarts after every accepted click, so a third quick click
  // toggles AllChallenges back.
  if (ClickTimer < kDoubleClickTime) p->AllChallenges = !p->AllChallenges;
  ClickTimer = 0;
  UpdateChallengeButtons();
}

// ------------------------------------------------------------------- Ok

bool TSingleplayerDialog::OkAllowed() const {
  if (!GetChild("LocationLocked").Visible()) return true;
  const TGameData& game = Game();
  return game.WidgetManager && game.WidgetManager->Shift.Contains(platform::ssShift) && game.IsDebugPlayer();
}

void TSingleplayerDialog::SetUpMatch() {
  TGameData& game = Game();
  TPlayer& p = Profile();
  // The attempt goes to the challenge that is current when the match starts. The range test guards
  // the array index when Challenge lies outside the list.
  if (p.Challenge >= 0 && p.Challenge < UGameData::kChallengeCount) ++p.Attempts[size_t(p.Challenge)];
  game.FGameMode = uint8_t(Mode);
  game.FPlayer1 = &p;
  game.FPlayer2 = nullptr;
  FillRandomBonuses(game.GameContext().Bonuses().Types(), game.BonusSlots);
}

void TSingleplayerDialog::DoOk() {
  if (!OkAllowed()) return;
  // A table the slots cannot be drawn from is refused before the dialog
  // goes and the attempt is counted.
  CheckBonusTable(Game().GameContext().Bonuses().Types());
  Ok();
  SetUpMatch();
  StartGame();
}

void TSingleplayerDialog::StartGame() {
  // The level's own "Id" is passed on, not LocationIndex, which is only its position in the list.
  const int32_t id = Level()->GetInt("Id");
  auto* menu = dynamic_cast<TMenuScreen*>(Parent());
  if (!menu) UGUtils::RaiseError("TSingleplayerDialog.StartGame", "the dialog is not on the menu screen");
  menu->GoToLevel(id);
}

// ------------------------------------------------------ the continue variant

void TSingleplayerContinueDialog::DialogShow(TGNotifyEvent OnOk, TGNotifyEvent OnCancel) {
  TSingleplayerDialog::DialogShow(std::move(OnOk), std::move(OnCancel));
  // The base call has already shown location 0, so the view is refreshed again; otherwise the
  // picture, the name and the lock would still be those of the first location.
  LocationIndex = Game().SceneIdForCurLevel();
  UpdateLocation();
}

void TSingleplayerContinueDialog::DoOk() {
  // Only an Ok that went through rebuilds the game screen: a refused one
  // leaves the dialog over the finished match.
  const uint8_t before = Result;
  TSingleplayerDialog::DoOk();
  // A refused Ok returns before Result changes, so a move from non-zero to 0 marks one that went
  // through. StartGame has set the level by then, and the reload request follows it.
  if (Result == 0 && before != 0) Game().RequestScreenReload();
}

void TSingleplayerContinueDialog::DoCancel() {
  TSingleplayerDialog::DoCancel();
  Game().SetLevel(-1);
}

void TSingleplayerContinueDialog::StartGame() {
  Game().SetLevel(Level()->GetInt("Id"));
}
