// The physics object layer: one small wrapper per ODE handle. Each wrapper
// creates exactly one ODE object in its constructor and destroys it in its
// destructor. A geom also knows the body it is attached to and carries an
// integer tag, and its ODE user data always points back at its wrapper, so
// the match's collision callback gets from a geom handle to its wrapper, tag
// and body (dGeomGetData). Stepping and joints are made by the callers on the
// handles these wrappers expose.
//
// The game speaks float; ODE here is built in double precision, so values
// are converted at this boundary. Everything that runs per physics step is
// inline and allocates nothing. The library itself is started and stopped by
// ODELibraryGuard (ODELibraryGuard.h), which must outlive every world.
#pragma once
#include <ode/ode.h>

#include <array>
#include <cstdint>

#include "UGUtils.h"

// --- joint parameters, by ODE's own names ---
// The game sets its universal joints' stops, fudge factor, bounce and stop
// ERP/CFM through these. ODE has renumbered its parameters between versions
// (an older numbering would silently set HiVel, FMax, Bounce and CFM
// instead), so the numbers of the ODE we build against are pinned here: a
// different numbering stops the build instead of loosening every ragdoll.
namespace ODEClasses {
constexpr int kParamLoStop = dParamLoStop;
constexpr int kParamHiStop = dParamHiStop;
constexpr int kParamFudgeFactor = dParamFudgeFactor;
constexpr int kParamBounce = dParamBounce;
constexpr int kParamStopERP = dParamStopERP;
constexpr int kParamStopCFM = dParamStopCFM;
constexpr int kParamLoStop2 = dParamLoStop2;
constexpr int kParamHiStop2 = dParamHiStop2;
constexpr int kParamFudgeFactor2 = dParamFudgeFactor2;
constexpr int kParamBounce2 = dParamBounce2;
constexpr int kParamStopERP2 = dParamStopERP2;
constexpr int kParamStopCFM2 = dParamStopCFM2;
static_assert(kParamLoStop == 0 && kParamHiStop == 1 && kParamFudgeFactor == 6 && kParamBounce == 7 &&
                  kParamStopERP == 9 && kParamStopCFM == 10,
              "this ODE numbers its joint parameters differently");
static_assert(kParamLoStop2 == 0x100 + kParamLoStop && kParamHiStop2 == 0x100 + kParamHiStop &&
                  kParamFudgeFactor2 == 0x100 + kParamFudgeFactor && kParamBounce2 == 0x100 + kParamBounce &&
                  kParamStopERP2 == 0x100 + kParamStopERP && kParamStopCFM2 == 0x100 + kParamStopCFM,
              "the second axis' parameters are the first axis' plus 256");

// Geom tags; the collision kinds they stand for are resolved in UODEWrapper.
constexpr int32_t kTagCleanerPlane = 666;  // the corpse cleaner's sweeping plane
constexpr int32_t kTagObstacleBox = 667;   // second and third box of a lane obstacle
constexpr int32_t kTagLevelPlane6 = 668;   // the sixth level boundary plane
constexpr int32_t kTagLevelPlane7 = 669;   // the seventh level boundary plane

// Number of worlds alive; the library guard refuses to close ODE under them.
int32_t LiveWorlds();
}  // namespace ODEClasses

// Four singles of an ODE vector or quaternion (a quaternion in ODE's order
// w, x, y, z).
using TODEFloat4 = std::array<float, 4>;

class TODEWorld {
 public:
  // Raises when the library is not started (no ODELibraryGuard alive).
  TODEWorld();
  ~TODEWorld();
  TODEWorld(const TODEWorld&) = delete;
  TODEWorld& operator=(const TODEWorld&) = delete;

  dWorldID ID() const { return FID; }
  void SetCFM(float Cfm) { dWorldSetCFM(FID, Cfm); }
  void SetERP(float Erp) { dWorldSetERP(FID, Erp); }
  void SetGravity(float X, float Y, float Z) { dWorldSetGravity(FID, X, Y, Z); }

 private:
  dWorldID FID;
};

// The raw body. Only game bodies (TGameODEBody and its shapes) exist, so the
// constructor and destructor are for derived classes; a geom's Body is
// always one of them.
class TODEBody {
 public:
  TODEBody(const TODEBody&) = delete;
  TODEBody& operator=(const TODEBody&) = delete;

  dBodyID ID() const { return FID; }
  void AddForce(float X, float Y, float Z) { dBodyAddForce(FID, X, Y, Z); }
  void AddTorque(float X, float Y, float Z) { dBodyAddTorque(FID, X, Y, Z); }
  void Enable() { dBodyEnable(FID); }
  void Disable() { dBodyDisable(FID); }
  bool IsEnabled() const { return dBodyIsEnabled(FID) == 1; }
  void SetLinearVel(float X, float Y, float Z) { dBodySetLinearVel(FID, X, Y, Z); }
  void SetAngularVel(float X, float Y, float Z) { dBodySetAngularVel(FID, X, Y, Z); }
  void SetMass(const dMass& Mass) { dBodySetMass(FID, &Mass); }
  void SetPosition(float X, float Y, float Z) { dBodySetPosition(FID, X, Y, Z); }
  // ODE's order: w, x, y, z.
  void SetODEQuaternion(const TODEFloat4& Wxyz) {
    const dQuaternion q = {Wxyz[0], Wxyz[1], Wxyz[2], Wxyz[3]};
    dBodySetQuaternion(FID, q);
  }
  bool ConnectedTo(const TODEBody& Other) const { return dAreConnected(FID, Other.FID) == 1; }

  TODEFloat4 ODEPosition() const { return Float4(dBodyGetPosition(FID)); }
  TODEFloat4 ODEQuaternion() const { return Float4(dBodyGetQuaternion(FID)); }
  TODEFloat4 ODELinearVel() const { return Float4(dBodyGetLinearVel(FID)); }
  TODEFloat4 ODEAngularVel() const { return Float4(dBodyGetAngularVel(FID)); }

 protected:
  explicit TODEBody(const TODEWorld& World) : FID(dBodyCreate(World.ID())) {}
  // Not virtual: a body is only ever destroyed as the game body it is.
  ~TODEBody() { dBodyDestroy(FID); }

 private:
  static TODEFloat4 Float4(const dReal* V) { return {float(V[0]), float(V[1]), float(V[2]), float(V[3])}; }
  dBodyID FID;
};

class TODEJointGroup {
 public:
  explicit TODEJointGroup(int32_t MaxSize = 0) : FID(dJointGroupCreate(MaxSize)) {}
  ~TODEJointGroup() { dJointGroupDestroy(FID); }
  TODEJointGroup(const TODEJointGroup&) = delete;
  TODEJointGroup& operator=(const TODEJointGroup&) = delete;

  dJointGroupID ID() const { return FID; }
  void Empty() { dJointGroupEmpty(FID); }

 private:
  dJointGroupID FID;
};

class TODESpace {
 public:
  // A plain space is never made: raises the assertion error that says so.
  TODESpace();
  virtual ~TODESpace() { dSpaceDestroy(FID); }
  TODESpace(const TODESpace&) = delete;
  TODESpace& operator=(const TODESpace&) = delete;

  dSpaceID ID() const { return FID; }
  void Collide(void* Data, dNearCallback* Callback) { dSpaceCollide(FID, Data, Callback); }

 protected:
  explicit TODESpace(dSpaceID ID) : FID(ID) {}

 private:
  dSpaceID FID;
};

class TODESpaceHash : public TODESpace {
 public:
  // A hash space inside Parent's space, or at top level when Parent is null.
  explicit TODESpaceHash(TODESpace* Parent)
      : TODESpace(dHashSpaceCreate(Parent ? Parent->ID() : nullptr)), FParent(Parent), FHashID(ID()) {}

  TODESpace* Parent() const { return FParent; }
  dSpaceID HashID() const { return FHashID; }

 private:
  TODESpace* FParent;
  dSpaceID FHashID;
};

// The base of every geom. Destroyed only as its own kind (the destructor is
// not virtual, so it is protected: nobody owns a geom as a plain TODEGeom).
class TODEGeom {
 public:
  TODEGeom(const TODEGeom&) = delete;
  TODEGeom& operator=(const TODEGeom&) = delete;

  dGeomID ID() const { return FID; }
  // The body the geom is attached to; null for a static geom.
  TODEBody* Body() const { return FBody; }
  void SetBody(TODEBody* ABody) {
    dGeomSetBody(FID, ABody ? ABody->ID() : nullptr);
    FBody = ABody;
  }
  void SetPosition(float X, float Y, float Z) { dGeomSetPosition(FID, X, Y, Z); }
  // The game's quaternion (D3DX order x, y, z, w) into ODE's w, x, y, z.
  void SetQuaternion(const TGQuaternion& Q) {
    const dQuaternion q = {Q.W, Q.X, Q.Y, Q.Z};
    dGeomSetQuaternion(FID, q);
  }
  void SetData(void* Object) { dGeomSetData(FID, Object); }
  // Contacts is an array of MaxContacts dContactGeom records, Skip bytes apart
  // (sizeof(dContact) when they sit inside dContacts).
  int32_t Collide(const TODEGeom& Other, int32_t Flags, dContactGeom* Contacts, int32_t Skip) const {
    return dCollide(FID, Other.FID, Flags, Contacts, Skip);
  }
  // The wrapper of a geom handle (its user data).
  static TODEGeom* FromID(dGeomID ID) { return static_cast<TODEGeom*>(dGeomGetData(ID)); }

  int32_t Tag = 0;

 protected:
  // Takes the new handle and points its user data at this wrapper.
  explicit TODEGeom(dGeomID ID) : FID(ID) { dGeomSetData(FID, this); }
  // For a kind whose handle needs data the kind builds first: it calls Adopt
  // with the handle at the end of its constructor.
  TODEGeom() : FID(nullptr) {}
  void Adopt(dGeomID ID) {
    FID = ID;
    dGeomSetData(FID, this);
  }
  ~TODEGeom() {
    if (FID) dGeomDestroy(FID);
  }
  // For a kind that must destroy its handle before its own data.
  void DestroyHandle() {
    dGeomDestroy(FID);
    FID = nullptr;
  }

 private:
  TODEBody* FBody = nullptr;
  dGeomID FID;
};

namespace ODEClasses {
inline dSpaceID SpaceID(TODESpace* Space) {
  return Space ? Space->ID() : nullptr;
}
}  // namespace ODEClasses

// A sphere; Space may be null (a geom placed inside a geom transform).
class TODESphere : public TODEGeom {
 public:
  TODESphere(TODESpace* Space, float Radius) : TODEGeom(dCreateSphere(ODEClasses::SpaceID(Space), Radius)) {}
  void SetRadius(float Radius) { dGeomSphereSetRadius(ID(), Radius); }
  float GetRadius() const { return float(dGeomSphereGetRadius(ID())); }
};

// A box of side lengths Lx, Ly, Lz; Space may be null.
class TODEBox : public TODEGeom {
 public:
  TODEBox(TODESpace* Space, float Lx, float Ly, float Lz)
      : TODEGeom(dCreateBox(ODEClasses::SpaceID(Space), Lx, Ly, Lz)) {}
  void SetLengths(float Lx, float Ly, float Lz) { dGeomBoxSetLengths(ID(), Lx, Ly, Lz); }
  TGVector3 GetLengths() const {
    dVector3 l;
    dGeomBoxGetLengths(ID(), l);
    return {float(l[0]), float(l[1]), float(l[2])};
  }
};

// The plane A x + B y + C z = D.
class TODEPlane : public TODEGeom {
 public:
  TODEPlane(TODESpace& Space, float A, float B, float C, float D)
      : TODEGeom(dCreatePlane(Space.ID(), A, B, C, D)) {}
  void SetParams(float A, float B, float C, float D) { dGeomPlaneSetParams(ID(), A, B, C, D); }
};

// A capped cylinder (ODE's capsule): Length is the cylinder part without the
// caps, the long axis is the local Z axis.
class TODECCylinder : public TODEGeom {
 public:
  TODECCylinder(TODESpace& Space, float Radius, float Length)
      : TODEGeom(dCreateCapsule(Space.ID(), Radius, Length)) {}
};

// A geom transform: places one inner geom (created outside any space) at an
// offset in its body. Cleanup mode 0 (the lane obstacles' use) leaves the
// inner geom to its own wrapper, whose owner frees both; the transform never
// lets ODE destroy an inner geom that a wrapper still owns.
class TODEGeomTransform : public TODEGeom {
 public:
  explicit TODEGeomTransform(TODESpace& Space);
  ~TODEGeomTransform();
  void SetGeom(TODEGeom* Inner);
  void SetCleanup(int32_t Mode);
  TODEGeom* Inner() const { return FInner; }

 private:
  TODEGeom* FInner = nullptr;
  int32_t FCleanup = 0;
};
