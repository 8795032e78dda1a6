// The physics library and a small world for the tests of the physics layer
// and the game world (header-only; only executables that link the physics
// layer include it). Those test programs hold the library for their whole
// run through ODEEnvironment, as the game's entry does.
#pragma once
#include <gtest/gtest.h>
#include <ode/ode.h>

#include <memory>

#include "ODEClasses.h"
#include "ODELibraryGuard.h"

namespace testsupport {

// Registered once per test program (see the folder's ODEEnvironment.cpp).
class ODEEnvironment : public ::testing::Environment {
 public:
  void SetUp() override { FGuard = std::make_unique<ODELibraryGuard>(); }
  void TearDown() override { FGuard.reset(); }

 private:
  std::unique_ptr<ODELibraryGuard> FGuard;
};

// A world as the match runs it: gravity (0, 0, -90), steps of 0.01 with
// QuickStep, contacts of every colliding pair in one hash space through the
// contact joint group. The random seed is fixed, so runs repeat.
struct ODEWorldRig {
  static constexpr int kMaxContacts = 6;
  TODEWorld World;
  TODESpaceHash Space{nullptr};
  TODEJointGroup Contacts{0};
  // Contact surface: friction, no bounce.
  dReal Mu = 1;

  ODEWorldRig() {
    dRandSetSeed(1);
    World.SetGravity(0, 0, -90);
    dWorldSetQuickStepNumIterations(World.ID(), 20);
  }
  ~ODEWorldRig() { Contacts.Empty(); }

  void Step(int Steps = 1, dReal Dt = 0.01) {
    for (int i = 0; i < Steps; ++i) {
      Space.Collide(this, &NearCallback);
      dWorldQuickStep(World.ID(), Dt);
      Contacts.Empty();
    }
  }

 private:
  static void NearCallback(void* Data, dGeomID A, dGeomID B) {
    auto& rig = *static_cast<ODEWorldRig*>(Data);
    dBodyID ba = dGeomGetBody(A), bb = dGeomGetBody(B);
    if (!ba && !bb) return;
    if (ba && bb && dAreConnected(ba, bb)) return;
    dContact contacts[kMaxContacts] = {};
    const TODEGeom* ga = TODEGeom::FromID(A);
    const TODEGeom* gb = TODEGeom::FromID(B);
    const int n = ga->Collide(*gb, kMaxContacts, &contacts[0].geom, int(sizeof(dContact)));
    for (int i = 0; i < n; ++i) {
      contacts[i].surface.mode = dContactSoftCFM;
      contacts[i].surface.mu = rig.Mu;
      contacts[i].surface.soft_cfm = 0.001;
      dJointAttach(dJointCreateContact(rig.World.ID(), rig.Contacts.ID(), &contacts[i]), ba, bb);
    }
  }
};

}  // namespace testsupport
