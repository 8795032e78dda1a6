#include "WidgetClasses.h"

#include <algorithm>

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
#include "UGameScreen.h"
#include "UMegatron.h"
#include "UModalDialog.h"
#include "UParticleWidget.h"
#include "URapidButton.h"
#include "USplashScreen.h"
#include "UStretchButton.h"
#include "UTip.h"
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
  auto& classes = UGWidget::WidgetClasses();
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
                                 &TMegatron::Class,
                                 &TRoll::Class,
                                 &TWidParticles::Class,
                                 &TGameWidParticles::Class,
                                 &TMenuWidParticles::Class,
                                 &TGameScreen::Class,
                                 &TWidScrollLabel::Class,
                                 &TRapidButton::Class,
                                 &TEffectButton::Class,
                                 &TSplashScreen::Class})
    if (std::find(classes.begin(), classes.end(), c) == classes.end()) TGWidget::RegisterWidgetClass(*c);
  // The game's own visual comes after the engine's five.
  UStretchButton::RegisterVisual();
  // The layouts' game effects ("AniPath") are made through the factory's hook.
  UEffects::InstallEffectHook();
}

}  // namespace WidgetClasses
