// The physics benchmarks' one scene: the first shipped level on the match
// rig, a fresh rack posed on the lane with the ball and what a scene adds,
// and the raw ODE step over the same bodies with a minimal near callback.
// Shared by the physics step's benchmark and the throw's frame benchmark.
#pragma once
#include <ode/ode.h>

#include "MatchRig.h"
#include "ODELibraryGuard.h"
#include "UBall.h"
#include "UCorpseCleaner.h"
#include "UGResManager.h"
#include "UGameContext.h"
#include "UQuibb.h"

namespace physicsscene {

using testsupport::MatchRig;

enum TScene { scRolling = 0, scStrike = 1, scSandBall = 2, scBonuses = 3 };

// The bonuses of the busy scene: eight slots of lane objects and quibb props.
inline constexpr TBonus kBusyBonuses[] = {TBonus::Oil,        TBonus::Scratch, TBonus::Obstacles,
                                          TBonus::ExtraSpeed, TBonus::Shock,   TBonus::Magnet,
                                          TBonus::Shields,    TBonus::Flags};

inline MatchRig& Rig() {
  static ODELibraryGuard physics;
  static MatchRig rig("bench-physics");
  static bool ready = [] {
    rig.Players(1);
    rig.Game->FStoryBriefing = true;
    // The first shipped level, with its set's models for its obstacles.
    rig.Game->Resources->SetResourceSet("Level01");
    return true;
  }();
  (void)ready;
  return rig;
}

// The program's one fixture: a fresh rack posed on the lane, the ball and
// what the scene adds.
inline void BuildScene(TScene Scene) {
  MatchRig& rig = Rig();
  rig.LoadShippedLevel(0);
  UGUtils::RandSeed(3);
  dRandSetSeed(3);
  TGameContext& m = rig.Match();
  m.Bonuses().FreeSlots();
  rig.Frame(0.01, 0.01);
  TBall& b = m.CreateBall();
  TGVector3 from = m.Tuning().FThrowPosition;
  from.Z = m.Tuning().FBallRadius;
  b.SetEnabled(true);
  switch (Scene) {
    case scRolling:
      b.SetPosition(from);
      b.SetLinearVel(UGUtils::Vec3Scale(m.Tuning().FLaneForward, 400));
      break;
    case scStrike: {
      const TGVector3 head = m.QuibbByNumber(0)->GetPhysPosition();
      b.SetPosition(TGVector3{head.X, head.Y - 10, m.Tuning().FBallRadius});
      b.SetLinearVel(UGUtils::Vec3Scale(m.Tuning().FLaneForward, 500));
      for (auto& q : m.Quibbs()) q->Hit({0, 2000, 1000});
      m.CorpseCleaner().SetActive(true);
      break;
    }
    case scSandBall:
      b.Sand = true;
      b.SetPosition(TGVector3{0, 600, m.Tuning().FBallRadius});
      b.SetLinearVel(UGUtils::Vec3Scale(m.Tuning().FLaneForward, 400));
      b.SandBallBreak();
      break;
    case scBonuses: {
      b.SetPosition(from);
      b.SetLinearVel(UGUtils::Vec3Scale(m.Tuning().FLaneForward, 400));
      m.SetCurrentBall(&b);
      for (TBonus bonus : kBusyBonuses) m.ActivateBonus(m.BonusIndex(bonus));
      TPlayerRec& player = m.Turns().RecordForTest(0);
      for (int32_t i = 0; i < 10; ++i) player.Bonuses[size_t(i)] = m.BonusIndex(TBonus::Rocket);
      player.BonusCount = 10;
      for (float y : {300.f, 450.f, 600.f})
        m.AddBonusItem(UGUtils::Vec3AddScaled(m.Tuning().FThrowPosition, m.Tuning().FLaneForward, y),
                       m.BonusIndex(TBonus::Boxer));
      break;
    }
  }
  m.ClockForTest().FStepLength = 0.01f;
}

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
  dWorldQuickStep(M.World().ID(), M.Clock().FStepLength);
  M.ContactGroup().Empty();
}

}  // namespace physicsscene
