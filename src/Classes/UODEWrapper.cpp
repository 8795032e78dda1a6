/*
 * Builds ODE bodies with matching mass and geom, turns a model into a static triangle mesh and
 * sorts geoms into collision kinds. The shape constructors fill a dMass and leave the joining to
 * AttachGeom. The mesh constructor gathers the whole frame tree into its arrays before ODE gets
 * their addresses, since later growth could move them.
 */
#include "UODEWrapper.h"

#include "UGModel.h"

// ------------------------------------------------------------ shapes

namespace {

// The body's mass, total or from a density, then its geom attached to it.
template <class Geom>
std::unique_ptr<Geom> AttachGeom(TGameODEBody& Body, const dMass& Mass, std::unique_ptr<Geom> G) {
  Body.SetMass(Mass);
  G->SetBody(&Body);
  // The geom carries the address of its own wrapper. Returning the unique_ptr moves only the
  // pointer, so that address stays valid.
  G->SetData(G.get());
  return G;
}

}  // namespace

TSphere::TSphere(const TODEWorld& World, TODESpace* Space, float Mass, float Radius, bool Total)
    : TGameODEBody(World) {
  dMass m;
  if (Total)
    dMassSetSphereTotal(&m, Mass, Radius);
  else
    dMassSetSphere(&m, Mass, Radius);
  FGeom = AttachGeom(*this, m, std::make_unique<TODESphere>(Space, Radius));
}

TBox::TBox(const TODEWorld& World, TODESpace* Space, float Mass, const TGVector3& ASize, bool Total)
    : TGameODEBody(World), Size(ASize) {
  // As a density, Mass 3 on a box of 2 x 1 x 1 gives a body of mass 6; as a total it stays 3.
  dMass m;
  if (Total)
    dMassSetBoxTotal(&m, Mass, Size.X, Size.Y, Size.Z);
  else
    dMassSetBox(&m, Mass, Size.X, Size.Y, Size.Z);
  FGeom = AttachGeom(*this, m, std::make_unique<TODEBox>(Space, Size.X, Size.Y, Size.Z));
}

// ODE's capsule axis: 3 is the local Z axis.
constexpr int kCapsuleDirection = 3;

TCapsule::TCapsule(const TODEWorld& World, TODESpace& Space, float Mass, float ARadius, float ALength,
                   bool Total)
    : TGameODEBody(World), Radius(ARadius), Length(ALength) {
  // The mass uses the same axis as the geom, local Z; another direction would give an inertia that
  // does not fit the shape. Length leaves out the caps, so radius 1 and length 4 reach 6 from end
  // to end.
  dMass m;
  if (Total)
    dMassSetCapsuleTotal(&m, Mass, kCapsuleDirection, Radius, Length);
  else
    dMassSetCapsule(&m, Mass, kCapsuleDirection, Radius, Length);
  FGeom = AttachGeom(*this, m, std::make_unique<TODECCylinder>(Space, Radius, Length));
}

namespace {

// A quarter turn (by Sign x 90 degrees) about the rotated Y axis of Q.
TGQuaternion QuarterTurnAboutY(const TGQuaternion& Q, float Sign) {
  // A quaternion holds the sine and cosine of half the angle, here 45 degrees, hence the two
  // factors near 0.7071.
  const TGVector3 a = d3dx::QuaternionAxisY(Q);
  const float s = Sign * 0.707106f;
  return {a.X * s, a.Y * s, a.Z * s, 0.70710677f};
}

}  // namespace

// Undoes the turn made by SetQuaternion. A turn about the body's Y axis leaves that axis where it
// is, so both methods find the same one.
TGQuaternion TCapsule::GetQuaternion() const {
  const TGQuaternion q = TGameODEBody::GetQuaternion();
  return d3dx::QuaternionMultiply(q, QuarterTurnAboutY(q, -1));
}

// For the identity the stored rotation is 90 degrees about Y, which lays ODE's Z axis along the
// game's X.
void TCapsule::SetQuaternion(const TGQuaternion& Q) {
  TGameODEBody::SetQuaternion(d3dx::QuaternionMultiply(Q, QuarterTurnAboutY(Q, +1)));
}

// ------------------------------------------------------------ collision mesh

TModelCollisionGeom::TModelCollisionGeom(const TGModel& Model, TODESpace* Space) {
  FVertices.reserve(Model.TotalVertices());
  FIndices.reserve(size_t(Model.TotalFaces()) * 3);
  FNormals.reserve(Model.TotalFaces());
  AddFrame(Model.RootFrame(), d3dx::MatrixIdentity());

  FData = dGeomTriMeshDataCreate();
  // ODE's simple build takes the face normals as an int array of no
  // documented layout; they only serve mesh-against-mesh tests, which the
  // game never makes, so ODE computes what it needs itself.
  dGeomTriMeshDataBuildSimple(FData, FVertices.empty() ? nullptr : FVertices[0].data(), int(FVertices.size()),
                              FIndices.data(), int(FIndices.size()));
  Adopt(dCreateTriMesh(ODEClasses::SpaceID(Space), FData, nullptr, nullptr, nullptr));

  // The box grows from the first vertex, not from zero, so a model lying between x = 5 and x = 8
  // does not get the origin in its bounds.
  if (!FVertices.empty()) {
    FBounds = UGUtils::BoxFromPoint({float(FVertices[0][0]), float(FVertices[0][1]), float(FVertices[0][2])});
    for (const TVertex& v : FVertices) UGUtils::BoxInclude(FBounds, {float(v[0]), float(v[1]), float(v[2])});
  }
  UGUtils::Log("mins: " + UGUtils::Vec3ToStr(FBounds.Min) + ", maxs: " + UGUtils::Vec3ToStr(FBounds.Max));
}

// The base class's destructor would come too late to drop the geom: it runs after this body and
// after the vectors are freed.
TModelCollisionGeom::~TModelCollisionGeom() {
  // The geom reads the mesh data, so it goes first.
  DestroyHandle();
  dGeomTriMeshDataDestroy(FData);
}

void TModelCollisionGeom::AddFrame(const TGXFrame& Frame, const TGMatrix& Parent) {
  const TGMatrix world = d3dx::MatrixMultiply(Frame.Transform, Parent);
  for (int32_t m = 0; m < Frame.MeshCount(); ++m) {
    const TGMesh& mesh = Frame.GetMesh(m);
    // Taken before this mesh's vertices are added: after a mesh of 100 vertices, index 5 of the
    // next becomes 105.
    const dTriIndex base = dTriIndex(FVertices.size());
    for (int32_t i = 0; i < mesh.VertexCount(); ++i) {
      const TGVector3 v = d3dx::Vec3TransformCoord(mesh.GetVertex(i), world);
      FVertices.push_back({v.X, v.Y, v.Z, 0});
    }
    const auto at = [&](uint16_t i) {
      const TVertex& v = FVertices[base + i];
      return TGVector3{float(v[0]), float(v[1]), float(v[2])};
    };
    for (int32_t f = 0; f < mesh.FaceCount(); ++f) {
      const std::array<uint16_t, 3> t = mesh.GetFace(f);
      // All three indices are checked before any is stored or used by the normal, which reads
      // FVertices unchecked.
      for (uint16_t i : t)
        if (i >= mesh.VertexCount())
          UGUtils::RaiseError("TModelCollisionGeom.Create",
                              "Mesh " + mesh.Name + ": face index out of range");
      for (uint16_t i : t) FIndices.push_back(base + i);
      // The points (0,0,0), (1,0,0), (0,1,0) give the normal (0,0,-1).
      TGVector3 n =
          d3dx::Vec3Cross(UGUtils::Vec3Sub(at(t[2]), at(t[1])), UGUtils::Vec3Sub(at(t[1]), at(t[0])));
      UGUtils::Vec3Normalize(n);
      FNormals.push_back({n.X, n.Y, n.Z, 0});
    }
  }
  for (int32_t c = 0; c < Frame.ChildCount(); ++c) AddFrame(Frame.GetChild(c), world);
}

// ------------------------------------------------------------ kinds

uint8_t UODEWrapper::GeomKind(const TODEGeom& Geom) {
  // The tag decides before the body is looked at, so a tagged geom keeps its kind whatever body it
  // is attached to.
  switch (Geom.Tag) {
    case ODEClasses::kTagCleanerPlane:
      return 7;
    case ODEClasses::kTagObstacleBox:
      return 9;
    case ODEClasses::kTagLevelPlane7:
      return 10;
    default:
      break;
  }
  const TGameODEBody* body = GameBody(Geom);
  return body ? body->Kind : 0;
}
