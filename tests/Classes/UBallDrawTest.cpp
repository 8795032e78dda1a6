// The ball's two drawing passes on the recording back end, over the
// generated ball models: which models each kind draws, in which order, at
// which scale and on which side of the kind-change clip plane; the rubber
// ball's squash; the glass's passes and shells; the gloves' springs; the
// rocket's flare; and the render state and materials left as they were.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "UBall.h"
#include "UDebugPrimitives.h"
#include "UGModel.h"
#include "USimpleParticles.h"
#include "WorldRig.h"

namespace {

using rdev::RecordingDevice;
using Drawn = RecordingDevice::DrawnPrimitive;

std::shared_ptr<rdev::Texture> D3DTexture(const IGTexturePtr& T) {
  auto d = std::dynamic_pointer_cast<IGD3DTexture>(T);
  return d ? d->GetD3DTexture() : nullptr;
}

struct DrawRig {
  testsupport::WorldRig Rig{testsupport::MakeTempDir("balldraw")};
  TParticleSystem Add{*Rig.Game, 100, "Particles", psPoolPage, bmIntense};
  TParticleSystem Alpha{*Rig.Game, 100, "Particles", psPoolPage, bmDefault};
  TGGraphicsDevice& Dev = *Rig.Game->Device;
  RecordingDevice& Rec = Rig.Data.Rec();
  // Which model or picture a drawn texture belongs to.
  std::map<const rdev::Texture*, std::string> Names;

  explicit DrawRig(uint32_t ClipPlanes = 8) {
    Rec.SetUserClipPlanes(ClipPlanes);
    Rec.KeepVertices = true;
    for (const char* id :
         {"items_ball_blue", "items_ball_rubber", "items_ball_sand", "items_rocket", "dice", "chaika"})
      NameModel(Rig.Model(id).RootFrame(), id);
    // The two fists share their texture.
    NameModel(Rig.Model("items_perchatka_right").RootFrame(), "glove");
    for (const char* seq :
         {"models/items/ball_textures/ball1", "models/items/glass", "models/items/dice2", "textures/spring"})
      Names[D3DTexture(UDebugPrimitives::SequenceFrameTexture(*Rig.Game->Resources, seq, 0)).get()] =
          std::string(seq).substr(std::string(seq).rfind('/') + 1);
    for (int n = 2; n <= 10; ++n)
      Names[D3DTexture(UDebugPrimitives::SequenceFrameTexture(
                           *Rig.Game->Resources, "effects/rocket_flare/flare" + std::to_string(n), 0))
                .get()] = "flare" + std::to_string(n);
    Dev.BeginFrame();
    Dev.State.Is3D = true;
    Dev.State.Lighting = true;
    Dev.State.Lights[0].Enabled = true;
    Dev.State.Lights[0].Direction = {0, 0.6f, -0.8f};
    Dev.State.CameraAngles = {30, -10, 0};
  }
  ~DrawRig() { Dev.EndFrame(); }

  void NameModel(const TGXFrame& F, const std::string& Id) {
    for (int32_t i = 0; i < F.MeshCount(); ++i)
      for (uint32_t m = 0; m < F.GetMesh(i).MaterialCount(); ++m)
        Names[D3DTexture(UGModel::FindSeqTexture(Rig.Game->Resources.get(),
                                                 F.GetMesh(i).Material(m).TextureFileName))
                  .get()] = Id;
    for (int32_t i = 0; i < F.ChildCount(); ++i) NameModel(F.GetChild(i), Id);
  }

  std::unique_ptr<TBall> Make() {
    auto b = std::make_unique<TBall>(*Rig.Game, Rig.World, Rig.Space, 10, 5, Add, Alpha, false);
    b->SetPosition({0, 0, 50}, {0, 1, 0}, {0, 0, 1}, {1, 0, 0});
    return b;
  }

  // What was drawn since the last call: "name@scale", a "^" or "v" after a
  // draw clipped to keep the part above or below the plane, "ring" for a
  // torus, "spring" for a coil strip, "flareN" for the flare's quad.
  std::string Take() {
    std::string out;
    for (const Drawn& d : Rec.Drawn) {
      std::string what;
      if (d.Stride == sizeof(TVertexC)) {
        what = d.Vertices.size() == 720 * sizeof(TVertexC) && d.Type == rdev::Primitive::TriangleList ? "ring"
                                                                                                      : "?C";
      } else {
        auto it = Names.find(d.Texture0.get());
        what = it == Names.end() ? "?" : it->second;
        if (d.Stride == sizeof(TVertexNT) && d.Type == rdev::Primitive::TriangleStrip) what += "-strip";
        if (d.Stride == sizeof(TVertexNT) && d.Type != rdev::Primitive::TriangleStrip &&
            what.rfind("flare", 0) != 0) {
          const float s = std::hypot(d.World.m[0][0], d.World.m[0][1], d.World.m[0][2]);
          char buf[32];
          std::snprintf(buf, sizeof buf, "@%.3g", s);
          what += buf;
        }
      }
      if (d.States[size_t(rdev::RS::ClipPlaneEnable)] & 1) what += d.ClipPlane0.C > 0 ? "^" : "v";
      out += (out.empty() ? "" : " ") + what;
    }
    Rec.Drawn.clear();
    return out;
  }
};

std::string Times(int N, const std::string& S) {
  std::string out;
  for (int i = 0; i < N; ++i) out += (i ? " " : "") + S;
  return out;
}

enum class Kind { Plain, Dice, Rocket, RocketDone, Rubber, Sand, Glass, RubberFromGlass };

TEST(BallDraw, EveryKindDrawsItsModelsInOrderAtItsScale) {
  // The glass: inside and outside at the ball's scale, then eight shells,
  // each 0.002 larger.
  std::string glass, clippedBelow;
  for (const char* scale :
       {"0.05", "0.05", "0.05", "0.052", "0.054", "0.056", "0.058", "0.06", "0.062", "0.064"}) {
    glass += (glass.empty() ? "glass@" : " glass@") + std::string(scale);
    clippedBelow += (clippedBelow.empty() ? "glass@" : " glass@") + std::string(scale) + "v";
  }
  struct Case {
    Kind K;
    bool Transforming;
    uint32_t ClipPlanes;
    std::string Opaque, Transparent;
  };
  const std::string rings = Times(4, "ring");
  const std::string sand = Times(5, "items_ball_sand@0.93");
  const std::string sandAbove = Times(5, "items_ball_sand@0.93^");
  const Case cases[] = {
      {Kind::Plain, false, 8, "ball1@0.05", ""},
      {Kind::Dice, false, 8, "dice2@0.0625", ""},
      {Kind::Rocket, false, 8, "items_rocket@1", "flare2"},
      {Kind::RocketDone, false, 8, "", ""},
      {Kind::Rubber, false, 8, "items_ball_rubber@0.93", ""},
      {Kind::Sand, false, 8, sand, ""},
      {Kind::Glass, false, 8, "", glass},
      // A kind change: the new look above the ring, the old one below.
      {Kind::Rubber, true, 8, "items_ball_rubber@0.93^ ball1@0.05v " + rings, ""},
      {Kind::Rubber, true, 0, "items_ball_rubber@0.93", ""},
      {Kind::Sand, true, 8, sandAbove + " ball1@0.05v " + rings, ""},
      {Kind::Sand, true, 0, sand, ""},
      {Kind::RubberFromGlass, true, 8, "items_ball_rubber@0.93^", clippedBelow + " " + rings},
      {Kind::RubberFromGlass, true, 0, "items_ball_rubber@0.93", ""},
      {Kind::RubberFromGlass, false, 8, "items_ball_rubber@0.93", ""},
  };
  for (const Case& c : cases) {
    DrawRig r(c.ClipPlanes);
    auto ball = r.Make();
    ball->Texture = "models/items/ball_textures/ball1";
    switch (c.K) {
      case Kind::Plain:
        break;
      case Kind::Dice:
        ball = std::make_unique<TBall>(*r.Rig.Game, r.Rig.World, r.Rig.Space, 10, 5, r.Add, r.Alpha, true);
        ball->Texture = "models/items/dice2";
        break;
      case Kind::Rocket:
      case Kind::RocketDone:
        ball->SetRocket(true);
        ball->RocketDone = c.K == Kind::RocketDone;
        break;
      case Kind::Rubber:
        ball->Rubber = true;
        break;
      case Kind::Sand:
        ball->Sand = true;
        break;
      case Kind::Glass:
        ball->Texture = TBall::kGlassTexture;
        break;
      case Kind::RubberFromGlass:
        ball->Texture = TBall::kGlassTexture;
        ball->Rubber = true;
        break;
    }
    if (c.Transforming) {
      ball->StartTransformEffect();
      ball->TransformTimer = 0.5f;
    }
    const std::string label = std::to_string(int(c.K)) + (c.Transforming ? " changing" : "") + " with " +
                              std::to_string(c.ClipPlanes) + " planes";
    ball->Draw(0);
    EXPECT_EQ(r.Take(), c.Opaque) << label;
    ball->DrawTransparent(0);
    EXPECT_EQ(r.Take(), c.Transparent) << label;
    EXPECT_EQ(r.Rec.GetRenderState(rdev::RS::ClipPlaneEnable), 0u) << label;
    EXPECT_EQ(r.Dev.StackDepth(), 0) << label;
  }
}

TEST(BallDraw, TheClipPlaneRunsThroughTheRingAndTheRingsAreTori) {
  DrawRig r;
  auto ball = r.Make();
  ball->Rubber = true;
  ball->StartTransformEffect();
  ball->TransformTimer = 0.75f;  // a quarter of the way down: sin(pi / 4) x R above the centre
  ball->Draw(0);
  ASSERT_EQ(r.Rec.Drawn.size(), 6u);
  const float h = 50 + std::sin(float(M_PI) / 4) * 5;
  // Above: (0, 0, 1, -h); below: (0, 0, -1, h).
  EXPECT_NEAR(r.Rec.Drawn[0].ClipPlane0.C, 1, 1e-6);
  EXPECT_NEAR(r.Rec.Drawn[0].ClipPlane0.D, -h, 1e-4);
  EXPECT_NEAR(r.Rec.Drawn[1].ClipPlane0.C, -1, 1e-6);
  EXPECT_NEAR(r.Rec.Drawn[1].ClipPlane0.D, h, 1e-4);
  // Four tori of tube radius 0.1 to 0.4 round the ring of radius cos(pi / 4) x R.
  const float k = std::cos(float(M_PI) / 4) * 5;
  for (int t = 0; t < 4; ++t) {
    const Drawn& d = r.Rec.Drawn[size_t(2 + t)];
    ASSERT_EQ(d.Vertices.size(), 720 * sizeof(TVertexC));
    const auto* v = reinterpret_cast<const TVertexC*>(d.Vertices.data());
    float lo = 1e9f, hi = 0;
    for (int i = 0; i < 720; ++i) {
      const float radial = std::hypot(v[i].X, v[i].Y);
      lo = std::min(lo, radial);
      hi = std::max(hi, radial);
      ASSERT_NEAR(v[i].Z, 50 + std::sin(float(M_PI) / 4) * 5 * 0.98f, 0.41f);
      ASSERT_EQ(v[i].Color, v[0].Color);
    }
    const float tube = 0.1f * float(t + 1);
    EXPECT_NEAR(lo, k - tube, 1e-3) << t;
    EXPECT_NEAR(hi, k + tube, 1e-3) << t;
    const uint32_t alpha = v[0].Color >> 24;
    EXPECT_GE(alpha, 25u);
    EXPECT_LE(alpha, 128u);
    EXPECT_EQ(v[0].Color & 0xFFFFFFu, 0xFFFFFFu);
    // Additive, no depth writes, unlit, not culled.
    EXPECT_EQ(d.States[size_t(rdev::RS::ZWriteEnable)], 0u);
    EXPECT_EQ(d.States[size_t(rdev::RS::Lighting)], 0u);
    EXPECT_EQ(d.States[size_t(rdev::RS::CullMode)], uint32_t(rdev::kCullNone));
    EXPECT_EQ(d.States[size_t(rdev::RS::AlphaBlendEnable)], 1u);
  }
}

// A contact as deep as the radius flattens the ball to half along the
// contact's normal and widens it by a quarter across; a shallow one by its
// share of the radius. The share is kept in ContactDepth.
TEST(BallDraw, ARubberBallSquashesAlongItsContactNormal) {
  struct Case {
    float Depth;
    TGVector3 Normal;
    float Stored;
  };
  for (const Case& c : {Case{5, {0, 0, 1}, 0.5f}, Case{50, {0, 0, 1}, 0.5f}, Case{1, {1, 0, 0}, 0.2f}}) {
    DrawRig r;
    auto ball = r.Make();
    ball->Rubber = true;
    ball->ContactDepth = c.Depth;
    ball->ContactNormal = c.Normal;
    ball->Draw(0);
    EXPECT_FLOAT_EQ(ball->ContactDepth, c.Stored);
    ASSERT_EQ(r.Rec.Drawn.size(), 1u);
    const d3dx::Matrix& w = r.Rec.Drawn[0].World;
    const float along = 0.93f * (1 - c.Stored), across = 0.93f * (1 + c.Stored / 2);
    const int n = c.Normal.X > 0 ? 0 : 2;
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j)
        EXPECT_NEAR(w.m[i][j], i != j ? 0 : i == n ? along : across, 1e-5) << c.Depth << " " << i << j;
    EXPECT_NEAR(w.m[3][2], 50, 1e-4);
  }
}

TEST(BallDraw, TheGlassDrawsInsideThenOutsideThenEightFadingShellsAndRestoresItsMaterial) {
  for (const float blink : {0.0f, 0.1f}) {
    DrawRig r;
    auto ball = r.Make();
    ball->Texture = TBall::kGlassTexture;
    ball->BlinkTimer = blink;
    TGMesh& mesh = r.Rig.Model("items_ball_blue").SafeGetMesh("Ball");
    const uint32_t diffuse = mesh.Material(0).Diffuse;
    const TGDeviceStateRec before = r.Dev.State;
    ball->DrawTransparent(0);
    ASSERT_EQ(r.Rec.Drawn.size(), 10u);
    const auto& d = r.Rec.Drawn;
    // Inside: counter-clockwise faces culled, light 0 from behind; outside:
    // clockwise culled, the light as it was. Both write depth, modulated 2x.
    EXPECT_EQ(d[0].States[size_t(rdev::RS::CullMode)], uint32_t(rdev::kCullCCW));
    EXPECT_EQ(d[1].States[size_t(rdev::RS::CullMode)], uint32_t(rdev::kCullCW));
    EXPECT_NEAR(d[0].Light0.Direction.Y, -0.6f, 1e-6);
    EXPECT_NEAR(d[1].Light0.Direction.Y, 0.6f, 1e-6);
    for (int i = 0; i < 2; ++i) {
      EXPECT_EQ(d[size_t(i)].States[size_t(rdev::RS::ZWriteEnable)], 1u);
      EXPECT_NEAR(d[size_t(i)].Mat.Diffuse.A, 0x60 / 255.0f, 1e-6);
    }
    const float f = blink > 0 ? std::sin(20 * blink) * 0.5f + 0.5f : 1;
    for (int i = 0; i < 8; ++i) {
      const Drawn& s = d[size_t(2 + i)];
      EXPECT_EQ(s.States[size_t(rdev::RS::ZWriteEnable)], 0u);
      EXPECT_FALSE(s.Light0On);
      EXPECT_NEAR(s.Mat.Diffuse.A, std::nearbyint((8 - i) * 0.125 * 0.07 * f * 255) / 255, 1e-6) << i;
    }
    // The shared model's colour and the render state are back.
    EXPECT_EQ(mesh.Material(0).Diffuse, diffuse);
    EXPECT_EQ(r.Dev.StackDepth(), 0);
    EXPECT_EQ(r.Dev.State.CullMode, before.CullMode);
    EXPECT_EQ(r.Dev.State.ZWrite, before.ZWrite);
    EXPECT_EQ(r.Dev.State.Ambient, before.Ambient);
    EXPECT_TRUE(r.Dev.State.Lights[0].Enabled);
    EXPECT_EQ(r.Dev.State.Lights[0].Direction.Y, before.Lights[0].Direction.Y);
    EXPECT_EQ(r.Dev.State.Stages[0].Op, before.Stages[0].Op);
  }
}

TEST(BallDraw, ABlinkingBallIsLitBlueAndTheStateComesBack) {
  DrawRig r;
  auto ball = r.Make();
  ball->BlinkTimer = 0.1f;
  const uint32_t colour = r.Dev.State.Lights[0].Color;
  ball->Draw(0);
  ASSERT_EQ(r.Rec.Drawn.size(), 1u);
  const rdev::ColorValue& c = r.Rec.Drawn[0].Light0.Diffuse;
  EXPECT_NEAR(c.R, 0x44 / 255.0f, 1e-6);
  EXPECT_NEAR(c.G, 0x44 / 255.0f, 1e-6);
  EXPECT_NEAR(c.B, 243 / 255.0f, 1e-6);  // Round((sin 2 / 2 + 0.5) x 255)
  EXPECT_EQ(r.Rec.Drawn[0].States[size_t(rdev::RS::AlphaBlendEnable)], 0u);
  EXPECT_EQ(r.Dev.State.Lights[0].Color, colour);
  EXPECT_EQ(r.Dev.StackDepth(), 0);
}

TEST(BallDraw, TheBallIsDrawnWhereItWillBe) {
  DrawRig r;
  auto ball = r.Make();
  ball->SetLinearVel({0, 300, -10});
  ball->Draw(0.004);
  ASSERT_EQ(r.Rec.Drawn.size(), 1u);
  EXPECT_NEAR(r.Rec.Drawn[0].World.m[3][1], 1.2f, 1e-4);
  EXPECT_NEAR(r.Rec.Drawn[0].World.m[3][2], 49.96f, 1e-4);
  r.Take();
  // On its path: the path's point a little later.
  for (int k = 0; k <= 4; ++k) ball->AddPathPoint({0, float(k) * 50, 20}, float(k) * 0.25f);
  ball->StartPath();
  ball->Step(0.01);
  ball->Draw(0.005);
  ASSERT_EQ(r.Rec.Drawn.size(), 1u);
  EXPECT_NEAR(r.Rec.Drawn[0].World.m[3][1], ball->Path->Evaluate(0.015).Y, 1e-4);
}

// The gloves: two coil strips of 42 vertices from the first sphere to the
// fist, textured with the spring and unculled, then both fists at 0.7, the
// left one lit from the other side. The seagull flaps above the ball; a
// flap of no length holds its first pose.
TEST(BallDraw, GlovesHangOnCoilsAndTheSeagullFlaps) {
  DrawRig r;
  auto ball = r.Make();
  ball->AttachGloves({0, 1, 0}, {1, 0, 0}, {0, 0, 1});
  ball->AttachSeagull();
  ASSERT_GT(r.Rig.Model("chaika").AnimationSetCount(), 0);
  r.Rig.Model("chaika").GetAnimationSet(0).Length = 0;
  ball->TotalTime = 1.3f;
  ball->Draw(0);
  const std::vector<Drawn> drawn = r.Rec.Drawn;
  EXPECT_EQ(r.Take(), "items_ball_blue@0.05 " + Times(3, "chaika@0.1") +
                          " spring-strip spring-strip glove@0.7 glove@0.7");
  ASSERT_EQ(drawn.size(), 8u);
  for (const Drawn& d : drawn)
    for (int i = 0; i < 4; ++i)
      for (int j = 0; j < 4; ++j) ASSERT_FALSE(std::isnan(d.World.m[i][j]));
  for (int s : {4, 5}) {
    const Drawn& d = drawn[size_t(s)];
    ASSERT_EQ(d.Vertices.size(), 42 * sizeof(TVertexNT));
    EXPECT_EQ(d.States[size_t(rdev::RS::CullMode)], uint32_t(rdev::kCullNone));
    const auto* v = reinterpret_cast<const TVertexNT*>(d.Vertices.data());
    // The first pair starts 1.5 above the first sphere's point, 0.4 wide;
    // the coil's u runs to 4 along it.
    const TGameODEBody& a = *ball->Gloves[size_t(s == 4 ? 1 : 4)];
    const TGQuaternion q = a.GetQuaternion();
    const TGVector3 centre =
        UGUtils::Vec3AddScaled(UGUtils::Vec3AddScaled(a.GetPosition(), d3dx::QuaternionAxisX(q), -2),
                               d3dx::QuaternionAxisY(q), 1.5f);
    EXPECT_NEAR((v[0].X + v[1].X) / 2, centre.X, 1e-4);
    EXPECT_NEAR((v[0].Z + v[1].Z) / 2, centre.Z, 1e-4);
    EXPECT_NEAR(std::hypot(v[1].X - v[0].X, v[1].Y - v[0].Y, v[1].Z - v[0].Z), 0.4f, 1e-4);
    EXPECT_FLOAT_EQ(v[41].U, 4.0f);
    EXPECT_FLOAT_EQ(v[41].V, 1.0f);
  }
  EXPECT_NEAR(drawn[6].Light0.Direction.Y, 0.6f, 1e-6);
  EXPECT_NEAR(drawn[7].Light0.Direction.Y, -0.6f, 1e-6);
  EXPECT_EQ(r.Dev.StackDepth(), 0);
}

// The flare: frame (Round(TotalTime x 15) mod 9) + 2; small and depth-tested
// on the fuse while it burns, large and over everything behind the flying
// rocket, none while the rocket neither burns nor flies. It faces the
// camera of the render state and writes no depth.
TEST(BallDraw, TheRocketsFlareBurnsOnTheFuseThenBehindTheTail) {
  struct Case {
    float Time;
    bool Fuse, Enabled;
    std::string Drawn;
  };
  for (const Case& c :
       {Case{0, true, true, "flare2"}, Case{0.4f, true, true, "flare8"}, Case{0.5f, false, true, "flare10"},
        Case{0.6f, false, true, "flare2"}, Case{0.2f, false, false, ""}, Case{0.2f, true, false, "flare5"}}) {
    DrawRig r;
    auto ball = r.Make();
    ball->SetRocket(true);
    ball->TotalTime = c.Time;
    ball->SetFuseBurning(c.Fuse);
    ball->SetEnabled(c.Enabled);
    ball->DrawTransparent(0);
    const std::vector<Drawn> drawn = r.Rec.Drawn;
    EXPECT_EQ(r.Take(), c.Drawn) << c.Time;
    if (drawn.empty()) continue;
    const Drawn& d = drawn[0];
    EXPECT_EQ(d.States[size_t(rdev::RS::ZEnable)], c.Fuse ? 1u : 0u) << c.Time;
    EXPECT_EQ(d.States[size_t(rdev::RS::ZWriteEnable)], 0u);
    // The quad's axes: the camera's right and up axes times the size.
    TGVector3 f, right, up;
    UGUtils::AnglesToAxes(r.Dev.State.CameraAngles, f, right, up);
    const float size = c.Fuse ? 0.14f : 0.5f;
    for (int i = 0; i < 3; ++i) {
      EXPECT_NEAR(d.World.m[0][i], (&right.X)[i] * size, 1e-5);
      EXPECT_NEAR(d.World.m[1][i], -(&up.X)[i] * size, 1e-5);
    }
    // Its centre: the fuse's end, or behind the tail.
    const auto* v = reinterpret_cast<const testsupport::TexturedVertex*>(d.Vertices.data());
    TGVector3 mid{0, 0, 0};
    for (int i = 0; i < 4; ++i) mid = UGUtils::Vec3AddScaled(mid, {v[i].X, v[i].Y, v[i].Z}, 0.25f);
    const TGVector3 at = d3dx::Vec3TransformCoord(mid, d.World);
    TGVector3 a1, a2, a3;
    UGUtils::AnglesToAxes(ball->GetRotation(), a1, a2, a3);
    const TGVector3 expected =
        c.Fuse ? ball->FusePoint()
               : UGUtils::Vec3AddScaled(
                     UGUtils::Vec3AddScaled(UGUtils::Vec3AddScaled(ball->GetPosition(), a1, -6), a2, -0.5f),
                     a3, -1);
    EXPECT_NEAR(at.X, expected.X, 1e-3) << c.Time;
    EXPECT_NEAR(at.Y, expected.Y, 1e-3) << c.Time;
    EXPECT_NEAR(at.Z, expected.Z, 1e-3) << c.Time;
  }
}

}  // namespace
