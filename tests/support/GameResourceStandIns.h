// The game's own resource types as plain named resources, for engine tests
// (below the game's layer, which they cannot link) that run an engine root
// over the shipped configuration: every type the configuration names must
// be registered before a set is activated. Above the engine register the
// real classes instead (UGameData::RegisterResourceClasses): a stand-in
// registered first would hide them. Header-only and free of GoogleTest.
#pragma once
#include <algorithm>
#include <string>

#include "UGResource.h"

namespace testsupport {

// Each stand-in is created like the base resource (its Id and nothing else).
inline void RegisterGameResourceStandIns() {
  static const TGResourceClass kStandIns[] = {
      {"CustomMesh", &TGResource::Class, CreateResourceFromXML<TGResource>},
  };
  auto& classes = UGResource::ResourceClasses();
  for (const TGResourceClass& c : kStandIns)
    if (std::none_of(classes.begin(), classes.end(),
                     [&](const TGResourceClass* r) { return std::string(r->TypeName) == c.TypeName; }))
      UGResource::RegisterResourceClass(c);
}

}  // namespace testsupport
