// Game bodies in real ODE worlds (steps of 0.01, gravity (0, 0, -90)): every
// geom kind's user data, body, tag and collision kind; masses by density and
// by total; the capsule's quarter turn; auto-disable; and the collision mesh
// of a two-frame model, on which a dropped ball comes to rest.
#include <gtest/gtest.h>

#include <cmath>
#include <span>

#include "CoreErrors.h"
#include "ODETestRigs.h"
#include "UGModel.h"
#include "UODEWrapper.h"
#include "XFile.h"
#include "XModelWriter.h"

using testsupport::ODEWorldRig;

namespace {

void ExpectVecNear(const TGVector3& A, const TGVector3& B, float Tol = 1e-4f) {
  EXPECT_NEAR(A.X, B.X, Tol);
  EXPECT_NEAR(A.Y, B.Y, Tol);
  EXPECT_NEAR(A.Z, B.Z, Tol);
}

}  // namespace

// The collision callback gets from an ODE geom to its wrapper, body, tag and
// kind; the tag decides before the body's Kind.
TEST(GameBodies, EveryGeomKindFindsItsWrapperBodyTagAndKind) {
  ODEWorldRig rig;
  TSphere ball(rig.World, &rig.Space, 1, 1, true);
  ball.Kind = 2;
  TBox bone(rig.World, &rig.Space, 1, {1, 2, 3}, true);
  bone.Kind = 4;
  TCapsule limb(rig.World, rig.Space, 1, 0.5f, 2, true);
  limb.Kind = 4;
  TODEPlane floor(rig.Space, 0, 0, 1, 0);
  TODEPlane cleaner(rig.Space, 0, 1, 0, 0);
  cleaner.Tag = 666;
  TODEPlane plane6(rig.Space, 1, 0, 0, -10);
  plane6.Tag = 668;
  TODEPlane plane7(rig.Space, -1, 0, 0, -10);
  plane7.Tag = 669;
  TGameODEBody obstacle(rig.World);
  obstacle.Kind = 8;
  TODEBox inner(nullptr, 1, 1, 1);
  inner.Tag = 667;
  TODEGeomTransform transform(rig.Space);
  transform.SetCleanup(0);
  transform.SetGeom(&inner);
  transform.SetBody(&obstacle);
  transform.Tag = 667;
  // A ragdoll bone tagged as an obstacle box collides as one.
  TBox tagged(rig.World, &rig.Space, 1, {1, 1, 1}, true);
  tagged.Kind = 4;
  tagged.Geom().Tag = 667;

  struct Case {
    const char* Name;
    const TODEGeom& Geom;
    const TGameODEBody* Body;
    int32_t Tag;
    uint8_t Kind;
  };
  const Case cases[] = {
      {"sphere", ball.Geom(), &ball, 0, 2},  {"box", bone.Geom(), &bone, 0, 4},
      {"capsule", limb.Geom(), &limb, 0, 4}, {"plane", floor, nullptr, 0, 0},
      {"cleaner", cleaner, nullptr, 666, 7}, {"plane 6", plane6, nullptr, 668, 0},
      {"plane 7", plane7, nullptr, 669, 10}, {"transform", transform, &obstacle, 667, 9},
      {"inner box", inner, nullptr, 667, 9}, {"tagged bone", tagged.Geom(), &tagged, 667, 9}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(TODEGeom::FromID(c.Geom.ID()), &c.Geom);
    EXPECT_EQ(UODEWrapper::GameBody(c.Geom), c.Body);
    EXPECT_EQ(dGeomGetBody(c.Geom.ID()), c.Body ? c.Body->ID() : nullptr);
    EXPECT_EQ(c.Geom.Tag, c.Tag);
    EXPECT_EQ(UODEWrapper::GeomKind(c.Geom), c.Kind);
  }
}

// Mass arguments: a density unless the total flag is set; a capsule's long
// axis is its local Z.
TEST(GameBodies, MassIsADensityOrATotalAndCapsulesLieAlongLocalZ) {
  ODEWorldRig rig;
  const auto massOf = [](const TGameODEBody& B) {
    dMass m;
    dBodyGetMass(B.ID(), &m);
    return m;
  };
  TSphere dense(rig.World, nullptr, 1, 2, false), total(rig.World, nullptr, 1, 2, true);
  EXPECT_NEAR(massOf(dense).mass, 33.51, 0.01);
  EXPECT_DOUBLE_EQ(massOf(total).mass, 1);
  EXPECT_EQ(dense.GetRadius(), 2);
  TBox box(rig.World, nullptr, 2, {1, 2, 3}, false);
  EXPECT_NEAR(massOf(box).mass, 12, 1e-9);
  EXPECT_EQ(box.Size.Y, 2);

  TCapsule capsule(rig.World, rig.Space, 5, 0.5f, 4, true);
  const dMass m = massOf(capsule);
  EXPECT_DOUBLE_EQ(m.mass, 5);
  EXPECT_DOUBLE_EQ(m.I[0], m.I[5]);  // Ixx = Iyy
  EXPECT_LT(m.I[10], m.I[0] / 4);    // least about the long axis
  dReal radius = 0, length = 0;
  dGeomCapsuleGetParams(capsule.Geom().ID(), &radius, &length);
  EXPECT_EQ(radius, 0.5);
  EXPECT_EQ(length, 4);

  // New shapes are awake, feel gravity and do not fall asleep by themselves.
  EXPECT_TRUE(capsule.IsEnabled());
  EXPECT_EQ(dBodyGetGravityMode(capsule.ID()), 1);
  EXPECT_EQ(dBodyGetAutoDisableFlag(capsule.ID()), 0);
  EXPECT_EQ(capsule.Kind, 0);
  EXPECT_EQ(capsule.Owner, nullptr);
}

// D3DX keeps x, y, z, w; ODE keeps w, x, y, z.
TEST(GameBodies, QuaternionsAndVectorsCrossTheBoundaryInTheirOrder) {
  ODEWorldRig rig;
  TBox box(rig.World, nullptr, 1, {1, 1, 1}, true);
  const TGQuaternion q = d3dx::QuaternionRotationAxis({1, 2, 3}, 0.7f);
  box.SetQuaternion(q);
  const dReal* raw = dBodyGetQuaternion(box.ID());
  EXPECT_NEAR(raw[0], q.W, 1e-6);
  EXPECT_NEAR(raw[1], q.X, 1e-6);
  EXPECT_NEAR(raw[3], q.Z, 1e-6);
  const TGQuaternion back = box.GetQuaternion();
  EXPECT_NEAR(back.X, q.X, 1e-6f);
  EXPECT_NEAR(back.W, q.W, 1e-6f);

  box.SetPosition(TGVector3{1, 2, 3});
  box.SetLinearVel(TGVector3{4, 5, 6});
  box.SetAngularVel(TGVector3{7, 8, 9});
  ExpectVecNear(box.GetPosition(), {1, 2, 3});
  ExpectVecNear(box.GetLinearVel(), {4, 5, 6});
  ExpectVecNear(box.GetAngularVel(), {7, 8, 9});
  box.SetRotation({30, 45, 10});
  ExpectVecNear(box.GetRotation(), {30, 45, 10}, 1e-3f);
  box.SetGravity(false);
  EXPECT_EQ(dBodyGetGravityMode(box.ID()), 0);
  box.SetEnabled(false);
  EXPECT_FALSE(box.IsEnabled());
  box.SetEnabled(true);
  EXPECT_TRUE(box.IsEnabled());
  box.SetAutoDisableParams(0.1f, 0.2f, 0.5f, 7);
  EXPECT_NEAR(dBodyGetAutoDisableLinearThreshold(box.ID()), 0.1, 1e-6);
  EXPECT_NEAR(dBodyGetAutoDisableAngularThreshold(box.ID()), 0.2, 1e-6);
  EXPECT_NEAR(dBodyGetAutoDisableTime(box.ID()), 0.5, 1e-6);
  EXPECT_EQ(dBodyGetAutoDisableSteps(box.ID()), 7);
}

// A capsule's game rotation comes back as set, while its ODE body is turned
// so that the capsule's long axis (ODE's local Z) is the game's X axis.
TEST(GameBodies, CapsuleRotationRoundTripsWithItsLongAxisAlongTheGamesX) {
  ODEWorldRig rig;
  TCapsule capsule(rig.World, rig.Space, 1, 0.5f, 2, true);
  const TGVector3 angles[] = {{0, 0, 0},       {0, 90, 0},    {0, 270, 0},   {30, 0, 0}, {-45, 120, 10},
                              {60, 200, -170}, {10, 350, 90}, {-80, 15, 45}, {0, 0, 180}};
  for (const TGVector3& a : angles) {
    SCOPED_TRACE(UGUtils::Vec3ToStr(a));
    capsule.SetRotation(a);
    // The same orientation (angles may come back as another name for it).
    const TGMatrix back = UGUtils::AnglesToMatrix(capsule.GetRotation());
    const TGMatrix game = UGUtils::AnglesToMatrix(a);
    for (int r = 0; r < 3; ++r)
      ExpectVecNear({back.m[r][0], back.m[r][1], back.m[r][2]}, {game.m[r][0], game.m[r][1], game.m[r][2]},
                    1e-3f);
    const dReal* r = dBodyGetQuaternion(capsule.ID());
    const TGQuaternion raw{float(r[1]), float(r[2]), float(r[3]), float(r[0])};
    ExpectVecNear(d3dx::QuaternionAxisZ(raw), {game.m[0][0], game.m[0][1], game.m[0][2]});
    // The turn is about the body's own Y axis: that axis is unchanged.
    ExpectVecNear(d3dx::QuaternionAxisY(raw), {game.m[1][0], game.m[1][1], game.m[1][2]});
  }
}

TEST(GameBodies, ABodyAtRestFallsAsleepUnderAutoDisable) {
  ODEWorldRig rig;
  TODEPlane floor(rig.Space, 0, 0, 1, 0);
  TSphere ball(rig.World, &rig.Space, 1, 1, true);
  ball.SetPosition(TGVector3{0, 0, 1.5f});
  ball.SetAutoDisable(true);
  ball.SetAutoDisableParams(0.05f, 0.05f, 0.2f, 10);
  rig.Step(100);
  EXPECT_FALSE(ball.IsEnabled());
  EXPECT_NEAR(ball.GetPosition().Z, 1, 0.05);
}

// ------------------------------------------------------------ collision mesh

namespace {

// Two frames, one mesh each: "Ground" moved by (10, 0, 0) holding a
// triangle and a zero-area triangle, and its child "Deck" moved by (0, 5, 0)
// holding a 20 x 20 floor of two triangles at z = 1, both meshes facing up
// (counter-clockwise seen from above, as the game's models face outward).
std::unique_ptr<TGModel> TwoFrameModel() {
  using namespace datagen;
  const auto mesh = [](const char* Name, std::vector<XVec3> Positions, std::vector<std::vector<int>> Faces) {
    XMeshDef m;
    m.Name = Name;
    m.Positions = std::move(Positions);
    m.Faces = std::move(Faces);
    m.Materials = {"Plain"};
    m.FaceMaterials = {0};
    return m;
  };
  const XMeshDef ground =
      mesh("GroundMesh", {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {2, 2, 2}}, {{0, 1, 2}, {3, 3, 3}});
  const XMeshDef deck =
      mesh("DeckMesh", {{-10, -10, 1}, {10, -10, 1}, {10, 10, 1}, {-10, 10, 1}}, {{0, 1, 2}, {0, 2, 3}});
  XFrameDef child{"Deck", XTranslation({0, 5, 0}), {deck}, {}};
  XFrameDef root{"Ground", XTranslation({10, 0, 0}), {ground}, {child}};
  XModelDef model;
  model.Materials.push_back({"Plain", {1, 1, 1, 1}, 0, {0, 0, 0}, {0, 0, 0}, ""});
  model.Frames.push_back(root);
  const std::string text = XModelText(model);
  const xfile::XFile f =
      xfile::XFile::Parse(std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()), "two.x");
  return std::make_unique<TGModel>(nullptr, nullptr, "models/two.x", false, f);
}

}  // namespace

TEST(CollisionMesh, FramesMeshesIndicesAndNormalsOfATwoFrameModel) {
  ODEWorldRig rig;
  const auto model = TwoFrameModel();
  TModelCollisionGeom geom(*model, &rig.Space);
  EXPECT_EQ(TODEGeom::FromID(geom.ID()), &geom);
  EXPECT_EQ(geom.Body(), nullptr);
  EXPECT_EQ(UODEWrapper::GeomKind(geom), 0);
  EXPECT_EQ(dGeomGetClass(geom.ID()), dTriMeshClass);
  EXPECT_EQ(dGeomTriMeshGetTriangleCount(geom.ID()), 4);

  ASSERT_EQ(geom.Vertices().size(), 8u);
  ASSERT_EQ(geom.Indices().size(), 12u);
  ASSERT_EQ(geom.Normals().size(), 4u);
  // The second mesh's indices start after the first mesh's four vertices.
  const std::vector<dTriIndex> indices(geom.Indices().begin(), geom.Indices().end());
  EXPECT_EQ(indices, (std::vector<dTriIndex>{0, 1, 2, 3, 3, 3, 4, 5, 6, 4, 6, 7}));
  // Vertices in model space: the child's moves add to its parent's.
  const auto v = [&](size_t i) {
    const auto& p = geom.Vertices()[i];
    return TGVector3{float(p[0]), float(p[1]), float(p[2])};
  };
  ExpectVecNear(v(2), {10, 1, 0});
  ExpectVecNear(v(3), {12, 2, 2});
  ExpectVecNear(v(4), {0, -5, 1});
  ExpectVecNear(v(6), {20, 15, 1});
  ExpectVecNear(v(7), {0, 15, 1});
  // normalize((v2 - v1) x (v1 - v0)): into a face, down for a floor that
  // faces up; zero for a triangle without area.
  const auto n = [&](size_t i) {
    const auto& p = geom.Normals()[i];
    return TGVector3{float(p[0]), float(p[1]), float(p[2])};
  };
  ExpectVecNear(n(0), {0, 0, -1});
  ExpectVecNear(n(1), {0, 0, 0});
  ExpectVecNear(n(2), {0, 0, -1});
  ExpectVecNear(n(3), {0, 0, -1});
  ExpectVecNear(geom.Bounds().Min, {0, -5, 0});
  ExpectVecNear(geom.Bounds().Max, {20, 15, 2});
}

TEST(CollisionMesh, ABallDroppedOnTheMeshComesToRestOnIt) {
  ODEWorldRig rig;
  const auto model = TwoFrameModel();
  TModelCollisionGeom geom(*model, &rig.Space);
  TSphere ball(rig.World, &rig.Space, 1, 1, true);
  ball.Kind = 2;
  ball.SetPosition(TGVector3{10, 5, 6});
  rig.Step(200);
  ExpectVecNear(ball.GetPosition(), {10, 5, 2}, 0.05f);
  EXPECT_LT(UGUtils::Vec3Length(ball.GetLinearVel()), 0.1f);
}
