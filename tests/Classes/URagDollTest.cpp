// Ragdolls over an in-code frame tree: which frames get bones, which bones
// are joined, the pose copied both ways, and a fall that keeps the joints.
#include <gtest/gtest.h>

#include <cmath>
#include <span>

#include "ODETestRigs.h"
#include "UGModel.h"
#include "URagDoll.h"
#include "XFile.h"
#include "XModelWriter.h"

namespace {

using testsupport::ODEWorldRig;
using URagDoll::MakeBoneParams;

// root -> A -> B (no bone) -> C -> D, A -> F, root -> E; each frame turned
// and moved from its parent, and C scaled by 1.5.
std::unique_ptr<TGModel> TreeModel() {
  using namespace datagen;
  // Row-vector layout: the turn fills the upper 3x3 and the move sits in m[12] to m[14]. Axis 2
  // gives i = 0 and j = 1, so a positive angle takes +X toward +Y. S multiplies only the 3x3, so T
  // is not scaled by it.
  auto turned = [](double Deg, int Axis, const XVec3& T, double S = 1) {
    XMatrix m = XIdentity();
    const double a = Deg * 3.14159265358979 / 180, c = std::cos(a), s = std::sin(a);
    const int i = (Axis + 1) % 3, j = (Axis + 2) % 3;
    m[size_t(i * 4 + i)] = c;
    m[size_t(i * 4 + j)] = s;
    m[size_t(j * 4 + i)] = -s;
    m[size_t(j * 4 + j)] = c;
    for (int r = 0; r < 3; ++r)
      for (int k = 0; k < 3; ++k) m[size_t(r * 4 + k)] *= S;
    m[12] = T[0];
    m[13] = T[1];
    m[14] = T[2];
    return m;
  };
  // Defined from the leaves up, since each definition takes its children in its last initialiser.
  // The order inside those lists, B before F and A before E, gives the bone order A, C, D, F, E
  // expected below.
  XFrameDef d{"D", turned(30, 1, {4, 0, 0}), {}, {}};
  XFrameDef c{"C", turned(-20, 2, {3, 1, 0}, 1.5), {}, {d}};
  XFrameDef b{"B", turned(10, 0, {0, 0, 2}), {}, {c}};
  XFrameDef f{"F", turned(45, 2, {0, 3, 0}), {}, {}};
  XFrameDef a{"A", turned(15, 0, {1, 2, 10}), {}, {b, f}};
  XFrameDef e{"E", XTranslation({-5, 0, 0}), {}, {}};
  XFrameDef root{"Root", XIdentity(), {}, {a, e}};
  XModelDef model;
  model.Frames.push_back(root);
  const std::string text = XModelText(model);
  const xfile::XFile x =
      xfile::XFile::Parse(std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()), "tree.x");
  return std::make_unique<TGModel>(nullptr, nullptr, "models/tree.x", false, x);
}

TBoneParamsArray TreeParams() {
  // Root and B have no entry, so C has to skip a level to reach A, and E has no boned ancestor.
  // The last argument is the mass: 2 against 9 tells the two A entries apart.
  return {MakeBoneParams(URagDoll::kShapeSphere, "A", {0.1f, 0, 0}, {0.1f, 0, 0}, 2),
          MakeBoneParams(URagDoll::kShapeCapsule, "C", {0.15f, 0.05f, 0}, {0.05f, 0.2f, 0}, 1),
          MakeBoneParams(URagDoll::kShapeBox, "D", {0.1f, 0, 0.05f}, {0.2f, 0.1f, 0.1f}, 1),
          MakeBoneParams(URagDoll::kShapeSphere, "F", {0, 0.1f, 0}, {0.08f, 0, 0}, 1),
          MakeBoneParams(URagDoll::kShapeBox, "E", {0, 0, 0}, {0.1f, 0.1f, 0.1f}, 1),
          MakeBoneParams(URagDoll::kShapeBox, "A", {0, 0, 0}, {1, 1, 1}, 9)};  // a second entry is never used
}

// The first bone of that name wins and an unknown name gives nullptr, so pass only names that have
// a bone.
dBodyID BodyOf(const TRagDoll& R, const std::string& Name) {
  for (int32_t i = 0; i < R.BoneCount(); ++i)
    if (R.Bones(i).Frame->Name == Name) return R.Bones(i).Body->ID();
  return nullptr;
}

TEST(RagDoll, BonesJoinTheirNearestBonedAncestorParentFirst) {
  ODEWorldRig rig;
  auto model = TreeModel();
  model->RootFrame().UpdateMatrices(d3dx::MatrixIdentity());
  TRagDoll r(*model, 1, TreeParams(), rig.World, rig.Space);
  ASSERT_EQ(r.BoneCount(), 5);
  const char* order[] = {"A", "C", "D", "F", "E"};
  // Depth first, so a parent's body already exists when a child has to be joined to it. The bodies
  // start disabled.
  for (int32_t i = 0; i < 5; ++i) {
    SCOPED_TRACE(order[i]);
    const TBone& b = r.Bones(i);
    EXPECT_EQ(b.Frame->Name, order[i]);
    EXPECT_EQ(b.Body->Kind, 4);
    EXPECT_FALSE(b.IsEnabled());
    EXPECT_TRUE(r.HasBone(order[i]));
  }
  EXPECT_FALSE(r.HasBone("B"));
  EXPECT_FALSE(r.HasBone("a"));  // names are exact
  // The first entry of a name is the one used: A is a sphere of total mass 2.
  dMass m;
  dBodyGetMass(BodyOf(r, "A"), &m);
  EXPECT_NEAR(m.mass, 2, 1e-6);
  EXPECT_NE(dynamic_cast<TSphere*>(r.Bones(0).Body.get()), nullptr);

  const std::pair<const char*, const char*> joints[] = {{"A", "C"}, {"C", "D"}, {"A", "F"}};
  for (auto [p, c] : joints) {
    SCOPED_TRACE(std::string(p) + "-" + c);
    const dBodyID child = BodyOf(r, c);
    ASSERT_EQ(dBodyGetNumJoints(child), c == std::string("C") ? 2 : 1);
    // The parent is body 0 of a joint and the child body 1. C is also body 0 of its joint to D, so
    // when that one is listed first, the other is taken.
    dJointID j = dBodyGetJoint(child, 0);
    if (dJointGetBody(j, 1) != child) j = dBodyGetJoint(child, 1);
    EXPECT_EQ(dJointGetType(j), dJointTypeUniversal);
    EXPECT_EQ(dJointGetBody(j, 0), BodyOf(r, p));
    EXPECT_EQ(dJointGetBody(j, 1), child);
    EXPECT_NEAR(dJointGetUniversalAngle1(j), 0, 1e-5);  // the build pose is the zero
    EXPECT_NEAR(dJointGetUniversalAngle2(j), 0, 1e-5);
    // 0.4363323 rad is 25 degrees. One stop is read from each axis: the low one of the second, the
    // high one of the first.
    EXPECT_NEAR(dJointGetUniversalParam(j, dParamLoStop2), -0.4363323, 1e-6);
    EXPECT_NEAR(dJointGetUniversalParam(j, dParamHiStop), 0.4363323, 1e-6);
  }
  EXPECT_EQ(dBodyGetNumJoints(BodyOf(r, "E")), 0);
  // dAreConnected looks for a direct joint only; A and D are linked through C.
  EXPECT_FALSE(dAreConnected(BodyOf(r, "A"), BodyOf(r, "D")));
}

TEST(RagDoll, ADuplicateFrameNameGivesTwoBonesAndOneName) {
  using namespace datagen;
  XFrameDef inner{"Twin", XTranslation({0, 0, 1}), {}, {}};
  XFrameDef outer{"Twin", XTranslation({0, 0, 1}), {}, {inner}};
  XModelDef def;
  def.Frames.push_back(XFrameDef{"Root", XIdentity(), {}, {outer}});
  const std::string text = XModelText(def);
  const xfile::XFile x =
      xfile::XFile::Parse(std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()), "twin.x");
  TGModel model(nullptr, nullptr, "models/twin.x", false, x);
  model.RootFrame().UpdateMatrices(d3dx::MatrixIdentity());
  ODEWorldRig rig;
  // One entry serves both frames, as it is matched by name; the inner Twin's nearest boned
  // ancestor is its namesake.
  TRagDoll r(model, 1, {MakeBoneParams(URagDoll::kShapeSphere, "Twin", {}, {0.1f, 0, 0}, 1)}, rig.World,
             rig.Space);
  EXPECT_EQ(r.BoneCount(), 2);
  EXPECT_EQ(r.Names().size(), 1u);
  EXPECT_TRUE(r.Bones(0).Body->ConnectedTo(*r.Bones(1).Body));
}

TEST(RagDoll, PoseGoesToTheBodiesAndBackAtEveryScale) {
  for (float scale : {1.0f, 0.1f}) {
    SCOPED_TRACE(scale);
    ODEWorldRig rig;
    auto model = TreeModel();
    model->RootFrame().UpdateMatrices(d3dx::MatrixScaling(scale, scale, scale));
    TRagDoll r(*model, scale, TreeParams(), rig.World, rig.Space);
    // A new pose of the frames, then to the bodies and back.
    model->RootFrame().GetChild(0).Transform =
        d3dx::MatrixMultiply(d3dx::MatrixRotationZ(0.3f), model->RootFrame().GetChild(0).Transform);
    // The world keeps the scale the doll was built with. The translation is written in afterwards,
    // so 3 and -2 are not multiplied by it.
    TGMatrix world = d3dx::MatrixMultiply(UGUtils::AnglesToMatrix({20, -35, 50}),
                                          d3dx::MatrixScaling(scale, scale, scale));
    world.m[3][0] = 3;
    world.m[3][2] = -2;
    model->RootFrame().UpdateMatrices(world);
    // Copied before the matrices are wiped to identity below, so the comparison can pass only on
    // values SetToModel has written.
    std::vector<TGMatrix> expected;
    for (int32_t i = 0; i < r.BoneCount(); ++i) expected.push_back(r.Bones(i).Frame->Combined);
    r.SetFromModel();
    for (int32_t i = 0; i < r.BoneCount(); ++i) {
      r.Bones(i).Frame->Combined = d3dx::MatrixIdentity();
      EXPECT_FALSE(r.Bones(i).IsEnabled());
    }
    r.SetToModel();
    for (int32_t i = 0; i < r.BoneCount(); ++i) {
      SCOPED_TRACE(r.Bones(i).Frame->Name);
      EXPECT_TRUE(r.Bones(i).Frame->Locked);
      // The fourth column of an affine matrix is constant and is left out. An ODE body holds no
      // scale, so it has to be put back: at 0.1 the rows of C have length 1.5 x 0.1 = 0.15.
      for (int row = 0; row < 4; ++row)
        for (int col = 0; col < 3; ++col)
          EXPECT_NEAR(r.Bones(i).Frame->Combined.m[row][col], expected[size_t(i)].m[row][col], 1e-4);
    }
  }
}

TEST(RagDoll, AFallKeepsTheJointsWithinTheirLimitsAndWakesTheIsland) {
  ODEWorldRig rig;
  auto model = TreeModel();
  model->RootFrame().UpdateMatrices(d3dx::MatrixIdentity());
  TRagDoll r(*model, 1, TreeParams(), rig.World, rig.Space);
  // Waking one body wakes the bodies joined to it at the next step, and only them.
  r.Bones(1).SetEnabled(true);
  // ODE clears the torque after a step, so this kick acts on the first step alone.
  r.Bones(1).Body->AddTorque(0, 400, 300);
  rig.Step();
  // ODE gathers an island by following joints from an enabled body and enables what it reaches: A
  // and D from C, then F from A. E has no joint.
  for (const char* n : {"A", "C", "D", "F"}) EXPECT_TRUE(dBodyIsEnabled(BodyOf(r, n))) << n;
  EXPECT_FALSE(dBodyIsEnabled(BodyOf(r, "E")));
  rig.Step(299);
  for (int32_t i = 0; i < r.BoneCount(); ++i) {
    const TGVector3 p = r.Bones(i).GetPosition();
    EXPECT_TRUE(std::isfinite(p.X) && std::isfinite(p.Y) && std::isfinite(p.Z));
  }
  for (const char* c : {"C", "D", "F"}) {
    SCOPED_TRACE(c);
    const dBodyID child = BodyOf(r, c);
    // Only joints in which the body is the child are checked, so C's joint to D is left for D's
    // turn and each joint is measured once.
    for (int k = 0; k < dBodyGetNumJoints(child); ++k) {
      const dJointID j = dBodyGetJoint(child, k);
      if (dJointGetBody(j, 1) != child) continue;
      // Stops in ODE can give a little under load, hence 0.05 rad, about 3 degrees, on top of the
      // 25.
      EXPECT_LE(std::fabs(dJointGetUniversalAngle1(j)), 0.4363323 + 0.05);
      EXPECT_LE(std::fabs(dJointGetUniversalAngle2(j)), 0.4363323 + 0.05);
      // Still joined: the anchor seen from each body is the same point.
      dVector3 a1, a2;
      dJointGetUniversalAnchor(j, a1);
      dJointGetUniversalAnchor2(j, a2);
      EXPECT_LT(std::hypot(a1[0] - a2[0], a1[1] - a2[1], a1[2] - a2[2]), 0.05);
    }
  }
  // The fall really happened.
  EXPECT_LT(r.Bones(0).GetPosition().Z, 9);
}

}  // namespace
