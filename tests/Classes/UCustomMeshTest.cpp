// Merged lightmap meshes: the merge over plain arrays, the build from two
// models, the cache (reload, spoilt files, unwritable folder) and the draw
// state on the recording back end.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "CoreErrors.h"
#include "CustomMeshRig.h"
#include "DeviceRigs.h"
#include "FileIO.h"
#include "ShippedGameData.h"
#include "TestSupport.h"
#include "UCustomMesh.h"
#include "UGGraphicsDevice.h"

using namespace UCustomMesh;
using testsupport::ErrorOf;

namespace {

// U and V go into the vertex's first coordinate pair. For a lightmap vertex that is the pair the
// merge copies into LU and LV of the result.
TMergedVertex At(float X, float Y, float Z, float U = 0, float V = 0) {
  return {X, Y, Z, 0, U, V, 0, 0};
}

// Counts the writes the file layer is asked for and fails them with Errno.
struct WriteFaults {
  int Writes = 0;
  // At 0 the writes go through and are merely counted; any other value is the error they fail
  // with.
  int Errno = 0;
  // The hook captures this object and reads Errno at each call, so a test may set it after
  // construction. The destructor has to remove the hook, or later writes would reach a dead
  // object.
  WriteFaults() {
    fileio::SetWriteFault([this](const std::string&) {
      ++Writes;
      return Errno;
    });
  }
  ~WriteFaults() { fileio::SetWriteFault(nullptr); }
};

// The device is initialised and its frame open before the meshes are made, so tests can draw at
// once. A grid of Cols by Rows quads has two faces for each quad.
struct Rig : testsupport::RecordingRig {
  std::unique_ptr<testsupport::CustomMeshRig> Mesh;
  explicit Rig(int Cols = 1, int Rows = 1) {
    Dev->Initialize(TGDeviceParamsRec{});
    Dev->BeginFrame();
    Mesh = std::make_unique<testsupport::CustomMeshRig>(testsupport::MakeTempDir("custommesh"), Dev.get(),
                                                        Cols, Rows);
  }
  ~Rig() { Dev->EndFrame(); }
};

}  // namespace

TEST(CustomMeshMerge, QuadAgainstRotatedAndMirroredFacesSplitsTheSharedCornerOnce) {
  // Two faces of a quad share corners 0 and 2; the lightmap gives corner 0
  // two different coordinates, corner 2 the same one twice.
  const TMergedVertex d[] = {At(0, 0, 0), At(1, 0, 0), At(1, 1, 0), At(0, 1, 0)};
  const uint16_t di[] = {0, 1, 2, 0, 2, 3};
  // The first lightmap face starts at diffuse corner 1 and the second runs the other way round, so
  // corners can only be paired by position, not by their order in the face.
  const TMergedVertex l[] = {At(1, 0, 0, 0.2f, 0.1f), At(1, 1, 0, 0.3f, 0.3f), At(0, 0, 0, 0.1f, 0.1f),
                             At(0, 1, 0, 0.6f, 0.7f), At(1, 1, 0, 0.3f, 0.3f), At(0, 0, 0, 0.5f, 0.5f)};
  const uint16_t li[] = {0, 1, 2, 3, 4, 5};  // rotated, then mirrored
  const TMergeResult r = MergeLightmap(d, di, l, li);
  ASSERT_EQ(r.Vertices.size(), 5u);
  EXPECT_EQ(r.Split, 1u);
  EXPECT_TRUE(r.Warnings.empty());
  // Face 0 gives corner 0 the pair (0.1, 0.1). Face 1 wants (0.5, 0.5) there, so a copy is
  // appended as vertex 4 and the fourth index changes from 0 to 4. Corner 2 gets (0.3, 0.3) from
  // both faces and stays shared.
  EXPECT_EQ(r.Indices, (std::vector<uint16_t>{0, 1, 2, 4, 2, 3}));
  for (const TMergedVertex& v : r.Vertices) EXPECT_EQ(v.Color, kLit);
  EXPECT_EQ(r.Vertices[0].LU, 0.1f);
  EXPECT_EQ(r.Vertices[4].LU, 0.5f);
  EXPECT_EQ(r.Vertices[4].X, 0);
  EXPECT_EQ(r.Vertices[1].LU, 0.2f);
  EXPECT_EQ(r.Vertices[2].LV, 0.3f);
  EXPECT_EQ(r.Vertices[3].LV, 0.7f);
}

TEST(CustomMeshMerge, PositionsMatchWithinAThousandth) {
  const TMergedVertex d[] = {At(0, 0, 0), At(1, 0, 0), At(0, 1, 0)};
  const uint16_t i[] = {0, 1, 2};
  // The limit itself still matches: 0.001 is lit, 0.0011 is not.
  for (const auto& [delta, lit] : {std::pair{0.001f, true}, std::pair{0.0011f, false}}) {
    const TMergedVertex l[] = {At(0, 0, delta, 0.5f, 0.5f), At(1, 0, 0), At(0, 1, 0)};
    const TMergeResult r = MergeLightmap(d, i, l, i);
    EXPECT_EQ(r.Vertices[0].Color, lit ? kLit : kUnlit) << delta;
    // Vertex 1 has an exact partner, yet it goes unlit with vertex 0, since a face matches with
    // all three corners or not at all.
    EXPECT_EQ(r.Vertices[1].Color, lit ? kLit : kUnlit) << delta;
    if (lit) {
      EXPECT_TRUE(r.Warnings.empty());
    } else {
      ASSERT_EQ(r.Warnings.size(), 1u);
      EXPECT_EQ(r.Warnings[0],
                "Warning: lightmap face not found for diffuse face [0] (0 0 0 | 1 0 0 | 0 1 0)");
    }
  }
}

TEST(CustomMeshMerge, MoreThan65535VerticesRaise) {
  // The filler vertices belong to no face but still count towards the limit, so the array is full
  // before the merge starts.
  std::vector<TMergedVertex> d(xmesh::kMaxVertices, At(5, 5, 5));
  d[0] = At(0, 0, 0);
  d[1] = At(1, 0, 0);
  d[2] = At(1, 1, 0);
  d[3] = At(0, 1, 0);
  const uint16_t di[] = {0, 1, 2, 0, 2, 3};
  // Corner 0 gets 0.1 from one face and 0.9 from the other, which forces exactly one extra vertex.
  const TMergedVertex l[] = {At(0, 0, 0, 0.1f), At(1, 0, 0), At(1, 1, 0),
                             At(0, 0, 0, 0.9f), At(1, 1, 0), At(0, 1, 0)};
  const uint16_t li[] = {0, 1, 2, 3, 4, 5};
  EXPECT_EQ(ErrorOf([&] { MergeLightmap(d, di, l, li); }),
            "TCustomMesh.LoadFromSrcModels: the merged mesh needs more than 65535 vertices");
  // With one filler fewer the split vertex takes the last free place, and the merge succeeds at
  // exactly the maximum.
  d.pop_back();
  EXPECT_EQ(MergeLightmap(d, di, l, li).Vertices.size(), xmesh::kMaxVertices);
}

TEST(CustomMesh, BuildsFromTheModelsMovedByTheDiffuseFrame) {
  Rig r(2, 1);
  auto cm = r.Mesh->Make("");
  // Without a cache name nothing can be loaded at creation; the merge waits for the first draw.
  EXPECT_EQ(cm->Mesh(), nullptr);
  cm->Draw();
  ASSERT_NE(cm->Mesh(), nullptr);
  EXPECT_EQ(cm->FaceCount(), 4u);
  // Two quads side by side have 3 x 2 corners, and no corner needed a split.
  EXPECT_EQ(cm->VertexCount(), 6u);
  EXPECT_EQ(cm->SubsetCount(), 2u);
  EXPECT_EQ(cm->Mesh()->GetFvf(), kMergedFvf);
  ASSERT_EQ(cm->Materials().size(), 2u);
  EXPECT_EQ(cm->Materials()[1].TextureFileName, "models/wood.png");
  EXPECT_EQ(cm->LightmapTextureName(), "models/light.png");
  float minX = 1e9f;
  for (uint32_t v = 0; v < cm->VertexCount(); ++v) {
    TMergedVertex mv;
    // A merged vertex takes 32 bytes in the buffer, so vertex v starts at byte 32 * v.
    std::memcpy(&mv, cm->Mesh()->Vertices().data() + 32 * v, 32);
    EXPECT_EQ(mv.Color, kLit);
    minX = std::min(minX, mv.X);
    // The lightmap's coordinates follow the unmoved positions.
    EXPECT_NEAR(mv.LU, (mv.X - 10 + 0.5f) / 3, 1e-5f);
  }
  EXPECT_EQ(minX, 10);
}

TEST(CustomMesh, CacheIsWrittenOnceAndReloadsAsBuilt) {
  Rig r(3, 2);
  WriteFaults faults;
  auto first = r.Mesh->Make("levels/test/cm.bin");
  EXPECT_EQ(first->CacheFile(), UGUtils::CacheDir() + "levels/test/cm.bin");
  first->Draw();
  first->Draw();
  // The first draw builds and writes; the second finds the mesh in place and must not write again.
  EXPECT_EQ(faults.Writes, 1);
  ASSERT_TRUE(fileio::FileExists(first->CacheFile()));
  auto second = r.Mesh->Make("levels/test/cm.bin");
  ASSERT_NE(second->Mesh(), nullptr);  // loaded at creation
  EXPECT_EQ(second->FaceCount(), first->FaceCount());
  EXPECT_EQ(second->VertexCount(), first->VertexCount());
  EXPECT_EQ(second->SubsetCount(), first->SubsetCount());
  EXPECT_EQ(second->LightmapTextureName(), first->LightmapTextureName());
  ASSERT_EQ(second->Materials().size(), first->Materials().size());
  EXPECT_EQ(second->Materials()[0].TextureFileName, first->Materials()[0].TextureFileName);
  const auto a = first->Mesh()->Vertices(), b = second->Mesh()->Vertices();
  // Passing both end iterators makes a difference in length fail too, not only a difference in
  // bytes.
  EXPECT_TRUE(std::equal(a.begin(), a.end(), b.begin(), b.end()));
  EXPECT_TRUE(std::ranges::equal(first->Mesh()->Indices(), second->Mesh()->Indices()));
  second->Draw();
  // Drawing a mesh that came from the cache does not write the cache back.
  EXPECT_EQ(faults.Writes, 1);
}

TEST(CustomMesh, SpoiltCachesAreDeletedAndRebuilt) {
  Rig r;
  const std::string path = "spoilt/cm.bin";
  r.Mesh->Make(path)->Draw();
  const std::string file = UGUtils::CacheDir() + path;
  // These bytes are both the source of each spoilt copy and the result every rebuild has to
  // reproduce.
  const std::string good = fileio::ReadExistingFile(file);
  const size_t counts = 4 + 4 + 32;  // magic, version, two stamps
  // Overwrites four bytes in a fresh copy, so each case carries just its own defect.
  auto patched = [&](size_t At, uint32_t V) {
    std::string s = good;
    std::memcpy(s.data() + At, &V, 4);
    return s;
  };
  // Three 4-byte counts and the quad's four 32-byte vertices come first, which puts the indices at
  // 40 + 12 + 128 = 180. The six 2-byte indices fill 12 bytes, so the face materials start at 192.
  const size_t indices = counts + 12 + 4 * 32;
  struct Case {
    const char* Why;
    std::string Bytes;
  } cases[] = {
      {"empty", ""},
      {"truncated", good.substr(0, good.size() - 3)},
      {"wrong magic", patched(0, 0x4D435A5A)},
      {"too many faces", patched(counts, 0x7FFFFFFF)},
      {"too many vertices", patched(counts + 4, 70000)},
      {"an index beyond the vertices", patched(indices, 4)},
      {"a face material beyond the materials", patched(indices + 12, 2)},
      {"a stale stamp", patched(8, 12345)},
      {"a trailing byte", good + "x"},
  };
  for (const Case& c : cases) {
    testsupport::WriteFile(file, c.Bytes);
    auto cm = r.Mesh->Make(path);
    // A rejected file is deleted as soon as the mesh is created, which leaves no mesh. The next
    // draw merges the models again and writes a file equal to the good one byte for byte.
    EXPECT_EQ(cm->Mesh(), nullptr) << c.Why;
    EXPECT_FALSE(fileio::FileExists(file)) << c.Why;
    cm->Draw();
    EXPECT_EQ(cm->FaceCount(), 2u) << c.Why;
    EXPECT_EQ(fileio::ReadExistingFile(file), good) << c.Why;
  }
  // The control: the unpatched bytes are accepted with the same stamps, so the rejections above
  // come from the patches.
  TCacheMesh out;
  std::string problem;
  EXPECT_TRUE(ReadCache(good, StampOf(r.Mesh->Dir / "models/diffuse.x"),
                        StampOf(r.Mesh->Dir / "models/lightmap.x"), out, problem))
      << problem;
}

TEST(CustomMesh, AnUnwritableCacheStillDraws) {
  Rig r;
  WriteFaults faults;
  // EROFS is the error of a read-only file system. The build has to carry on with the mesh in
  // memory.
  faults.Errno = EROFS;
  auto cm = r.Mesh->Make("ro/cm.bin");
  cm->Draw();
  EXPECT_EQ(r.Dev->DrawCalls, 2);
  EXPECT_FALSE(fileio::FileExists(cm->CacheFile()));
  // A cache name must stay inside the cache folder. Climbing out directly, an absolute path and
  // climbing out through a subfolder all give an empty name.
  for (const char* bad : {"../cm.bin", "/tmp/cm.bin", "a/../../cm.bin"})
    EXPECT_EQ(CacheFileName(bad), "") << bad;
}

TEST(CustomMesh, DrawState) {
  // Only 2 and 4 have a modulate operation of their own; 3 falls back to plain modulate.
  for (const auto& [mult, op] : {std::pair{1, rdev::kTopModulate}, std::pair{2, rdev::kTopModulate2x},
                                 std::pair{3, rdev::kTopModulate}, std::pair{4, rdev::kTopModulate4x}}) {
    Rig r(2, 2);
    auto cm = r.Mesh->Make("", mult);
    // Must be set before the draw, or the recording would not hold the vertices looked at below.
    r.Rec().KeepVertices = true;
    cm->Draw();
    EXPECT_EQ(r.Rec().GetTextureStageState(1, rdev::TSS::ColorOp), uint32_t(op)) << mult;
    EXPECT_EQ(r.Dev->DrawCalls, 2);
    // Four quads make eight faces, drawn in one call for each of the two subsets.
    EXPECT_EQ(r.Dev->ModelPolys, 8);
    EXPECT_EQ(r.Dev->TotalPolys, 8);
    // Every state pushed by the draw has been popped again.
    EXPECT_EQ(r.Dev->StackDepth(), 0);
    ASSERT_EQ(r.Rec().Drawn.size(), 2u);
    EXPECT_EQ(r.Rec().Drawn[0].Stride, 32u);
  }
}

TEST(CustomMesh, DrawWalksTheAttributeTableAcrossGaps) {
  Rig r(2, 1);
  const std::string path = "gaps/cm.bin";
  // A cache whose faces use materials 0 and 2 only.
  TCacheData data;
  // Lays out a 3 x 2 grid by column and row: i = 4 gives (1, 1).
  for (int i = 0; i < 6; ++i) data.Vertices.push_back(At(float(i % 3), float(i / 3), 0));
  data.Indices = {0, 1, 4, 0, 4, 3, 1, 2, 5};
  // Faces 0 and 2 use material 2 and face 1 uses material 0. Material 1 exists but has no faces,
  // so it must cause no draw call.
  data.Attributes = {2, 0, 2};
  data.Materials.resize(3);
  testsupport::WriteFile(UGUtils::CacheDir() + path,
                         WriteCache(data, StampOf(r.Mesh->Dir / "models/diffuse.x"),
                                    StampOf(r.Mesh->Dir / "models/lightmap.x")));
  auto cm = r.Mesh->Make(path);
  ASSERT_NE(cm->Mesh(), nullptr);
  EXPECT_EQ(cm->SubsetCount(), 2u);
  r.Rec().KeepVertices = true;
  cm->Draw();
  EXPECT_EQ(r.Dev->DrawCalls, 2);
  ASSERT_EQ(r.Rec().Drawn.size(), 2u);
  // The draws follow the material ids, not the face order of the file. Three vertices of 32 bytes
  // are recorded for each face.
  EXPECT_EQ(r.Rec().Drawn[0].Vertices.size(), 3u * 32);  // id 0: one face
  EXPECT_EQ(r.Rec().Drawn[1].Vertices.size(), 6u * 32);  // id 2: two faces
}

// The shipped pair merges whole: every face finds its lightmap face, the
// resource draws twice as bright and names the baked lightmap.
TEST(CustomMesh, ShippedLaneDemoMergesWithoutUnlitFaces) {
  namespace fs = std::filesystem;
  const fs::path data = fs::path(ZV_BINARY_DIR) / "data";
  testsupport::RecordingRig dev;
  dev.Dev->Initialize(TGDeviceParamsRec{});
  testsupport::ItemResManager manager;
  TGResContextRec context;
  context.Device = dev.Dev.get();
  context.Manager = &manager;
  context.Config = UGXML::LoadXML("<CoreConfig/>");
  for (const char* id : {"LaneDemoDiffuse", "LaneDemoLightmap"}) {
    const std::string file = std::string(id) == "LaneDemoDiffuse" ? "diffuse" : "lightmap";
    // Both models have to be in the manager before the merge, which finds them there by Id.
    manager.Items.push_back(std::make_unique<TGModelRes>(
        context, UGXML::LoadXML("<Resource Type=\"Model\" Id=\"" + std::string(id) + "\" Root=\"" +
                                data.string() + "\" Path=\"models/lanedemo_" + file + ".x\"/>")));
  }
  const std::string element = fileio::ReadExistingFile((data / "levels/LaneDemo.xml").string());
  // Skips whatever precedes the first Resource element, such as an enclosing tag. If there were
  // none, substr would throw.
  TCustomMesh cm(context, UGXML::LoadXML(element.substr(element.find("<Resource"))));
  EXPECT_EQ(cm.ColorMultiplier(), 2);
  cm.LoadFromSrcModels();
  EXPECT_EQ(cm.SubsetCount(), 2u);
  EXPECT_EQ(cm.LightmapTextureName(), "models/lanedemo_light.png");
  for (uint32_t v = 0; v < cm.VertexCount(); ++v) {
    uint32_t colour;
    // The colour follows the three position floats, so it sits 12 bytes into each vertex.
    std::memcpy(&colour, cm.Mesh()->Vertices().data() + 32 * v + 12, 4);
    EXPECT_EQ(colour, kLit) << v;
  }
}

// From a fresh copy of the shipped data the game's root creates the lane
// piece with the set it loads at start; the first draw builds, caches and
// draws it with the baked lightmap, and the next start loads the cache at
// creation.
TEST(CustomMesh, ShippedLaneDemoLoadsAtStartAndDraws) {
  const std::string cache = UGUtils::GameDataPath() + "cache/custommesh/LaneDemo.cm";
  // A cache left by an earlier run would be loaded at creation and break the check that no mesh
  // exists before the first draw. Removing a file that isn't there is no error.
  std::filesystem::remove(cache);
  testsupport::ShippedGameData shipped("custommesh_shipped");
  TGGraphicsDevice& dev = *shipped.Game->Device;
  auto& cm = shipped.Game->Resources->Get<TCustomMesh>("LaneDemo");
  EXPECT_EQ(cm.Mesh(), nullptr);
  ASSERT_TRUE(dev.BeginFrame());
  cm.Draw();
  dev.EndFrame();
  const uint32_t faces = cm.FaceCount();
  EXPECT_GT(faces, 0u);
  // The lane piece is the only thing drawn in this frame, so the device's counters can be compared
  // with its own counts.
  EXPECT_EQ(dev.DrawCalls, int32_t(cm.SubsetCount()));
  EXPECT_EQ(dev.ModelPolys, int32_t(faces));
  // Both the lightmap and every material's texture must resolve through the game's resources.
  EXPECT_NE(UGModel::FindSeqTexture(shipped.Game->Resources.get(), cm.LightmapTextureName()), nullptr);
  for (const TGModelMaterial& m : cm.Materials())
    EXPECT_NE(UGModel::FindSeqTexture(shipped.Game->Resources.get(), m.TextureFileName), nullptr)
        << m.TextureFileName;
  EXPECT_TRUE(fileio::FileExists(cache));

  // The next start, on the same data.
  shipped.Game.reset();
  shipped.Game = TGameData::Create(
      "GameConfig.xml", nullptr, "CoreConfig.xml",
      testsupport::RecordingFactory(std::make_shared<rdev::RecordingApi>(rdev::FakeAdapter::Typical())));
  shipped.Game->Resources->SetResourceSet("MenuScreen");
  const auto& loaded = shipped.Game->Resources->Get<TCustomMesh>("LaneDemo");
  // No draw has happened since this start, so the mesh can only have come from the cache.
  ASSERT_NE(loaded.Mesh(), nullptr);
  EXPECT_EQ(loaded.FaceCount(), faces);
}
