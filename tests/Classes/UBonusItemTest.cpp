// Bonus pickups on the generated models, on the recording back end: the
// timeline of a pickup (growth, bobbing scale, pick, end), its collision
// sphere, the shatter frames facing the camera, the order and render state
// of the model passes, and the shell's tint by the icon name.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "DeviceRigs.h"
#include "ShippedGameData.h"
#include "TestSupport.h"
#include "UBonusItem.h"
#include "UDebugPrimitives.h"
#include "UGModel.h"
#include "UGResManager.h"
#include "UGSprite.h"
#include "WorldRig.h"

namespace {

using rdev::RS;

struct PickupRig : testsupport::WorldRig {
  TBonusItem Item{*Game};
  rdev::RecordingDevice& Rec;

  PickupRig() : WorldRig(testsupport::MakeTempDir("pickup")), Rec(Data.Rec()) {
    Game->Device->BeginFrame();
    Game->Device->State.Is3D = true;
    Game->Device->State.ZEnable = true;
    Rec.KeepVertices = true;
    Rec.Drawn.clear();
  }
  ~PickupRig() { Game->Device->EndFrame(); }
  // The device texture behind frame 0 of a sequence.
  std::shared_ptr<rdev::Texture> Texture(const std::string& Seq) const {
    const IGTexturePtr t = UDebugPrimitives::SequenceFrameTexture(*Game->Resources, Seq, 0);
    const auto d = std::dynamic_pointer_cast<IGD3DTexture>(t);
    return d ? d->GetD3DTexture() : nullptr;
  }
};

TEST(BonusItem, GrowsBobsAndIsFreedOnceItsBurstIsOver) {
  PickupRig rig;
  TBonusItem& item = rig.Item;
  EXPECT_EQ(item.PickTime, -1);
  EXPECT_FALSE(item.IsPicked());
  EXPECT_FLOAT_EQ(item.CurrentScale(), 0.05f);
  EXPECT_FLOAT_EQ(UBonusItem::DisplayScale(0.5f), 0.325f);
  EXPECT_FLOAT_EQ(UBonusItem::DisplayScale(1), 0.6f);
  EXPECT_FLOAT_EQ(UBonusItem::DisplayScale(7), 0.6f);
  item.Age = 0.25f * 3.14159265f;  // sin 2t = 1
  EXPECT_NEAR(item.CurrentScale(), UBonusItem::DisplayScale(item.Age) - 0.1f, 1e-6);

  item.Position = {0, 100, 0};
  TGVector3 centre;
  float radius = 0;
  item.GetCollisionSphere(centre, radius);
  EXPECT_TRUE(UGUtils::SameVec3(centre, {0, 100, 8}));
  EXPECT_EQ(radius, 10);

  item.Age = 0;
  EXPECT_TRUE(item.Update(2));  // not picked: kept however old
  item.Pick();
  EXPECT_EQ(item.PickTime, 2);
  EXPECT_TRUE(item.Update(0.3f));
  item.Pick();  // a second pick keeps the first moment
  EXPECT_EQ(item.PickTime, 2);
  EXPECT_TRUE(item.Update(0.23f));   // 2.53
  EXPECT_FALSE(item.Update(0.01f));  // 2.54
}

TEST(BonusItem, TheBurstShowsFrameByAgeSinceThePickAlongTheCameraAxes) {
  PickupRig rig;
  TBonusItem& item = rig.Item;
  TGGraphicsDevice& dev = *rig.Game->Device;
  dev.State.ZWrite = true;
  dev.State.CameraAngles = {20, 250, 0};
  TGVector3 f, s, u;
  UGUtils::AnglesToAxes(dev.State.CameraAngles, f, s, u);
  item.Position = {10, 500, 4};
  item.PickTime = 2;
  const TGVector3 at{10, 500, 4 + 2 * std::sin(4.0f) + 6};
  struct Case {
    float Since;
    const char* Frame;  // nothing drawn when null
  };
  for (const Case c : {Case{0, "textures/glass0001"}, Case{0.4f, "textures/glass0007"},
                       Case{0.47f, "textures/glass0008"}, Case{0.5f, nullptr}}) {
    SCOPED_TRACE(c.Since);
    item.Age = 2 + c.Since;
    rig.Rec.Drawn.clear();
    item.Draw();
    EXPECT_EQ(dev.StackDepth(), 0);
    EXPECT_TRUE(dev.State.ZEnable && dev.State.ZWrite);
    if (!c.Frame) {
      EXPECT_TRUE(rig.Rec.Drawn.empty());
      continue;
    }
    ASSERT_EQ(rig.Rec.Drawn.size(), 1u);
    const auto d = rig.Rec.Drawn[0];  // a copy: TakeDrawn empties the list
    EXPECT_EQ(d.Texture0, rig.Texture(c.Frame));
    EXPECT_EQ(d.States[uint32_t(RS::ZEnable)], 0u);
    EXPECT_EQ(d.States[uint32_t(RS::ZWriteEnable)], 0u);
    EXPECT_EQ(d.States[uint32_t(RS::AlphaBlendEnable)], 1u);
    // A 64-pixel frame: 25.6 across along the camera's side axis and as
    // high along its up axis, centred over the pickup.
    const auto v = testsupport::TakeDrawn<TVertexCT>(rig.Rec)[0];
    ASSERT_FALSE(v.empty());
    TGVector3 lo{1e9, 1e9, 0}, hi{-1e9, -1e9, 0};
    // The quad is laid out in pixels and placed by the world transform.
    const TGMatrix& w = d.World;
    for (const TVertexCT& p : v) {
      const TGVector3 world{p.X * w.m[0][0] + p.Y * w.m[1][0] + p.Z * w.m[2][0] + w.m[3][0],
                            p.X * w.m[0][1] + p.Y * w.m[1][1] + p.Z * w.m[2][1] + w.m[3][1],
                            p.X * w.m[0][2] + p.Y * w.m[1][2] + p.Z * w.m[2][2] + w.m[3][2]};
      const TGVector3 q = UGUtils::Vec3Sub(world, at);
      const float across = UGUtils::Vec3Dot(q, s), up = UGUtils::Vec3Dot(q, u);
      lo = {std::min(lo.X, across), std::min(lo.Y, up), 0};
      hi = {std::max(hi.X, across), std::max(hi.Y, up), 0};
      EXPECT_NEAR(UGUtils::Vec3Dot(q, f), 0, 1e-3);
      EXPECT_EQ(p.Color, 0xFFFFFFFFu);
    }
    EXPECT_NEAR(hi.X - lo.X, 25.6f, 1e-3);
    EXPECT_NEAR(hi.Y - lo.Y, 25.6f, 1e-3);
    EXPECT_NEAR(hi.X + lo.X, 0, 1e-3);
    EXPECT_NEAR(hi.Y + lo.Y, 0, 1e-3);
  }
}

TEST(BonusItem, ModelPassesSolidMedalThenTheShellInsideOutAndRestoreTheState) {
  PickupRig rig;
  TBonusItem& item = rig.Item;
  TGGraphicsDevice& dev = *rig.Game->Device;
  dev.State.Lighting = true;
  dev.State.CullMode = 0;
  dev.State.BlendMode = bmAdd;
  dev.State.Lights[0].Enabled = true;
  dev.State.Lights[0].Direction = {0.6f, 0, -0.8f};
  item.IconName = "good/smallball";
  item.Position = {0, 300, 2};
  item.Age = 0.5f;
  item.Draw();

  // Core, medal face and rim, then the shell's two sides.
  const auto& d = rig.Rec.Drawn;
  ASSERT_EQ(d.size(), 5u);
  EXPECT_EQ(d[0].Texture0, rig.Texture("models/bonus/core"));
  EXPECT_EQ(d[1].Texture0, rig.Texture("models/bonus/good/smallball"));
  EXPECT_NE(d[1].Texture0, nullptr);
  EXPECT_EQ(d[3].Texture0, rig.Texture("models/bonus/tex_base_green"));
  EXPECT_EQ(d[4].Texture0, d[3].Texture0);
  // Bobbing: 2 sin(2 Age) over the pickup's place.
  EXPECT_FLOAT_EQ(d[0].World.m[3][2], 2 + 2 * std::sin(1.0f));
  for (size_t i = 0; i < d.size(); ++i) {
    SCOPED_TRACE(i);
    const bool shell = i >= 3;
    EXPECT_EQ(d[i].States[uint32_t(RS::AlphaBlendEnable)], shell ? 1u : 0u);
    EXPECT_EQ(d[i].States[uint32_t(RS::ZWriteEnable)], shell ? 0u : 1u);
    EXPECT_EQ(d[i].States[uint32_t(RS::CullMode)], i == 3 ? rdev::kCullCCW : rdev::kCullCW);
    const float x = d[i].Light0.Direction.X;
    EXPECT_FLOAT_EQ(x, i == 3 ? -0.6f : 0.6f);
  }
  EXPECT_EQ(dev.StackDepth(), 0);
  EXPECT_EQ(dev.State.BlendMode, bmAdd);
  EXPECT_EQ(dev.State.CullMode, 0);
  EXPECT_FALSE(dev.State.ZWrite);
  EXPECT_TRUE(UGUtils::SameVec3(dev.State.Lights[0].Direction, {0.6f, 0, -0.8f}));
}

TEST(BonusItem, TheShellIsRedOnlyForABadIconAndTheMedalShowsTheIcon) {
  PickupRig rig;
  const auto red = rig.Texture(UBonusItem::kRedShell), green = rig.Texture(UBonusItem::kGreenShell);
  ASSERT_NE(red, nullptr);
  ASSERT_NE(red, green);
  struct Case {
    const char* Icon;
    bool Red;
  };
  for (const Case c : {Case{"bad/x", true}, Case{"good/x", false}, Case{"ba", false}, Case{"", false}}) {
    SCOPED_TRACE(c.Icon);
    rig.Item.IconName = c.Icon;
    rig.Rec.Drawn.clear();
    rig.Item.Draw();
    ASSERT_EQ(rig.Rec.Drawn.size(), 5u);
    EXPECT_EQ(rig.Rec.Drawn[4].Texture0, c.Red ? red : green);
    // The shared medal shows this item's icon, whatever was drawn before.
    EXPECT_EQ(
        rig.Model(UBonusItem::kMedalModel).SafeGetMesh(UBonusItem::kMedalMesh).Material(0).TextureFileName,
        "models/bonus/" + std::string(c.Icon));
  }
}

}  // namespace

namespace {

// The bounds of every mesh vertex of Frame and its children, placed by the
// frames' offsets (the shipped frames only move their meshes).
void AddBounds(const TGXFrame& Frame, const TGVector3& At, TGBox& Box, bool& Any) {
  const TGVector3 at =
      UGUtils::Vec3Add(At, {Frame.Transform.m[3][0], Frame.Transform.m[3][1], Frame.Transform.m[3][2]});
  for (int32_t m = 0; m < Frame.MeshCount(); ++m)
    for (int32_t i = 0; i < Frame.GetMesh(m).VertexCount(); ++i) {
      const TGVector3 p = UGUtils::Vec3Add(at, Frame.GetMesh(m).GetVertex(i));
      if (!Any) Box = UGUtils::BoxFromPoint(p);
      UGUtils::BoxInclude(Box, p);
      Any = true;
    }
  for (int32_t c = 0; c < Frame.ChildCount(); ++c) AddBounds(Frame.GetChild(c), at, Box, Any);
}
TGBox Bounds(const TGModel& Model) {
  TGBox box{};
  bool any = false;
  AddBounds(Model.RootFrame(), {0, 0, 0}, box, any);
  return box;
}

TEST(ShippedPickups, TheCleanerPickupModelsIconsBurstAndSoundLoadAtStart) {
  testsupport::ShippedGameData data("shippedpickups");
  TGResManager& res = *data.Game->Resources;
  res.Activate();

  // The sweeper: animated, standing on its origin, 75 wide, its front toward +Y.
  TGModel& cleaner = res.GetModel("corpse_cleaner");
  ASSERT_GT(cleaner.AnimationSetCount(), 0);
  EXPECT_GT(cleaner.GetAnimationSet(0).Length, 0);
  const TGBox c = Bounds(cleaner);
  EXPECT_NEAR(c.Min.Z, 0, 0.01);
  EXPECT_NEAR(c.Max.X - c.Min.X, 75, 1);
  EXPECT_GT(c.Max.Y, 0);
  EXPECT_LT(c.Max.Y, 10);
  EXPECT_LT(c.Min.Y, -30);

  // The pickup: the shell 16.7 round, half transparent; the medal's mesh.
  TGModel& shell = res.GetModel("bonus_ball_trans");
  const TGBox b = Bounds(shell);
  EXPECT_NEAR((b.Max.X - b.Min.X) / 2, 16.7, 0.2);
  EXPECT_LT(shell.SafeGetMesh("glass").Material(0).Diffuse >> 24, 255u);
  EXPECT_NO_THROW(res.GetModel("bonus_ball_solid"));
  EXPECT_NO_THROW(res.GetModel("bonus_medalka").SafeGetMesh("Medalka"));

  for (int i = 1; i <= 8; ++i) EXPECT_NO_THROW(res.GetSeq("textures/glass000" + std::to_string(i))) << i;
  EXPECT_EQ(res.GetSeq("textures/glass0001").GetFrame(0).GetWidth(), 64);
  for (const std::string& seq : {UBonusItem::kRedShell, UBonusItem::kGreenShell})
    EXPECT_NO_THROW(res.GetSeq(seq)) << seq;
  for (const char* tex :
       {"smallball", "largeball", "boxer",  "smallrunners", "largerunners", "extraspeed",  "oil",
        "scratch",   "obstacles", "jumps",  "shields",      "flags",        "largequibbs", "smallquibbs",
        "shock",     "magnet",    "rocket", "rubberball",   "sandball",     "megatron"})
    for (const std::string side : {"good/", "bad/"})
      EXPECT_NO_THROW(res.GetSeq(UBonusItem::kIconFolder + side + tex)) << side << tex;

  // The cleaner's sound: a one-shot shorter than its 4.5 s sweep (16-bit mono).
  const IGXMLCollectionPtr sounds = data.Game->Config->GetCollection("Sound");
  std::string src;
  for (int32_t i = 0; i < sounds->Count(); ++i)
    if (sounds->Item(i)->GetString("Name") == "Trupovozka") src = sounds->Item(i)->GetString("Src");
  ASSERT_FALSE(src.empty());
  ASSERT_TRUE(std::filesystem::exists(src));
  EXPECT_LT(std::filesystem::file_size(src), 44 + 4.5 * 44100 * 2);
}

}  // namespace
