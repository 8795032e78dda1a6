/*
 * Fills the table of widget classes from one hand-ordered list, then registers the stretch
 * button's visual and installs the effect hook. Control runs straight through: the table is
 * fetched, each listed class is looked up in it by address, and those not found are handed to the
 * engine's registration call. The state it changes is held by the widget, visual and effect units,
 * so nothing is kept here between calls. The many headers are needed because the list takes the
 * address of a static descriptor in every class, which also makes the linker bring in each one's
 * definition.
 */
#include "WidgetClasses.h"

#include <algorithm>

#include "CreditsScreen.h"
#include "UComixScreen.h"
#include "UCustomizeDialog.h"
#include "UDisclaimerScreen.h"
#include "UEffectButton.h"
#include "UEffects.h"
#include "UGVisual.h"
#include "UGWidAnimotion.h"
#include "UGWidButton.h"
#include "UGWidCheckBox.h"
#include "UGWidDialog.h"
#include "UGWidEditBox.h"
#include "UGWidImage.h"
#include "UGWidLabel.h"
#include "UGWidScreen.h"
#include "UGWidScrollBar.h"
#include "UGWidget.h"
#include "UGameMenus.h"
#include "UGameOverMPDialog.h"
#include "UGameScreen.h"
#include "UHelpScreen.h"
#include "UMegatron.h"
#include "UMenuScreen.h"
#include "UModalDialog.h"
#include "UMultiplayerDialog.h"
#include "UOptionsDialog.h"
#include "UParticleWidget.h"
#include "UPlayersDialog.h"
#include "UPrivacyScreen.h"
#include "URapidButton.h"
#include "UScoresScreen.h"
#include "USequenceViewer.h"
#include "USingleplayerDialog.h"
#include "USplashScreen.h"
#include "UStoryDialog.h"
#include "UStretchButton.h"
#include "UTip.h"
#include "UTropheysScreen.h"
#include "UTrophyThumbDraw.h"
#include "UWidScrollLabel.h"

namespace WidgetClasses {

// The order, once every class exists: "Widget", "Button", "Image",
// "VerticalBar", "RollOut", "FlyingBonusIcons", "SoftTurningImage",
// "Animotion", "CheckBox", "Dialog", "ScrollBar", "EditBoxContent", "EditBox",
// "Label", "Screen", "ModalDialog", "Tip", "TrophyThumbDraw", "HelpScreen",
// "ModelWindow", "TropheysScreen", "SingleplayerDialog",
// "SingleplayerContinueDialog", "ActiveImage", "MultiplayerDialog",
// "Megatron", "Roll", "Particles", "GameParticles", "MenuParticles",
// "GameScreen", "OptionsDialog", "PlayersDialog", "PlayersDialogSlot",
// "MenuScreen", "CustomizeDialog", "GameOverMPDialog", "ScrollLabel",
// "DisclaimerScreen", "PrivacyScreen", "SequenceViewer", "RapidButton",
// "ScoresScreen", "EffectButton", "ComixScreen", "StoryDialog",
// "CreditsScreen", "SplashScreen". Each class goes into the table at its
// place in that order.
void RegisterWidgetClasses() {
  // Bound by reference, so the search below looks at the live table and not at a copy taken before
  // the loop. The table is read through UGWidget while additions go through
  // TGWidget::RegisterWidgetClass. Both iterators are fetched afresh for every class, so none is
  // held across a registration that may make the table grow and move its storage.
  auto& classes = UGWidget::WidgetClasses();
  // The order of this list is the order of the registration calls, so a new class belongs at its
  // intended place and not simply at the end. Descriptors are compared by address: a different
  // descriptor carrying the same name would still be registered. For example, if the table held
  // only TGWidButton::Class beforehand, the loop would register TGWidget, skip the button and go
  // on with TGWidImage; the button would not be moved behind TGWidget. The braces form an
  // initializer list, which compiles only while all the entries have the same pointer type.
  for (const TGWidgetClass* c : {&TGWidget::Class,
                                 &TGWidButton::Class,
                                 &TGWidImage::Class,
                                 &VertBar::Class,
                                 &TRollOutPanel::Class,
                                 &TFlyingBonusIcons::Class,
                                 &TSoftTurningImage::Class,
                                 &TGWidAnimotion::Class,
                                 &TGWidCheckBox::Class,
                                 &TGWidDialog::Class,
                                 &TGWidScrollBar::Class,
                                 &TGWidEditBoxContent::Class,
                                 &TGWidEditBox::Class,
                                 &TGWidLabel::Class,
                                 &TGWidScreen::Class,
                                 &TModalDialog::Class,
                                 &TTip::Class,
                                 &TTrophyThumbDraw::Class,
                                 &THelpScreen::Class,
                                 &TModelWindow::Class,
                                 &TTropheysScreen::Class,
                                 &TSingleplayerDialog::Class,
                                 &TSingleplayerContinueDialog::Class,
                                 &TWidImageMouseTrap::Class,
                                 &TMultiplayerDialog::Class,
                                 &TMegatron::Class,
                                 &TRoll::Class,
                                 &TWidParticles::Class,
                                 &TGameWidParticles::Class,
                                 &TMenuWidParticles::Class,
                                 &TGameScreen::Class,
                                 &TOptionsDialog::Class,
                                 &TPlayersDialog::Class,
                                 &TPlayersDialogSlot::Class,
                                 &TMenuScreen::Class,
                                 &TCustomizeDialog::Class,
                                 &TGameOverMPDialog::Class,
                                 &TWidScrollLabel::Class,
                                 &TDisclaimerScreen::Class,
                                 &TPrivacyScreen::Class,
                                 &TSequenceViewer::Class,
                                 &TRapidButton::Class,
                                 &TScoresScreen::Class,
                                 &TEffectButton::Class,
                                 &TComixScreen::Class,
                                 &TStoryDialog::Class,
                                 &TCreditsScreen::Class,
                                 &TSplashScreen::Class})
    if (std::find(classes.begin(), classes.end(), c) == classes.end()) TGWidget::RegisterWidgetClass(*c);
  // The game's own visual comes after the engine's five.
  UStretchButton::RegisterVisual();
  // The layouts' game effects ("AniPath") are made through the factory's hook.
  UEffects::InstallEffectHook();
}

}  // namespace WidgetClasses
