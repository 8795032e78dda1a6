#include "ODEClasses.h"

#include "ODELibraryGuard.h"

namespace {
int32_t gLiveWorlds = 0;
}  // namespace

int32_t ODEClasses::LiveWorlds() {
  return gLiveWorlds;
}

// ------------------------------------------------------------ world

TODEWorld::TODEWorld() {
  // Without the library started, ODE fails later and far from here.
  if (!ODELibraryGuard::Started()) UGUtils::RaiseError("TODEWorld.Create", "ODE is not initialised");
  FID = dWorldCreate();
  ++gLiveWorlds;
}

TODEWorld::~TODEWorld() {
  dWorldDestroy(FID);
  --gLiveWorlds;
}

// ------------------------------------------------------------ space

TODESpace::TODESpace() : FID(nullptr) {
  UGUtils::AssertHandler(
      "You should never create TODESpace directly, use TODESpaceSimple or TODESpaceHash instead!", __FILE__,
      __LINE__, UGUtils::AssertAddress(__FILE__, __LINE__));
}

// ------------------------------------------------------------ geom transform

// The geom-transform calls are deprecated in favour of geom offsets, but the
// lane obstacles need a geom of their own (with its own tag) for each offset
// box, which only a transform gives.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"

TODEGeomTransform::TODEGeomTransform(TODESpace& Space) : TODEGeom(dCreateGeomTransform(Space.ID())) {}

TODEGeomTransform::~TODEGeomTransform() {
  // With a cleanup mode other than 0 ODE would destroy the inner handle,
  // which its own wrapper still owns and destroys.
  if (FInner && FCleanup != 0) dGeomTransformSetCleanup(ID(), 0);
}

void TODEGeomTransform::SetGeom(TODEGeom* Inner) {
  // ODE frees a replaced inner geom under cleanup; wrapped ones are not its.
  if (FInner && FCleanup != 0) dGeomTransformSetCleanup(ID(), 0);
  dGeomTransformSetGeom(ID(), Inner ? Inner->ID() : nullptr);
  dGeomTransformSetCleanup(ID(), FCleanup);
  FInner = Inner;
}

void TODEGeomTransform::SetCleanup(int32_t Mode) {
  dGeomTransformSetCleanup(ID(), Mode);
  FCleanup = Mode;
}

#pragma GCC diagnostic pop
