// Game physics bodies and the level's collision mesh. A TGameODEBody is the
// body every game object uses: it carries its collision kind and owner and
// speaks the game's vectors, Euler angles and D3DX quaternions (x, y, z, w;
// ODE keeps w, x, y, z). TSphere, TBox and TCapsule pair a body with its geom
// and mass; TModelCollisionGeom turns a whole model into one static
// triangle-mesh geom.
//
// Collision kinds, the words the match's contact rules are written in:
//   0 scene (the level's mesh, boxes and planes; bodies that set no kind)
//   1 collides with nothing   2 ball   3 oily ball   4 ragdoll bone of a quibb
//   5 glove chain sphere      6 glove fist          7 corpse cleaner's plane
//   8 lane obstacle body      9 second and third obstacle box
//   10 seventh level plane    11 piece of a broken sand ball
// A geom's kind comes from its tag first (UODEWrapper::GeomKind).
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "ODEClasses.h"
#include "UGUtils.h"

class TGModel;
class TGXFrame;
class TQuibb;

class TGameODEBody : public TODEBody {
 public:
  explicit TGameODEBody(const TODEWorld& World) : TODEBody(World) {}
  virtual ~TGameODEBody() = default;

  uint8_t Kind = 0;
  // The quibb whose ragdoll this bone is; null for every other body.
  TQuibb* Owner = nullptr;

  // The body's rotation in D3DX order (x, y, z, w).
  virtual TGQuaternion GetQuaternion() const {
    const TODEFloat4 q = ODEQuaternion();
    return {q[1], q[2], q[3], q[0]};
  }
  virtual void SetQuaternion(const TGQuaternion& Q) { SetODEQuaternion({Q.W, Q.X, Q.Y, Q.Z}); }

  // Euler angles in degrees, through the two operations above.
  TGVector3 GetRotation() const { return UGUtils::QuaternionToAngles(GetQuaternion()); }
  void SetRotation(const TGVector3& Angles) { SetQuaternion(UGUtils::AnglesToQuaternion(Angles)); }

  using TODEBody::SetAngularVel;
  using TODEBody::SetLinearVel;
  using TODEBody::SetPosition;
  TGVector3 GetPosition() const { return Vec3(ODEPosition()); }
  TGVector3 GetLinearVel() const { return Vec3(ODELinearVel()); }
  TGVector3 GetAngularVel() const { return Vec3(ODEAngularVel()); }
  void SetPosition(const TGVector3& P) { SetPosition(P.X, P.Y, P.Z); }
  void SetLinearVel(const TGVector3& V) { SetLinearVel(V.X, V.Y, V.Z); }
  void SetAngularVel(const TGVector3& V) { SetAngularVel(V.X, V.Y, V.Z); }

  void SetEnabled(bool Flag) {
    if (Flag)
      Enable();
    else
      Disable();
  }
  void SetGravity(bool Flag) { dBodySetGravityMode(ID(), Flag ? 1 : 0); }
  void SetAutoDisable(bool Flag) { dBodySetAutoDisableFlag(ID(), Flag ? 1 : 0); }
  void SetAutoDisableParams(float LinearThreshold, float AngularThreshold, float Time, int32_t Steps) {
    dBodySetAutoDisableLinearThreshold(ID(), LinearThreshold);
    dBodySetAutoDisableAngularThreshold(ID(), AngularThreshold);
    dBodySetAutoDisableTime(ID(), Time);
    dBodySetAutoDisableSteps(ID(), Steps);
  }

 private:
  static TGVector3 Vec3(const TODEFloat4& V) { return {V[0], V[1], V[2]}; }
};

// The shapes: body, mass and geom of the same size. Mass is the total mass
// when Total is set, else a density. The geom goes before the body.
class TSphere final : public TGameODEBody {
 public:
  TSphere(const TODEWorld& World, TODESpace* Space, float Mass, float Radius, bool Total);
  float GetRadius() const { return FGeom->GetRadius(); }
  TODESphere& Geom() const { return *FGeom; }

 private:
  std::unique_ptr<TODESphere> FGeom;
};

class TBox final : public TGameODEBody {
 public:
  TBox(const TODEWorld& World, TODESpace* Space, float Mass, const TGVector3& ASize, bool Total);
  TODEBox& Geom() const { return *FGeom; }

  TGVector3 Size;

 private:
  std::unique_ptr<TODEBox> FGeom;
};

// ODE's capsule lies along its local Z axis; the game reads and writes a
// capsule's orientation turned a quarter turn about the body's own Y axis,
// so that the game's long axis is X.
class TCapsule final : public TGameODEBody {
 public:
  TCapsule(const TODEWorld& World, TODESpace& Space, float Mass, float ARadius, float ALength, bool Total);
  TGQuaternion GetQuaternion() const override;
  void SetQuaternion(const TGQuaternion& Q) override;
  TODECCylinder& Geom() const { return *FGeom; }

  float Radius;
  float Length;  // the cylinder part, without the caps

 private:
  std::unique_ptr<TODECCylinder> FGeom;
};

// A model as one static triangle mesh: every mesh's vertices in model space
// (frame Transform x parent, from the root), indices offset by the vertices
// before them. ODE reads the arrays in place, so they are filled once, here,
// and never touched while the geom lives.
class TModelCollisionGeom : public TODEGeom {
 public:
  using TVertex = std::array<dReal, 4>;  // ODE's vector; the fourth is unused
  static_assert(sizeof(dTriIndex) == 4, "the mesh indices are 32-bit");

  TModelCollisionGeom(const TGModel& Model, TODESpace* Space);
  ~TModelCollisionGeom();

  const std::vector<TVertex>& Vertices() const { return FVertices; }
  const std::vector<dTriIndex>& Indices() const { return FIndices; }
  // One per triangle: normalize((v2 - v1) x (v1 - v0)), zero for no area.
  const std::vector<TVertex>& Normals() const { return FNormals; }
  TGBox Bounds() const { return FBounds; }

 private:
  void AddFrame(const TGXFrame& Frame, const TGMatrix& Parent);

  std::vector<TVertex> FVertices;
  std::vector<dTriIndex> FIndices;
  std::vector<TVertex> FNormals;
  TGBox FBounds{};
  dTriMeshDataID FData;
};

namespace UODEWrapper {

// The collision kind of a geom: tag 666 gives 7, tag 667 gives 9, tag 669
// gives 10; otherwise its body's Kind; a geom without a body is scene (0).
uint8_t GeomKind(const TODEGeom& Geom);

// The game body a geom is attached to (every body is a game body); null for
// a static geom.
inline TGameODEBody* GameBody(const TODEGeom& Geom) {
  return static_cast<TGameODEBody*>(Geom.Body());
}

}  // namespace UODEWrapper
