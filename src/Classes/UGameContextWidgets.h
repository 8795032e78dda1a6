// The game screen's children as the match needs them: found by name and of
// the class the match uses them as, else a clear error (never a wrong cast).
#pragma once
#include <string>

#include "UGUtils.h"
#include "UGWidget.h"

namespace UGameContext {

template <class T>
T& ChildAs(const TGWidget& Parent, const std::string& Name) {
  TGWidget& w = Parent.GetChild(Name);
  T* typed = dynamic_cast<T*>(&w);
  if (!typed)
    UGUtils::RaiseError("TGameContext.ChildAs",
                        "Child \"" + Name + "\" of \"" + Parent.Name + "\" is not a " + T::Class.TypeName);
  return *typed;
}

}  // namespace UGameContext
