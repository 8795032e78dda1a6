// The physics object layer in real ODE worlds: spaces, geom transforms that
// do not own their inner geom, the joint parameters the game sets read back
// by ODE's own names, stops that hold under torque, and ODE's errors as the
// program's exception.
#include <gtest/gtest.h>

#include <cmath>
#include <span>

#include "CoreErrors.h"
#include "ODEClasses.h"
#include "ODETestRigs.h"

using testsupport::ErrorOf;
using testsupport::ODEWorldRig;

namespace {

// The layer's raw body is only made by game bodies; tests make their own.
struct RawBody : TODEBody {
  explicit RawBody(const TODEWorld& World, dReal Mass = 1) : TODEBody(World) {
    dMass m;
    dMassSetSphereTotal(&m, Mass, 1);
    SetMass(m);
  }
};

}  // namespace

TEST(ODESpace, APlainSpaceFailsItsAssertionAndHashSpacesNest) {
  const std::string e = ErrorOf([] { TODESpace space; });
  EXPECT_EQ(e.rfind("ODEClasses.cpp, line ", 0), 0u) << e;
  EXPECT_NE(e.find(":  You should never create TODESpace directly, use TODESpaceSimple or TODESpaceHash "
                   "instead! (Direct3D status: "),
            std::string::npos)
      << e;

  TODESpaceHash top(nullptr);
  TODESpaceHash inner(&top);
  EXPECT_EQ(inner.Parent(), &top);
  EXPECT_EQ(inner.HashID(), inner.ID());
  EXPECT_EQ(dGeomGetSpace(reinterpret_cast<dGeomID>(inner.ID())), top.ID());
  EXPECT_EQ(dGeomGetSpace(reinterpret_cast<dGeomID>(top.ID())), nullptr);
  EXPECT_EQ(dSpaceGetClass(top.ID()), dHashSpaceClass);
}

// A lane obstacle frees its transform (cleanup 0) before the box inside it;
// the box stays whole until its own wrapper goes (ASan watches the order).
TEST(ODEGeomTransform, CleanupZeroLeavesTheInnerGeomToItsWrapper) {
  TODESpaceHash space(nullptr);
  auto box = std::make_unique<TODEBox>(nullptr, 1, 2, 3);
  auto transform = std::make_unique<TODEGeomTransform>(space);
  transform->SetCleanup(0);
  transform->SetGeom(box.get());
  transform->Tag = 667;
  EXPECT_EQ(transform->Inner(), box.get());
  EXPECT_EQ(TODEGeom::FromID(transform->ID()), transform.get());
  EXPECT_EQ(TODEGeom::FromID(box->ID()), box.get());
  EXPECT_EQ(dSpaceGetNumGeoms(space.ID()), 1);

  transform.reset();
  dVector3 sides;
  dGeomBoxGetLengths(box->ID(), sides);
  EXPECT_EQ(sides[2], 3);
  box->SetLengths(4, 5, 6);
  box.reset();

  // With ODE's own cleanup the transform still leaves a wrapped inner geom
  // to its wrapper, which destroys it once.
  auto inner = std::make_unique<TODESphere>(nullptr, 1);
  auto owning = std::make_unique<TODEGeomTransform>(space);
  owning->SetGeom(inner.get());
  owning->SetCleanup(1);
  owning.reset();
  EXPECT_EQ(inner->GetRadius(), 1);
}

// Every parameter the game sets on a universal joint, set through the
// program's names and read back by ODE's: the ragdoll and seagull joints
// on both axes, and the glove chain's.
TEST(ODEJointParams, EveryParameterTheGameSetsReadsBackByODEsName) {
  ODEWorldRig rig;
  RawBody a(rig.World), b(rig.World);
  const dJointID j = dJointCreateUniversal(rig.World.ID(), nullptr);
  dJointAttach(j, a.ID(), b.ID());
  struct Case {
    int Ours;
    int Ode;
    dReal Value;
  };
  const Case ragdoll[] = {{ODEClasses::kParamLoStop, dParamLoStop, -0.4363323},
                          {ODEClasses::kParamHiStop, dParamHiStop, 0.4363323},
                          {ODEClasses::kParamFudgeFactor, dParamFudgeFactor, 1},
                          {ODEClasses::kParamBounce, dParamBounce, 0},
                          {ODEClasses::kParamStopERP, dParamStopERP, 0.2},
                          {ODEClasses::kParamLoStop2, dParamLoStop2, -0.4363323},
                          {ODEClasses::kParamHiStop2, dParamHiStop2, 0.4363323},
                          {ODEClasses::kParamFudgeFactor2, dParamFudgeFactor2, 1},
                          {ODEClasses::kParamBounce2, dParamBounce2, 0},
                          {ODEClasses::kParamStopERP2, dParamStopERP2, 0.2}};
  const Case glove[] = {{ODEClasses::kParamLoStop, dParamLoStop, -0.0174533},
                        {ODEClasses::kParamHiStop, dParamHiStop, 0.0174533},
                        {ODEClasses::kParamFudgeFactor, dParamFudgeFactor, 1},
                        {ODEClasses::kParamBounce, dParamBounce, 1},
                        {ODEClasses::kParamStopERP, dParamStopERP, 1},
                        {ODEClasses::kParamStopCFM, dParamStopCFM, 0.01},
                        {ODEClasses::kParamLoStop2, dParamLoStop2, -0.0174533},
                        {ODEClasses::kParamHiStop2, dParamHiStop2, 0.0174533},
                        {ODEClasses::kParamFudgeFactor2, dParamFudgeFactor2, 1},
                        {ODEClasses::kParamBounce2, dParamBounce2, 1},
                        {ODEClasses::kParamStopERP2, dParamStopERP2, 1},
                        {ODEClasses::kParamStopCFM2, dParamStopCFM2, 0.01}};
  const dReal defaultFMax = dJointGetUniversalParam(j, dParamFMax);
  const dReal defaultCFM = dJointGetUniversalParam(j, dParamCFM);
  for (const auto& table : {std::span<const Case>(ragdoll), std::span<const Case>(glove)}) {
    for (const Case& c : table) dJointSetUniversalParam(j, c.Ours, c.Value);
    for (const Case& c : table) EXPECT_DOUBLE_EQ(dJointGetUniversalParam(j, c.Ode), c.Value) << c.Ode;
    // Nothing landed on the parameters an older numbering would have hit.
    EXPECT_EQ(dJointGetUniversalParam(j, dParamFMax), defaultFMax);
    EXPECT_EQ(dJointGetUniversalParam(j, dParamCFM), defaultCFM);
    EXPECT_EQ(dJointGetUniversalParam(j, dParamHiVel), dJointGetUniversalParam(j, dParamHiVel2));
  }
}

// A ragdoll limb pushed by a constant torque about both axes for 3 s stays
// within its stops of 25 degrees (less the stops' softness).
TEST(ODEJointParams, StopsHoldUnderConstantTorque) {
  ODEWorldRig rig;
  RawBody limb(rig.World);
  limb.SetPosition(0, 0, -2);
  const dJointID j = dJointCreateUniversal(rig.World.ID(), nullptr);
  dJointAttach(j, limb.ID(), nullptr);
  dJointSetUniversalAnchor(j, 0, 0, 0);
  dJointSetUniversalAxis1(j, 1, 0, 0);
  dJointSetUniversalAxis2(j, 0, 1, 0);
  for (int axis : {0, 0x100}) {
    dJointSetUniversalParam(j, ODEClasses::kParamLoStop + axis, -0.4363323);
    dJointSetUniversalParam(j, ODEClasses::kParamHiStop + axis, 0.4363323);
    dJointSetUniversalParam(j, ODEClasses::kParamFudgeFactor + axis, 1);
    dJointSetUniversalParam(j, ODEClasses::kParamBounce + axis, 0);
    dJointSetUniversalParam(j, ODEClasses::kParamStopERP + axis, 0.2);
  }
  double most1 = 0, most2 = 0;
  for (int i = 0; i < 300; ++i) {
    limb.AddTorque(40, 40, 0);
    rig.Step();
    most1 = std::max(most1, std::fabs(dJointGetUniversalAngle1(j)));
    most2 = std::max(most2, std::fabs(dJointGetUniversalAngle2(j)));
  }
  EXPECT_LT(most1, 0.47);
  EXPECT_LT(most2, 0.47);
  EXPECT_GT(most1, 0.4);  // the torque did reach the stop
  EXPECT_GT(most2, 0.4);
}

TEST(ODEErrors, ODEsErrorsArriveAsTheProgramsException) {
  ODEWorldRig rig;
  RawBody a(rig.World);
  const dJointID ball = dJointCreateBall(rig.World.ID(), nullptr);
  dJointAttach(ball, a.ID(), nullptr);
  EXPECT_EQ(ErrorOf([&] { dJointSetUniversalParam(ball, ODEClasses::kParamLoStop, 0); }),
            "ODE: error 2: joint type is not Universal in dJointSetUniversalParam()");
  TODEBox box(nullptr, 1, 1, 1);
  EXPECT_EQ(ErrorOf([&] { dGeomSphereSetRadius(box.ID(), 1); }),
            "ODE: error 2: argument not a sphere in dGeomSphereSetRadius()");
  // The world goes on after a caught error.
  rig.Step(3);
  EXPECT_TRUE(a.IsEnabled());
}

// An ODE error that cannot unwind (here: out of a function that may not
// throw) ends the program through the fatal routine with ODE's text, not
// with ODE's own abort and no word.
TEST(ODEErrorsDeathTest, AnErrorThatCannotUnwindEndsThroughTheFatalPath) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(
      {
        TODEBox box(nullptr, 1, 1, 1);
        [&]() noexcept { dGeomSphereSetRadius(box.ID(), 1); }();
      },
      "ODE: error 2: argument not a sphere in dGeomSphereSetRadius\\(\\)");
}

TEST(ODEBody, StateReadsAndWritesConvertAtTheBoundary) {
  ODEWorldRig rig;
  RawBody a(rig.World), b(rig.World);
  a.SetPosition(1.5f, -2, 3);
  a.SetODEQuaternion({0, 1, 0, 0});
  a.SetLinearVel(4, 5, 6);
  a.SetAngularVel(-1, 0, 1);
  EXPECT_EQ(a.ODEPosition()[0], 1.5f);
  EXPECT_EQ(a.ODEQuaternion(), (TODEFloat4{0, 1, 0, 0}));
  EXPECT_EQ(a.ODELinearVel()[2], 6);
  EXPECT_EQ(a.ODEAngularVel()[0], -1);
  EXPECT_FALSE(a.ConnectedTo(b));
  const dJointID j = dJointCreateBall(rig.World.ID(), nullptr);
  dJointAttach(j, a.ID(), b.ID());
  EXPECT_TRUE(a.ConnectedTo(b));
  a.Disable();
  EXPECT_FALSE(a.IsEnabled());
  a.Enable();
  EXPECT_TRUE(a.IsEnabled());
  EXPECT_TRUE(ODELibraryGuard::Started());
  EXPECT_GE(ODEClasses::LiveWorlds(), 1);
}
