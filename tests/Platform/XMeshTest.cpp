#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>

#include "XFile.h"
#include "XMesh.h"

using namespace xmesh;

namespace {

struct Parsed {
  xfile::XFile File;
  LoadedMesh Mesh;
};

Parsed LoadFirstMesh(const std::string& body) {
  const std::string text = "xof 0303txt 0032\n" + body;
  Parsed p{xfile::XFile::Parse(std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()), "m.x"),
           {}};
  for (const auto& o : p.File.Objects())
    if (o->TypeName() == "Mesh") {
      p.Mesh = LoadMeshFromX(*o);
      return p;
    }
  ADD_FAILURE() << "no mesh";
  return p;
}

std::vector<uint16_t> IndicesOf(const Mesh& m) {
  return {m.Indices().begin(), m.Indices().end()};
}

d3dx::Vector3 NormalOf(const Mesh& m, uint32_t v) {
  d3dx::Vector3 n;
  std::memcpy(&n, m.Vertices().data() + v * m.VertexSize() + m.Layout().Normal, 12);
  return n;
}

void ExpectNear(const d3dx::Vector3& a, const d3dx::Vector3& b) {
  EXPECT_NEAR(a.X, b.X, 1e-5f);
  EXPECT_NEAR(a.Y, b.Y, 1e-5f);
  EXPECT_NEAR(a.Z, b.Z, 1e-5f);
}

}  // namespace

// A quad of material 1 and a pentagon of material 0 fan into 2 + 3
// triangles; sorting puts the pentagon's first and the table gives each
// material its faces and vertex range. The short face list is not the case
// here; see the materials test.
TEST(XMeshLoad, FanTriangulationKeepsPolygonMaterials) {
  const auto p = LoadFirstMesh(R"(
Material M0 { 1;1;1;1;; 0; 0;0;0;; 0;0;0;; }
Mesh Shape {
  9; 0;0;0;, 1;0;0;, 1;1;0;, 0;1;0;, 5;0;0;, 6;0;0;, 7;1;0;, 6;2;0;, 5;1;0;;
  2; 4;0,1,2,3;, 5;4,5,6,7,8;;
  MeshMaterialList { 2; 2; 1, 0;; { M0 } Material M1 { 0;1;0;1;; 2; 0;0;0;; 0;0;0;; } }
})");
  const Mesh& m = p.Mesh.Skin->GetMesh();
  EXPECT_EQ(p.Mesh.Name, "Shape");
  ASSERT_EQ(m.FaceCount(), 5u);
  EXPECT_EQ(m.VertexCount(), 9u);
  EXPECT_EQ(m.GetFvf(), Fvf::Xyz);
  EXPECT_EQ(IndicesOf(m), (std::vector<uint16_t>{4, 5, 6, 4, 6, 7, 4, 7, 8, 0, 1, 2, 0, 2, 3}));
  EXPECT_EQ(std::vector<uint32_t>(m.Attributes().begin(), m.Attributes().end()),
            (std::vector<uint32_t>{0, 0, 0, 1, 1}));
  ASSERT_EQ(m.AttributeTable().size(), 2u);
  EXPECT_EQ(m.AttributeTable()[0], (AttributeRange{0, 0, 3, 4, 5}));
  EXPECT_EQ(m.AttributeTable()[1], (AttributeRange{1, 3, 2, 0, 4}));
  EXPECT_EQ(m.FindAttributeRange(1)->FaceStart, 3u);
  EXPECT_EQ(m.FindAttributeRange(2), nullptr);
  ASSERT_EQ(p.Mesh.Materials.size(), 2u);
  EXPECT_EQ(p.Mesh.Materials[0].Diffuse[1], 1.0f);  // the referenced M0
  EXPECT_EQ(p.Mesh.Materials[1].Power, 2.0f);       // the inline M1
  EXPECT_EQ(p.Mesh.Skin->BoneCount(), 0u);
}

// Two triangles folded along the edge 1-2 with a normal each: positions 1
// and 2 get a second vertex; texture coordinates and colours follow their
// position; the adjacency still joins the faces across the split edge.
TEST(XMeshLoad, SplitsVerticesByNormalIndices) {
  const auto p = LoadFirstMesh(R"(
Mesh Fold {
  4; 0;0;0;, 1;0;0;, 0;1;0;, 1;1;1;;
  2; 3;0,1,2;, 3;2,1,3;;
  MeshNormals { 2; 0;0;1;, 0.577;0.577;-0.577;; 2; 3;0,0,0;, 3;1,1,1;; }
  MeshTextureCoords { 4; 0;0;, 1;0;, 0;1;, 1;1;; }
  MeshVertexColors { 2; 1; 1;0;0;1;;, 2; 0;0;1;0.5;;; }
  MeshMaterialList { 1; 1; 0;; Material { 1;1;1;1;; 0; 0;0;0;; 0;0;0;; TextureFilename { "skin.png"; } } }
})");
  const Mesh& m = p.Mesh.Skin->GetMesh();
  EXPECT_EQ(m.GetFvf(), Fvf::Xyz | Fvf::Normal | Fvf::Diffuse | Fvf::Tex1);
  EXPECT_EQ(m.VertexSize(), 36u);
  ASSERT_EQ(m.VertexCount(), 6u);  // 4 positions + duplicates of 2 and 1
  EXPECT_EQ(IndicesOf(m), (std::vector<uint16_t>{0, 1, 2, 4, 5, 3}));
  ExpectNear(m.Position(4), {0, 1, 0});
  ExpectNear(m.Position(5), {1, 0, 0});
  ExpectNear(NormalOf(m, 1), {0, 0, 1});
  ExpectNear(NormalOf(m, 5), {0.577f, 0.577f, -0.577f});
  ExpectNear(NormalOf(m, 3), {0.577f, 0.577f, -0.577f});
  uint32_t color;
  float uv[2];
  std::memcpy(&color, m.Vertices().data() + 5 * 36 + m.Layout().Diffuse, 4);
  std::memcpy(uv, m.Vertices().data() + 5 * 36 + m.Layout().Tex0, 8);
  EXPECT_EQ(color, 0xFFFF0000u);
  EXPECT_EQ(uv[0], 1.0f);
  std::memcpy(&color, m.Vertices().data() + 4 * 36 + m.Layout().Diffuse, 4);
  EXPECT_EQ(color, 0x800000FFu);
  std::memcpy(&color, m.Vertices().data() + 0 * 36 + m.Layout().Diffuse, 4);
  EXPECT_EQ(color, 0xFFFFFFFFu);  // no colour given: white
  EXPECT_EQ(p.Mesh.Adjacency, (std::vector<uint32_t>{kNoFace, 1, kNoFace, 0, kNoFace, kNoFace}));
  EXPECT_EQ(p.Mesh.Materials[0].TextureFilename, "skin.png");
}

// Materials by reference from the top level, a face list shorter than the
// faces (its last entry repeats), and the skin weights of a split position
// reaching every vertex made from it.
TEST(XMeshLoad, MaterialsByReferenceAndInfluencesOnSplitVertices) {
  const auto p = LoadFirstMesh(R"(
Material Skin { 1;0.5;0.25;1;; 10; 1;1;1;; 0;0;0;; TextureFilename { "a.png"; } }
Material Eyes { 0;0;0;1;; 1; 0;0;0;; 0;0;0;; }
Mesh Body {
  4; 0;0;0;, 1;0;0;, 0;1;0;, 1;1;1;;
  3; 3;0,1,2;, 3;2,1,3;, 3;0,2,3;;
  MeshNormals { 2; 0;0;1;, 1;0;0;; 3; 3;0,0,0;, 3;1,1,1;, 3;0,0,1;; }
  MeshMaterialList { 2; 2; 1, 0;; { Skin } { Eyes } }
  XSkinMeshHeader { 2; 2; 2; }
  SkinWeights { "Root"; 2; 0, 2; 1.0, 0.25; 1,0,0,0, 0,1,0,0, 0,0,1,0, 0,0,-1,1;; }
  SkinWeights { "Arm"; 2; 1, 2; 1.0, 0.75; 1,0,0,0, 0,1,0,0, 0,0,1,0, 0,0,0,1;; }
})");
  const Mesh& m = p.Mesh.Skin->GetMesh();
  ASSERT_EQ(p.Mesh.Materials.size(), 2u);
  EXPECT_EQ(p.Mesh.Materials[0].TextureFilename, "a.png");
  EXPECT_EQ(p.Mesh.Materials[1].Power, 1.0f);
  // Faces 1 and 2 take material 0 (face 2 repeats the last entry), face 0 material 1.
  EXPECT_EQ(std::vector<uint32_t>(m.Attributes().begin(), m.Attributes().end()),
            (std::vector<uint32_t>{0, 0, 1}));
  ASSERT_EQ(m.VertexCount(), 6u);  // positions 2 and 1 split off as vertices 4 and 5
  const SkinMesh& s = *p.Mesh.Skin;
  ASSERT_EQ(s.BoneCount(), 2u);
  EXPECT_EQ(s.GetBoneName(1), "Arm");
  EXPECT_EQ(s.GetBoneOffset(0).m[3][2], -1.0f);
  EXPECT_EQ(s.GetBoneInfluence(0).Vertices, (std::vector<uint32_t>{0, 2, 4}));
  EXPECT_EQ(s.GetBoneInfluence(0).Weights, (std::vector<float>{1.0f, 0.25f, 0.25f}));
  EXPECT_EQ(s.GetBoneInfluence(1).Vertices, (std::vector<uint32_t>{1, 5, 2, 4}));
}

TEST(XMeshLoad, BadMeshDataIsAClearError) {
  struct Case {
    const char* Body;
    const char* Expected;
  } cases[] = {
      {"Mesh M { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3;0,1,3;; }", "face 0 uses vertex 3 of 3"},
      {"Mesh M { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 2;0,1;; }", "face 0 has 2 vertices"},
      {"Mesh M { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3;0,1,2;; MeshNormals { 1; 0;0;1;; 1; 3;0,0,1;; } }",
       "normal face 0 uses normal 1"},
      {"Mesh M { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3;0,1,2;; MeshMaterialList { 2; 1; 0;; Material { 1;1;1;1;; "
       "0; "
       "0;0;0;; 0;0;0;; } } }",
       "material list names 2 materials but holds 1"},
      {"Mesh M { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3;0,1,2;; MeshMaterialList { 1; 1; 4;; } }",
       "face 0 has material 4 of 1"},
      {"Mesh M { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3;0,1,2;; SkinWeights { \"B\"; 1; 7; 1; "
       "1,0,0,0,0,1,0,0,0,0,1,0,0,0,0,1;; } }",
       "bone \"B\" weights vertex 7 of 3"},
      {"Mesh M { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3;0,1,2;; MeshTextureCoords { 2; 0;0;, 1;1;; } }",
       "2 texture coordinates for 3 vertices"},
  };
  for (const Case& c : cases) {
    const std::string text = std::string("xof 0303txt 0032\n") + c.Body;
    const auto f =
        xfile::XFile::Parse(std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()), "m.x");
    try {
      LoadMeshFromX(*f.Objects()[0]);
      ADD_FAILURE() << "no error for " << c.Body;
    } catch (const MeshError& e) {
      EXPECT_NE(std::string(e.what()).find(c.Expected), std::string::npos) << e.what();
      EXPECT_NE(std::string(e.what()).find("mesh \"M\" at line 2, column 1"), std::string::npos) << e.what();
    }
  }
}

TEST(XMeshLimits, MoreThan65535VerticesFail) {
  EXPECT_NO_THROW(Mesh(1, 65535, Fvf::Xyz));
  EXPECT_THROW(Mesh(1, 65536, Fvf::Xyz), MeshError);
  // 65535 positions load; splitting one of them by a second normal needs vertex 65536.
  std::string body = "Mesh Big { 65535; ";
  for (int i = 0; i < 65535; ++i) body += "0;0;0;,";
  body.back() = ';';
  body += " 2; 3;0,1,2;, 3;0,2,1;; MeshNormals { 2; 0;0;1;, 0;0;-1;; 2; 3;0,0,0;, 3;1,1,1;; } }";
  const std::string ok = std::string("xof 0303txt 0032\n") + body.substr(0, body.find(" MeshNormals")) + " }";
  const auto fok =
      xfile::XFile::Parse(std::span(reinterpret_cast<const uint8_t*>(ok.data()), ok.size()), "big.x");
  EXPECT_EQ(LoadMeshFromX(*fok.Objects()[0]).Skin->GetMesh().VertexCount(), 65535u);
  const std::string text = "xof 0303txt 0032\n" + body;
  const auto f =
      xfile::XFile::Parse(std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()), "big.x");
  try {
    LoadMeshFromX(*f.Objects()[0]);
    ADD_FAILURE() << "loaded";
  } catch (const MeshError& e) {
    EXPECT_NE(std::string(e.what()).find("more than 65535 vertices"), std::string::npos) << e.what();
  }
}

// A created mesh filled through its locks, as a dump reader does, then
// sorted: faces grouped by attribute with their vertex ranges, adjacency
// renumbered; bad indices and double locks are refused.
TEST(XMeshCreate, LockWriteUnlockAndAttributeSort) {
  Mesh m(4, 8, Fvf::Xyz | Fvf::Normal | Fvf::Tex1);
  EXPECT_EQ(m.VertexSize(), 32u);
  auto v = m.LockVertexBuffer();
  EXPECT_THROW(m.LockVertexBuffer(), MeshError);
  for (uint32_t i = 0; i < 8; ++i) {
    const float p[3] = {static_cast<float>(i), 0, 0};
    std::memcpy(v.data() + i * 32, p, 12);
  }
  m.UnlockVertexBuffer();
  EXPECT_THROW(m.UnlockVertexBuffer(), MeshError);
  EXPECT_EQ(m.VertexRevision(), 1u);
  auto idx = m.LockIndexBuffer();
  const uint16_t tris[12] = {0, 1, 2, 5, 6, 7, 2, 3, 4, 1, 2, 3};
  std::copy(tris, tris + 12, idx.begin());
  m.UnlockIndexBuffer();
  auto attr = m.LockAttributeBuffer();
  const uint32_t ids[4] = {2, 0, 2, 0};
  std::copy(ids, ids + 4, attr.begin());
  m.UnlockAttributeBuffer();
  std::vector<uint32_t> adj = GenerateAdjacency(m);
  EXPECT_EQ(adj, (std::vector<uint32_t>{kNoFace, 3, kNoFace, kNoFace, kNoFace, kNoFace, 3, kNoFace, kNoFace,
                                        0, 2, kNoFace}));
  std::vector<uint32_t> remap;
  m.OptimizeAttrSort(&adj, &remap);
  EXPECT_EQ(remap, (std::vector<uint32_t>{1, 3, 0, 2}));
  EXPECT_EQ(IndicesOf(m), (std::vector<uint16_t>{5, 6, 7, 1, 2, 3, 0, 1, 2, 2, 3, 4}));
  ASSERT_EQ(m.AttributeTable().size(), 2u);
  EXPECT_EQ(m.AttributeTable()[0], (AttributeRange{0, 0, 2, 1, 7}));
  EXPECT_EQ(m.AttributeTable()[1], (AttributeRange{2, 2, 2, 0, 5}));
  EXPECT_EQ(adj, (std::vector<uint32_t>{kNoFace, kNoFace, kNoFace, 2, 3, kNoFace, kNoFace, 1, kNoFace, 1,
                                        kNoFace, kNoFace}));
  // Relocking the attributes drops the stale table.
  m.LockAttributeBuffer();
  m.UnlockAttributeBuffer();
  EXPECT_TRUE(m.AttributeTable().empty());

  auto bad = m.LockIndexBuffer();
  bad[4] = 8;
  try {
    m.UnlockIndexBuffer();
    ADD_FAILURE();
  } catch (const MeshError& e) {
    EXPECT_STREQ(e.what(), "index 8 of face 1 is not below the vertex count 8");
  }
  EXPECT_THROW(Mesh(1, 3, Fvf::Xyz | 0x004), MeshError);  // a blended position: not supported
  EXPECT_THROW(Mesh(1, 3, Fvf::Xyz, MeshOptions::Bit32), MeshError);
}

// Two bones along +Y: the second sits at (0,1,0) and bends 90 degrees about
// Z. The tip follows the bend, the joint vertex weighted half and half stays,
// an influence below the minimum weight is dropped, and a vertex with no
// influence keeps its bind pose.
TEST(XMeshSkin, TwoBoneBend) {
  Mesh bind(1, 5, Fvf::Xyz | Fvf::Normal);
  auto v = bind.LockVertexBuffer();
  const float verts[5][6] = {
      {0, 0, 0, 1, 0, 0}, {0, 1, 0, 1, 0, 0}, {0, 2, 0, 1, 0, 0}, {0, 2, 0, 1, 0, 0}, {3, 3, 3, 0, 0, 1}};
  std::memcpy(v.data(), verts, sizeof verts);
  bind.UnlockVertexBuffer();
  SkinMesh skin(std::move(bind), 2);
  const uint32_t v0[] = {0, 1, 3};
  const float w0[] = {1.0f, 0.5f, 0.2f};  // vertex 3: 0.2 to the root is dropped
  const uint32_t v1[] = {1, 2, 3};
  const float w1[] = {0.5f, 1.0f, 0.8f};
  skin.SetBoneInfluence(0, v0, w0);
  skin.SetBoneInfluence(1, v1, w1);
  skin.SetBoneOffset(1, d3dx::MatrixTranslation(0, -1, 0));
  auto out = skin.GenerateSkinnedMesh(0.3f);
  const d3dx::Matrix frame1 =
      d3dx::MatrixMultiply(d3dx::MatrixRotationZ(d3dx::kPi / 2), d3dx::MatrixTranslation(0, 1, 0));
  const d3dx::Matrix bones[2] = {d3dx::MatrixMultiply(skin.GetBoneOffset(0), d3dx::MatrixIdentity()),
                                 d3dx::MatrixMultiply(skin.GetBoneOffset(1), frame1)};
  skin.UpdateSkinnedMesh(bones, *out);
  ExpectNear(out->Position(0), {0, 0, 0});
  ExpectNear(out->Position(1), {0, 1, 0});
  ExpectNear(out->Position(2), {-1, 1, 0});
  ExpectNear(out->Position(3), {-0.8f, 0.8f, 0});  // weight 0.8 as given, no renormalising
  ExpectNear(out->Position(4), {3, 3, 3});
  ExpectNear(NormalOf(*out, 2), {0, 1, 0});
  ExpectNear(NormalOf(*out, 1), {0.7071068f, 0.7071068f, 0});
  EXPECT_EQ(out->VertexRevision(), 2u);  // generation and one update
  EXPECT_THROW(skin.UpdateSkinnedMesh(std::span(bones, 1), *out), MeshError);
  const uint32_t outOfRange[] = {5};
  const float one[] = {1.0f};
  EXPECT_THROW(skin.SetBoneInfluence(0, outOfRange, one), MeshError);
}

TEST(XMeshLoad, GeneratedTestCharacterLoads) {
  const std::filesystem::path path = std::filesystem::path(ZV_BINARY_DIR) / "data/models/testchar.x";
  ASSERT_TRUE(std::filesystem::exists(path)) << path;
  const auto f = xfile::XFile::Load(path);
  const xfile::DataObject* mesh = f.FindObject("TestCharMesh");
  ASSERT_NE(mesh, nullptr);
  const LoadedMesh m = LoadMeshFromX(*mesh);
  const SkinMesh& s = *m.Skin;
  EXPECT_GE(s.GetMesh().VertexCount(), 200u);
  EXPECT_LE(s.GetMesh().VertexCount(), 1000u);
  ASSERT_GE(s.BoneCount(), 5u);
  bool body1 = false;
  for (uint32_t b = 0; b < s.BoneCount(); ++b) {
    body1 |= s.GetBoneName(b) == "Body1";
    EXPECT_NE(f.FindObject(s.GetBoneName(b)), nullptr) << s.GetBoneName(b);  // every bone names a frame
  }
  EXPECT_TRUE(body1);
  ASSERT_EQ(m.Materials.size(), 1u);
  EXPECT_EQ(m.Materials[0].TextureFilename, "testchar_skin.png");
  // Every vertex is moved by bones whose weights sum to 1.
  std::vector<float> sum(s.GetMesh().VertexCount(), 0);
  for (uint32_t b = 0; b < s.BoneCount(); ++b)
    for (size_t i = 0; i < s.GetBoneInfluence(b).Vertices.size(); ++i)
      sum[s.GetBoneInfluence(b).Vertices[i]] += s.GetBoneInfluence(b).Weights[i];
  for (float w : sum) EXPECT_NEAR(w, 1.0f, 1e-5f);
  int sets = 0;
  for (const auto& o : f.Objects()) sets += o->TypeName() == "AnimationSet";
  EXPECT_EQ(sets, 1);
}

TEST(XMeshClone, KeepsPositionsFirstCoordinatesAndFacesZeroingTheRest) {
  // Position, normal, one coordinate set into position, colour, two sets.
  xmesh::Mesh m(2, 4, xmesh::Fvf::Xyz | xmesh::Fvf::Normal | xmesh::Fvf::Tex1);
  auto v = m.LockVertexBuffer();
  for (uint32_t i = 0; i < 4; ++i) {
    const float rec[8] = {float(i), float(i) + 0.5f, 2, 9, 9, 9, 0.25f * float(i), 0.75f};
    std::memcpy(v.data() + 32 * i, rec, 32);
  }
  m.UnlockVertexBuffer();
  const uint16_t idx[6] = {0, 1, 2, 2, 1, 3};
  std::memcpy(m.LockIndexBuffer().data(), idx, sizeof idx);
  m.UnlockIndexBuffer();
  m.LockAttributeBuffer()[1] = 3;
  m.UnlockAttributeBuffer();
  m.OptimizeAttrSort();

  const auto c = m.CloneMeshFvf(xmesh::MeshOptions::SystemMem, 0x242);
  ASSERT_EQ(c->VertexSize(), 32u);
  for (uint32_t i = 0; i < 4; ++i) {
    float rec[8];
    std::memcpy(rec, c->Vertices().data() + 32 * i, 32);
    EXPECT_EQ(rec[0], float(i));
    EXPECT_EQ(rec[1], float(i) + 0.5f);
    EXPECT_EQ(rec[2], 2);
    uint32_t colour;
    std::memcpy(&colour, &rec[3], 4);
    EXPECT_EQ(colour, 0u);
    EXPECT_EQ(rec[4], 0.25f * float(i));
    EXPECT_EQ(rec[5], 0.75f);
    EXPECT_EQ(rec[6], 0);
    EXPECT_EQ(rec[7], 0);
  }
  EXPECT_TRUE(std::ranges::equal(c->Indices(), m.Indices()));
  EXPECT_TRUE(std::ranges::equal(c->Attributes(), m.Attributes()));
  EXPECT_EQ(c->AttributeTable(), m.AttributeTable());
}

// Faces filled from a file are checked and tabled in one walk: the table
// equals the sort's (runs long enough for the vector path and its tail, a
// range whose vertex span ends in the tail), an index or an id out of range
// leaves a sound, empty mesh, and faces out of order are sorted.
TEST(XMeshCheckedFaces, TableMatchesTheSortAndBadFacesAreRefused) {
  static constexpr uint32_t kVerts = 300;
  const auto make = [](const std::vector<uint32_t>& Ids, const std::vector<uint16_t>& Idx) {
    auto m = std::make_unique<Mesh>(uint32_t(Ids.size()), kVerts, Fvf::Xyz);
    std::copy(Idx.begin(), Idx.end(), m->LockIndexBuffer().begin());
    std::copy(Ids.begin(), Ids.end(), m->LockAttributeBuffer().begin());
    return m;
  };
  std::vector<uint32_t> ids;
  std::vector<uint16_t> idx;
  for (uint32_t f = 0; f < 61; ++f) {
    ids.push_back(f < 7 ? 0 : f < 40 ? 3 : 4);
    for (uint16_t k = 0; k < 3; ++k) idx.push_back(uint16_t((f * 37 + k * 11) % 250 + 20));
  }
  idx.back() = 299;  // the last range's span ends in the plain tail
  idx[3 * 10 + 1] = 5;

  auto sorted = make(ids, idx);
  sorted->UnlockAttributeBuffer();
  sorted->UnlockIndexBuffer();
  sorted->OptimizeAttrSort();
  auto checked = make(ids, idx);
  ASSERT_TRUE(checked->UnlockCheckedFaces(5));
  EXPECT_EQ(checked->AttributeTable(), sorted->AttributeTable());
  ASSERT_EQ(checked->AttributeTable().size(), 3u);
  EXPECT_EQ(checked->AttributeTable()[1].VertexStart, 5u);
  EXPECT_EQ(checked->AttributeTable()[2].VertexStart + checked->AttributeTable()[2].VertexCount, 300u);
  EXPECT_THROW(checked->UnlockCheckedFaces(5), MeshError);  // nothing locked

  struct Case {
    const char* Why;
    size_t Face;
    uint32_t Id;
    uint16_t Index;
    uint32_t Limit;
  } cases[] = {{"an index at the vertex count", 50, 4, kVerts, 5},
               {"an id at the limit", 60, 5, 0, 5},
               {"no materials", 0, 0, 0, 0},
               {"out of order and an index beyond", 3, 9, kVerts + 1, 10}};
  for (const Case& c : cases) {
    std::vector<uint32_t> i2 = ids;
    std::vector<uint16_t> x2 = idx;
    i2[c.Face] = c.Id;
    x2[c.Face * 3] = c.Index ? c.Index : x2[c.Face * 3];
    auto m = make(i2, x2);
    EXPECT_FALSE(m->UnlockCheckedFaces(c.Limit)) << c.Why;
    EXPECT_TRUE(m->AttributeTable().empty()) << c.Why;
    EXPECT_TRUE(std::ranges::all_of(m->Indices(), [](uint16_t i) { return i == 0; })) << c.Why;
  }

  std::vector<uint32_t> shuffled = ids;
  std::swap(shuffled[2], shuffled[45]);
  auto m = make(shuffled, idx);
  ASSERT_TRUE(m->UnlockCheckedFaces(5));
  EXPECT_TRUE(std::ranges::is_sorted(m->Attributes()));
  EXPECT_EQ(m->AttributeTable().size(), 3u);
}
