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

#include "UGXML.h"

class TGAppData;
class TGWidget;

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

// The game's maker of the effect kinds the engine does not build: it leaves
// Effect empty for a type it does not know either.
using TGEffectHook =
    std::function<void(TGWidget& Widget, TGAppData* AppData, const IGXMLNodePtr& Node, IGEffectPtr& Effect)>;

namespace UGEffect {

// Installs Hook (empty: none) for the whole process and returns the one it
// replaces, so that a caller can put that back.
TGEffectHook SetEffectHook(TGEffectHook Hook);

// The effect of Node by its required "Type": an engine kind, else the hook's
// answer; a type neither knows raises "Unknown effect type: <type>".
IGEffectPtr CreateEffectFromXML(TGWidget& Widget, TGAppData* AppData, const IGXMLNodePtr& Node);

}  // namespace UGEffect
