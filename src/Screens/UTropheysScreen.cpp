/*
 * Shows the pictures of the trophies the current player owns and answers the mouse with tips.
 * Loaded wires the child widgets and lays a named trap over the picture of each configured trophy;
 * the traps then pass their name to TrophyTip and TrophyClick. AfterScreenToFront matches the
 * pictures to the player by UpdateTrophies. Whether the poem is open is kept only in the
 * visibility of "Scroll", which OpenPoem and ClosePoem set together with the music and the
 * animation's pause.
 */
#include "UTropheysScreen.h"

#include <memory>

#include "UGAnimotion.h"
#include "UGBassEngine.h"
#include "UGWidAnimotion.h"
#include "UGameData.h"
#include "UScreenFades.h"
#include "UTip.h"

const TGWidgetClass TTropheysScreen::Class{"TropheysScreen", &CreateWidget<TTropheysScreen>};

namespace {

TGameData& Game(const TGWidget& W) {
  return UGameData::GameOf(W.AppData, "TTropheysScreen");
}

}  // namespace

TTip& TTropheysScreen::Tip() const {
  auto* tip = dynamic_cast<TTip*>(&GetChild("Tip"));
  if (!tip) UGUtils::RaiseError("TTropheysScreen", "\"Tip\" is no tip");
  return *tip;
}

// The animation is checked here as well, so callers may use Animotion without a null test.
TGWidAnimotion& TTropheysScreen::Poem() const {
  auto* poem = dynamic_cast<TGWidAnimotion*>(&GetChild("Scroll").GetChild("Poem"));
  if (!poem || !poem->Animotion) UGUtils::RaiseError("TTropheysScreen", "\"Poem\" is no animotion");
  return *poem;
}

void TTropheysScreen::Loaded() {
  TGWidScreen::Loaded();
  TGWidget& button = GetChild("ScrollBtn");
  button.OnClick = [this](TGWidget&) { OpenPoem(); };
  button.OnMouseMove = [this](TGWidget&, const TGInputState& In) { ShowTipAt(kPoemTip, In.X, In.Y); };
  TGWidget& scroll = GetChild("Scroll");
  scroll.OnClick = [this](TGWidget&) { ClosePoem(); };
  scroll.OnMouseMove = [this](TGWidget&, const TGInputState&) { Tip().SetVisible(false); };
  // Held until OpenPoem rewinds and starts it.
  Poem().Animotion->SetPaused(true);

  const IGXMLCollectionPtr trophies = Game(*this).GameList("Trophies", "Trophy");
  for (int32_t i = 0; i < trophies->Count(); ++i) {
    const TGWidget& picture = GetChild(trophies->Item(i)->GetString("Name"));
    auto trap = std::make_unique<TMouseTrap>(AppData);
    // The handlers find the trophy by the sender's name, so the trap must bear the picture's. Its
    // place and size are copied once and do not follow a picture moved later.
    trap->Name = picture.Name;
    trap->X = picture.X;
    trap->Y = picture.Y;
    trap->SetWidth(picture.Width());
    trap->SetHeight(picture.Height());
    trap->OnMouseMove = [this](TGWidget& Sender, const TGInputState& In) { TrophyTip(Sender, In); };
    trap->OnClick = [this](TGWidget& Sender) { TrophyClick(Sender); };
    // The trap stays visible even when UpdateTrophies hides the picture, so trophies not yet won
    // have a tip too.
    trap->SetVisible(true);
    AddWidget(std::move(trap));
  }
  // "Back" rolls the poem up first, as Esc does.
  UScreenFades::Install(*this, [this] { BackClick(); });
}

void TTropheysScreen::AfterScreenToFront() {
  TGWidScreen::AfterScreenToFront();
  // UpdateTrophies uses the player without a test, so this check has to come first.
  if (!Game(*this).GetCurrentPlayer())
    UGUtils::RaiseError("TTropheysScreen.AfterScreenToFront", "no current player");
  UpdateTrophies();
}

void TTropheysScreen::UpdateTrophies() {
  const TGameData& game = Game(*this);
  const IGXMLCollectionPtr trophies = game.GameList("Trophies", "Trophy");
  for (int32_t i = 0; i < trophies->Count(); ++i) {
    const std::string name = trophies->Item(i)->GetString("Name");
    // The picture, not the trap of the same name laid over it.
    GetChild(name).SetVisible(game.GetCurrentPlayer()->HasTrophy(name));
  }
}

void TTropheysScreen::BackClick() {
  // Closing stops the poem and brings the menu music back before the screen goes; with the scroll
  // closed the music is left alone.
  if (GetChild("Scroll").Visible()) ClosePoem();
  Hide();
}

void TTropheysScreen::KeyPress(char Ch, const TGInputState& Input) {
  if (Ch == UScreenFades::kEsc) {
    BackClick();
    return;
  }
  TGWidScreen::KeyPress(Ch, Input);
}

void TTropheysScreen::MouseMove(const TGInputState& Input) {
  TGWidScreen::MouseMove(Input);
  Tip().SetVisible(false);
}

void TTropheysScreen::TrophyTip(TGWidget& Sender, const TGInputState& Input) {
  const TGameData& game = Game(*this);
  const IGXMLNodePtr t = game.GameList("Trophies", "Trophy")->Item(game.TrophyId(Sender.Name));
  ShowTipAt(t->GetString("Title") + ": " + t->GetString("Desc"), Input.X, Input.Y);
}

void TTropheysScreen::ShowTipAt(const std::string& Text, int32_t X, int32_t Y) {
  TTip& tip = Tip();
  tip.SetText(Text);
  // The tip's right edge goes to the mouse: at X 300 a tip 120 wide starts at 180. At X 50 it
  // would start at -70, so it is mirrored and starts at 70.
  tip.X = X - tip.Width();
  tip.Y = Y + 10;
  // One tip serves the whole screen, so the mirroring of an earlier call must be undone.
  tip.FlipX = false;
  if (tip.X < 0) {
    tip.FlipX = true;
    tip.X = X + 20;
  }
  tip.Show();
}

void TTropheysScreen::OpenPoem() {
  TGWidget& scroll = GetChild("Scroll");
  // A click while the poem is open must not start it and its music again.
  if (scroll.Visible()) return;
  scroll.Show();
  AppData->Sound->PlayMusic(kPoemTrack, false, 0.5, false, 0);
  IGAnimotion& poem = *Poem().Animotion;
  poem.SetTime(0);
  poem.SetPaused(false);
  Tip().SetVisible(false);
}

void TTropheysScreen::ClosePoem() {
  Poem().Animotion->SetPaused(true);
  GetChild("Scroll").SetVisible(false);
  AppData->Sound->PlayMusic(kMenuTrack, true, 1.0, false, -1);
  Tip().SetVisible(false);
}

void TTropheysScreen::DrawSelf() {
  // Without the visibility test a poem that has finished could close again on every frame,
  // restarting the menu music each time.
  if (GetChild("Scroll").Visible() && Poem().Animotion->IsFinished()) ClosePoem();
  TGWidScreen::DrawSelf();
}

void TTropheysScreen::TrophyClick(TGWidget& Sender) {
  TGameData& game = Game(*this);
  if (!game.WidgetManager || !game.WidgetManager->Shift.Contains(platform::ssShift) || !game.IsDebugPlayer())
    return;
  TPlayer& p = *game.GetCurrentPlayer();
  p.SetTrophy(Sender.Name, !p.HasTrophy(Sender.Name));
  UpdateTrophies();
}
