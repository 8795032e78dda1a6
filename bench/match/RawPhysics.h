// The raw side of the match's physics benchmarks: the match's world, space
// and contact group stepped by plain ODE calls, every touching pair given
// one contact surface.
#pragma once
#include <ode/ode.h>

#include "ODEClasses.h"
#include "UGameContext.h"

namespace benchphysics {

// The raw side's whole rule: every pair touches with one surface.
inline void RawNearCallback(void* Data, dGeomID A, dGeomID B) {
  TGameContext& m = *static_cast<TGameContext*>(Data);
  const dBodyID ba = dGeomGetBody(A), bb = dGeomGetBody(B);
  if (ba && bb && dAreConnected(ba, bb)) return;
  dContact contacts[UGameContext::kMaxContacts];
  const int n = dCollide(A, B, UGameContext::kMaxContacts, &contacts[0].geom, sizeof(dContact));
  for (int i = 0; i < n; ++i) {
    contacts[i].surface.mode = dContactBounce;
    contacts[i].surface.mu = 1;
    contacts[i].surface.mu2 = 0;
    contacts[i].surface.bounce = 0.5;
    contacts[i].surface.bounce_vel = 0.1;
    const dJointID j = dJointCreateContact(m.World().ID(), m.ContactGroup().ID(), &contacts[i]);
    dJointAttach(j, ba, bb);
  }
}

inline void RawStep(TGameContext& M) {
  dSpaceCollide(M.Space().ID(), &M, &RawNearCallback);
  dWorldQuickStep(M.World().ID(), M.FStepLength);
  M.ContactGroup().Empty();
}

}  // namespace benchphysics
