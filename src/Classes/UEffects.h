// The game's own effects. TFlyEffect slides a widget in or out, TFadeEffect
// fades a whole screen from or to black, TMainMenuShowEffect reveals the
// menu through an animated mask, and TAniPathEffect carries a widget along
// the path of an animotion, turning and scaling it. The screens make the
// first three in code; the path effect comes from a layout's "AniPath"
// effect element through the effect hook that InstallEffectHook puts into
// the engine's factory at start-up. Every effect advances by the interface
// clock, and only while it is drawn.
#pragma once
#include <cstdint>
#include <memory>

#include "UGAnimotion.h"
#include "UGAppData.h"
#include "UGEffect.h"
#include "UGTexture.h"
#include "UGWidget.h"

// Slides the widget by Offset: in from its position plus Offset (Showing),
// or out to there, after Delay seconds, easing to a stop over Duration.
// Blocking; on its end the widget stands exactly on the end point.
class TFlyEffect : public IGEffect {
 public:
  TFlyEffect(TGAppData& AppData, TGWidget& Widget, bool Showing, const TGVector2& Offset, double Duration,
             double Delay);
  void Start() override { Time = -Delay; }
  bool IsFinished() override;
  void Draw(double X, double Y) override;
  bool IsBlocking() override { return true; }

  double Delay;
  bool Showing;
  TGVector2 From, To;
  double Time;
  double Duration;

 private:
  TGAppData* FAppData;
  TGWidget* FWidget;
};

// The screen under a black veil that clears (ToBlack false) or thickens over
// Duration seconds; blocks input only when asked to.
class TFadeEffect : public IGEffect {
 public:
  TFadeEffect(TGAppData& AppData, TGWidget& Screen, bool Blocking, bool ToBlack, float Duration);
  void Start() override { Time = 0; }
  bool IsFinished() override { return Time > Duration; }
  void Draw(double X, double Y) override;
  bool IsBlocking() override { return Blocking; }

  float Time = 0;
  float Duration;
  bool ToBlack;
  bool Blocking;

 private:
  TGAppData* FAppData;
  TGWidget* FScreen;
};

// The menu shown through a mask: the animotion is drawn, shrunk to fit, into
// a 256 x 256 target cleared to black, and the menu's picture is multiplied
// by it, so the menu shows where the animotion is light. Not blocking: the
// menu's buttons work while it is revealed. Finished with the animotion.
class TMainMenuShowEffect : public IGEffect {
 public:
  static constexpr int32_t kMaskSize = 256;
  TMainMenuShowEffect(TGAppData& AppData, TGWidget& MenuScreen, IGAnimotionPtr Animotion);
  void Start() override;
  bool IsFinished() override { return FAnimotion->IsFinished(); }
  void Draw(double X, double Y) override;
  bool IsBlocking() override { return false; }

  const IGTexturePtr& Mask() const { return FMask; }

 private:
  TGAppData* FAppData;
  TGWidget* FMenu;
  IGAnimotionPtr FAnimotion;
  IGTexturePtr FMask;
  // Cleared by Start and set nowhere: the mask is drawn on every frame.
  bool FMaskDone = false;
};

// The widget carried along channel 0 of an animotion: placed with its pivot
// point on the channel, turned, scaled and tinted by it, and left where the
// path ends. Blocking while Lock (the default) is set.
class TAniPathEffect : public IGEffect {
 public:
  // Node's "Animotion" names a "Widget" element among GameConfig's children
  // whose "Channel" children make the path; "Lock" (default "1"). A name
  // without an element raises "TAniPathEffect.Create: Animotion <name> not
  // found".
  TAniPathEffect(TGAppData& AppData, const IGXMLNode& GameConfig, const IGXMLNode& Node, TGWidget& Widget);
  // The same over the game configuration of AppData, the game's root.
  static IGEffectPtr Create(TGAppData* AppData, const IGXMLNode& Node, TGWidget& Widget);

  void Start() override { FAnimotion->SetTime(0); }
  bool IsFinished() override { return FAnimotion->IsFinished(); }
  // X and Y are not used: the path places the widget.
  void Draw(double X, double Y) override;
  bool IsBlocking() override { return Lock; }

  bool Lock = true;
  const IGAnimotionPtr& Animotion() const { return FAnimotion; }

 private:
  // The "Megatron" slot machine keeps its two reels' animotions beside it.
  void MoveReels(double X, double Y);

  TGAppData* FAppData;
  TGWidget* FWidget;
  IGAnimotionPtr FAnimotion;
};

namespace UEffects {

// The game's answer to effect types the engine does not build: "AniPath"
// only; other types get nothing, so the factory reports them.
void EffectHook(TGWidget& Widget, TGAppData* AppData, const IGXMLNodePtr& Node, IGEffectPtr& Effect);
// Puts EffectHook into the engine's factory (start-up).
void InstallEffectHook();

}  // namespace UEffects
