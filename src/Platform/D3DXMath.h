// Our own D3DX-style vector, matrix and quaternion maths: row vectors
// (point x matrix, translation in the fourth row), left-handed projections,
// and D3DX's quaternion product order (Multiply(a, b) rotates by a, then b).
#pragma once
#include <cstdint>

namespace d3dx {

struct Vector2 {
  float X, Y;
};
struct Vector3 {
  float X, Y, Z;
};
struct Vector4 {
  float X, Y, Z, W;
};
struct Quaternion {
  float X, Y, Z, W;
};
struct Plane {
  float A, B, C, D;
};
struct Matrix {
  float m[4][4];
};

constexpr float kPi = 3.14159265358979323846f;

Matrix MatrixIdentity();
bool MatrixIsIdentity(const Matrix& m);
// a x b: applies a first, then b.
Matrix MatrixMultiply(const Matrix& a, const Matrix& b);
Matrix MatrixTranspose(const Matrix& m);
// Inverse; returns false (and leaves out unchanged) when m is singular.
bool MatrixInverse(Matrix& out, float* determinant, const Matrix& m);
float MatrixDeterminant(const Matrix& m);
Matrix MatrixTranslation(float x, float y, float z);
Matrix MatrixScaling(float x, float y, float z);
Matrix MatrixRotationX(float angle);
Matrix MatrixRotationY(float angle);
Matrix MatrixRotationZ(float angle);
Matrix MatrixRotationAxis(const Vector3& axis, float angle);
Matrix MatrixRotationQuaternion(const Quaternion& q);
Matrix MatrixRotationYawPitchRoll(float yaw, float pitch, float roll);
Matrix MatrixLookAtLH(const Vector3& eye, const Vector3& at, const Vector3& up);
Matrix MatrixLookAtRH(const Vector3& eye, const Vector3& at, const Vector3& up);
Matrix MatrixPerspectiveRH(float w, float h, float zn, float zf);
Matrix MatrixPerspectiveFovLH(float fovy, float aspect, float zn, float zf);
Matrix MatrixPerspectiveLH(float w, float h, float zn, float zf);
Matrix MatrixOrthoLH(float w, float h, float zn, float zf);
Matrix MatrixOrthoOffCenterLH(float l, float r, float b, float t, float zn, float zf);

Vector3 Vec3TransformCoord(const Vector3& v, const Matrix& m);   // w divided out
Vector3 Vec3TransformNormal(const Vector3& v, const Matrix& m);  // no translation
Vector4 Vec3Transform(const Vector3& v, const Matrix& m);        // w = 1 in
Vector4 Vec4Transform(const Vector4& v, const Matrix& m);
Vector3 Vec3Normalize(const Vector3& v);
float Vec3Length(const Vector3& v);
float Vec3Dot(const Vector3& a, const Vector3& b);
Vector3 Vec3Cross(const Vector3& a, const Vector3& b);
Vector3 Vec3Lerp(const Vector3& a, const Vector3& b, float s);

Quaternion QuaternionIdentity();
Quaternion QuaternionRotationAxis(const Vector3& axis, float angle);
Quaternion QuaternionRotationMatrix(const Matrix& m);
// D3DX order: the rotation a followed by the rotation b.
Quaternion QuaternionMultiply(const Quaternion& a, const Quaternion& b);
Quaternion QuaternionNormalize(const Quaternion& q);
Quaternion QuaternionConjugate(const Quaternion& q);
float QuaternionDot(const Quaternion& a, const Quaternion& b);
// Spherical interpolation along the shorter arc.
Quaternion QuaternionSlerp(const Quaternion& a, const Quaternion& b, float t);
// The part of a slerp from a to b that does not depend on t, for a pair
// of keys met again and again; QuaternionSlerpAlong then gives exactly
// what QuaternionSlerp gives.
struct SlerpArc {
  float Sign = 1;
  float Omega = 0;
  float SinOmega = 0;
  bool Linear = true;
};
SlerpArc QuaternionSlerpArc(const Quaternion& a, const Quaternion& b);
Quaternion QuaternionSlerpAlong(const Quaternion& a, const Quaternion& b, const SlerpArc& arc, float t);
// Rotates v by the unit quaternion q.
Vector3 QuaternionRotateVector(const Quaternion& q, const Vector3& v);
// The unit axes X, Y and Z rotated by the unit quaternion q: the rows of
// its rotation matrix.
Vector3 QuaternionAxisX(const Quaternion& q);
Vector3 QuaternionAxisY(const Quaternion& q);
Vector3 QuaternionAxisZ(const Quaternion& q);

Plane PlaneFromPointNormal(const Vector3& p, const Vector3& n);
Plane PlaneFromPoints(const Vector3& a, const Vector3& b, const Vector3& c);
Plane PlaneNormalize(const Plane& p);
float PlaneDotCoord(const Plane& p, const Vector3& v);

}  // namespace d3dx
