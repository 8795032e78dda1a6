// Models: key look-up and posing, frames and meshes from .x text, skinning,
// the dump round trip and its checks, the "Model" resource's file names and
// abort rules, and drawing on the recording and the GL back end.
#include <SDL.h>
#include <gtest/gtest.h>
#include <strings.h>

#include <cmath>
#include <cstring>
#include <filesystem>

#include "DeviceRigs.h"
#include "FakeResManager.h"
#include "FileIO.h"
#include "GameWindow.h"
#include "RenderDeviceRecording.h"
#include "TestSupport.h"
#include "UGGraphicsDevice.h"
#include "UGModel.h"
#include "UGResManager.h"
#include "UGSeqPool.h"
#include "ValueStream.h"
#include "XFile.h"

namespace {

xfile::XFile ParseX(const std::string& body) {
  const std::string text = "xof 0303txt 0032\n" + body;
  return xfile::XFile::Parse(std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()), "t.x");
}

std::unique_ptr<TGModel> ModelFromX(const std::string& body, const std::string& path = "models/t.x",
                                    bool shadow = false, TGGraphicsDevice* dev = nullptr,
                                    TGAbstractResManager* manager = nullptr) {
  const xfile::XFile f = ParseX(body);
  return std::make_unique<TGModel>(dev, manager, path, shadow, f);
}

std::string ErrorOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const std::exception& e) {
    return e.what();
  }
  return "";
}

void ExpectNear(const TGVector3& a, const TGVector3& b, float eps = 1e-5f) {
  EXPECT_NEAR(a.X, b.X, eps);
  EXPECT_NEAR(a.Y, b.Y, eps);
  EXPECT_NEAR(a.Z, b.Z, eps);
}

TGVector3 Translation(const TGMatrix& m) {
  return {m.m[3][0], m.m[3][1], m.m[3][2]};
}

TGVectorKey VKey(float t, float x) {
  return {t, {x, 0, 0}};
}

TGMatrixKey MKey(float t, float x) {
  TGMatrixKey k{t, d3dx::MatrixTranslation(x, 0, 0)};
  return k;
}

// A quad of 64 x 64 units in the xy plane, textured with "tex.png".
const char* kQuad = R"(
Frame Quad {
  Mesh QuadMesh {
    4; 0;0;0;, 64;0;0;, 64;64;0;, 0;64;0;;
    1; 4;0,1,2,3;;
    MeshMaterialList { 1; 1; 0;; Material { 1;0.5;0;1;; 4; 1;1;1;; 0;0;0;; TextureFilename { "tex.png"; } } }
    MeshTextureCoords { 4; 0;0;, 1;0;, 1;1;, 0;1;; }
  }
})";

// Two bones: Bone0 at the origin, Bone1 one unit up the y axis. Vertex 0
// (0,0,0) follows Bone0, vertex 2 (0,2,0) Bone1, vertex 1 (1,1,0) both
// half and half.
const char* kTwoBones = R"(
Frame Bone0 {
  Frame Bone1 { FrameTransformMatrix { 1,0,0,0, 0,1,0,0, 0,0,1,0, 0,1,0,1;; } }
}
Mesh Arm {
  3; 0;0;0;, 1;1;0;, 0;2;0;;
  1; 3;0,1,2;;
  MeshMaterialList { 1; 1; 0;; Material { 1;1;1;1;; 0; 0;0;0;; 0;0;0;; } }
  XSkinMeshHeader { 2; 2; 2; }
  SkinWeights { "Bone0"; 2; 0,1; 1,0.5; 1,0,0,0, 0,1,0,0, 0,0,1,0, 0,0,0,1;; }
  SkinWeights { "Bone1"; 2; 1,2; 0.5,1; 1,0,0,0, 0,1,0,0, 0,0,1,0, 0,-1,0,1;; }
}
AnimationSet Bend {
  Animation { { Bone1 }
    AnimationKey { 2; 2; 0; 3; 0,1,0;;, 4800; 3; 0,1,0;;; }
    AnimationKey { 0; 2; 0; 4; 1,0,0,0;;, 4800; 4; 0.7071068,0,0,-0.7071068;;; }
  }
})";

TGVector3 SkinnedPosition(const TGMesh& mesh, uint32_t v) {
  return mesh.DXMesh()->Position(v);
}

}  // namespace

// ------------------------------------------------------------ key look-up

TEST(ModelAnimTest, KeyLookupTable) {
  auto model = ModelFromX("Frame F { }");
  TGXFrame& f = *model->RootFrame().FindFrame("F");
  TGXFrameAnim a(f, {MKey(0, 0), MKey(1, 10)}, {}, {}, {VKey(1, 0), VKey(2, 10), VKey(2, 20), VKey(3, 30)});
  struct Case {
    float T;
    float Position;  // x of the interpolated position key
    float Matrix;    // x of the nearest matrix key
  };
  const Case cases[] = {
      {-1, 0, 0},                      // before the first key: the first
      {0.5f, 0, 0},                    // matrix at exactly half: the earlier key
      {0.51f, 0, 10},                  // past half: the later
      {1, 0, 10},                      // at the first position key
      {1.25f, 2.5f, 10}, {2, 10, 10},  // at a time two keys share: the earlier of the pair
      {2.5f, 25, 10},                  // after the shared time: between the second of them and the last
      {3, 30, 10},                     // at the last key
      {7, 30, 10},                     // after the last: the last (no looping)
  };
  for (const Case& c : cases) {
    TGVector3 p;
    TGMatrix m;
    ASSERT_TRUE(a.GetPositionKey(c.T, p));
    ASSERT_TRUE(a.GetMatrixKey(c.T, m));
    EXPECT_FLOAT_EQ(p.X, c.Position) << c.T;
    EXPECT_FLOAT_EQ(m.m[3][0], c.Matrix) << c.T;
  }
  // Keys whose times do not compare (a broken dump) still give a key.
  const float nan = std::nanf("");
  TGXFrameAnim odd(f, {}, {}, {VKey(nan, 4)}, {VKey(nan, 1), VKey(nan, 2)});
  TGVector3 s;
  EXPECT_TRUE(odd.GetScaleKey(0.5f, s));
  EXPECT_FLOAT_EQ(s.X, 4);
  EXPECT_TRUE(odd.GetPositionKey(nan, s));
  d3dx::Quaternion q;
  EXPECT_FALSE(a.GetScaleKey(1, s));
  EXPECT_FALSE(a.GetRotationKey(1, q));
}

// A long list is searched by halving once its times are known to be in
// order; the key found must stay the last one before the time, shared
// times and times exactly on a key included. A list out of order keeps
// the scan from the end.
TEST(ModelAnimTest, LongKeyListsFindTheLastKeyBeforeTheTime) {
  auto model = ModelFromX("Frame F { }");
  TGXFrame& f = *model->RootFrame().FindFrame("F");
  std::vector<TGVectorKey> keys;
  float t = 0;
  for (int i = 0; i < 60; ++i) {
    if (i % 7 != 3) t += 0.5f;  // every seventh key shares the time before it
    keys.push_back(VKey(t, float(i)));
  }
  TGXFrameAnim a(f, {}, {}, {}, keys);
  const auto expected = [&](float T) {
    if (T <= keys.front().Time) return keys.front().Value.X;
    if (T >= keys.back().Time) return keys.back().Value.X;
    size_t k = 0;
    for (size_t i = keys.size() - 2; i >= 1; --i)
      if (T > keys[i].Time) {
        k = i;
        break;
      }
    const float u = (T - keys[k].Time) / (keys[k + 1].Time - keys[k].Time);
    return keys[k].Value.X + (keys[k + 1].Value.X - keys[k].Value.X) * u;
  };
  std::vector<float> times;
  for (const TGVectorKey& k : keys) times.insert(times.end(), {k.Time, k.Time + 0.1f, k.Time - 0.1f});
  for (float T : times) {
    TGVector3 p;
    ASSERT_TRUE(a.GetPositionKey(T, p));
    EXPECT_FLOAT_EQ(p.X, expected(T)) << T;
  }
  TGXFrameAnim odd(f, {}, {}, {}, {VKey(0, 0), VKey(3, 30), VKey(1, 10), VKey(2, 20), VKey(4, 40)});
  for (const auto& [T, x] : {std::pair{0.5f, 5.0f}, {2.5f, 25.0f}, {3.5f, 35.0f}}) {
    TGVector3 p;
    ASSERT_TRUE(odd.GetPositionKey(T, p));
    EXPECT_FLOAT_EQ(p.X, x) << T;
  }
}

// A rotation and position key are put together without the products when
// those would change nothing; the frame must get the very bits the
// products give, negative zeros and zero positions included.
TEST(ModelAnimTest, ComposedKeysMatchTheProductsBitForBit) {
  auto model = ModelFromX("Frame F { }");
  TGXFrame& f = *model->RootFrame().FindFrame("F");
  const float h = std::sqrt(0.5f);
  const d3dx::Quaternion rotations[] = {{0, 0, 0, 1},     {0, 0, h, h},
                                        {-0.0f, 0, 1, 0}, {0.1f, -0.7f, 0.2f, 0.6f},
                                        {0, 0, 0, -1},    {-0.0f, -0.0f, -0.0f, 1}};
  const TGVector3 positions[] = {{0, 0, 0}, {-0.0f, 5, -0.0f}, {1e30f, -3, 0.25f}};
  for (const d3dx::Quaternion& r : rotations)
    for (int withPosition = 0; withPosition < 2; ++withPosition)
      for (const TGVector3& p : positions) {
        // The keys hold the inverse rotation: w is negated on the way out.
        const d3dx::Quaternion stored = {r.X, r.Y, r.Z, -r.W};
        TGXFrameAnim a(f, {}, {{0, stored}}, {},
                       withPosition ? std::vector{TGVectorKey{0, p}} : std::vector<TGVectorKey>{});
        a.Apply(0);
        TGMatrix expect = d3dx::MatrixMultiply(d3dx::MatrixIdentity(), d3dx::MatrixRotationQuaternion(r));
        if (withPosition) expect = d3dx::MatrixMultiply(expect, d3dx::MatrixTranslation(p.X, p.Y, p.Z));
        EXPECT_EQ(std::memcmp(&f.Transform, &expect, sizeof(TGMatrix)), 0)
            << r.X << " " << r.Y << " " << r.Z << " " << r.W << " at " << p.X << " " << p.Y << " " << p.Z;
      }
}

TEST(ModelAnimTest, RotationKeysAreNegatedAndSlerped) {
  auto model = ModelFromX("Frame F { }");
  TGXFrame& f = *model->RootFrame().FindFrame("F");
  // Stored x, y, z, w: identity, and 90 degrees about z the way the files
  // write it (the inverse of the frame's rotation).
  const float h = std::sqrt(0.5f);
  TGXFrameAnim a(f, {}, {{0, {0, 0, 0, 1}}, {1, {0, 0, h, h}}}, {}, {});
  d3dx::Quaternion q;
  ASSERT_TRUE(a.GetRotationKey(0, q));
  EXPECT_FLOAT_EQ(q.W, -1);  // w negated: the same rotation
  a.Apply(0);
  EXPECT_TRUE(d3dx::MatrixIsIdentity(f.Transform));
  // Halfway: slerp gives 45 degrees, w negated.
  ASSERT_TRUE(a.GetRotationKey(0.5f, q));
  EXPECT_NEAR(q.Z, std::sin(d3dx::kPi / 8), 1e-6f);
  EXPECT_NEAR(q.W, -std::cos(d3dx::kPi / 8), 1e-6f);
  // At the end the frame turns x onto -y: (x, y, z, -w) is -90 degrees
  // about z in the row-vector convention.
  a.Apply(1);
  ExpectNear(d3dx::Vec3TransformCoord({1, 0, 0}, f.Transform), {0, -1, 0});
}

TEST(ModelAnimTest, ApplyComposesAndBlends) {
  auto model = ModelFromX("Frame F { FrameTransformMatrix { 0,1,0,0, -1,0,0,0, 0,0,1,0, 5,5,5,1;; } }");
  TGXFrame& f = *model->RootFrame().FindFrame("F");
  TGXFrameAnim pos(f, {}, {}, {}, {VKey(1, 0), VKey(2, 10)});
  f.Locked = true;
  pos.Apply(1.25f);  // a pure translation replaces the file rotation
  EXPECT_FALSE(f.Locked);
  TGMatrix expected = d3dx::MatrixTranslation(2.5f, 0, 0);
  EXPECT_EQ(0, std::memcmp(&f.Transform, &expected, sizeof expected));
  pos.Apply(-3);  // negative time poses at 0, that is the first key
  EXPECT_FLOAT_EQ(f.Transform.m[3][0], 0);

  // Scale then translation: a point scaled around the frame origin, then moved.
  TGXFrameAnim st(f, {}, {}, {{0, {2, 2, 2}}, {1, {4, 4, 4}}}, {VKey(0, 1), VKey(1, 3)});
  st.Apply(0.5f);
  ExpectNear(d3dx::Vec3TransformCoord({1, 0, 0}, f.Transform), {3 + 2, 0, 0});

  // Blends: T1 = T2 is Apply; W = 0 the pose at T1, W = 1 at T2, between lerps.
  TGMatrix at;
  st.ApplyBlended(0.25f, 0.25f, 0.7f);
  at = f.Transform;
  st.Apply(0.25f);
  EXPECT_EQ(0, std::memcmp(&at, &f.Transform, sizeof at));
  st.ApplyBlended(0, 1, 0);
  ExpectNear(Translation(f.Transform), {1, 0, 0});
  st.ApplyBlended(0, 1, 1);
  ExpectNear(Translation(f.Transform), {3, 0, 0});
  st.ApplyBlended(-5, 1, 0.25f);  // -5 counts as 0
  ExpectNear(Translation(f.Transform), {1.5f, 0, 0});

  // Matrix keys blend by taking one side: W of exactly 0.5 takes T2.
  TGXFrameAnim mk(f, {MKey(0, 0), MKey(1, 10)}, {}, {}, {});
  mk.ApplyBlended(0, 1, 0.5f);
  EXPECT_FLOAT_EQ(f.Transform.m[3][0], 10);
  mk.ApplyBlended(0, 1, 0.49f);
  EXPECT_FLOAT_EQ(f.Transform.m[3][0], 0);

  // No keys at all: the frame is left as it is.
  f.Transform = d3dx::MatrixScaling(7, 7, 7);
  TGXFrameAnim empty(f, {}, {}, {}, {});
  empty.Apply(1);
  empty.ApplyBlended(0, 1, 0.5f);
  EXPECT_FLOAT_EQ(f.Transform.m[0][0], 7);
}

TEST(ModelAnimTest, SetFromXFile) {
  auto model = ModelFromX(R"(
Frame A { Frame B { } }
AnimationSet { Animation { { B }
    AnimationKey { 2; 2; 0; 3; 0,0,0;;, 9600; 3; 10,0,0;;; }
    AnimationKey { 1; 0; }
  }
  Animation { AnimationKey { 4; 1; 4800; 16; 1,0,0,0,0,1,0,0,0,0,1,0,0,0,0,1;;; } { A } }
})");
  ASSERT_EQ(model->AnimationSetCount(), 1);
  TGAnimationSet& set = model->GetAnimationSet(0);
  EXPECT_EQ(set.Name, "_UnnamedAnim");
  EXPECT_FLOAT_EQ(set.Length, 2);  // tick 9600 is 2 s, the latest key of all lists
  ASSERT_EQ(set.FrameAnimCount(), 2);
  EXPECT_EQ(set.FindFrameAnim("A"), &set.GetFrameAnim(1));
  EXPECT_EQ(set.FindFrameAnim("B")->ScaleKeys().size(), 0u);  // an AnimationKey without keys is empty
  set.SetTime(0.5f);
  EXPECT_FLOAT_EQ(model->RootFrame().FindFrame("B")->Transform.m[3][0], 2.5f);
  set.BlendTimes(0, 2, 0.5f);
  EXPECT_FLOAT_EQ(model->RootFrame().FindFrame("B")->Transform.m[3][0], 5);
}

TEST(ModelAnimTest, XFileErrors) {
  struct Case {
    const char* Body;
    const char* Error;
  };
  const Case cases[] = {
      {"Frame A { } AnimationSet S { Animation { { A } { A } } }",
       "TGXFrameAnim.Create: Frame already assigned"},
      {"Frame A { } AnimationSet S { Animation { AnimationKey { 0; 0; } } }",
       "TGXFrameAnim.Create: FAffectFrame not assigned"},
      {"Frame A { } AnimationSet S { Animation { { A } AnimationKey { 3; 0; } } }",
       "TGXFrameAnim.Create: Unknown key type \"3\""},
      {"Frame A { } AnimationSet S { Animation { { A } AnimationKey { 2; 1; 0; 2; 1,2;;; } } }",
       "TGXFrameAnim.Create: ChildData.GetData failed"},
      {"AnimationSet S { Animation { { A } } } Frame A { }",
       "TGXFrameAnim.Create: Referenced frame \"A\" not found"},
  };
  for (const Case& c : cases) EXPECT_EQ(ErrorOf([&] { ModelFromX(c.Body); }), c.Error) << c.Body;
}

// ------------------------------------------------------------ frames and meshes

TEST(ModelFrameTest, TreeFromXFile) {
  auto model = ModelFromX(std::string(kQuad) + R"(
Frame { FrameTransformMatrix { 1,0,0,0, 0,1,0,0, 0,0,1,0, 1,2,3,1;; } Frame Leaf { } }
Mesh { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3;0,1,2;; MeshMaterialList { 1; 1; 0;; Material { 1;1;1;1;; 0; 0;0;0;; 0;0;0;; } } }
)",
                          "models\\quad.x");
  TGXFrame& root = model->RootFrame();
  EXPECT_EQ(root.Name, "_RootFrame");
  ASSERT_EQ(root.ChildCount(), 2);
  EXPECT_EQ(root.GetChild(1).Name, "_UnnamedFrame");
  EXPECT_EQ(root.GetMesh(0).Name, "_UnnamedMesh");
  EXPECT_THROW(root.GetChild(2), std::out_of_range);
  TGXFrame& quad = *root.FindFrame("Quad");
  EXPECT_TRUE(d3dx::MatrixIsIdentity(quad.FileMatrix));  // no FrameTransformMatrix
  EXPECT_EQ(model->TextureDir(), "models\\");
  const TGMesh& mesh = model->SafeGetMesh("QuadMesh");
  EXPECT_EQ(mesh.Material(0).TextureFileName, "models\\tex.png");
  EXPECT_EQ(mesh.Material(0).Diffuse, 0xFFFF8000u);
  EXPECT_EQ(mesh.Material(0).Specular, 0x00FFFFFFu);
  EXPECT_FALSE(mesh.IsSkinned());
  EXPECT_EQ(mesh.SubsetCount(), 1u);
  EXPECT_EQ(model->TotalFaces(), 3u);
  EXPECT_EQ(model->TotalVertices(), 7u);
  EXPECT_EQ(ErrorOf([&] { model->SafeGetMesh("quadmesh"); }), "TGModel.SafeGetMesh: Mesh quadmesh not found");

  // A locked frame keeps its Combined; its children follow the kept matrix.
  TGXFrame& unnamed = root.GetChild(1);
  unnamed.Locked = true;
  unnamed.Combined = d3dx::MatrixTranslation(100, 0, 0);
  root.UpdateMatrices(d3dx::MatrixTranslation(0, 0, 10));
  ExpectNear(Translation(unnamed.Combined), {100, 0, 0});
  ExpectNear(Translation(root.FindFrame("Leaf")->Combined), {100, 0, 0});
  ExpectNear(Translation(quad.Combined), {0, 0, 10});
  unnamed.Transform = d3dx::MatrixScaling(2, 2, 2);
  root.ResetTransforms();
  EXPECT_FALSE(unnamed.Locked);
  ExpectNear(Translation(unnamed.Transform), {1, 2, 3});
}

TEST(ModelFrameTest, MeshFailures) {
  auto bones = [](int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += "Frame B" + std::to_string(i) + " { }\n";
    s += "Mesh Many { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3;0,1,2;;\n"
         " MeshMaterialList { 1; 1; 0;; Material { 1;1;1;1;; 0; 0;0;0;; 0;0;0;; } }\n";
    for (int i = 0; i < n; ++i)
      s += " SkinWeights { \"B" + std::to_string(i) + "\"; 1; 0; 1; 1,0,0,0,0,1,0,0,0,0,1,0,0,0,0,1;; }\n";
    return s + "}";
  };
  EXPECT_EQ(ErrorOf([&] { ModelFromX(bones(64)); }), "");
  EXPECT_EQ(ErrorOf([&] { ModelFromX(bones(65)); }), "TGMesh.Create: Mesh \"Many\" has 65 bones");
  EXPECT_EQ(ErrorOf([&] { ModelFromX("Mesh M { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3;0,1,2;; }"); }),
            "TMesh.Create: No materials data!");
  EXPECT_EQ(ErrorOf([&] { ModelFromX("Mesh M { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3;0,1,7;; }"); }),
            "TMesh.Create: D3DXLoadSkinMeshFromXof failed with D3DXERR_INVALIDDATA");
  std::string noBone1 = kTwoBones;
  noBone1 = noBone1.substr(0, noBone1.find("AnimationSet"));
  noBone1.replace(noBone1.find("Bone1 {"), 5, "BoneX");
  EXPECT_EQ(ErrorOf([&] { ModelFromX(noBone1); }), "TGMesh.FindBones: Cannot find frame <Bone1>");
  auto model = ModelFromX(kQuad);
  TGMesh& m = model->SafeGetMesh("QuadMesh");
  m.SetTexture(0, "other.png");
  EXPECT_EQ(m.Material(0).TextureFileName, "other.png");
  EXPECT_EQ(ErrorOf([&] { m.SetTexture(1, "x"); }),
            "TGMesh.SetTexture: Mesh QuadMesh dont have material with id 1 (1 total )");
  m.SetDiffuse(0, 0x60FFFFFFu);
  EXPECT_EQ(m.Material(0).Diffuse, 0x60FFFFFFu);
  EXPECT_EQ(ErrorOf([&] { m.SetDiffuse(-1, 0); }),
            "TGMesh.SetDiffuse: Mesh QuadMesh dont have material with id -1 (1 total )");
}

TEST(ModelFrameTest, EdgeInfo) {
  // Two triangles sharing 0-2 in opposite directions, and a third using 1-2
  // in the same direction as the second face does.
  auto model = ModelFromX(R"(Mesh E { 4; 0;0;0;, 1;0;0;, 1;1;0;, 0;1;0;; 3; 3;0,1,2;, 3;0,2,3;, 3;1,2,3;;
    MeshMaterialList { 1; 1; 0;; Material { 1;1;1;1;; 0; 0;0;0;; 0;0;0;; } } })",
                          "e.x", true);
  const auto& edges = model->SafeGetMesh("E").Edges();
  // Face 0 adds 01 12 20; face 1 joins 02 onto 20 and adds 23 30; face 2
  // adds 12 and 23 again (same direction: new edges) and 31.
  ASSERT_EQ(edges.size(), 8u);
  EXPECT_EQ(edges[2].A, 2);
  EXPECT_EQ(edges[2].B, 0);
  EXPECT_EQ(edges[2].Face1, 0);
  EXPECT_EQ(edges[2].Face2, 1);
  int twice12 = 0;
  for (const TGEdgeRec& e : edges) twice12 += e.A == 1 && e.B == 2;
  EXPECT_EQ(twice12, 2);
  EXPECT_EQ(edges[5].Face1, 2);
  EXPECT_EQ(edges[5].Face2, -1);

  // The shadow limit: 10000 faces are allowed, 10001 fail.
  auto faces = [](int n) {
    std::string s = "Mesh Big { 3; 0;0;0;, 1;0;0;, 0;1;0;; " + std::to_string(n) + ";";
    for (int i = 0; i < n; ++i) s += std::string(i ? "," : "") + " 3;0,1,2;";
    return s + "; MeshMaterialList { 1; 1; 0;; Material { 1;1;1;1;; 0; 0;0;0;; 0;0;0;; } } }";
  };
  EXPECT_EQ(ErrorOf([&] { ModelFromX(faces(10000), "b.x", true); }), "");
  EXPECT_EQ(ErrorOf([&] { ModelFromX(faces(10001), "b.x", true); }),
            "TGMesh.GenerateEdgeInfo: FaceCount > MAX_SHADOW_FACES");
  EXPECT_EQ(ErrorOf([&] { ModelFromX(faces(10001), "b.x", false); }), "");
  // A skinned mesh builds its edges from its skin mesh.
  auto skinned = ModelFromX(kTwoBones, "s.x", true);
  EXPECT_EQ(skinned->SafeGetMesh("Arm").Edges().size(), 3u);
}

TEST(ModelSkinTest, TwoBoneBend) {
  auto model = ModelFromX(kTwoBones);
  TGMesh& arm = model->SafeGetMesh("Arm");
  ASSERT_TRUE(arm.IsSkinned());
  // Bind pose: the file pose gives the bind positions back.
  model->RootFrame().UpdateMatrices(d3dx::MatrixIdentity());
  arm.UpdateSkin();
  ExpectNear(SkinnedPosition(arm, 2), {0, 2, 0});
  // Bone1 turned 90 degrees about z at its joint (0,1,0): the tip (0,2,0)
  // swings to (-1,1,0); the blended vertex (1,1,0) lands halfway between
  // its Bone0 position (1,1,0) and its Bone1 position (0,2,0).
  TGXFrame& bone1 = *model->RootFrame().FindFrame("Bone1");
  bone1.Transform =
      d3dx::MatrixMultiply(d3dx::MatrixRotationZ(d3dx::kPi / 2), d3dx::MatrixTranslation(0, 1, 0));
  model->RootFrame().UpdateMatrices(d3dx::MatrixIdentity());
  arm.UpdateSkin();
  ExpectNear(SkinnedPosition(arm, 0), {0, 0, 0});
  ExpectNear(SkinnedPosition(arm, 1), {0.5f, 1.5f, 0});
  ExpectNear(SkinnedPosition(arm, 2), {-1, 1, 0});
  // The same bend from the animation set: its key stores the inverse
  // rotation, w = cos 45, z = -sin 45.
  model->RootFrame().ResetTransforms();
  model->GetAnimationSet(0).SetTime(1);
  model->RootFrame().UpdateMatrices(d3dx::MatrixIdentity());
  arm.UpdateSkin();
  ExpectNear(SkinnedPosition(arm, 2), {-1, 1, 0});
  // After a lost device the drawn mesh is gone and comes back on use.
  model->DeviceLost();
  EXPECT_EQ(arm.DXMesh(), nullptr);
  arm.UpdateSkin();
  ASSERT_NE(arm.DXMesh(), nullptr);
  ExpectNear(SkinnedPosition(arm, 2), {-1, 1, 0});
  // Face and vertex access read the bind pose.
  ExpectNear(arm.GetVertex(2), {0, 2, 0});
  EXPECT_EQ(arm.GetFace(0), (std::array<uint16_t, 3>{0, 1, 2}));
}

// ------------------------------------------------------------ dump

namespace {

std::string DumpOf(const TGModel& m) {
  valuestream::ValueWriter w;
  m.WriteDump(w);
  return w.Take();
}

// Every frame's Combined and every skinned vertex after posing at T.
std::vector<float> PoseOf(TGModel& m, float t) {
  std::vector<float> out;
  m.GetAnimationSet(0).SetTime(t);
  m.RootFrame().UpdateMatrices(d3dx::MatrixIdentity());
  std::function<void(TGXFrame&)> visit = [&](TGXFrame& f) {
    out.insert(out.end(), &f.Combined.m[0][0], &f.Combined.m[0][0] + 16);
    for (int32_t i = 0; i < f.MeshCount(); ++i) {
      TGMesh& mesh = f.GetMesh(i);
      mesh.UpdateSkin();
      for (int32_t v = 0; v < mesh.VertexCount(); ++v) {
        const TGVector3 p = mesh.DXMesh()->Position(static_cast<uint32_t>(v));
        out.insert(out.end(), {p.X, p.Y, p.Z});
      }
    }
    for (int32_t i = 0; i < f.ChildCount(); ++i) visit(f.GetChild(i));
  };
  visit(m.RootFrame());
  return out;
}

const std::filesystem::path kTestChar = std::filesystem::path(ZV_BINARY_DIR) / "data/models/testchar.x";

}  // namespace

TEST(ModelDumpTest, RoundTripPosesTheSame) {
  ASSERT_TRUE(std::filesystem::exists(kTestChar));
  const xfile::XFile f = xfile::XFile::Load(kTestChar);
  TGModel source(nullptr, nullptr, "models/testchar.x", false, f);
  const std::string bytes = DumpOf(source);
  auto back = UGModel::ReadDump(nullptr, bytes, nullptr);
  EXPECT_EQ(back->TextureDir(), "models/");
  EXPECT_EQ(back->TotalFaces(), source.TotalFaces());
  EXPECT_EQ(back->TotalVertices(), source.TotalVertices());
  ASSERT_EQ(back->AnimationSetCount(), 1);
  EXPECT_EQ(back->GetAnimationSet(0).Length, source.GetAnimationSet(0).Length);
  for (float t : {0.0f, 0.7f, 1.9f}) EXPECT_EQ(PoseOf(source, t), PoseOf(*back, t)) << t;
  EXPECT_EQ(DumpOf(*back), bytes);  // written again, byte for byte
  const TGMesh& mesh = back->SafeGetMesh("TestCharMesh");
  EXPECT_EQ(mesh.Material(0).TextureFileName, "models/testchar_skin.png");
  EXPECT_EQ(mesh.BoneCount(), source.SafeGetMesh("TestCharMesh").BoneCount());
}

TEST(ModelDumpTest, ReaderRejectsBrokenDumps) {
  auto model = ModelFromX(std::string(kTwoBones) + kQuad);
  const std::string good = DumpOf(*model);
  ASSERT_NE(UGModel::ReadDump(nullptr, good, nullptr), nullptr);
  // Every cut is a clear error, never a crash.
  for (size_t n = 0; n < good.size(); n += 7)
    EXPECT_THROW(UGModel::ReadDump(nullptr, std::string_view(good).substr(0, n), nullptr), std::exception)
        << n;
  EXPECT_THROW(UGModel::ReadDump(nullptr, good + "x", nullptr), valuestream::StreamReadError);

  // Hand-made meshes: each breaks one rule.
  auto meshDump = [](int32_t faces, int32_t vertices, int32_t bones, uint16_t index, uint32_t attrib,
                     int32_t claimedFaces = -1) {
    valuestream::ValueWriter w;
    w.WriteString("");
    w.WriteInteger(faces);
    w.WriteInteger(vertices);
    w.WriteString("_RootFrame");
    const TGMatrix id = d3dx::MatrixIdentity();
    w.WriteRaw(&id, 64);
    w.WriteInteger(1);
    w.WriteString("M");
    w.WriteInteger(claimedFaces >= 0 ? claimedFaces : faces);
    w.WriteInteger(vertices);
    w.WriteInteger(bones);
    w.WriteInteger(1);
    w.WriteString("");
    w.WriteInteger(0);
    w.WriteInteger(0);
    w.WriteSingle(0);
    w.WriteInteger(static_cast<int32_t>(xmesh::Fvf::Xyz));
    w.WriteInteger(static_cast<int32_t>(xmesh::MeshOptions::SystemMem));
    w.WriteRaw(std::string(std::min<size_t>(static_cast<size_t>(std::max(vertices, 0)), 4) * 12, '\0'));
    for (int32_t f = 0; f < faces; ++f) {
      const uint16_t idx[3] = {0, 1, index};
      w.WriteRaw(idx, 6);
    }
    for (int32_t f = 0; f < faces; ++f) w.WriteRaw(&attrib, 4);
    w.WriteInteger(0);  // children
    w.WriteInteger(0);  // sets
    return w.Take();
  };
  EXPECT_NE(UGModel::ReadDump(nullptr, meshDump(1, 3, 0, 2, 0), nullptr), nullptr);
  struct Case {
    std::string Bytes;
    const char* Why;
  };
  const Case cases[] = {
      {meshDump(1, 3, 0, 3, 0), "index 3 beyond its vertices"},
      {meshDump(1, 3, 0, 2, 1), "face material 1 out of range"},
      {meshDump(1, 65536, 0, 2, 0), "65536 vertices"},
      {meshDump(1, -1, 0, 2, 0), "negative"},
      {meshDump(1, 3, 0, 2, 0, 1000000), "faces do not fit"},
      {meshDump(1, 3, 65, 2, 0), "65 bones"},
      {meshDump(1, 3, 1, 2, 0), ""},  // bone entries missing
  };
  for (const Case& c : cases) {
    const std::string e = ErrorOf([&] { UGModel::ReadDump(nullptr, c.Bytes, nullptr); });
    EXPECT_NE(e, "") << c.Why;
    EXPECT_NE(e.find(c.Why), std::string::npos) << e;
  }
}

// ------------------------------------------------------------ the resource

namespace {

struct ResRig {
  std::filesystem::path Dir = testsupport::MakeTempDir("model");
  TGResContextRec Context;

  ResRig() {
    std::filesystem::create_directories(Dir / "models");
    std::filesystem::copy_file(kTestChar, Dir / "models/testchar.x");
  }
  void SetGenerate(bool on) {
    Context.Config = UGXML::LoadXML(on ? "<CoreConfig GenerateGFX=\"1\"/>" : "<CoreConfig/>");
  }
  std::unique_ptr<TGModelRes> Load(const std::string& root, const std::string& path = "models/testchar.x") {
    const IGXMLNodePtr node = UGXML::LoadXML("<Resource Type=\"Model\" Id=\"m\" Root=\"" + root +
                                             "\" Path=\"" + path + "\" Shadow=\"1\"/>");
    return std::make_unique<TGModelRes>(Context, node);
  }
};

}  // namespace

TEST(ModelResTest, NamesTable) {
  struct Case {
    const char* Root;
    const char* Path;
    const char* Dump;
    const char* TextureDir;
  };
  const Case cases[] = {
      {"data/", "models/pin/pin.x", "data/models-pin-pin.x.dmp", "models/pin/"},
      {"data", "models/pin/pin.x", "data/models-pin-pin.x.dmp", "models/pin/"},
      {"r/", "a\\b.x", "r/a-b.x.dmp", "a\\"},
      {"r\\", "b.x", "r\\b.x.dmp", ""},
      {"", "b.x", "b.x.dmp", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(UGModel::DumpFileName(c.Root, c.Path), c.Dump);
    EXPECT_EQ(UGModel::TextureDirOf(c.Path), c.TextureDir);
  }
  EXPECT_EQ(UGModel::ModelRoot("data"), "data/");
  EXPECT_EQ(UGModel::ModelRoot(""), "");

  ResRig rig;
  rig.SetGenerate(false);
  const std::string root = rig.Dir.string();
  auto res = rig.Load(root);
  EXPECT_EQ(res->SourceName(), root + "/models/testchar.x");
  EXPECT_EQ(res->DumpName(), root + "/models-testchar.x.dmp");
  EXPECT_EQ(res->TypeName(), "Model");
  EXPECT_EQ(ErrorOf([&] { rig.Load(root, "models/none.x"); }),
            "TGModelRes.CreateFromXML: Model \"" + root + "/models/none.x\" not found");
}

TEST(ModelResTest, DumpWrittenWithGenerationAndUsedWhenPresent) {
  ResRig rig;
  const std::string root = rig.Dir.string() + "/";
  const std::string dump = root + "models-testchar.x.dmp";
  rig.SetGenerate(false);
  auto plain = rig.Load(root);
  EXPECT_FALSE(std::filesystem::exists(dump));  // generation off: nothing written
  EXPECT_FALSE(plain->Model().SafeGetMesh("TestCharMesh").Edges().empty());  // Shadow from .x

  rig.SetGenerate(true);
  auto generated = rig.Load(root);
  ASSERT_TRUE(std::filesystem::exists(dump));
  EXPECT_FALSE(std::filesystem::exists(dump + ".tmp"));
  std::vector<std::string> left;
  for (const auto& e : std::filesystem::directory_iterator(rig.Dir))
    left.push_back(e.path().filename().string());
  EXPECT_EQ(left.size(), 2u);  // the dump and the models folder: no temporary file left

  // The next load reads the dump, even with the source gone; no edge lists.
  std::filesystem::remove(rig.Dir / "models/testchar.x");
  auto fromDump = rig.Load(root);
  EXPECT_TRUE(fromDump->Model().SafeGetMesh("TestCharMesh").Edges().empty());
  EXPECT_FALSE(fromDump->Model().Shadow());
  for (float t : {0.1f, 1.0f, 1.7f}) EXPECT_EQ(PoseOf(generated->Model(), t), PoseOf(fromDump->Model(), t));

  // A dump cut short names itself in the error.
  const std::string bytes = fileio::ReadExistingFile(dump);
  fileio::AtomicWriteFile(dump, bytes.substr(0, bytes.size() / 2));
  const std::string e = ErrorOf([&] { rig.Load(root); });
  EXPECT_EQ(e.rfind(dump + ": ", 0), 0u) << e;
}

TEST(ModelResTest, ASpoiltDumpBesideItsSourceLoadsTheSource) {
  ResRig rig;
  const std::string root = rig.Dir.string() + "/";
  const std::string dump = root + "models-testchar.x.dmp";
  rig.SetGenerate(true);
  auto good = rig.Load(root);
  const std::string whole = fileio::ReadExistingFile(dump);
  for (const bool generate : {false, true}) {
    for (const std::string& spoilt : {whole.substr(0, whole.size() / 2),
                                      std::string("\x06\x03"
                                                  "abc",
                                                  5),
                                      std::string()}) {
      SCOPED_TRACE(std::to_string(generate) + " " + std::to_string(spoilt.size()));
      rig.SetGenerate(generate);
      fileio::AtomicWriteFile(dump, spoilt);
      std::unique_ptr<TGModelRes> res;
      ASSERT_NO_THROW(res = rig.Load(root));
      for (float t : {0.1f, 1.0f, 1.7f}) EXPECT_EQ(PoseOf(res->Model(), t), PoseOf(good->Model(), t));
      EXPECT_FALSE(res->Model().SafeGetMesh("TestCharMesh").Edges().empty());  // loaded from the .x
      // The spoilt dump is gone; a new one only where dumps are written.
      if (generate) {
        EXPECT_EQ(fileio::ReadExistingFile(dump), whole);
      } else {
        EXPECT_FALSE(std::filesystem::exists(dump));
      }
    }
  }
}

TEST(ModelResTest, AbortMatrix) {
  // Abort ends the creation unless the dump is missing and generation is on
  // (then the cache pass builds the dump).
  struct Case {
    bool DumpExists, Generate, Aborts;
  };
  const Case cases[] = {{true, false, true}, {true, true, true}, {false, false, true}, {false, true, false}};
  for (const Case& c : cases) {
    ResRig rig;
    const std::string root = rig.Dir.string() + "/";
    if (c.DumpExists) {
      rig.SetGenerate(true);
      rig.Load(root);
    }
    rig.SetGenerate(c.Generate);
    rig.Context.Abort = true;
    bool aborted = false;
    try {
      rig.Load(root);
    } catch (const TResCreateAbortException&) {
      aborted = true;
    }
    EXPECT_EQ(aborted, c.Aborts) << c.DumpExists << c.Generate;
    EXPECT_TRUE(std::filesystem::exists(root + "models-testchar.x.dmp") == (c.DumpExists || c.Generate));
  }
}

// ------------------------------------------------------------ drawing

namespace {

// A pool holding one sequence of one small frame on a page of Page x Page
// texels; that page is the model's texture.
std::unique_ptr<TGSeqPool> OneSeqPool(TGGraphicsDevice& Dev, const std::string& Seq, IGTexturePtr& Tex,
                                      int32_t Page = 64) {
  TGResContextRec ctx;
  ctx.Device = &Dev;
  auto pool = std::make_unique<TGSeqPool>(ctx, TGPixelFormat::pfA8R8G8B8, Page, Page);
  auto seq = std::make_unique<TGSequence>(Seq);
  seq->AddFrame(TGSprite::CreateInPack(*pool->Pack, 4, 4, true));
  pool->AddSequence(std::move(seq));
  Tex = pool->Pack->GetPage(0);
  return pool;
}

using TFakeManager = testsupport::FakeResManager;

struct DrawRig : testsupport::RecordingRig {
  TFakeManager Manager;
  IGTexturePtr Tex;
  DrawRig() {
    Dev->Initialize({});
    Manager.Items.push_back(OneSeqPool(*Dev, "models/tex", Tex));
    Dev->BeginFrame();
  }
};

}  // namespace

TEST(ModelDrawTest, FindSeqTexture) {
  DrawRig rig;
  EXPECT_EQ(UGModel::FindSeqTexture(&rig.Manager, "models/tex.old.png"), rig.Tex);  // cut at the first "."
  EXPECT_EQ(UGModel::FindSeqTexture(&rig.Manager, "models/tex"), rig.Tex);
  EXPECT_EQ(UGModel::FindSeqTexture(&rig.Manager, "models/wood.png"), nullptr);
  EXPECT_EQ(UGModel::FindSeqTexture(&rig.Manager, ""), nullptr);
  EXPECT_EQ(UGModel::FindSeqTexture(nullptr, "models/tex.png"), nullptr);
}

TEST(ModelDrawTest, TransformsOnTheRecordingDevice) {
  DrawRig rig;
  auto model = ModelFromX(std::string(kQuad) + kTwoBones, "models/q.x", false, rig.Dev.get(), &rig.Manager);
  rig.Rec().ClearLog();
  const int32_t calls = rig.Dev->DrawCalls;
  model->Draw({10, 20, 30}, {0, 0, 0}, 2);
  // Quad frame: world = its Combined (scaled by 2, placed at the position);
  // skinned mesh: identity; after the draw: identity.
  int worlds = 0;
  d3dx::Matrix w;
  for (const rdev::RecordedCall& c : rig.Rec().Calls)
    worlds += c.Kind == rdev::Call::SetTransform && c.A == static_cast<uint32_t>(rdev::TransformKind::World);
  EXPECT_EQ(worlds, 4);  // Quad frame, root frame (the skinned mesh), the mesh itself, the reset
  rig.Rec().GetTransform(rdev::TransformKind::World, w);
  EXPECT_TRUE(d3dx::MatrixIsIdentity(w));
  TGXFrame& quad = *model->RootFrame().FindFrame("Quad");
  ExpectNear(Translation(quad.Combined), {10, 20, 30});
  ExpectNear(d3dx::Vec3TransformCoord({1, 0, 0}, quad.Combined), {12, 20, 30});
  EXPECT_EQ(rig.Rec().Count(rdev::Call::DrawIndexedPrimitive), 2u);
  EXPECT_EQ(rig.Dev->DrawCalls - calls, 2);
  EXPECT_EQ(rig.Dev->ModelPolys, 3);
  EXPECT_EQ(rig.Dev->TotalPolys, 3);
  EXPECT_EQ(rig.Dev->StackDepth(), 0);

  // Scale 0 draws at scale 1.
  model->Draw({0, 0, 0}, {0, 0, 0}, 0);
  ExpectNear(d3dx::Vec3TransformCoord({1, 0, 0}, quad.Combined), {1, 0, 0});

  // The world transform of each frame with meshes is its Combined.
  rig.Rec().ClearLog();
  TGMesh& arm = model->SafeGetMesh("Arm");
  arm.Visible = false;
  model->SafeGetMesh("QuadMesh").Visible = false;
  EXPECT_EQ(model->RootFrame().Draw(), 0);  // hidden meshes draw nothing
  EXPECT_EQ(rig.Rec().Count(rdev::Call::DrawIndexedPrimitive), 0u);
  EXPECT_EQ(rig.Dev->StackDepth(), 0);
  // Only the world transforms of the frames with meshes: no render state.
  EXPECT_EQ(rig.Rec().StateCalls(), rig.Rec().Count(rdev::Call::SetTransform));
}

TEST(ModelDrawTest, StaticMeshAfterASkinnedOneKeepsTheFrameWorld) {
  DrawRig rig;
  // The root frame holds the skinned Arm, then a static prop.
  auto model = ModelFromX(std::string(kTwoBones) + R"(
Mesh Prop { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3;0,1,2;;
  MeshMaterialList { 1; 1; 0;; Material { 1;1;1;1;; 0; 0;0;0;; 0;0;0;; } } })",
                          "models/p.x", false, rig.Dev.get(), &rig.Manager);
  ASSERT_EQ(model->RootFrame().MeshCount(), 2);
  const TGMatrix world = d3dx::MatrixTranslation(5, 6, 7);
  for (bool armVisible : {true, false}) {
    model->SafeGetMesh("Arm").Visible = armVisible;
    model->RootFrame().UpdateMatrices(world);
    rig.Rec().ClearLog();
    EXPECT_EQ(model->RootFrame().Draw(), armVisible ? 2 : 1);
    // The prop was the last to draw: the world is still the root's Combined.
    d3dx::Matrix w;
    rig.Rec().GetTransform(rdev::TransformKind::World, w);
    EXPECT_EQ(0, std::memcmp(&w, &world, sizeof w)) << armVisible;
  }
}

TEST(ModelDrawTest, ShieldIsLitFromTheOtherSide) {
  DrawRig rig;
  for (const char* name : {"Shield", "shield"}) {
    std::string body = kQuad;
    body.replace(body.find("QuadMesh"), 8, name);
    auto model = ModelFromX(body, "models/q.x", false, rig.Dev.get(), &rig.Manager);
    rig.Dev->State.Lighting = true;
    rig.Dev->State.Lights[0].Enabled = true;
    rig.Dev->State.Lights[0].Direction = {0, 0, 1};
    rig.Dev->ApplyState(true);
    rig.Rec().ClearLog();
    model->DrawWithMatrix(d3dx::MatrixIdentity());
    bool negated = false;
    for (const rdev::RecordedCall& c : rig.Rec().Calls) negated |= c.Kind == rdev::Call::SetLight;
    EXPECT_EQ(negated, std::string(name) == "Shield") << name;
    EXPECT_FLOAT_EQ(rig.Dev->State.Lights[0].Direction.Z, 1);  // restored after the draw
    rig.Dev->ApplyState(false);  // the device gets the old light back with the next state
    EXPECT_FLOAT_EQ(rig.Rec().LightAt(0).Direction.Z, 1);
  }
}

TEST(ModelDrawTest, TexturedModelDrawsItsTextureOnGL) {
  testsupport::GLDeviceRig rig(64, 64, "model");
  ASSERT_TRUE(rig.Ok()) << rig.Error;
  TGGraphicsDevice& dev = *rig.Dev;
  {
    TFakeManager manager;
    IGTexturePtr tex;
    manager.Items.push_back(OneSeqPool(dev, "models/tex", tex, 8));
    TGLockedRect lr;
    tex->Lock(nullptr, true, 0, lr);
    for (int y = 0; y < 8; ++y)
      for (int x = 0; x < 8; ++x)
        reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(lr.Bits) + y * lr.Pitch)[x] =
            x < 4 ? 0xFF20C040u : 0xFFC02040u;
    tex->Unlock();
    auto model = ModelFromX(kQuad, "models/q.x", false, &dev, &manager);
    ASSERT_TRUE(dev.BeginFrame());
    dev.Clear(0xFF000000u, 1, 0);
    dev.State.Stages[0].Filter = sfPoint;
    model->DrawWithMatrix(d3dx::MatrixIdentity());
    dev.EndFrame();
    std::shared_ptr<rdev::Surface> bb;
    dev.D3DDevice->GetBackBuffer(bb);
    rdev::LockedRect r;
    ASSERT_EQ(bb->LockRect(r, nullptr, rdev::kLockReadOnly), 0);
    auto pixel = [&](int x, int y) {
      return rdev::DecodePixel(bb->GetDesc().Fmt, static_cast<const uint8_t*>(r.Bits) + y * r.Pitch + x * 4) &
             0xFFFFFFu;
    };
    EXPECT_EQ(pixel(10, 32), 0x20C040u);  // left half of the texture
    EXPECT_EQ(pixel(54, 32), 0xC02040u);  // right half
    bb->UnlockRect();
  }
}

TEST(ModelDrawTest, FacesDrawWithTheirOwnMaterialWhateverTheOrderOfTheList) {
  // The left quad comes first in the file but takes the second material:
  // each subset must draw with the material its faces name.
  const char* twoQuads = R"(
Frame Quads {
  Mesh TwoQuads {
    8; 0;0;0;, 32;0;0;, 32;64;0;, 0;64;0;, 32;0;0;, 64;0;0;, 64;64;0;, 32;64;0;;
    2; 4;0,1,2,3;, 4;4,5,6,7;;
    MeshMaterialList { 2; 2; 1, 0;;
      Material { 1;1;1;1;; 4; 1;1;1;; 0;0;0;; TextureFilename { "green.png"; } }
      Material { 1;1;1;1;; 4; 1;1;1;; 0;0;0;; TextureFilename { "red.png"; } } }
    MeshTextureCoords { 8; 0;0;, 1;0;, 1;1;, 0;1;, 0;0;, 1;0;, 1;1;, 0;1;; }
  }
})";
  testsupport::GLDeviceRig rig(64, 64, "materials");
  ASSERT_TRUE(rig.Ok()) << rig.Error;
  TGGraphicsDevice& dev = *rig.Dev;
  TFakeManager manager;
  for (auto [seq, colour] : {std::pair{"models/green", 0xFF00FF00u}, {"models/red", 0xFFFF0000u}}) {
    IGTexturePtr tex;
    manager.Items.push_back(OneSeqPool(dev, seq, tex, 8));
    TGLockedRect lr;
    tex->Lock(nullptr, true, 0, lr);
    for (int y = 0; y < 8; ++y)
      std::fill_n(reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(lr.Bits) + y * lr.Pitch), 8, colour);
    tex->Unlock();
  }
  auto parsed = ModelFromX(twoQuads, "models/q.x", false, &dev, &manager);
  auto dumped = UGModel::ReadDump(&dev, DumpOf(*parsed), &manager);
  for (TGModel* model : {parsed.get(), dumped.get()}) {
    ASSERT_TRUE(dev.BeginFrame());
    dev.Clear(0xFF000000u, 1, 0);
    model->DrawWithMatrix(d3dx::MatrixIdentity());
    dev.EndFrame();
    std::shared_ptr<rdev::Surface> bb;
    dev.D3DDevice->GetBackBuffer(bb);
    rdev::LockedRect r;
    ASSERT_EQ(bb->LockRect(r, nullptr, rdev::kLockReadOnly), 0);
    auto pixel = [&](int x, int y) {
      return rdev::DecodePixel(bb->GetDesc().Fmt, static_cast<const uint8_t*>(r.Bits) + y * r.Pitch + x * 4) &
             0xFFFFFFu;
    };
    EXPECT_EQ(pixel(10, 32), 0xFF0000u) << (model == dumped.get() ? "dump" : ".x");  // the second material
    EXPECT_EQ(pixel(54, 32), 0x00FF00u) << (model == dumped.get() ? "dump" : ".x");  // the first
    bb->UnlockRect();
  }
}
