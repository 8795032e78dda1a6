// The match's widgets found once on the game screen.
#include "UMatchWidgets.h"

#include <string>

#include "UGUtils.h"
#include "UGWidButton.h"
#include "UGWidImage.h"
#include "UGWidLabel.h"
#include "UGWidget.h"
#include "UGameMenus.h"
#include "UMegatron.h"
#include "UModalDialog.h"
#include "UParticleWidget.h"
#include "UTrophyThumbDraw.h"

namespace {

// A widget the match drives, found as the class it is driven as; a missing
// or changed one stops the level's load, naming the binding.
template <class T>
T* Bound(const TGWidget& Parent, const std::string& Name) {
  // ChildAs gives a reference, so the pointer returned here is never null and its users need no
  // test.
  return &UGWidget::ChildAs<T>(Parent, Name, "TGameContext.BindScreen");
}
using UGUtils::IntToStr;

// The cloud itself is required, its text is not: FindChild with a dynamic_cast gives null both
// when "Text" is absent and when it is of another class. Whoever sets the text has to test for
// null.
TMatchWidgets::TCloud CloudOf(const TGWidget& Panel, const std::string& Name) {
  TMatchWidgets::TCloud c;
  c.Cloud = &Panel.GetChild(Name);
  c.Text = dynamic_cast<TGWidLabel*>(c.Cloud->FindChild("Text"));
  return c;
}

TMatchWidgets::TScorePanel ScorePanelOf(const TGWidget& Screen, const std::string& Name) {
  TMatchWidgets::TScorePanel p;
  p.Panel = Bound<TRollOutPanel>(Screen, Name);
  p.Bkg = &p.Panel->GetChild("Bkg");
  // The markers are looked up inside this child, not on the panel itself.
  const TGWidget& markers = p.Panel->GetChild("CorpseMarker");
  // The one-digit names are built by appending: GCC 12 at -O3 takes
  // "P" + a temporary for an overlapping copy and warns.
  std::string name = "P0";
  for (int32_t i = 0; i < TMatchWidgets::kMarkers; ++i) {
    // Replaces only the digit, giving "P0" to "P9". It works for at most ten markers, since the
    // character after '9' is no digit.
    name.back() = char('0' + i);
    p.Markers[size_t(i)] = &markers.GetChild(name);
  }
  return p;
}

// The buttons and "MbLater" are looked up in the panel's background, while the flying icons and
// the slot machine are looked up on the screen, so moving one in the layout means changing its
// parent here.
void BindBonusPanel(const TGWidget& Screen, TMatchWidgets& W) {
  W.RightPanel = Bound<TRollOutPanel>(Screen, "RightPanel");
  W.RightBkg = &W.RightPanel->GetChild("Bkg");
  const TGWidget& bkg = *W.RightBkg;
  // Names count from 1 and the array from 0: "Bonus1" goes to index 0 and "Bonus5" to index 4.
  for (int32_t k = 1; k <= TMatchWidgets::kBonusButtons; ++k)
    W.BonusButtons[size_t(k - 1)] = Bound<TGWidButton>(bkg, "Bonus" + IntToStr(k));
  W.Later = Bound<TGWidButton>(bkg, "MbLater");
  W.FlyingIcons = Bound<TFlyingBonusIcons>(Screen, "FlyingIcons");
  W.Megatron = Bound<TMegatron>(Screen, "Megatron");
}

// Both panels are bound whatever the number of players, so a screen must hold the two of them even
// for a one-player match. PanelFor chooses between them later.
void BindScorePanels(const TGWidget& Screen, TMatchWidgets& W) {
  W.SP = ScorePanelOf(Screen, "SPScorePanel");
  W.MP = ScorePanelOf(Screen, "MPScorePanel");
  const TGWidget& sp = *W.SP.Panel;
  W.SPAvatar = Bound<TGWidImage>(sp, "PlayerAvatar");
  W.SPName = Bound<TGWidLabel>(sp, "PlayerName");
  W.SPTrophy = Bound<TTrophyThumbDraw>(sp, "PlayerTrophy");
  W.SPSkill = Bound<TGWidLabel>(sp, "PlayerAISkill");
  W.GoalNum = Bound<TGWidImage>(sp.GetChild("GoalScore"), "Num");
  // "Clod" is the name as the screen has it, here and in the two below; correcting it only in the
  // code would stop the level's load.
  W.SPCloud = CloudOf(sp, "Clod");
  const TGWidget& mp = *W.MP.Panel;
  W.LeftCloud = CloudOf(mp, "LeftClod");
  W.RightCloud = CloudOf(mp, "RightClod");
  // For i = 0 the names are "Player1Panel", "Player1Name" and "Shadow1". The name label and the
  // shadow are looked up on the two-player panel, the avatar, trophy and skill on the card, so the
  // card must be bound first.
  for (int32_t i = 0; i < 2; ++i) {
    const std::string n = IntToStr(i + 1);
    TMatchWidgets::TPlayerCard& card = W.Cards[size_t(i)];
    card.Card = Bound<TRollOutPanel>(mp, "Player" + n + "Panel");
    card.Name = Bound<TGWidLabel>(mp, "Player" + n + "Name");
    card.Avatar = Bound<TGWidImage>(*card.Card, "Avatar");
    card.Trophy = Bound<TTrophyThumbDraw>(*card.Card, "Trophy");
    card.Skill = Bound<TGWidLabel>(*card.Card, "AISkill");
    card.Shadow = Bound<TSoftTurningImage>(mp, "Shadow" + n);
  }
  W.SkipLabel = Bound<TGWidLabel>(Screen, "SkipLabel");
  W.Particles = Bound<TGameWidParticles>(Screen, "Particles");
}

// Photo frames are kept as plain widgets, so only their presence is checked and not their class.
void BindPhotos(const TGWidget& Screen, TMatchWidgets& W) {
  for (int32_t n = 1; n <= TMatchWidgets::kPhotoFrames; ++n)
    W.Photos[size_t(n - 1)] = &Screen.GetChild("Photo" + IntToStr(n));
  for (int32_t p = 1; p <= TMatchWidgets::kDicePlayers; ++p) {
    auto& frames = W.DicePhotos[size_t(p - 1)];
    const std::string name = "DicePhoto" + IntToStr(p);
    // The enum values serve as indices 0 to 2 into an array of three; a further dice frame needs a
    // larger array in the struct.
    frames[TMatchWidgets::dfShow] = &Screen.GetChild(name + "Show");
    frames[TMatchWidgets::dfLose] = &Screen.GetChild(name + "Lose");
    frames[TMatchWidgets::dfWin] = &Screen.GetChild(name + "Win");
  }
}

}  // namespace

// Fills a local struct and returns it whole, so a widget that raises halfway never hands the
// caller a partly bound set. The struct owns nothing: its pointers last only as long as the
// widgets of Screen.
TMatchWidgets UMatchWidgets::Bind(TGWidget& Screen) {
  TMatchWidgets w;
  w.Screen = &Screen;
  // The pickups' icons first: a match starts by clearing them.
  BindBonusPanel(Screen, w);
  w.ThrowForce = Bound<VertBar>(Screen, "ThrowForce");
  w.SideArrows = &Screen.GetChild("SideArrows");
  w.Arrow = &Screen.GetChild("Arrow");
  w.ThrowDiceMsg = &Screen.GetChild("ThrowDiceMsg");
  w.Warning = &Screen.GetChild("Warning");
  w.TrophyDialog = Bound<TModalDialog>(Screen, "TrophyDialog");
  BindScorePanels(Screen, w);
  BindPhotos(Screen, w);
  return w;
}
