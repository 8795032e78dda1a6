// Effects: short animations that stand in for a widget's own drawing while
// it comes into view or leaves it. A widget holds its show and hide effects
// and hands its drawing to the running one until it reports the end; a
// blocking effect also keeps input and updates away from the widget and its
// subtree. Effects are made from the "ShowEffect" and "HideEffect" elements
// of a layout by one factory; the kinds the engine does not know come from
// the game through one process-wide hook.
#pragma once
#include <functional>
#include <memory>
#include <vector>

#include "UGAnimotion.h"
#include "UGXML.h"

class TGAppData;
class TGWidget;
class IGWidgetSnapshot;

class IGEffect {
 public:
  virtual ~IGEffect() = default;
  // Puts the effect back to its beginning.
  virtual void Start() = 0;
  // True once the effect has run its course.
  virtual bool IsFinished() = 0;
  // Draws one frame for the widget whose absolute position is (X, Y) and
  // advances the effect's clock: an effect only runs while it is drawn.
  virtual void Draw(double X, double Y) = 0;
  // While it is the widget's running effect, the widget and its subtree take
  // no input and no Update.
  virtual bool IsBlocking() = 0;
};
using IGEffectPtr = std::shared_ptr<IGEffect>;

// Animotions that play in place of the widget: channel 0 of each follows
// the widget's position, the widget itself is not drawn. Finished when every
// animotion is (at once with none); blocking.
class TGAniEffect : public IGEffect {
 public:
  explicit TGAniEffect(std::vector<IGAnimotionPtr> Animotions) : Animotions(std::move(Animotions)) {}
  void Start() override;
  bool IsFinished() override;
  void Draw(double X, double Y) override;
  bool IsBlocking() override { return true; }

  std::vector<IGAnimotionPtr> Animotions;
};

// The widget's picture faded from transparent to opaque (Showing) or back
// over Duration seconds; blocking. The snapshot is taken at creation, at the
// widget's size then, and drawn anew every frame.
class TGDissolveEffect : public IGEffect {
 public:
  TGDissolveEffect(TGAppData& AppData, TGWidget& Widget, double Duration, bool Showing);
  void Start() override { Time = 0; }
  bool IsFinished() override { return Time >= Duration; }
  void Draw(double X, double Y) override;
  bool IsBlocking() override { return true; }

  double Time = 0;
  double Duration;
  bool Showing;

 private:
  TGAppData* FAppData;
  std::shared_ptr<IGWidgetSnapshot> FSnapshot;
};

// The widget's picture cut into Count horizontal bands that fly apart from
// its middle, the outer bands fastest, while it fades out over Duration
// seconds; blocking.
class TGStripEffect : public IGEffect {
 public:
  struct TStrip {
    TGFloatRect Rect;  // the band's part of the picture, screen units
    double Pos = 0;    // its offset below the widget's top
    double Speed = 0;  // screen units a second, negative upward
  };

  TGStripEffect(TGAppData& AppData, TGWidget& Widget, int32_t Count, double Duration);
  void Start() override;
  bool IsFinished() override { return Time >= Duration; }
  void Draw(double X, double Y) override;
  bool IsBlocking() override { return true; }

  int32_t Count;
  double Time = 0;
  double Duration;
  std::vector<TStrip> Strips;

 private:
  TGAppData* FAppData;
  std::shared_ptr<IGWidgetSnapshot> FSnapshot;
};

// The game's maker of the effect kinds the engine does not build: it leaves
// Effect empty for a type it does not know either.
using TGEffectHook =
    std::function<void(TGWidget& Widget, TGAppData* AppData, const IGXMLNodePtr& Node, IGEffectPtr& Effect)>;

namespace UGEffect {

// Installs Hook (empty: none) for the whole process and returns the one it
// replaces, so that a caller can put that back.
TGEffectHook SetEffectHook(TGEffectHook Hook);

// The effect of Node by its required "Type": "AniEffect" (one interface
// animotion per "Animotion" child), "StripEffect" (10 bands, 2 s),
// "DissolveEffect" (0.1 s, always fading in, also as a hide effect), else
// the hook's answer; a type neither knows raises "Unknown effect type:
// <type>". The engine's kinds read nothing else of Node and need AppData.
IGEffectPtr CreateEffectFromXML(TGWidget& Widget, TGAppData* AppData, const IGXMLNodePtr& Node);

}  // namespace UGEffect
