// The raw ODE side of the match benchmarks: one physics step of the
// match's world with the raw library calls and a minimal near callback
// (every pair touches with one surface), nothing of the match's rules.
#pragma once
#include <ode/ode.h>

#include "ODEClasses.h"
#include "UGameContext.h"

namespace rawode {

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

}  // namespace rawode
