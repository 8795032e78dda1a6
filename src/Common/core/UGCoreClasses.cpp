/*
 * Adds the engine's resource types to the shared class list, skipping by address those already in
 * it, so that a repeated call changes nothing.
 */
#include "UGCoreClasses.h"

#include <algorithm>

#include "UGFont.h"
#include "UGModel.h"
#include "UGResource.h"
#include "UGSeqPool.h"

namespace UGCoreClasses {

void RegisterClasses() {
  auto& classes = UGResource::ResourceClasses();
  for (const TGResourceClass* c :
       {&TGSeqPool::Class, &TGFont::Class, &TGSysFont::Class, &TGImageFont::Class, &TGModelRes::Class})
    if (std::find(classes.begin(), classes.end(), c) == classes.end()) UGResource::RegisterResourceClass(*c);
}

}  // namespace UGCoreClasses
