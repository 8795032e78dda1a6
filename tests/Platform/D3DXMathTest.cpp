// The D3DX conventions the device, the cameras and skinning rely on, checked
// against independently known values: row vectors, the quaternion product
// order, the shorter arc of slerp and the left-handed projections.
#include <gtest/gtest.h>

#include <cmath>

#include "D3DXMath.h"

using namespace d3dx;

namespace {

constexpr float kDeg = kPi / 180.0f;

void ExpectMatrixNear(const Matrix& a, const Matrix& b, float tol = 1e-5f) {
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) EXPECT_NEAR(a.m[i][j], b.m[i][j], tol) << "element " << i << "," << j;
}

void ExpectVecNear(const Vector3& a, const Vector3& b, float tol = 1e-5f) {
  EXPECT_NEAR(a.X, b.X, tol);
  EXPECT_NEAR(a.Y, b.Y, tol);
  EXPECT_NEAR(a.Z, b.Z, tol);
}

// The same rotation, whatever the sign of the quaternion.
void ExpectSameRotation(const Quaternion& a, const Quaternion& b) {
  EXPECT_NEAR(std::fabs(QuaternionDot(a, b)), 1.0f, 1e-5f);
}

}  // namespace

// Row vectors: a point times RotationZ(90) turns +X into +Y; translation sits
// in the fourth row; A x B applies A first.
TEST(D3DXMath, RowVectorsAndProductOrder) {
  ExpectVecNear(Vec3TransformCoord({1, 0, 0}, MatrixRotationZ(90 * kDeg)), {0, 1, 0});
  ExpectVecNear(Vec3TransformCoord({0, 1, 0}, MatrixRotationX(90 * kDeg)), {0, 0, 1});
  ExpectVecNear(Vec3TransformCoord({0, 0, 1}, MatrixRotationY(90 * kDeg)), {1, 0, 0});
  const Matrix m = MatrixMultiply(MatrixRotationZ(90 * kDeg), MatrixTranslation(5, 0, 0));
  ExpectVecNear(Vec3TransformCoord({1, 0, 0}, m), {5, 1, 0});
  ExpectVecNear(Vec3TransformNormal({1, 0, 0}, m), {0, 1, 0});
  ExpectMatrixNear(
      MatrixRotationYawPitchRoll(0.3f, 0.5f, 0.7f),
      MatrixMultiply(MatrixMultiply(MatrixRotationZ(0.7f), MatrixRotationX(0.5f)), MatrixRotationY(0.3f)));
}

// RotationAxis about each unit axis (given unnormalised) is the matching
// RotationX/Y/Z, and the quaternion of an axis rotation has that matrix.
TEST(D3DXMath, AxisRotationsAgree) {
  const float a = 37 * kDeg;
  ExpectMatrixNear(MatrixRotationAxis({2, 0, 0}, a), MatrixRotationX(a));
  ExpectMatrixNear(MatrixRotationAxis({0, 3, 0}, a), MatrixRotationY(a));
  ExpectMatrixNear(MatrixRotationAxis({0, 0, 0.5f}, a), MatrixRotationZ(a));
  const Quaternion q = QuaternionRotationAxis({1, 2, 3}, a);
  ExpectMatrixNear(MatrixRotationQuaternion(q), MatrixRotationAxis({1, 2, 3}, a));
  ExpectVecNear(QuaternionRotateVector(q, {0.2f, -1, 4}),
                Vec3TransformNormal({0.2f, -1, 4}, MatrixRotationAxis({1, 2, 3}, a)));
}

// Multiply(a, b) is the rotation a followed by b: its matrix is Ma x Mb.
TEST(D3DXMath, QuaternionProductRotatesByTheFirstThenTheSecond) {
  const Quaternion qx = QuaternionRotationAxis({1, 0, 0}, 90 * kDeg);
  const Quaternion qy = QuaternionRotationAxis({0, 1, 0}, 90 * kDeg);
  const Quaternion p = QuaternionMultiply(qx, qy);
  EXPECT_NEAR(p.X, 0.5f, 1e-6f);
  EXPECT_NEAR(p.Y, 0.5f, 1e-6f);
  EXPECT_NEAR(p.Z, -0.5f, 1e-6f);
  EXPECT_NEAR(p.W, 0.5f, 1e-6f);
  ExpectMatrixNear(MatrixRotationQuaternion(p),
                   MatrixMultiply(MatrixRotationX(90 * kDeg), MatrixRotationY(90 * kDeg)));
  // +Y goes first to +Z (about X), then to +X (about Y).
  ExpectVecNear(QuaternionRotateVector(p, {0, 1, 0}), {1, 0, 0});
}

// A quaternion's axes are the unit axes it rotates, over rotations about
// skew axes, past a half turn and about each unit axis.
TEST(D3DXMath, QuaternionAxesAreTheRotatedUnitAxes) {
  const struct {
    Vector3 Axis;
    float Degrees;
  } cases[] = {{{1, 2, 3}, 37}, {{0, 1, 0}, 90}, {{-1, 0.5f, 0.2f}, 200}, {{0, 0, 1}, -120}, {{1, 0, 0}, 0}};
  for (const auto& c : cases) {
    const Quaternion q = QuaternionRotationAxis(c.Axis, c.Degrees * kDeg);
    ExpectVecNear(QuaternionAxisX(q), QuaternionRotateVector(q, {1, 0, 0}));
    ExpectVecNear(QuaternionAxisY(q), QuaternionRotateVector(q, {0, 1, 0}));
    ExpectVecNear(QuaternionAxisZ(q), QuaternionRotateVector(q, {0, 0, 1}));
  }
}

// The quaternion of a matrix, in each branch (positive trace and each
// dominant diagonal element), gives the matrix back.
TEST(D3DXMath, QuaternionFromMatrixEveryBranch) {
  const Matrix cases[] = {
      MatrixRotationAxis({1, 1, 0}, 40 * kDeg),
      MatrixRotationX(180 * kDeg),
      MatrixRotationY(170 * kDeg),
      MatrixRotationZ(179 * kDeg),
      MatrixRotationAxis({1, -2, 3}, 200 * kDeg),
  };
  for (const Matrix& m : cases) ExpectMatrixNear(MatrixRotationQuaternion(QuaternionRotationMatrix(m)), m);
}

// Slerp takes the shorter arc even when the second quaternion has the other
// sign, and meets both ends.
TEST(D3DXMath, SlerpTakesTheShorterArc) {
  const Quaternion a = QuaternionIdentity();
  const Quaternion z90 = QuaternionRotationAxis({0, 0, 1}, 90 * kDeg);
  const Quaternion negated{-z90.X, -z90.Y, -z90.Z, -z90.W};
  const Quaternion half = QuaternionRotationAxis({0, 0, 1}, 45 * kDeg);
  ExpectSameRotation(QuaternionSlerp(a, z90, 0.5f), half);
  ExpectSameRotation(QuaternionSlerp(a, negated, 0.5f), half);
  ExpectSameRotation(QuaternionSlerp(a, negated, 0.0f), a);
  ExpectSameRotation(QuaternionSlerp(a, negated, 1.0f), z90);
  ExpectSameRotation(QuaternionSlerp(a, QuaternionRotationAxis({0, 0, 1}, 300 * kDeg), 0.5f),
                     QuaternionRotationAxis({0, 0, 1}, -30 * kDeg));
  // Nearly equal quaternions: no division by a vanishing sine.
  const Quaternion tiny = QuaternionRotationAxis({0, 0, 1}, 1e-4f);
  const Quaternion q = QuaternionSlerp(a, tiny, 0.5f);
  EXPECT_TRUE(std::isfinite(q.W));
  ExpectSameRotation(q, QuaternionRotationAxis({0, 0, 1}, 0.5e-4f));
}

// Left-handed projections: depth 0 at the near plane and 1 at the far one,
// y up, the field of view reaching the top edge; the off-centre ortho of the
// 2D screen maps its corners to the clip square.
TEST(D3DXMath, Projections) {
  const Matrix p = MatrixPerspectiveFovLH(60 * kDeg, 4.0f / 3.0f, 1, 100);
  EXPECT_NEAR(Vec3TransformCoord({0, 0, 1}, p).Z, 0, 1e-6f);
  EXPECT_NEAR(Vec3TransformCoord({0, 0, 100}, p).Z, 1, 1e-5f);
  EXPECT_NEAR(Vec3Transform({0, 0, 7}, p).W, 7, 1e-6f);
  const float top = 10 * std::tan(30 * kDeg);
  ExpectVecNear(Vec3TransformCoord({top * 4 / 3, top, 10}, p), {1, 1, Vec3TransformCoord({0, 0, 10}, p).Z});
  const Matrix pl = MatrixPerspectiveLH(2, 1.5f, 1, 100);
  ExpectVecNear(Vec3TransformCoord({1, 0.75f, 1}, pl), {1, 1, 0});

  const Matrix o = MatrixOrthoOffCenterLH(0, 800, 600, 0, 0, 1);
  ExpectVecNear(Vec3TransformCoord({0, 0, 0}, o), {-1, 1, 0});
  ExpectVecNear(Vec3TransformCoord({800, 600, 1}, o), {1, -1, 1});
  ExpectVecNear(Vec3TransformCoord({400, 300, 0.5f}, o), {0, 0, 0.5f});
  const Matrix ol = MatrixOrthoLH(8, 6, 2, 4);
  ExpectVecNear(Vec3TransformCoord({4, -3, 2}, ol), {1, -1, 0});
  ExpectVecNear(Vec3TransformCoord({0, 0, 4}, ol), {0, 0, 1});
}

// LookAtLH: the eye goes to the origin, the target onto +Z, world up stays
// up and the camera's right is +X.
TEST(D3DXMath, LookAtLeftHanded) {
  const Matrix v = MatrixLookAtLH({1, 2, 3}, {1, 2, 10}, {0, 1, 0});
  ExpectVecNear(Vec3TransformCoord({1, 2, 3}, v), {0, 0, 0});
  ExpectVecNear(Vec3TransformCoord({1, 2, 10}, v), {0, 0, 7});
  ExpectVecNear(Vec3TransformCoord({2, 2, 3}, v), {1, 0, 0});
  ExpectVecNear(Vec3TransformCoord({1, 3, 3}, v), {0, 1, 0});
  // Looking down +X with +Y up, the camera's right is up x forward = -Z.
  const Matrix w = MatrixLookAtLH({0, 0, 0}, {5, 0, 0}, {0, 1, 0});
  ExpectVecNear(Vec3TransformCoord({0, 0, -1}, w), {1, 0, 0});
}

// The inverse undoes the matrix and reports the determinant; a singular
// matrix gives false and leaves the output alone.
TEST(D3DXMath, Inverse) {
  const Matrix m =
      MatrixMultiply(MatrixMultiply(MatrixScaling(2, 3, 0.5f), MatrixRotationAxis({1, 2, 3}, 1.1f)),
                     MatrixTranslation(4, -5, 6));
  Matrix inv{};
  float det = 0;
  ASSERT_TRUE(MatrixInverse(inv, &det, m));
  EXPECT_NEAR(det, 3.0f, 1e-5f);
  EXPECT_NEAR(MatrixDeterminant(m), 3.0f, 1e-5f);
  ExpectMatrixNear(MatrixMultiply(m, inv), MatrixIdentity());
  ExpectMatrixNear(MatrixMultiply(inv, m), MatrixIdentity());
  const Matrix proj = MatrixPerspectiveFovLH(1, 1, 1, 10);
  ASSERT_TRUE(MatrixInverse(inv, nullptr, proj));
  ExpectMatrixNear(MatrixMultiply(inv, proj), MatrixIdentity());

  Matrix untouched = MatrixTranslation(7, 7, 7);
  ASSERT_FALSE(MatrixInverse(untouched, &det, MatrixScaling(1, 0, 1)));
  EXPECT_EQ(det, 0.0f);
  ExpectMatrixNear(untouched, MatrixTranslation(7, 7, 7), 0);
}

TEST(D3DXMath, Planes) {
  const Plane p = PlaneFromPoints({0, 0, 2}, {1, 0, 2}, {0, 1, 2});
  EXPECT_NEAR(PlaneDotCoord(p, {5, 5, 3}), 1, 1e-6f);
  EXPECT_NEAR(PlaneDotCoord(p, {0, 0, 0}), -2, 1e-6f);
  const Plane n = PlaneNormalize({0, 3, 4, 10});
  EXPECT_NEAR(n.B, 0.6f, 1e-6f);
  EXPECT_NEAR(n.D, 2, 1e-6f);
}
