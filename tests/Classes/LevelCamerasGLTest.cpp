// Every camera the match sets, on every shipped level, sees what it is set
// to show: the tease and the fly-over, the glide's end and the aiming view
// at the lane's edges, the chase behind the rolling ball, the strike
// replay along the level's camera path from where the chase leaves the
// camera, the zoom on a lone quibb, the photographs from the level's shot
// spots (the rack), and the side view of the sweep (the sweeper, placed by
// the sweep's own state as it drives).
// Each view is drawn with its subject and without it, once with the level's
// scenery and once bare; the subject must change at least three fifths as
// many pixels among the scenery as it does bare, so no wall, kickback, post or
// decoration hides it. With ZV_CAMERA_SHOTS naming a folder, each view's
// picture is written there as a PNG.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "GLTestWindow.h"
#include "ImageFixtures.h"
#include "MatchRig.h"
#include "UCamera.h"
#include "UCorpseCleaner.h"
#include "UEndOfThrowStates.h"
#include "UGGraphicsDevice.h"
#include "UGResManager.h"
#include "UGameContext.h"
#include "UGameData.h"
#include "UGameStateQueue.h"
#include "UQuibb.h"
#include "USceneDecorations.h"

namespace {

constexpr int32_t W = 800, H = 600;
constexpr uint32_t kClear = 0xFF000000u;
// A pixel changed by the subject: some channel moved by more than this.
constexpr int kChanged = 12;
// Bare, the subject covers at least this many pixels (it is in the frame),
// and among the scenery at least this share of them still shows.
constexpr int64_t kMinInFrame = 40;
constexpr double kMinShown = 0.6;

struct View {
  std::string Name;
  TGVector3 Pos, Angles;
  float Fov;
};

int64_t Changed(const std::vector<uint32_t>& A, const std::vector<uint32_t>& B) {
  int64_t n = 0;
  for (size_t i = 0; i < A.size(); ++i) {
    const uint32_t a = A[i], b = B[i];
    for (int s : {0, 8, 16})
      if (std::abs(int((a >> s) & 0xFF) - int((b >> s) & 0xFF)) > kChanged) {
        ++n;
        break;
      }
  }
  return n;
}

struct LevelCameras {
  gltest::HiddenWindow Window{"level-cameras", W, H};
  std::unique_ptr<testsupport::MatchRig> Rig;
  std::string ShotsDir;

  LevelCameras() {
    if (!Window.Window) return;
    Rig = std::make_unique<testsupport::MatchRig>("level-cameras", Window.Window);
    Rig->Players(1);
    Rig->Game->FStoryBriefing = false;
    if (const char* d = std::getenv("ZV_CAMERA_SHOTS")) ShotsDir = d;
  }
  TGameContext& M() const { return Rig->Match(); }

  void Load(int32_t Level) const {
    Rig->Game->Resources->SetResourceSet("Level" + UGUtils::TwoDigits(Level + 1));
    Rig->Game->SetLevel(Level);
    Rig->LoadShippedLevel(Level);
    M().Turns().ForceForTest({.DiceMode = false});
    M().NewRack();
    Rig->Frame(0.01, 0.01);
  }

  void Place(const View& V) const {
    M().Camera().SetPosition(V.Pos);
    M().Camera().SetRotation(V.Angles);
    M().Camera().Fov = V.Fov;
  }

  std::vector<uint32_t> Picture() const {
    TGGraphicsDevice& dev = *Rig->Game->Device;
    Rig->Delta(0, 0);
    EXPECT_TRUE(dev.BeginFrame());
    dev.Clear(kClear, 1, 0);
    M().Draw();
    dev.ApplyState(false);
    std::vector<uint32_t> img = gltest::ReadBackBuffer(*dev.D3DDevice);
    dev.EndFrame();
    return img;
  }

  // The pixels the subject changes, among the scenery (first) and bare.
  // Hide takes the subject away, Show brings it back.
  std::pair<int64_t, int64_t> Seen(const std::string& Name, const std::function<void()>& Hide,
                                   const std::function<void()>& Show) const {
    const std::vector<uint32_t> with = Picture();
    Hide();
    const std::vector<uint32_t> without = Picture();
    Show();
    std::vector<std::unique_ptr<TObstacle>> obstacles;
    std::vector<std::unique_ptr<TPenguin>> penguins;
    M().SwapSceneryForTest(obstacles, penguins);
    const std::vector<uint32_t> bareWith = Picture();
    Hide();
    const std::vector<uint32_t> bareWithout = Picture();
    Show();
    M().SwapSceneryForTest(obstacles, penguins);
    if (!ShotsDir.empty()) {
      std::filesystem::create_directories(ShotsDir);
      testsupport::WriteBytes(ShotsDir + "/" + Name + ".png",
                              testsupport::WritePngFixture(W, H, with, false));
    }
    return {Changed(with, without), Changed(bareWith, bareWithout)};
  }

  void Expect(const std::string& Name, const std::function<void()>& Hide,
              const std::function<void()>& Show) const {
    SCOPED_TRACE(Name);
    const auto [scene, bare] = Seen(Name, Hide, Show);
    EXPECT_GE(bare, kMinInFrame) << Name << ": the subject is not in the frame";
    const TGVector3& at = M().Camera().Position;
    EXPECT_GE(double(scene), kMinShown * double(bare))
        << Name << " from (" << at.X << ", " << at.Y << ", " << at.Z << "): the scenery hides the subject ("
        << scene << " of " << bare << " pixels show)";
  }

  // The rack as the subject of View.
  void ExpectRack(const View& V) const {
    Place(V);
    std::vector<std::unique_ptr<TQuibb>> away;
    Expect(
        V.Name, [&] { M().SwapRackForTest(away); }, [&] { M().SwapRackForTest(away); });
  }

  TGVector3 Lane(float Ahead, float Aside, float Up) const {
    TGVector3 p = UGUtils::Vec3AddScaled(M().Tuning().FThrowPosition, M().Tuning().FLaneForward, Ahead);
    p = UGUtils::Vec3AddScaled(p, M().Tuning().FLaneSide, Aside);
    return UGUtils::Vec3AddScaled(p, M().Tuning().FLaneUp, Up);
  }
  TGVector3 Toward(const TGVector3& From, const TGVector3& To) const {
    return UGUtils::DirectionToAngles(UGUtils::Vec3Sub(To, From));
  }

  // The views that look at the rack, where the throw states and the ball in
  // play put the camera.
  std::vector<View> RackViews(const std::string& Level) const {
    const TGameContext& m = M();
    std::vector<View> v;
    const float up = m.Tuning().FThrowPosition.Z + 20;
    TGVector3 down = m.Tuning().FThrowAngles;
    down.X -= 10;
    // The tease, and the fly-over that ends the chase, at the same spot.
    TGVector3 fly =
        UGUtils::Vec3AddScaled(m.Tuning().FThrowPosition, m.Tuning().FLaneForward, m.Tuning().FMaxCamFlyDist);
    fly.Z = up;
    v.push_back({Level + "-tease", fly, down, m.Tuning().FCameraFov});
    // The glide's end and the aiming view, the ball slid to either edge and
    // turned either way.
    const float edge = m.GetTrackWidth() / 2 - m.Tuning().FBallRadius;
    for (const auto& [side, angle] :
         {std::pair{0.0f, 0.0f}, {edge, 8.0f}, {edge, -8.0f}, {-edge, 8.0f}, {-edge, -8.0f}}) {
      TGVector3 a = m.Tuning().FThrowAngles, f, s, u;
      a.Y += angle;
      UGUtils::AnglesToAxes(a, f, s, u);
      TGVector3 p = UGUtils::Vec3AddScaled(m.Tuning().FThrowPosition, m.Tuning().FLaneSide, side);
      p = UGUtils::Vec3AddScaled(UGUtils::Vec3AddScaled(p, f, -45), u, 20);
      v.push_back({Level + "-aim" + std::to_string(int(side)) + "_" + std::to_string(int(angle)), p, a,
                   m.Tuning().FCameraFov});
    }
    // The chase: 30 behind the ball at the camera's height, looking at it.
    for (const float y : {150.0f, 350.0f, 550.0f}) {
      const TGVector3 ball = Lane(y, 0, m.Tuning().FBallRadius - m.Tuning().FThrowPosition.Z);
      TGVector3 look = ball;
      look.Z = std::min(look.Z + 10, up);
      TGVector3 cam = Lane(y - 30, 0, 0);
      cam.Z = up;
      v.push_back({Level + "-chase" + std::to_string(int(y)), cam, Toward(cam, look), m.Tuning().FCameraFov});
    }
    // The strike replay as a strike flies it: the path starts where the
    // chase leaves the camera (the fly-over spot, turned down the lane), the
    // view turns from there over the first fifth, and the look point slides
    // toward the idle sweeper over the last tenth.
    M().SetCamPathStart(fly);
    const float T = m.Cinematics().CamPathTotalTime();
    for (int32_t k = 0; k < 20; ++k) {
      const float share = k == 19 ? 0.99f : 0.05f * float(k);
      const float c = share * T;
      TGVector3 cam, look = m.Cinematics().CamPathLookTarget();
      m.CamPathPos(c, cam);
      if (c > 0.9f * T)
        look = UGUtils::Vec3AddScaled(look, UGUtils::Vec3Sub(m.CorpseCleaner().GetPosition(), look),
                                      TGameContext::Ease((c - 0.9f * T) / (0.1f * T)));
      TGVector3 angles = Toward(cam, look);
      if (c < T / 5) {
        TGVector3 turning = down;
        UGUtils::LerpAngles(turning, angles, TGameContext::Ease(c / (T / 5)));
        angles = turning;
      }
      const int32_t percent = int32_t(std::lround(share * 100));
      v.push_back({Level + "-replay" + (percent < 10 ? "0" : "") + std::to_string(percent), cam, angles,
                   m.Tuning().FCameraFov});
    }
    return v;
  }
};

TEST(LevelCamerasGLTest, EveryCameraOfTheMatchSeesItsSubjectOnEveryShippedLevel) {
  LevelCameras t;
  ASSERT_NE(t.Window.Window, nullptr) << t.Window.Error;
  TGameContext& m = t.M();
  const int32_t levels = t.Rig->Game->FGameConfig->GetCollection("Level")->Count();
  ASSERT_EQ(levels, 3);
  for (int32_t level = 0; level < levels; ++level) {
    const std::string name = "level" + std::to_string(level + 1);
    SCOPED_TRACE(name);
    t.Load(level);

    for (const View& v : t.RackViews(name)) t.ExpectRack(v);

    // The photographs: each shot spot in turn, as the match chooses them.
    for (size_t k = 0; k < m.Cinematics().ShotSpotCount(); ++k) {
      View v{name + "-photo" + std::to_string(k), {}, {}, 0};
      m.SetupCameraForShot(v.Pos, v.Angles, v.Fov);
      t.ExpectRack(v);
    }
    m.ResetPhotos();

    // The zoom on a lone quibb (the front one, either back corner), from
    // its start 60 before the head to its end 10 before it.
    for (const int32_t pin : {0, 6, 9}) {
      std::vector<std::unique_ptr<TQuibb>> others, lone;
      m.SwapRackForTest(others);
      for (auto& q : others)
        if (q && q->Index == pin) lone.push_back(std::move(q));
      m.SwapRackForTest(lone);
      for (const float clock : {0.0f, 0.5f, 1.0f}) {
        const float f = m.FlightCurve(clock);
        TGVector3 head;
        m.GetAloneQuibbHeadPos(head);
        t.ExpectRack({name + "-zoom" + std::to_string(pin) + "_" + std::to_string(int(clock * 10)),
                      UGUtils::Vec3AddScaled(head, m.Tuning().FLaneForward, 50 * f - 60),
                      m.Tuning().FThrowAngles, 60 + 40 * f});
      }
      m.SwapRackForTest(lone);
      for (auto& q : others)
        if (q) lone.push_back(std::move(q));
      m.SwapRackForTest(lone);
    }

    // The sweep, its camera placed by its state as the sweeper drives
    // across the deck: as it has grown, half way, near the end, shrinking.
    m.Camera().Fov = m.Tuning().FCameraFov;
    TGameStateQueue queue(*t.Rig->Game, m);
    TGameState::Create<TRemoveCorpsesState>(queue);
    double clock = 0;
    for (const double at : {1.0, 2.2, 3.4, 4.0}) {
      for (; clock < at; clock += 0.05) {
        t.Rig->Delta(0.05, 0.05);
        queue.Update();
      }
      ASSERT_TRUE(m.CorpseCleaner().IsActive()) << at;
      TCorpseCleaner& sweeper = m.CorpseCleaner();
      const float scale = sweeper.Scale;
      t.Expect(
          name + "-sweep" + std::to_string(int(at * 10)), [&] { sweeper.Scale = 0; },
          [&] { sweeper.Scale = scale; });
    }
    m.CorpseCleaner().SetActive(false);
  }
}

}  // namespace
