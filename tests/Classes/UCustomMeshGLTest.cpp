// The merged mesh through the GL back end: a grey diffuse under a lightmap
// of half brightness comes out as the diffuse at twice the lightmap, half of
// it at plain modulate, and a face no lightmap face matched shows red.
#include <gtest/gtest.h>

#include <cstdlib>

#include "CustomMeshRig.h"
#include "DeviceRigs.h"
#include "GLTestWindow.h"
#include "TestSupport.h"
#include "UGSeqPool.h"
#include "UGSprite.h"

using namespace UCustomMesh;

namespace {

// W is also the row length when a pixel is picked out of the read-back image, so the quads and
// sample points below depend on both sizes.
constexpr int32_t W = 64, H = 64;

// A pool of single-colour sequences, each filling a 64 x 64 page.
class ColourPool : public TGSeqPool {
 public:
  ColourPool(const TGResContextRec& Context, std::initializer_list<std::pair<const char*, uint32_t>> Seqs)
      : TGSeqPool(Context, TGPixelFormat::pfA8R8G8B8, 64, 64) {
    Id = "colours";
    for (const auto& [name, colour] : Seqs) {
      auto seq = std::make_unique<TGSequence>(name);
      // The sprite is as large as the pool's page, so every texture coordinate inside it reads the
      // same colour.
      auto sprite = TGSprite::CreateInPack(*Pack, 64, 64, false);
      TGBitmap bmp(64, 64);
      bmp.Fill(colour);
      sprite->LoadBitmaps(bmp, nullptr, true);
      seq->AddFrame(std::move(sprite));
      AddSequence(std::move(seq));
    }
  }
};

// Takes one 8-bit channel out of a packed colour: shift 16 gives red, 8 green and 0 blue, so
// 0x808080 gives 128 for each of them.
int Channel(uint32_t C, int Shift) {
  return static_cast<int>((C >> Shift) & 0xFF);
}

}  // namespace

TEST(CustomMeshGL, LightmapModulatesTheDiffuseAndUnmatchedFacesShowRed) {
  // 0x80 is about 0.502 of full brightness. Diffuse times lightmap gives about 0.252, or 64 of
  // 255; doubled by a multiplier of 2 it is about 128.
  for (const auto& [mult, grey] : {std::pair{2, 128}, std::pair{1, 64}}) {
    testsupport::GLDeviceRig rig(W, H, "custommesh");
    ASSERT_TRUE(rig.Ok()) << rig.Error;
    testsupport::CustomMeshRig meshes(testsupport::MakeTempDir("custommeshgl"), rig.Dev.get());
    meshes.Manager.Items.insert(
        meshes.Manager.Items.begin(),
        std::make_unique<ColourPool>(meshes.Context,
                                     std::initializer_list<std::pair<const char*, uint32_t>>{
                                         {"models/grey", 0x808080}, {"models/half", 0x808080}}));
    // In screen units: the left half lit, the right half unmatched.
    TCacheData data;
    // The fields run X, Y, Z, colour, U, V, LU, LV. The two quads repeat the corners on their
    // common edge x = 32, because one side needs kLit and the other kUnlit.
    data.Vertices = {{0, 0, 0, kLit, 0, 0, 0.5f, 0.5f},     {32, 0, 0, kLit, 1, 0, 0.5f, 0.5f},
                     {32, 64, 0, kLit, 1, 1, 0.5f, 0.5f},   {0, 64, 0, kLit, 0, 1, 0.5f, 0.5f},
                     {32, 0, 0, kUnlit, 0, 0, 0.5f, 0.5f},  {64, 0, 0, kUnlit, 1, 0, 0.5f, 0.5f},
                     {64, 64, 0, kUnlit, 1, 1, 0.5f, 0.5f}, {32, 64, 0, kUnlit, 0, 1, 0.5f, 0.5f}};
    data.Indices = {0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7};
    data.Attributes = {0, 0, 0, 0};
    data.Materials.resize(1);
    data.Materials[0].TextureFileName = "models/grey.png";
    data.LightmapName = "models/half.png";
    const std::string path = "gl" + std::to_string(mult) + "/cm.bin";
    // Carrying the stamps of the rig's own model files, the cache is accepted when the mesh is
    // created, so these hand-made quads are drawn and no merge of the models takes place.
    testsupport::WriteFile(UGUtils::CacheDir() + path,
                           WriteCache(data, StampOf(meshes.Dir / "models/diffuse.x"),
                                      StampOf(meshes.Dir / "models/lightmap.x")));
    auto cm = meshes.Make(path, mult);
    ASSERT_NE(cm->Mesh(), nullptr);
    ASSERT_TRUE(rig.Dev->BeginFrame());
    rig.Dev->Clear(0xFF000000u, 1, 0);
    cm->Draw();
    const std::vector<uint32_t> img = gltest::ReadBackBuffer(*rig.Dev->D3DDevice);
    rig.Dev->EndFrame();
    // Row 32 is halfway down; columns 16 and 48 are the middles of the left and right quads, well
    // away from their common edge.
    const uint32_t lit = img[size_t(32) * W + 16], unlit = img[size_t(32) * W + 48];
    for (int shift : {0, 8, 16}) EXPECT_NEAR(Channel(lit, shift), grey, 6) << mult << " " << std::hex << lit;
    // Red keeps the same modulated value as on the lit side, while green and blue drop to nearly
    // nothing. The unlit colour thus tints the textured result and does not replace it.
    EXPECT_NEAR(Channel(unlit, 16), grey, 6) << mult << " " << std::hex << unlit;
    EXPECT_LT(Channel(unlit, 8), 8) << std::hex << unlit;
    EXPECT_LT(Channel(unlit, 0), 8) << std::hex << unlit;
  }
}
