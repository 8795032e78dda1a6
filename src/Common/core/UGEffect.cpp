#include "UGEffect.h"

#include <utility>

#include "UGUtils.h"

namespace UGEffect {

namespace {
TGEffectHook& Hook() {
  static TGEffectHook hook;
  return hook;
}
}  // namespace

TGEffectHook SetEffectHook(TGEffectHook NewHook) {
  return std::exchange(Hook(), std::move(NewHook));
}

IGEffectPtr CreateEffectFromXML(TGWidget& Widget, TGAppData* AppData, const IGXMLNodePtr& Node) {
  const std::string type = Node->GetString("Type");
  // The engine's own kinds are made here first; none is built in yet.
  IGEffectPtr effect;
  if (const TGEffectHook& hook = Hook(); hook) hook(Widget, AppData, Node, effect);
  if (!effect) UGUtils::RaiseError("CreateEffectFromXML", "Unknown effect type: " + type);
  return effect;
}

}  // namespace UGEffect
