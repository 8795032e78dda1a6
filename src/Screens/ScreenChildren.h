// The screens' and dialogs' children as their code uses them: found by name
// and of the class the code needs, else a clear error naming the caller,
// the child and the class (never a wrong cast). Also the game data behind
// a widget, for the screens that request the next screen or level.
#pragma once
#include <string>

#include "UGUtils.h"
#include "UGWidget.h"
#include "UGameData.h"

namespace ScreenChildren {

template <class T>
T& ChildAs(const TGWidget& Parent, const std::string& Name, const char* Where) {
  T* typed = dynamic_cast<T*>(&Parent.GetChild(Name));
  if (!typed)
    UGUtils::RaiseError(Where,
                        "Child \"" + Name + "\" of \"" + Parent.Name + "\" is not a " + T::Class.TypeName);
  return *typed;
}

// The game's root the widget belongs to; a widget outside the game raises.
inline TGameData& GameOf(const TGWidget& W, const char* Where) {
  auto* game = dynamic_cast<TGameData*>(W.AppData);
  if (!game) UGUtils::RaiseError(Where, "\"" + W.Name + "\" is not in the game");
  return *game;
}

}  // namespace ScreenChildren
