/*
 * Builds, combines and applies 3D transforms. The simple matrix builders start from MatrixIdentity
 * and overwrite a few cells; their results chain through MatrixMultiply, and Vec4Transform and its
 * relatives carry vectors through them. Rotations also travel as quaternions, with
 * MatrixRotationQuaternion and QuaternionRotationMatrix converting between the two forms. The
 * functions share no state and work on their arguments alone, so a result may be assigned over an
 * argument. Angles are in radians.
 */
#include "D3DXMath.h"

#include <cmath>

namespace d3dx {

Matrix MatrixIdentity() {
  Matrix r{};
  for (int i = 0; i < 4; ++i) r.m[i][i] = 1.0f;
  return r;
}

// Compares exactly, without a tolerance: a product that is the identity only up to rounding gives
// false, and so does a NaN in any cell.
bool MatrixIsIdentity(const Matrix& m) {
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j)
      if (m.m[i][j] != (i == j ? 1.0f : 0.0f)) return false;
  return true;
}

Matrix MatrixMultiply(const Matrix& a, const Matrix& b) {
  Matrix r;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j)
      r.m[i][j] =
          a.m[i][0] * b.m[0][j] + a.m[i][1] * b.m[1][j] + a.m[i][2] * b.m[2][j] + a.m[i][3] * b.m[3][j];
  return r;
}

Matrix MatrixTranspose(const Matrix& m) {
  Matrix r;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) r.m[i][j] = m.m[j][i];
  return r;
}

namespace {

// Cofactor expansion in double precision.
void Adjugate(const Matrix& mf, double inv[16], double& det) {
  // The sixteen cells are taken row by row, so m[6] is row 1, column 2. inv gets the transposed
  // cofactors in the same layout, not yet divided by the determinant.
  double m[16];
  for (int i = 0; i < 16; ++i) m[i] = mf.m[i / 4][i % 4];
  inv[0] = m[5] * m[10] * m[15] - m[5] * m[11] * m[14] - m[9] * m[6] * m[15] + m[9] * m[7] * m[14] +
           m[13] * m[6] * m[11] - m[13] * m[7] * m[10];
  inv[4] = -m[4] * m[10] * m[15] + m[4] * m[11] * m[14] + m[8] * m[6] * m[15] - m[8] * m[7] * m[14] -
           m[12] * m[6] * m[11] + m[12] * m[7] * m[10];
  inv[8] = m[4] * m[9] * m[15] - m[4] * m[11] * m[13] - m[8] * m[5] * m[15] + m[8] * m[7] * m[13] +
           m[12] * m[5] * m[11] - m[12] * m[7] * m[9];
  inv[12] = -m[4] * m[9] * m[14] + m[4] * m[10] * m[13] + m[8] * m[5] * m[14] - m[8] * m[6] * m[13] -
            m[12] * m[5] * m[10] + m[12] * m[6] * m[9];
  inv[1] = -m[1] * m[10] * m[15] + m[1] * m[11] * m[14] + m[9] * m[2] * m[15] - m[9] * m[3] * m[14] -
           m[13] * m[2] * m[11] + m[13] * m[3] * m[10];
  inv[5] = m[0] * m[10] * m[15] - m[0] * m[11] * m[14] - m[8] * m[2] * m[15] + m[8] * m[3] * m[14] +
           m[12] * m[2] * m[11] - m[12] * m[3] * m[10];
  inv[9] = -m[0] * m[9] * m[15] + m[0] * m[11] * m[13] + m[8] * m[1] * m[15] - m[8] * m[3] * m[13] -
           m[12] * m[1] * m[11] + m[12] * m[3] * m[9];
  inv[13] = m[0] * m[9] * m[14] - m[0] * m[10] * m[13] - m[8] * m[1] * m[14] + m[8] * m[2] * m[13] +
            m[12] * m[1] * m[10] - m[12] * m[2] * m[9];
  inv[2] = m[1] * m[6] * m[15] - m[1] * m[7] * m[14] - m[5] * m[2] * m[15] + m[5] * m[3] * m[14] +
           m[13] * m[2] * m[7] - m[13] * m[3] * m[6];
  inv[6] = -m[0] * m[6] * m[15] + m[0] * m[7] * m[14] + m[4] * m[2] * m[15] - m[4] * m[3] * m[14] -
           m[12] * m[2] * m[7] + m[12] * m[3] * m[6];
  inv[10] = m[0] * m[5] * m[15] - m[0] * m[7] * m[13] - m[4] * m[1] * m[15] + m[4] * m[3] * m[13] +
            m[12] * m[1] * m[7] - m[12] * m[3] * m[5];
  inv[14] = -m[0] * m[5] * m[14] + m[0] * m[6] * m[13] + m[4] * m[1] * m[14] - m[4] * m[2] * m[13] -
            m[12] * m[1] * m[6] + m[12] * m[2] * m[5];
  inv[3] = -m[1] * m[6] * m[11] + m[1] * m[7] * m[10] + m[5] * m[2] * m[11] - m[5] * m[3] * m[10] -
           m[9] * m[2] * m[7] + m[9] * m[3] * m[6];
  inv[7] = m[0] * m[6] * m[11] - m[0] * m[7] * m[10] - m[4] * m[2] * m[11] + m[4] * m[3] * m[10] +
           m[8] * m[2] * m[7] - m[8] * m[3] * m[6];
  inv[11] = -m[0] * m[5] * m[11] + m[0] * m[7] * m[9] + m[4] * m[1] * m[11] - m[4] * m[3] * m[9] -
            m[8] * m[1] * m[7] + m[8] * m[3] * m[5];
  inv[15] = m[0] * m[5] * m[10] - m[0] * m[6] * m[9] - m[4] * m[1] * m[10] + m[4] * m[2] * m[9] +
            m[8] * m[1] * m[6] - m[8] * m[2] * m[5];
  // Expands along the first row, reusing the cofactors in the first column of inv. For a scaling
  // by 2, 4 and 5, inv[0] is 4 * 5 * 1 = 20 and det is 2 * 20 = 40.
  det = m[0] * inv[0] + m[1] * inv[4] + m[2] * inv[8] + m[3] * inv[12];
}

}  // namespace

float MatrixDeterminant(const Matrix& m) {
  double inv[16], det;
  Adjugate(m, inv, det);
  return static_cast<float>(det);
}

bool MatrixInverse(Matrix& out, float* determinant, const Matrix& m) {
  double inv[16], det;
  Adjugate(m, inv, det);
  // Written before the singularity test, so the caller gets it on failure too. The float can round
  // to 0 where the double does not (a scaling by 1e-20 on each axis has 1e-60), so judge success
  // by the return value.
  if (determinant) *determinant = static_cast<float>(det);
  // A double has room for products of four floats, so a determinant that is not finite comes from
  // an infinity or NaN in the input.
  if (det == 0.0 || !std::isfinite(det)) return false;
  // m has been read completely by now, so out may be the same matrix as m.
  for (int i = 0; i < 16; ++i) out.m[i / 4][i % 4] = static_cast<float>(inv[i] / det);
  return true;
}

Matrix MatrixTranslation(float x, float y, float z) {
  Matrix r = MatrixIdentity();
  r.m[3][0] = x;
  r.m[3][1] = y;
  r.m[3][2] = z;
  return r;
}

Matrix MatrixScaling(float x, float y, float z) {
  Matrix r = MatrixIdentity();
  r.m[0][0] = x;
  r.m[1][1] = y;
  r.m[2][2] = z;
  return r;
}

// A positive angle turns +Y towards +Z: at a quarter turn (0, 1, 0) picks up row 1, which is (0,
// 0, 1).
Matrix MatrixRotationX(float a) {
  Matrix r = MatrixIdentity();
  const float c = std::cos(a), s = std::sin(a);
  r.m[1][1] = c;
  r.m[1][2] = s;
  r.m[2][1] = -s;
  r.m[2][2] = c;
  return r;
}

// A positive angle turns +Z towards +X. The minus sign therefore sits in row 0 here, unlike in the
// X and Z rotations.
Matrix MatrixRotationY(float a) {
  Matrix r = MatrixIdentity();
  const float c = std::cos(a), s = std::sin(a);
  r.m[0][0] = c;
  r.m[0][2] = -s;
  r.m[2][0] = s;
  r.m[2][2] = c;
  return r;
}

// A positive angle turns +X towards +Y.
Matrix MatrixRotationZ(float a) {
  Matrix r = MatrixIdentity();
  const float c = std::cos(a), s = std::sin(a);
  r.m[0][0] = c;
  r.m[0][1] = s;
  r.m[1][0] = -s;
  r.m[1][1] = c;
  return r;
}

// The axis may have any length, as QuaternionRotationAxis normalises it; a zero axis leaves only W
// and so yields the identity.
Matrix MatrixRotationAxis(const Vector3& axis, float angle) {
  return MatrixRotationQuaternion(QuaternionRotationAxis(axis, angle));
}

// Expects a unit quaternion and does not normalise: a longer one gives a matrix that is no
// rotation. For a quarter turn about Z, Z = W = 0.7071, so m[0][0] = 1 - 2 * 0.5 = 0 and m[0][1] =
// 2 * 0.5 = 1, as in MatrixRotationZ.
Matrix MatrixRotationQuaternion(const Quaternion& q) {
  Matrix r = MatrixIdentity();
  const float x = q.X, y = q.Y, z = q.Z, w = q.W;
  r.m[0][0] = 1.0f - 2.0f * (y * y + z * z);
  r.m[0][1] = 2.0f * (x * y + z * w);
  r.m[0][2] = 2.0f * (x * z - y * w);
  r.m[1][0] = 2.0f * (x * y - z * w);
  r.m[1][1] = 1.0f - 2.0f * (x * x + z * z);
  r.m[1][2] = 2.0f * (y * z + x * w);
  r.m[2][0] = 2.0f * (x * z + y * w);
  r.m[2][1] = 2.0f * (y * z - x * w);
  r.m[2][2] = 1.0f - 2.0f * (x * x + y * y);
  return r;
}

Matrix MatrixRotationYawPitchRoll(float yaw, float pitch, float roll) {
  // Roll about Z, then pitch about X, then yaw about Y.
  return MatrixMultiply(MatrixMultiply(MatrixRotationZ(roll), MatrixRotationX(pitch)), MatrixRotationY(yaw));
}

namespace {

// The view matrix of a camera at Eye whose forward (depth) axis is Z.
Matrix ViewFromForward(const Vector3& eye, const Vector3& z, const Vector3& up) {
  // Up need not be perpendicular to z, but must not be parallel to it: the cross product would be
  // zero, and the x and y columns with it.
  const Vector3 x = Vec3Normalize(Vec3Cross(up, z));
  // Needs no normalising, as z and x are perpendicular unit vectors.
  const Vector3 y = Vec3Cross(z, x);
  Matrix r = MatrixIdentity();
  // The camera axes fill columns, not rows, so that a row vector times the matrix yields its dot
  // product with each axis.
  r.m[0][0] = x.X;
  r.m[1][0] = x.Y;
  r.m[2][0] = x.Z;
  r.m[0][1] = y.X;
  r.m[1][1] = y.Y;
  r.m[2][1] = y.Z;
  r.m[0][2] = z.X;
  r.m[1][2] = z.Y;
  r.m[2][2] = z.Z;
  // Moves the eye to the origin, measured along the camera's own axes. With the eye at (0, 0, -5)
  // and z = (0, 0, 1), m[3][2] is 5, so the world origin lies at depth 5.
  r.m[3][0] = -Vec3Dot(x, eye);
  r.m[3][1] = -Vec3Dot(y, eye);
  r.m[3][2] = -Vec3Dot(z, eye);
  return r;
}

}  // namespace

Matrix MatrixLookAtLH(const Vector3& eye, const Vector3& at, const Vector3& up) {
  return ViewFromForward(eye, Vec3Normalize({at.X - eye.X, at.Y - eye.Y, at.Z - eye.Z}), up);
}

// The depth axis points from the target back to the eye, so what the camera sees has negative z,
// as MatrixPerspectiveRH expects.
Matrix MatrixLookAtRH(const Vector3& eye, const Vector3& at, const Vector3& up) {
  // The left-handed view looking the other way, with x mirrored.
  return ViewFromForward(eye, Vec3Normalize({eye.X - at.X, eye.Y - at.Y, eye.Z - at.Z}), up);
}

// w and h are the view's size on the near plane. Since w out is -z, z = -zn maps to depth 0 and z
// = -zf to depth 1 after the division.
Matrix MatrixPerspectiveRH(float w, float h, float zn, float zf) {
  Matrix r{};
  r.m[0][0] = 2.0f * zn / w;
  r.m[1][1] = 2.0f * zn / h;
  r.m[2][2] = zf / (zn - zf);
  r.m[2][3] = -1.0f;
  r.m[3][2] = zn * zf / (zn - zf);
  return r;
}

// fovy is the full vertical angle and aspect is width over height. With zn = 1 and zf = 101,
// m[2][2] is 1.01 and m[3][2] is -1.01: z = 1 gives 0, and z = 101 gives 101, which divided by w =
// 101 is 1.
Matrix MatrixPerspectiveFovLH(float fovy, float aspect, float zn, float zf) {
  Matrix r{};
  const float ys = 1.0f / std::tan(fovy / 2.0f);
  r.m[0][0] = ys / aspect;
  r.m[1][1] = ys;
  r.m[2][2] = zf / (zf - zn);
  r.m[2][3] = 1.0f;
  r.m[3][2] = -zn * zf / (zf - zn);
  return r;
}

// Same depth mapping as MatrixPerspectiveFovLH, but sized by the width and height of the near
// plane instead of an angle.
Matrix MatrixPerspectiveLH(float w, float h, float zn, float zf) {
  Matrix r{};
  r.m[0][0] = 2.0f * zn / w;
  r.m[1][1] = 2.0f * zn / h;
  r.m[2][2] = zf / (zf - zn);
  r.m[2][3] = 1.0f;
  r.m[3][2] = zn * zf / (zn - zf);
  return r;
}

// The last column stays that of the identity, so w remains 1 and depth runs linearly from 0 at zn
// to 1 at zf.
Matrix MatrixOrthoLH(float w, float h, float zn, float zf) {
  Matrix r = MatrixIdentity();
  r.m[0][0] = 2.0f / w;
  r.m[1][1] = 2.0f / h;
  r.m[2][2] = 1.0f / (zf - zn);
  r.m[3][2] = zn / (zn - zf);
  return r;
}

// Maps l to -1 and r_ to 1, b to -1 and t to 1. With l = 0 and r_ = 640, x = 320 becomes 320 * 2 /
// 640 - 1 = 0. Passing t = 0 and b = 480 makes y grow downwards, as in pixel coordinates.
Matrix MatrixOrthoOffCenterLH(float l, float r_, float b, float t, float zn, float zf) {
  Matrix r = MatrixIdentity();
  r.m[0][0] = 2.0f / (r_ - l);
  r.m[1][1] = 2.0f / (t - b);
  r.m[2][2] = 1.0f / (zf - zn);
  r.m[3][0] = (l + r_) / (l - r_);
  r.m[3][1] = (t + b) / (b - t);
  r.m[3][2] = zn / (zn - zf);
  return r;
}

Vector4 Vec4Transform(const Vector4& v, const Matrix& m) {
  return {v.X * m.m[0][0] + v.Y * m.m[1][0] + v.Z * m.m[2][0] + v.W * m.m[3][0],
          v.X * m.m[0][1] + v.Y * m.m[1][1] + v.Z * m.m[2][1] + v.W * m.m[3][1],
          v.X * m.m[0][2] + v.Y * m.m[1][2] + v.Z * m.m[2][2] + v.W * m.m[3][2],
          v.X * m.m[0][3] + v.Y * m.m[1][3] + v.Z * m.m[2][3] + v.W * m.m[3][3]};
}

Vector4 Vec3Transform(const Vector3& v, const Matrix& m) {
  return Vec4Transform({v.X, v.Y, v.Z, 1.0f}, m);
}

Vector3 Vec3TransformCoord(const Vector3& v, const Matrix& m) {
  const Vector4 r = Vec3Transform(v, m);
  // A point with w = 0 has no finite projection; its coordinates are returned undivided.
  const float w = r.W != 0.0f ? r.W : 1.0f;
  return {r.X / w, r.Y / w, r.Z / w};
}

// Uses the upper 3x3 part only and does not renormalise, so a scaling by 2 doubles the length.
Vector3 Vec3TransformNormal(const Vector3& v, const Matrix& m) {
  return {v.X * m.m[0][0] + v.Y * m.m[1][0] + v.Z * m.m[2][0],
          v.X * m.m[0][1] + v.Y * m.m[1][1] + v.Z * m.m[2][1],
          v.X * m.m[0][2] + v.Y * m.m[1][2] + v.Z * m.m[2][2]};
}

float Vec3Length(const Vector3& v) {
  return std::sqrt(v.X * v.X + v.Y * v.Y + v.Z * v.Z);
}
float Vec3Dot(const Vector3& a, const Vector3& b) {
  return a.X * b.X + a.Y * b.Y + a.Z * b.Z;
}

Vector3 Vec3Cross(const Vector3& a, const Vector3& b) {
  return {a.Y * b.Z - a.Z * b.Y, a.Z * b.X - a.X * b.Z, a.X * b.Y - a.Y * b.X};
}

// A zero vector stays zero instead of becoming NaN; ViewFromForward, QuaternionRotationAxis and
// PlaneFromPoints inherit this.
Vector3 Vec3Normalize(const Vector3& v) {
  const float l = Vec3Length(v);
  if (l == 0.0f) return {0, 0, 0};
  return {v.X / l, v.Y / l, v.Z / l};
}

Vector3 Vec3Lerp(const Vector3& a, const Vector3& b, float s) {
  return {a.X + s * (b.X - a.X), a.Y + s * (b.Y - a.Y), a.Z + s * (b.Z - a.Z)};
}

Quaternion QuaternionIdentity() {
  return {0, 0, 0, 1};
}

// The half angle is needed because a unit quaternion enters the rotation twice: a quarter turn
// about Z gives Z = W = sin(45°) = 0.7071.
Quaternion QuaternionRotationAxis(const Vector3& axis, float angle) {
  const Vector3 n = Vec3Normalize(axis);
  const float s = std::sin(angle / 2.0f);
  return {n.X * s, n.Y * s, n.Z * s, std::cos(angle / 2.0f)};
}

// Expects a pure rotation in the upper 3x3 part, without scaling. Each branch first finds one
// component from the diagonal, with s four times that component, then divides sums or differences
// of mirrored cells by s to get the others.
Quaternion QuaternionRotationMatrix(const Matrix& m) {
  Quaternion q;
  const float trace = m.m[0][0] + m.m[1][1] + m.m[2][2];
  // For a rotation the trace is 4 * W * W - 1, so a positive one means W is above 0.5 in size and
  // s is well away from zero. Otherwise the largest diagonal cell picks the largest of X, Y and Z.
  // A half turn about Z has the diagonal (-1, -1, 1) and trace -1: the last branch gets s = 4, Z =
  // 1 and W = 0.
  if (trace > 0.0f) {
    const float s = std::sqrt(trace + 1.0f) * 2.0f;
    q.W = 0.25f * s;
    q.X = (m.m[1][2] - m.m[2][1]) / s;
    q.Y = (m.m[2][0] - m.m[0][2]) / s;
    q.Z = (m.m[0][1] - m.m[1][0]) / s;
  } else if (m.m[0][0] > m.m[1][1] && m.m[0][0] > m.m[2][2]) {
    const float s = std::sqrt(1.0f + m.m[0][0] - m.m[1][1] - m.m[2][2]) * 2.0f;
    q.W = (m.m[1][2] - m.m[2][1]) / s;
    q.X = 0.25f * s;
    q.Y = (m.m[1][0] + m.m[0][1]) / s;
    q.Z = (m.m[2][0] + m.m[0][2]) / s;
  } else if (m.m[1][1] > m.m[2][2]) {
    const float s = std::sqrt(1.0f + m.m[1][1] - m.m[0][0] - m.m[2][2]) * 2.0f;
    q.W = (m.m[2][0] - m.m[0][2]) / s;
    q.X = (m.m[1][0] + m.m[0][1]) / s;
    q.Y = 0.25f * s;
    q.Z = (m.m[2][1] + m.m[1][2]) / s;
  } else {
    const float s = std::sqrt(1.0f + m.m[2][2] - m.m[0][0] - m.m[1][1]) * 2.0f;
    q.W = (m.m[0][1] - m.m[1][0]) / s;
    q.X = (m.m[2][0] + m.m[0][2]) / s;
    q.Y = (m.m[2][1] + m.m[1][2]) / s;
    q.Z = 0.25f * s;
  }
  return q;
}

// The order matches MatrixMultiply: for unit quaternions, converting the product gives the matrix
// of a times the matrix of b.
Quaternion QuaternionMultiply(const Quaternion& a, const Quaternion& b) {
  // Hamilton product b * a: rotate by a first, then by b.
  return {b.W * a.X + b.X * a.W + b.Y * a.Z - b.Z * a.Y, b.W * a.Y - b.X * a.Z + b.Y * a.W + b.Z * a.X,
          b.W * a.Z + b.X * a.Y - b.Y * a.X + b.Z * a.W, b.W * a.W - b.X * a.X - b.Y * a.Y - b.Z * a.Z};
}

float QuaternionDot(const Quaternion& a, const Quaternion& b) {
  return a.X * b.X + a.Y * b.Y + a.Z * b.Z + a.W * b.W;
}

Quaternion QuaternionNormalize(const Quaternion& q) {
  const float l = std::sqrt(QuaternionDot(q, q));
  // Yields all zeros, not the identity quaternion, though MatrixRotationQuaternion turns it into
  // the identity matrix.
  if (l == 0.0f) return {0, 0, 0, 0};
  return {q.X / l, q.Y / l, q.Z / l, q.W / l};
}

// Undoes the rotation q only when q has unit length.
Quaternion QuaternionConjugate(const Quaternion& q) {
  return {-q.X, -q.Y, -q.Z, q.W};
}

SlerpArc QuaternionSlerpArc(const Quaternion& a, const Quaternion& b) {
  SlerpArc arc;
  float cosom = QuaternionDot(a, b);
  // q and -q are the same rotation, so b is negated through Sign when that makes the arc shorter.
  // Omega then stays within a quarter circle.
  if (cosom < 0.0f) {
    cosom = -cosom;
    arc.Sign = -1.0f;
  }
  // Nearly equal keys keep the default Linear, which avoids dividing by a sine close to 0. It also
  // keeps a dot product rounded to just above 1 away from acos, which would return NaN.
  if (1.0f - cosom > 1e-6f) {
    arc.Linear = false;
    arc.Omega = std::acos(cosom);
    arc.SinOmega = std::sin(arc.Omega);
  }
  return arc;
}

// arc must have been computed from this same pair. Halfway from the identity to a quarter turn
// about Z, Omega is 0.7854 and both weights are 0.3827 / 0.7071 = 0.5412, so Z = 0.5412 * 0.7071 =
// 0.3827, an eighth of a turn.
Quaternion QuaternionSlerpAlong(const Quaternion& a, const Quaternion& b, const SlerpArc& arc, float t) {
  float k0, k1;
  if (!arc.Linear) {
    k0 = std::sin((1.0f - t) * arc.Omega) / arc.SinOmega;
    k1 = std::sin(t * arc.Omega) / arc.SinOmega;
  } else {
    // Plain blending without renormalising; the keys are so close here that the length barely
    // leaves 1.
    k0 = 1.0f - t;
    k1 = t;
  }
  // With Sign -1, t = 1 ends at -b, which is the same rotation as b.
  k1 *= arc.Sign;
  return {k0 * a.X + k1 * b.X, k0 * a.Y + k1 * b.Y, k0 * a.Z + k1 * b.Z, k0 * a.W + k1 * b.W};
}

Quaternion QuaternionSlerp(const Quaternion& a, const Quaternion& b, float t) {
  return QuaternionSlerpAlong(a, b, QuaternionSlerpArc(a, b), t);
}

Vector3 QuaternionRotateVector(const Quaternion& q, const Vector3& v) {
  return Vec3TransformNormal(v, MatrixRotationQuaternion(q));
}

// This and the two axis functions below repeat the row formulas of MatrixRotationQuaternion
// without building the matrix; a change of convention there has to be made here too.
Vector3 QuaternionAxisX(const Quaternion& q) {
  return {1 - 2 * (q.Y * q.Y + q.Z * q.Z), 2 * (q.X * q.Y + q.Z * q.W), 2 * (q.X * q.Z - q.Y * q.W)};
}

Vector3 QuaternionAxisY(const Quaternion& q) {
  return {2 * (q.X * q.Y - q.Z * q.W), 1 - 2 * (q.X * q.X + q.Z * q.Z), 2 * (q.Y * q.Z + q.X * q.W)};
}

Vector3 QuaternionAxisZ(const Quaternion& q) {
  return {2 * (q.X * q.Z + q.Y * q.W), 2 * (q.Y * q.Z - q.X * q.W), 1 - 2 * (q.X * q.X + q.Y * q.Y)};
}

// D is chosen so that PlaneDotCoord gives 0 at p. With p = (0, 3, 0) and n = (0, 1, 0), D is -3,
// and the point (0, 5, 0) gives 2.
Plane PlaneFromPointNormal(const Vector3& p, const Vector3& n) {
  return {n.X, n.Y, n.Z, -Vec3Dot(p, n)};
}

// The order of the points sets the side the normal faces: (0, 0, 0), (1, 0, 0), (0, 1, 0) give +Z,
// and swapping the last two gives -Z. Points on one line give an all-zero plane.
Plane PlaneFromPoints(const Vector3& a, const Vector3& b, const Vector3& c) {
  const Vector3 n =
      Vec3Normalize(Vec3Cross({b.X - a.X, b.Y - a.Y, b.Z - a.Z}, {c.X - a.X, c.Y - a.Y, c.Z - a.Z}));
  return PlaneFromPointNormal(a, n);
}

// D is scaled along with the normal, so the plane stays where it is: (0, 2, 0, -6) becomes (0, 1,
// 0, -3).
Plane PlaneNormalize(const Plane& p) {
  const float l = std::sqrt(p.A * p.A + p.B * p.B + p.C * p.C);
  if (l == 0.0f) return p;
  return {p.A / l, p.B / l, p.C / l, p.D / l};
}

// A signed distance, positive on the side the normal points to, provided the normal has unit
// length; otherwise only the sign is meaningful.
float PlaneDotCoord(const Plane& p, const Vector3& v) {
  return p.A * v.X + p.B * v.Y + p.C * v.Z + p.D;
}

}  // namespace d3dx
