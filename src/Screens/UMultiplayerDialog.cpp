/*
 * Lets the player choose opponents, scene and mode for a match and hands the choice to the game
 * object. DialogShow resets the choice; the arrow handlers change one value and call UpdateView,
 * which refreshes the widgets and the lock markers. DoOk reads those markers back, so a change
 * that skips UpdateView would be judged by the old locks. The bonus icons are no widgets: they are
 * stepped and drawn by hand after the children, with the tip held back so that it ends up on top
 * of them.
 */
#include "UMultiplayerDialog.h"

#include <algorithm>
#include <cmath>

#include "TextCodec.h"
#include "UCustomizeDialog.h"
#include "UGResManager.h"
#include "UGSprite.h"
#include "UGTimer.h"
#include "UGWidImage.h"
#include "UGWidLabel.h"
#include "UGameContext.h"
#include "UGameData.h"
#include "UMenuScreen.h"
#include "UTip.h"
#include "UTrophyThumbDraw.h"

using namespace UMultiplayerDialog;

// Indexed by Mode: 0 standard, 1 bonus set, 2 professional. The literals are UTF-8 and are
// converted to Windows-1251 for the labels.
const std::string UMultiplayerDialog::kModeNames[3] = {textcodec::Utf8ToCp1251("Стандарт"),
                                                       textcodec::Utf8ToCp1251("Набор бонусов "),
                                                       textcodec::Utf8ToCp1251("Профи     ")};
const std::string UMultiplayerDialog::kTwoPlayersTitle = textcodec::Utf8ToCp1251("Мультиплеер");
const std::string UMultiplayerDialog::kVsComputerTitle = textcodec::Utf8ToCp1251("Vs Комп    ");

const TGWidgetClass TMultiplayerDialog::Class{"MultiplayerDialog", &CreateWidget<TMultiplayerDialog>};

namespace {

constexpr const char* kWhere = "TMultiplayerDialog.DialogShow";
constexpr int32_t kStoryStages = 4;

// Alpha 0.5 becomes 127.5, rounds to 128 and gives 0x80FFFFFF; values outside 0 to 1 are clamped
// so they cannot spill into the colour bits.
uint32_t WhiteWithAlpha(double A) {
  const double a = std::clamp(std::nearbyint(A * 255), 0.0, 255.0);
  return (uint32_t(a) << 24) | 0x00FFFFFFu;
}

// The index of P among Players, -1 when it is not there.
template <class Get>
int32_t IndexIn(const TPlayer* P, int32_t Count, Get&& At) {
  // Compares addresses, not names, so two profiles with the same name stay distinct.
  for (int32_t i = 0; i < Count; ++i)
    if (&At(i) == P) return i;
  return -1;
}

}  // namespace

TMultiplayerDialog::TMultiplayerDialog(TGAppData* AppData) : TModalDialog(AppData) {
  // The three curves share one axis on which 0 to 1 is the whole highlight: it moves from offset 6
  // to 34, is largest halfway, fades in over the first tenth and out over the last fifth.
  SlideOffset.SetKey(0, 6);
  SlideOffset.SetKey(1, 34);
  SlideScale.SetKey(0, 0.14);
  SlideScale.SetKey(0.5, 0.34);
  SlideScale.SetKey(1, 0.14);
  SlideAlpha.SetKey(0, 0);
  SlideAlpha.SetKey(0.1, 0.6);
  SlideAlpha.SetKey(0.8, 0.6);
  SlideAlpha.SetKey(1, 0);
  // -1 marks a slot without a bonus; DrawBonusIcon skips it.
  BonusSlots.fill(-1);
  ResetIcons();
}

void TMultiplayerDialog::Loaded() {
  TModalDialog::Loaded();
  const auto bind = [this](const char* Child, void (TMultiplayerDialog::*Action)()) {
    GetChild(Child).OnClick = [this, Action](TGWidget&) { (this->*Action)(); };
  };
  bind("LocationPrev", &TMultiplayerDialog::PrevLocation);
  bind("LocationNext", &TMultiplayerDialog::NextLocation);
  bind("Player1Down", &TMultiplayerDialog::Player1Prev);
  bind("Player1Up", &TMultiplayerDialog::Player1Next);
  bind("Player2Down", &TMultiplayerDialog::Player2Prev);
  bind("Player2Up", &TMultiplayerDialog::Player2Next);
  bind("ModePrev", &TMultiplayerDialog::PrevMode);
  bind("ModeNext", &TMultiplayerDialog::NextMode);
  bind("DiceButton", &TMultiplayerDialog::StartDiceRoll);
  for (const char* child : {"DiceButton", "ModePrev", "ModeNext"})
    GetChild(child).OnMouseEnter = [this](TGWidget&) { HideTip(); };
  // These two belong together: the first hides the tip before the children draw, the second brings
  // it back. With the first alone the tip would never be seen.
  OnDraw = [this](TGWidget&) { SaveTipVisibility(); };
  OnAfterDraw = [this](TGWidget&) { DrawBonusIcons(); };
  Tip();  // a layout without its tip fails here, not at the first hover
}

// ------------------------------------------------------------------ showing

void TMultiplayerDialog::DialogShow(bool VsComputer, TGNotifyEvent OnOk, TGNotifyEvent OnCancel) {
  TModalDialog::DialogShow(std::move(OnOk), std::move(OnCancel));
  TGameData& game = GameData();
  const IGXMLCollectionPtr all = game.FGameConfig->GetCollection("Levels");
  // Just the first "Levels" entry is used; the check below ensures at least one scene, which the
  // modulo in NextLocation and PrevLocation relies on.
  Levels = all->Count() > 0 ? all->Item(0) : nullptr;
  if (!Levels || Levels->GetCollection("Level")->Count() == 0) UGUtils::RaiseError(kWhere, "no scenes");
  // Each opening starts from the first scene and the standard mode. The bonuses are drawn even
  // though that mode does not show them, so the slots are filled when the player switches to mode
  // 1.
  LocationIndex = 0;
  Mode = 0;
  NewBonuses();
  ResetIcons();
  // Every match needs a human first player: the menu opens this dialog
  // only with a current profile.
  if (!game.GetCurrentPlayer()) UGUtils::RaiseError(kWhere, "no current player");
  Player1 = game.GetCurrentPlayer();
  if (VsComputer) {
    if (game.ComputerPlayerCount() == 0) UGUtils::RaiseError(kWhere, "no computer players");
    dynamic_cast<TGWidLabel&>(GetChild("Title")).SetCaption(kVsComputerTitle);
    // Against the computer the first player stays the current profile, so its arrows go.
    SetShown("Player1Up", false);
    SetShown("Player1Down", false);
    Player2 = &game.GetComputerPlayer(0);
    UpdateView();
    return;
  }
  dynamic_cast<TGWidLabel&>(GetChild("Title")).SetCaption(kTwoPlayersTitle);
  // The same dialog object serves both kinds of match, so arrows hidden by an earlier game against
  // the computer must come back.
  SetShown("Player1Up", true);
  SetShown("Player1Down", true);
  Player2 = &game.GetGuestPlayer();
  UpdateView();
  // With a single profile the guest is the only other choice, so the player is also offered to
  // make a second account.
  if (game.PlayerCount() <= 1)
    dynamic_cast<TModalDialog&>(GetSibling("PlayerTwoAccountDialog"))
        .DialogShow([this](TGWidget&) { AddSecondAccount(); }, {});
}

void TMultiplayerDialog::AddSecondAccount() {
  dynamic_cast<TCustomizeDialog&>(GetSibling("CustomizeDialog"))
      .ShowForPlayer(nullptr, [this](TGWidget&) { SecondAccountCreated(); }, {});
}

// The customise dialog's Ok has made the new profile current; the first
// player is current again for the match.
void TMultiplayerDialog::SecondAccountCreated() {
  TGameData& game = GameData();
  // The new profile must be taken before SetCurrentPlayer puts the first player back, or both
  // would be the same.
  Player2 = game.GetCurrentPlayer();
  game.SetCurrentPlayer(Player1);
  UpdateView();
}

// ------------------------------------------------------------------ players

TPlayer* TMultiplayerDialog::NextPlayer(TPlayer* P) const {
  // There are two separate rings: the guest with the human profiles, and the computer players.
  // With profiles A and B the first runs guest, A, B, guest; with no profiles the guest follows
  // itself. A player found in neither ring raises an error.
  const TGameData& game = GameData();
  const int32_t n = game.PlayerCount();
  TPlayer* guest = &game.GetGuestPlayer();
  if (P == guest) return n > 0 ? game.GetPlayer(0) : guest;
  const int32_t human = IndexIn(P, n, [&](int32_t I) -> TPlayer& { return *game.GetPlayer(I); });
  if (human >= 0) return human + 1 < n ? game.GetPlayer(human + 1) : guest;
  const int32_t c = game.ComputerPlayerCount();
  const int32_t comp = IndexIn(P, c, [&](int32_t I) -> TPlayer& { return game.GetComputerPlayer(I); });
  if (comp < 0) UGUtils::RaiseError("TMultiplayerDialog.NextPlayer", "");
  return &game.GetComputerPlayer((comp + 1) % c);
}

TPlayer* TMultiplayerDialog::PrevPlayer(TPlayer* P) const {
  const TGameData& game = GameData();
  const int32_t n = game.PlayerCount();
  TPlayer* guest = &game.GetGuestPlayer();
  if (P == guest) return n > 0 ? game.GetPlayer(n - 1) : guest;
  const int32_t human = IndexIn(P, n, [&](int32_t I) -> TPlayer& { return *game.GetPlayer(I); });
  if (human >= 0) return human > 0 ? game.GetPlayer(human - 1) : guest;
  const int32_t c = game.ComputerPlayerCount();
  const int32_t comp = IndexIn(P, c, [&](int32_t I) -> TPlayer& { return game.GetComputerPlayer(I); });
  if (comp < 0) UGUtils::RaiseError("TMultiplayerDialog.PrevPlayer", "");
  // Adding c first keeps the index from going negative: from 0 of 3 it is (0 + 3 - 1) % 3 = 2.
  return &game.GetComputerPlayer((comp + c - 1) % c);
}

// The first player is never the guest nor the second player. The ring
// holds the first player itself, so the walk ends within one round.
void TMultiplayerDialog::Player1Next() {
  const TPlayer* guest = &GameData().GetGuestPlayer();
  // With profiles A and B, A first and B second, the walk passes B and the guest and comes back to
  // A, so the choice stays as it was.
  do Player1 = NextPlayer(Player1);
  while (Player1 == guest || Player1 == Player2);
  UpdateView();
}

void TMultiplayerDialog::Player1Prev() {
  const TPlayer* guest = &GameData().GetGuestPlayer();
  do Player1 = PrevPlayer(Player1);
  while (Player1 == guest || Player1 == Player2);
  UpdateView();
}

void TMultiplayerDialog::Player2Next() {
  Player2 = NextPlayer(Player2);
  // One extra step is enough, as the next place in the ring is a different player. With A first
  // and the guest second, A is skipped and B chosen; if A is the sole profile, the step leads back
  // to the guest.
  if (Player2 != &GameData().GetGuestPlayer() && Player2 == Player1) Player2 = NextPlayer(Player2);
  UpdateView();
}

void TMultiplayerDialog::Player2Prev() {
  Player2 = PrevPlayer(Player2);
  if (Player2 != &GameData().GetGuestPlayer() && Player2 == Player1) Player2 = PrevPlayer(Player2);
  UpdateView();
}

// ------------------------------------------------------------ location, mode

void TMultiplayerDialog::NextLocation() {
  const int32_t count = Levels->GetCollection("Level")->Count();
  LocationIndex = (count + LocationIndex + 1) % count;
  UpdateView();
}

void TMultiplayerDialog::PrevLocation() {
  const int32_t count = Levels->GetCollection("Level")->Count();
  // Adding count keeps the sum from going negative: from scene 0 of 5 it is (5 + 0 - 1) % 5 = 4.
  LocationIndex = (count + LocationIndex - 1) % count;
  UpdateView();
}

void TMultiplayerDialog::NextMode() {
  Mode = (Mode + 1) % 3;
  // Also ends a dice roll that is still fading out. The old bonuses then stay, since NewBonuses
  // runs only after the fade.
  ResetIcons();
  UpdateView();
}

void TMultiplayerDialog::PrevMode() {
  // Two steps forward in a ring of three are one step back: 0 becomes 2.
  Mode = (Mode + 2) % 3;
  ResetIcons();
  UpdateView();
}

IGXMLNodePtr TMultiplayerDialog::Level() const {
  return Levels->GetCollection("Level")->Item(LocationIndex);
}

bool TMultiplayerDialog::Locked(TPlayer* Player, int32_t Stage) const {
  // A negative stage means no condition. Stages 0 to 3 are unlocked by the matching StageCompleted
  // entry, and 4 or more is a configuration error.
  if (Stage < 0) return false;
  if (Stage >= kStoryStages)
    UGUtils::RaiseError("TMultiplayerDialog.UpdateView", "Range check error: " + UGUtils::IntToStr(Stage));
  return !Player->StageCompleted[size_t(Stage)];
}

void TMultiplayerDialog::SetShown(const char* Child, bool Shown) const {
  GetChild(Child).SetVisible(Shown);
}

void TMultiplayerDialog::UpdateView() {
  // Both players must be set by now, as they are used without a check. A child of the wrong type
  // makes the reference cast throw std::bad_cast.
  dynamic_cast<TGWidImage&>(GetChild("Avatar1")).SetSeqId(Player1->GetAvatarSeqId());
  dynamic_cast<TGWidImage&>(GetChild("Avatar2")).SetSeqId(Player2->GetAvatarSeqId());
  dynamic_cast<TGWidLabel&>(GetChild("Player1Name")).SetCaption(Player1->Name);
  dynamic_cast<TGWidLabel&>(GetChild("Player2Name")).SetCaption(Player2->Name);
  dynamic_cast<TTrophyThumbDraw&>(GetChild("TrophyThumbs1")).TrophyBits = Player1->Trophies;
  dynamic_cast<TTrophyThumbDraw&>(GetChild("TrophyThumbs2")).TrophyBits = Player2->Trophies;
  dynamic_cast<TGWidLabel&>(GetChild("AISkill")).SetCaption(Player2->GetSkillName());
  // Both locks go by the first player's progress, so changing the first player can lock or free
  // the opponent and the scene.
  const bool opponentLocked = Locked(Player1, Player2->NeedCompleteStage);
  SetShown("OpponentLocked", opponentLocked);
  const IGXMLNodePtr level = Level();
  dynamic_cast<TGWidImage&>(GetChild("LocationImg")).SetSeqId(level->GetString("Thumb"));
  dynamic_cast<TGWidLabel&>(GetChild("LocationName")).SetCaption(level->GetString("Name"));
  // A scene without "NeedCompleteStage" counts as -1 and is open.
  const bool locationLocked = Locked(Player1, level->GetIntDef("NeedCompleteStage", -1));
  SetShown("LocationLocked", locationLocked);
  SetShown("LockedMsg", opponentLocked || locationLocked);
  dynamic_cast<TGWidLabel&>(GetChild("ModeName")).SetCaption(kModeNames[size_t(Mode)]);
  // One of these three shows per mode: the dice for the bonus set, a description for the other
  // two.
  SetShown("DiceButton", Mode == 1);
  SetShown("StdDesc", Mode == 0);
  SetShown("NoBonusDesc", Mode == 2);
}

// ------------------------------------------------------------------ bonuses

void TMultiplayerDialog::NewBonuses() {
  const std::vector<TBonusType>& types = GameData().GameContext().Bonuses().Types();
  // Both kinds need some weight before the loop, because every group of ten slots asks for five
  // good and five bad bonuses.
  if (!(UGameContext::BonusKindWeight(types, true) > 0))
    UGUtils::RaiseError("TMultiplayerDialog.NewBonuses", "no good bonuses");
  if (!(UGameContext::BonusKindWeight(types, false) > 0))
    UGUtils::RaiseError("TMultiplayerDialog.NewBonuses", "no bad bonuses");
  for (int32_t slot = 0; slot < kSlotCount; ++slot) {
    // Slots 0 to 4 and 10 to 14 are good, 5 to 9 and 15 to 19 bad. Each draw ignores the slots
    // already filled, so a bonus can come up more than once.
    const bool good = slot % 10 < 5;
    BonusSlots[size_t(slot)] = UGameContext::DrawBonusType(types, good, float(UGUtils::Random()));
  }
}

void TMultiplayerDialog::ResetIcons() {
  IconAlpha.fill(1);
  SlideTime.fill(kIdleSlide);
  Rolling = false;
  LastHoveredIcon = -1;
}

// Relative to the dialog. Slot 13 lies in the right column at place 13 % 5 = 3, and IconY puts it
// in the good row because 13 % 10 is below 5.
double TMultiplayerDialog::IconX(int32_t Slot) {
  return (Slot < 10 ? kLeftColumn : kRightColumn) + kIconStep * (Slot % 5);
}

double TMultiplayerDialog::IconY(int32_t Slot) {
  return Slot % 10 < 5 ? kGoodRow : kBadRow;
}

void TMultiplayerDialog::StepIcons(float Dt) {
  // While rolling, the icons fade out first; the new bonuses are drawn once the last one is gone,
  // so the exchange is never seen.
  if (Rolling) {
    bool anyShown = false;
    for (float& a : IconAlpha) {
      a = std::max(0.0f, a - kFadeOutRate * Dt);
      anyShown = anyShown || a > 0;
    }
    if (anyShown) return;
    Rolling = false;
    NewBonuses();
    if (AppData && AppData->Sound) AppData->Sound->PlaySound(kDiceSound);
    LastHoveredIcon = -1;
    // A negative alpha serves as a random wait: the icon stays unseen until the fade in lifts it
    // above 0. At a rate of 2, for instance, a start of -0.5 would take 0.25 to get there.
    for (float& a : IconAlpha) a = float(-kMaxReturnDelay + kMaxReturnDelay * UGUtils::Random());
    SlideTime.fill(kIdleSlide);
    return;
  }
  for (size_t i = 0; i < IconAlpha.size(); ++i) {
    SlideTime[i] += Dt;
    const float was = IconAlpha[i];
    // The cap at exactly 1 matters, since MouseMove ignores icons whose alpha is below 1.
    IconAlpha[i] = std::min(1.0f, was + kFadeInRate * Dt);
    // The highlight starts as the icon appears.
    if (was <= 0 && IconAlpha[i] > 0) SlideTime[i] = 0;
  }
}

void TMultiplayerDialog::DrawBonusIcon(int32_t Slot, double DX, double DY) {
  const size_t i = size_t(Slot);
  const std::vector<TBonusType>& types = GameData().GameContext().Bonuses().Types();
  const int32_t type = BonusSlots[i];
  if (type < 0 || size_t(type) >= types.size()) return;
  const float x = float(DX + IconX(Slot)), y = float(DY + IconY(Slot));
  if (IconAlpha[i] > 0)
    AppData->Resources->GetSeq(kIconFolder + types[size_t(type)].Tex)
        .GetFrame(0)
        .DrawAt(x, y, WhiteWithAlpha(IconAlpha[i]), abDefault);
  // The highlight runs on its own clock; past kSlideSeconds there is nothing more to draw.
  if (SlideTime[i] > kSlideSeconds) return;
  const double u = SlideTime[i] / kSlideSeconds;
  const double off = SlideOffset.GetP(u), s = SlideScale.GetP(u);
  double a = SlideAlpha.GetP(u);
  // During a roll the highlight fades with its icon instead of outlasting it.
  if (Rolling) a *= IconAlpha[i];
  TGSprite& slide = AppData->Resources->GetSeq(kSlideSeq).GetFrame(0);
  const double w = slide.GetWidth(), h = slide.GetHeight();
  // Half the scaled size is taken off so the sprite stays centred on its moving point while it
  // grows and shrinks: 100 wide at scale 0.34 shifts by 17.
  slide.DrawRotated({0, 0}, {float(s), float(s)}, float(x + off - w * s / 2), float(y + off - h * s / 2), 0,
                    WhiteWithAlpha(a), abIntense);
}

void TMultiplayerDialog::DrawBonusIcons() {
  // In the other modes the icons stand still and the tip stays hidden, as SaveTipVisibility left
  // it.
  if (Mode != 1) return;
  StepIcons(float(AppData->InterfaceTimer->Delta));
  const TGVector2 p = GetAbsolutePos();
  for (int32_t slot = 0; slot < kSlotCount; ++slot) DrawBonusIcon(slot, p.X, p.Y);
  TTip& tip = Tip();
  // Restored before drawing and left so, because the next frame's SaveTipVisibility reads it
  // again.
  tip.SetVisible(TipWasVisible);
  if (TipWasVisible) tip.Draw();
}

// ------------------------------------------------------------------ the tip

TTip& TMultiplayerDialog::Tip() const {
  return dynamic_cast<TTip&>(GetChild("Tip"));
}

// The children draw before the icons: the tip waits and is drawn above them.
void TMultiplayerDialog::SaveTipVisibility() {
  TTip& tip = Tip();
  TipWasVisible = tip.Visible();
  tip.SetVisible(false);
}

void TMultiplayerDialog::HideTip() {
  Tip().SetVisible(false);
}

void TMultiplayerDialog::ShowTip(const std::string& Text, int32_t MX, int32_t MY) {
  if (Text.empty()) {
    HideTip();
    return;
  }
  TTip& tip = Tip();
  // The label wraps and measures the text again on every change: the
  // mouse moving over one icon keeps the text it has.
  if (!tip.Label || tip.Label->Caption != Text) tip.SetText(Text);
  const TGVector2 p = GetAbsolutePos();
  // The mouse is in screen coordinates, the tip in the dialog's. The tip ends at the mouse: at 300
  // with a width of 120 and the dialog at 100, X is 80, or 180 on screen.
  tip.X = MX - tip.Width() - p.X;
  tip.Y = MY + 10 - p.Y;
  tip.FlipX = false;
  // True when the tip would start left of the screen: mouse 100, width 120 and dialog at 50 give
  // -70, below -50. It then flips to the right of the mouse, at 70, or 120 on screen.
  if (tip.X < -p.X) {
    tip.FlipX = true;
    tip.X = MX + 20 - p.X;
  }
  tip.SetVisible(true);
}

void TMultiplayerDialog::MouseMove(const TGInputState& Input) {
  TModalDialog::MouseMove(Input);
  // Hidden first and shown again on a hit below, so the tip goes when the mouse leaves an icon.
  HideTip();
  if (Mode != 1 || Rolling) return;
  const TGVector2 p = GetAbsolutePos();
  const TGameContext& match = GameData().GameContext();
  for (int32_t slot = 0; slot < kSlotCount; ++slot) {
    const size_t i = size_t(slot);
    const double x = p.X + IconX(slot), y = p.Y + IconY(slot);
    // Icons still fading in are passed over; the margin widens the target on all four sides.
    if (IconAlpha[i] < 1 || Input.X < x - kHoverMargin || Input.X > x + kIconSize + kHoverMargin ||
        Input.Y < y - kHoverMargin || Input.Y > y + kIconSize + kHoverMargin)
      continue;
    const int32_t type = BonusSlots[i];
    const TBonusType* bonus = match.Bonuses().TypeAt(type);
    if (!bonus) continue;
    ShowTip(match.BonusDisplayName(type) + ": " + bonus->Desc, Input.X, Input.Y);
    // Moving about within one icon does not restart its highlight, nor does leaving and coming
    // back, until another icon has had its turn or the icons are reset.
    if (slot != LastHoveredIcon && SlideTime[i] > kSlideSeconds) {
      SlideTime[i] = 0;
      LastHoveredIcon = slot;
    }
  }
}

// ------------------------------------------------------------------ Ok

void TMultiplayerDialog::DoOk() {
  // A locked choice makes Ok do nothing and the dialog stays open, unless the developer override
  // applies.
  if ((GetChild("OpponentLocked").Visible() || GetChild("LocationLocked").Visible()) && !DeveloperOverride())
    return;
  const int32_t id = Level()->GetInt("Id");
  Ok();
  TGameData& game = GameData();
  // Mode and players are stored before the level is entered, since without a menu SetLevel is
  // called right here.
  game.FGameMode = uint8_t(Mode);
  game.FPlayer1 = Player1;
  game.FPlayer2 = Player2;
  // The menu fades out first and then enters the level; outside a menu
  // the level is entered at once.
  if (auto* menu = dynamic_cast<TMenuScreen*>(Parent()))
    menu->GoToLevel(id);
  else
    game.SetLevel(id);
  game.BonusSlots = BonusSlots;
}
