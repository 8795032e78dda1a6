// The match's frame picture on the recording back end over the shipped
// polar-sea level (the one with sky, sea, snow and animals): the scene's
// layers in their order with the depth slice, depth writes, camera and
// blending each is drawn with; the render state given back in every mode;
// the snow moved on only while the pin deck is in view and the game runs;
// the rolling sounds stopped as the ball leaves the lane.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "MatchRig.h"
#include "UBall.h"
#include "UBonusItem.h"
#include "UCamera.h"
#include "UDebugPrimitives.h"
#include "UGGraphicsDevice.h"
#include "UGModel.h"
#include "UGResManager.h"
#include "UGameContext.h"
#include "UGameData.h"
#include "UParticleClasses.h"
#include "USceneDecorations.h"
#include "USimpleParticles.h"
#include "UTrackObjects.h"

namespace {

using Drawn = rdev::RecordingDevice::DrawnPrimitive;
using testsupport::MatchRig;

std::shared_ptr<rdev::Texture> D3DTexture(const IGTexturePtr& T) {
  auto d = std::dynamic_pointer_cast<IGD3DTexture>(T);
  return d ? d->GetD3DTexture() : nullptr;
}

uint32_t StateOf(const Drawn& D, rdev::RS S) {
  return D.States[size_t(S)];
}
// The eye sits at the origin exactly when the view moves nothing.
bool EyeAtOrigin(const Drawn& D) {
  return D.View.m[3][0] == 0 && D.View.m[3][1] == 0 && D.View.m[3][2] == 0;
}

// A lane object of the effects layer that notes how many draws came before it.
struct LayerMark : TBaseTrackObject {
  LayerMark(TGameContext& M, const rdev::RecordingDevice& R)
      : TBaseTrackObject(*M.GameData(), M.World(), M.Space(), M.Tuning().FLaneForward, M.Tuning().FLaneSide,
                         M.Particles(), M.ParticlesMul()),
        Rec(R) {}
  void InteractWithBall(TBall&) override {}
  int32_t DrawLayer() const override { return 2; }
  void Draw() override { At = Rec.Drawn.size(); }
  const rdev::RecordingDevice& Rec;
  size_t At = 0;
};

struct DrawTest : ::testing::Test {
  static MatchRig& Rig() {
    static MatchRig rig("match-draw");
    return rig;
  }
  TGameContext& M() const { return Rig().Match(); }
  TGGraphicsDevice& Dev() const { return *Rig().Game->Device; }
  static std::shared_ptr<rdev::Surface> BackBuffer() {
    std::shared_ptr<rdev::Surface> back;
    Rig().Rec().GetBackBuffer(back);
    return back;
  }
  std::map<const rdev::Texture*, std::string> Names;

  void SetUp() override {
    Rig().Players(1);
    Rig().Game->FStoryBriefing = true;
    Rig().Game->Resources->SetResourceSet("Level02");
    Rig().LoadShippedLevel(1);
    UGUtils::RandSeed(5);
    M().Bonuses().FreeSlots();
    Rig().Frame(0.01, 0.01);
    Rig().Sound->Calls.clear();
    FaceTheDeck();
    TGResManager& res = *Rig().Game->Resources;
    for (const char* id : {"scene_ship_sky", "level02/sky_glow", "level02/floe", "level02/iceberg", "penguin",
                           "bear", "scene_ice_fog"})
      NameModel(res.GetModel(id).RootFrame(), id);
    NameModel(res.GetModel(UBonusItem::kSolidModel).RootFrame(), "pickup");
    const auto seq = [&](const std::string& Seq, const std::string& Name) {
      Names[D3DTexture(UDebugPrimitives::SequenceFrameTexture(res, Seq, 0)).get()] = Name;
    };
    seq(M().TrackTexture(), "lane");
    seq("textures/snow", "snow");
    seq("models/rek", "rek");
    for (const char* c : UGameContext::kCrunchTextures) seq(c, "crunch");
    Names[D3DTexture(M().Water().Texture()).get()] = "sea";
  }
  void TearDown() override {
    M().AIClearCheckPoints();
    M().DevFlagsForTest().FShowCamPath = false;
    {
      TMatchTuning t = M().Tuning();
      t.FTestBlurSteps = 0;
      M().SetTuning(t);
    }
    M().Cinematics().EndPhotoPass();
    M().Turns().RecordForTest(0).IsComputer = false;
    Rig().Game->FShowStats = false;
    Rig().Rec().KeepVertices = false;
    Rig().Rec().Drawn.clear();
  }

  void NameModel(const TGXFrame& F, const std::string& Id) {
    for (int32_t i = 0; i < F.MeshCount(); ++i)
      for (uint32_t m = 0; m < F.GetMesh(i).MaterialCount(); ++m)
        if (auto t = D3DTexture(UGModel::FindSeqTexture(Rig().Game->Resources.get(),
                                                        F.GetMesh(i).Material(m).TextureFileName)))
          Names.emplace(t.get(), Id);
    for (int32_t i = 0; i < F.ChildCount(); ++i) NameModel(F.GetChild(i), Id);
  }

  // Behind the throw, looking down the lane at the rack.
  void FaceTheDeck() const { Aim({0, -40, 30}, {0, 850, 20}); }
  void Aim(const TGVector3& From, const TGVector3& To) const {
    M().Camera().SetPosition(From);
    M().Camera().SetRotation(UGUtils::DirectionToAngles(UGUtils::Vec3Sub(To, From)));
    M().Camera().Fov = 70;
  }

  // One frame's picture with the game clock stepping Dt.
  void DrawFrame(double Dt = 0.02) const {
    Rig().Delta(Dt, Dt);
    ASSERT_TRUE(Dev().BeginFrame());
    M().Draw();
    Dev().EndFrame();
  }

  // Everything a layer of the scene can show: a ball on the lane, pickups
  // either side of the split, sparks in both particle systems, a hit
  // sprite, the computer's aim on show and the camera path.
  void FillTheScene() const {
    M().CreateBall().SetPosition({0, 300, M().Tuning().FBallRadius}, M().Tuning().FLaneForward,
                                 M().Tuning().FLaneUp, M().Tuning().FLaneSide);
    for (const float y : {500.0f, 100.0f}) {
      auto item = std::make_unique<TBonusItem>(*Rig().Game);
      item->Position = {0, y, 3};
      M().AddBonusItemForTest(std::move(item));
    }
    M().Particles().AddParticle(std::make_unique<TSpark>(TGVector3{0, 400, 20}, TGVector3{0, 0, 10}, 1, 0));
    M().ParticlesMul().AddParticle(
        std::make_unique<TSpark>(TGVector3{0, 400, 20}, TGVector3{0, 0, 10}, 1, 0));
    M().SpawnCrunch({0, 600, 20}, {0, 0, 0});
    M().AIAddCheckPoint({0, 400});
    M().AIAddCheckPoint({5, 600});
    M().Turns().RecordForTest(0).IsComputer = true;
    Rig().Game->FShowStats = true;
    M().DevFlagsForTest().FShowCamPath = true;
  }
};

TEST_F(DrawTest, SceneLayersComeInOrderWithTheirDepthSliceCameraAndBlending) {
  FillTheScene();
  auto& rec = Rig().Rec();
  auto mark = std::make_unique<LayerMark>(M(), rec);
  const LayerMark& shock = *mark;
  M().AddTrackObject(std::move(mark));
  rec.KeepVertices = true;
  rec.Drawn.clear();
  DrawFrame();
  ASSERT_TRUE(M().IsSnowVisible());

  // The first draw of each named picture, and each draw's state against
  // where its layer belongs.
  std::map<std::string, size_t> first;
  std::vector<uint32_t> rekColours;
  size_t drawsSeen = 0, pickups = 0;
  for (size_t i = 0; i < rec.Drawn.size(); ++i) {
    const Drawn& d = rec.Drawn[i];
    if (d.Target != BackBuffer()) continue;  // the sea's own picture, drawn before the scene
    ++drawsSeen;
    const auto it = Names.find(d.Texture0.get());
    if (it == Names.end()) continue;
    const std::string& name = it->second;
    SCOPED_TRACE(name + " #" + std::to_string(i));
    first.emplace(name, i);
    const bool sky = name == "scene_ship_sky" || name == "level02/sky_glow" || name == "snow";
    if (sky) {
      EXPECT_FLOAT_EQ(d.Vp.MinZ, 0.95f);
      EXPECT_FLOAT_EQ(d.Vp.MaxZ, 1);
      EXPECT_EQ(StateOf(d, rdev::RS::ZWriteEnable), 0u);
      // The sky around the viewer; the flakes half way from the throw.
      EXPECT_EQ(EyeAtOrigin(d), name != "snow");
    } else {
      EXPECT_FLOAT_EQ(d.Vp.MinZ, 0);
      EXPECT_FLOAT_EQ(d.Vp.MaxZ, 0.95f);
      EXPECT_FALSE(EyeAtOrigin(d));
    }
    if (name == "lane" || name == "level02/floe" || name == "scene_ship_sky") {
      EXPECT_EQ(StateOf(d, rdev::RS::AlphaBlendEnable), 0u);
    }
    if (name == "level02/sky_glow") {
      EXPECT_EQ(StateOf(d, rdev::RS::AlphaBlendEnable), 1u);
    }
    if (name == "lane") {
      EXPECT_EQ(StateOf(d, rdev::RS::ZWriteEnable), 1u);
      EXPECT_EQ(StateOf(d, rdev::RS::ZEnable), 1u);
    }
    // The far pickup behind the shock field's layer, the near one before it.
    if (name == "pickup") {
      const float y = d.World.m[3][1];
      if (y > 400) {
        EXPECT_LT(i, shock.At);
      } else {
        EXPECT_GE(i, shock.At);
      }
      ++pickups;
    }
    if (name == "crunch") {
      EXPECT_EQ(StateOf(d, rdev::RS::ZEnable), 0u);
    }
    if (name == "rek") {
      EXPECT_EQ(StateOf(d, rdev::RS::ZWriteEnable), 0u);
      rekColours.push_back(d.Mat.Diffuse.A < 1 ? 0x77u : 0xFFu);
    }
  }
  ASSERT_GT(drawsSeen, 0u);
  EXPECT_GE(pickups, 2u);
  EXPECT_GT(shock.At, 0u);
  const std::vector<std::string> order = {
      "lane", "level02/floe",  "penguin", "bear", "sea", "scene_ship_sky", "level02/sky_glow",
      "snow", "scene_ice_fog", "crunch",  "rek"};
  for (size_t k = 0; k < order.size(); ++k) {
    ASSERT_TRUE(first.count(order[k])) << order[k] << " not drawn";
    if (k) {
      EXPECT_LT(first[order[k - 1]], first[order[k]]) << order[k - 1] << " before " << order[k];
    }
  }
  // The computer's two check points (translucent boxes), the 1001 path
  // samples in the same colour, then one opaque box per path key.
  ASSERT_EQ(rekColours.size(), 2 + 1001 + M().Cinematics().CamPathKeyTimes().size());
  EXPECT_EQ(rekColours[1002], 0x77u);
  EXPECT_EQ(rekColours.back(), 0xFFu);
  // Nothing after the developer views.
  EXPECT_EQ(Names[rec.Drawn.back().Texture0.get()], "rek");
}

TEST_F(DrawTest, ThePhotographIsLitFromTheCameraAndTheGameFromItsLight) {
  auto& rec = Rig().Rec();
  rec.KeepVertices = true;
  for (const bool photo : {false, true}) {
    SCOPED_TRACE(photo);
    if (photo)
      M().Cinematics().BeginPhotoPass();
    else
      M().Cinematics().EndPhotoPass();
    rec.Drawn.clear();
    DrawFrame();
    const Drawn* lane = nullptr;
    for (const Drawn& d : rec.Drawn)
      if (Names[d.Texture0.get()] == "lane") lane = lane ? lane : &d;
    ASSERT_NE(lane, nullptr);
    TGVector3 f, s, u;
    UGUtils::AnglesToAxes(M().Camera().Angles, f, s, u);
    const TGVector3 want = photo ? f : M().LightVector();
    EXPECT_TRUE(lane->Light0On);
    EXPECT_NEAR(lane->Light0.Direction.X, want.X, 1e-4);
    EXPECT_NEAR(lane->Light0.Direction.Y, want.Y, 1e-4);
    EXPECT_NEAR(lane->Light0.Direction.Z, want.Z, 1e-4);
    // The axes are kept for the billboards drawn after the scene.
    EXPECT_NEAR(M().CamForward().X, f.X, 1e-5);
    EXPECT_NEAR(M().CamUp().Z, u.Z, 1e-5);
  }
}

TEST_F(DrawTest, EveryModeGivesTheRenderStateBack) {
  struct Case {
    const char* Name;
    std::function<void(TGameContext&)> Set;
  };
  const std::vector<Case> cases = {
      {"plain", [](TGameContext&) {}},
      {"blur 2",
       [](TGameContext& m) {
         {
           TMatchTuning t = m.Tuning();
           t.FTestBlurSteps = 2;
           t.FTestBlurDeviation = 1.5f;
           m.SetTuning(t);
         }
       }},
      {"camera path", [](TGameContext& m) { m.DevFlagsForTest().FShowCamPath = true; }},
      {"photo", [](TGameContext& m) { m.Cinematics().BeginPhotoPass(); }},
      {"check points",
       [](TGameContext& m) {
         m.AIClearCheckPoints();
         m.AIAddCheckPoint({0, 300});
         m.Turns().RecordForTest(0).IsComputer = true;
         m.GameData()->FShowStats = true;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    TearDown();
    c.Set(M());
    Rig().Delta(0.02, 0.02);
    ASSERT_TRUE(Dev().BeginFrame());
    const int32_t depth = Dev().StackDepth();
    const TGDeviceStateRec before = Dev().State;
    M().Draw();
    EXPECT_EQ(Dev().StackDepth(), depth);
    const TGDeviceStateRec& after = Dev().State;
    EXPECT_EQ(after.Is3D, before.Is3D);
    EXPECT_EQ(after.RenderTarget, before.RenderTarget);
    EXPECT_EQ(after.BlendMode, before.BlendMode);
    EXPECT_EQ(after.ZEnable, before.ZEnable);
    EXPECT_EQ(after.ZWrite, before.ZWrite);
    EXPECT_EQ(after.MinZ, before.MinZ);
    EXPECT_EQ(after.MaxZ, before.MaxZ);
    EXPECT_EQ(after.CameraPos.Y, before.CameraPos.Y);
    EXPECT_EQ(after.Lighting, before.Lighting);
    EXPECT_EQ(after.Lights[0].Enabled, before.Lights[0].Enabled);
    EXPECT_EQ(after.Stages[0].Texture, before.Stages[0].Texture);
    EXPECT_EQ(after.Viewport.Right, before.Viewport.Right);
    Dev().EndFrame();
  }
}

TEST_F(DrawTest, BlurShowsTheSmallPictureOverTheWholeScreen) {
  {
    TMatchTuning t = M().Tuning();
    t.FTestBlurSteps = 2;
    t.FTestBlurDeviation = 1.5f;
    M().SetTuning(t);
  }
  auto& rec = Rig().Rec();
  rec.KeepVertices = true;
  rec.Drawn.clear();
  DrawFrame();
  ASSERT_FALSE(rec.Drawn.empty());
  const Drawn& shown = rec.Drawn.back();
  EXPECT_EQ(shown.Target, BackBuffer());
  EXPECT_EQ(shown.Texture0, D3DTexture(M().Cinematics().PhotoTarget(0)));
  EXPECT_EQ(StateOf(shown, rdev::RS::AlphaBlendEnable), 0u);
  // Its corners: the screen's, and the target's rendered 256 x 192 part.
  struct V {
    float X, Y, Z;
    uint32_t C;
    float U, Vv;
  };
  ASSERT_EQ(shown.Vertices.size(), 4 * sizeof(V));
  const V* v = reinterpret_cast<const V*>(shown.Vertices.data());
  float maxX = 0, maxY = 0, maxU = 0, maxV = 0;
  for (int i = 0; i < 4; ++i) {
    maxX = std::max(maxX, v[i].X);
    maxY = std::max(maxY, v[i].Y);
    maxU = std::max(maxU, v[i].U);
    maxV = std::max(maxV, v[i].Vv);
  }
  EXPECT_NEAR(maxX, 799.5f, 1e-3);
  EXPECT_NEAR(maxY, 599.5f, 1e-3);
  EXPECT_FLOAT_EQ(maxU, 1);
  EXPECT_FLOAT_EQ(maxV, 0.75f);
  // Two passes of one centre copy and two shifted copies a step, into the
  // two targets in turn.
  int32_t copies = 0;
  for (const Drawn& d : rec.Drawn)
    if (d.Target != BackBuffer() && (d.Texture0 == D3DTexture(M().Cinematics().PhotoTarget(0)) ||
                                     d.Texture0 == D3DTexture(M().Cinematics().PhotoTarget(1))))
      ++copies;
  EXPECT_EQ(copies, 2 * (1 + 2 * 2));
}

TEST_F(DrawTest, SnowMovesOnlyWhileTheDeckIsSeenAndTheGameRuns) {
  struct Case {
    const char* Name;
    bool FaceDeck;
    double Dt;
    bool Visible, Moves;
  };
  for (const Case c :
       {Case{"facing the deck", true, 0.02, true, true}, Case{"facing away", false, 0.02, false, false},
        Case{"paused", true, 0, true, false}}) {
    SCOPED_TRACE(c.Name);
    if (c.FaceDeck)
      FaceTheDeck();
    else
      Aim({0, -40, 30}, {0, -1000, 30});
    const float before = M().Snow().Time();
    DrawFrame(c.Dt);
    EXPECT_EQ(M().IsSnowVisible(), c.Visible);
    EXPECT_EQ(M().Snow().Time() > before, c.Moves);
  }
  // Back in view, it resumes.
  FaceTheDeck();
  const float before = M().Snow().Time();
  DrawFrame(0.02);
  EXPECT_NEAR(M().Snow().Time() - before, 0.02f, 1e-5);
}

TEST_F(DrawTest, RollingSoundsStopAsTheBallLeavesTheLane) {
  const auto stops = [&] {
    int n = 0;
    for (const auto& c : Rig().Sound->Calls)
      n += c == "StopSound(RollSlow)" || c == "StopSound(RollFast)" || c == "StopSound(RollNormal)";
    return n;
  };
  TBall& ball = M().CreateBall();
  ball.SetPosition({0, 500, M().Tuning().FBallRadius}, M().Tuning().FLaneForward, M().Tuning().FLaneUp,
                   M().Tuning().FLaneSide);
  // Still rolling: the contact was 10 ms ago.
  M().ClockForTest().FRollSoundTime = 0;
  DrawFrame(0.01);
  EXPECT_EQ(stops(), 0);
  // No contact for over 50 ms.
  DrawFrame(0.045);
  EXPECT_EQ(stops(), 3);
  // Past the lane's end the sounds stop at once, contact or not.
  Rig().Sound->Calls.clear();
  M().ClockForTest().FRollSoundTime = 0;
  ball.SetPosition({0, M().Lane().Measures().FTrFwdDist + 5, M().Tuning().FBallRadius},
                   M().Tuning().FLaneForward, M().Tuning().FLaneUp, M().Tuning().FLaneSide);
  DrawFrame(0.001);
  EXPECT_EQ(stops(), 3);
}

}  // namespace
