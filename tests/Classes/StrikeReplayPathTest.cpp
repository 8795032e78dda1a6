// The strike replay on every shipped level, flown as a match flies it: a
// ball rolled down the lane under the chase camera, the rack knocked down
// as the ball reaches it, and the replay that starts where the chase left
// the camera. Its eye must stay inside the level's enclosure (the hall's
// room, the floe, the keep's courtyard) from the first frame to the end:
// nothing of the enclosure may stand between the eye and the point the
// replay looks at, as it would from behind a wall or under the ice. And its
// eye must keep moving to the path's end: an eye that stops while the look
// point still slides toward the sweeper freezes the strike's last second.
#include <gtest/gtest.h>
#include <ode/ode.h>

#include <memory>
#include <string>

#include "MatchRig.h"
#include "UBall.h"
#include "UCamera.h"
#include "UGResManager.h"
#include "UGameContext.h"
#include "UGameData.h"
#include "UGameStateQueue.h"
#include "UODEWrapper.h"
#include "UQuibb.h"
#include "UShootBallState.h"

namespace {

using testsupport::MatchRig;

// The model of each shipped level, in the levels' order, that walls the
// match in.
const char* const kEnclosures[] = {"level01/hall", "level02/floe", "level03/walls"};

// A strike as a player throws it: the throw's force (0 the softest, 1 the
// hardest), where across the lane the ball starts and where it meets the
// rack, and how far past the head quibb the ball is when the last quibb
// falls (the back row stands some 40 behind it).
struct Strike {
  const char* Name;
  float Force, FromSide, AtRackSide, PastHead;
};
const Strike kStrikes[] = {
    {"soft-straight", 0, 0, 0, 0},
    {"hard-straight", 1, 0, 0, 0},
    {"hard-rack-down-late", 1, 0, 0, 60},
    {"from-the-left-edge-into-the-pocket", 0.5f, -30, -8, 0},
    {"from-the-right-edge-rack-down-late", 0.5f, 30, 8, 40},
};

// True when a face of Walls lies on the segment From..To.
bool Crosses(const TModelCollisionGeom& Walls, const TGVector3& From, const TGVector3& To) {
  TGVector3 d = UGUtils::Vec3Sub(To, From);
  const float length = UGUtils::Vec3Normalize(d);
  const std::unique_ptr<dxGeom, void (*)(dGeomID)> ray(dCreateRay(nullptr, length), dGeomDestroy);
  dGeomRaySet(ray.get(), From.X, From.Y, From.Z, d.X, d.Y, d.Z);
  dContactGeom contact;
  return dCollide(ray.get(), Walls.ID(), 1, &contact, sizeof contact) > 0;
}

struct ReplayRig {
  MatchRig Rig{"strike-replay"};
  TGameContext& M() const { return Rig.Match(); }

  void Load(int32_t Level) {
    Rig.Game->Resources->SetResourceSet("Level" + UGUtils::TwoDigits(Level + 1));
    Rig.Players(1);
    Rig.Game->SetLevel(Level);
    M().Turns().ForceForTest({.DiceMode = false});
    Rig.LoadShippedLevel(Level);
    M().Turns().ForceForTest({.FirstThrowOfFrame = true});
  }

  // Throws S with the camera behind the ball as the throw leaves it, lets
  // the chase follow it, knocks the rack down as S says, and calls Eye with
  // each replay frame's clock, camera position and look point; false if no
  // replay came.
  template <typename EyeCheck>
  bool Fly(const Strike& S, EyeCheck Eye) {
    const TMatchTuning& t = M().Tuning();
    TBall& ball = M().CreateBall();
    M().SetCurrentBall(&ball);
    const TGVector3 from = UGUtils::Vec3AddScaled(t.FThrowPosition, t.FLaneSide, S.FromSide);
    ball.SetPosition(from, t.FLaneForward, t.FLaneUp, t.FLaneSide);
    const TGVector3 head = UGUtils::Vec3AddScaled(t.FThrowPosition, t.FLaneForward, t.FFirstQuibbDist);
    const float rackDown = UGUtils::Vec3Dot(head, t.FLaneForward) + S.PastHead;
    TGVector3 heading = UGUtils::Vec3Sub(UGUtils::Vec3AddScaled(head, t.FLaneSide, S.AtRackSide), from);
    heading.Z = 0;
    UGUtils::Vec3Normalize(heading);
    ball.SetVelocity(UGUtils::Vec3Scale(heading, t.FThrowForceMin + t.FThrowForceRange * S.Force));
    TGVector3 behind = UGUtils::Vec3AddScaled(from, heading, -45);
    behind.Z = t.FThrowPosition.Z + 20;
    M().Camera().SetPosition(behind);
    M().Camera().SetRotation(UGUtils::DirectionToAngles(heading));

    TGameStateQueue queue(*Rig.Game, M());
    TShootBallState& shoot = TGameState::Create<TShootBallState>(queue);
    bool down = false, replayed = false;
    for (int32_t frame = 0; frame < 3000 && queue.Head() == &shoot; ++frame) {
      Rig.Delta(0.01, 0.01);
      queue.Update();
      if (queue.Head() != &shoot) break;
      if (!down && UGUtils::Vec3Dot(ball.GetPosition(), t.FLaneForward) > rackDown) {
        for (int32_t i = 0; i < M().QuibbCount(); ++i) M().QuibbAt(i)->Hit({0, 50000, 10000});
        down = true;
      }
      if (!shoot.IsReplay()) continue;
      replayed = true;
      Eye(shoot.ReplayClock(), M().Camera().Position, M().Cinematics().CamPathLookTarget());
    }
    return replayed;
  }
};

TEST(StrikeReplay, TheEyeStaysInsideTheLevelFromTheChaseViewToThePathsEnd) {
  ReplayRig r;
  const int32_t levels = r.Rig.Game->FGameConfig->GetCollection("Level")->Count();
  ASSERT_EQ(levels, int32_t(std::size(kEnclosures)));
  for (int32_t level = 0; level < levels; ++level) {
    SCOPED_TRACE(kEnclosures[level]);
    for (const Strike& s : kStrikes) {
      SCOPED_TRACE(s.Name);
      r.Load(level);
      const TModelCollisionGeom walls(r.Rig.Game->Resources->GetModel(kEnclosures[level]), nullptr);
      int32_t outside = 0;
      const bool replayed = r.Fly(s, [&](float Clock, const TGVector3& Eye, const TGVector3& Look) {
        if (!Crosses(walls, Eye, Look)) return;
        // The first frame outside tells where the path leaves; the count how long.
        if (outside++ == 0)
          ADD_FAILURE() << "at " << Clock << " s the eye (" << Eye.X << ", " << Eye.Y << ", " << Eye.Z
                        << ") is outside the enclosure";
      });
      EXPECT_TRUE(replayed) << "the strike was not replayed";
      EXPECT_EQ(outside, 0) << "frames with the eye outside";
    }
  }
}

// Over the replay's last second the eye travels at least this far (a good
// part of the lane's length: the path pulls back toward the throw) ...
constexpr float kLeastLastSecondTravel = 150;
// ... and stands still (moves less than kStill in a frame) for no longer
// than a few frames all told; the replay runs to within as long of the
// path's end.
constexpr float kStill = 0.01f;
constexpr float kLongestStill = 0.1f;

TEST(StrikeReplay, TheEyeMovesOverTheLastSecondOfThePath) {
  ReplayRig r;
  const int32_t levels = r.Rig.Game->FGameConfig->GetCollection("Level")->Count();
  for (int32_t level = 0; level < levels; ++level) {
    SCOPED_TRACE(kEnclosures[level]);
    r.Load(level);
    const float total = r.M().Cinematics().CamPathTotalTime();
    bool seen = false;
    TGVector3 last{0, 0, 0};
    float lastClock = 0, travel = 0, still = 0;
    // The chase's start only moves the path's first key, so one strike per
    // level flies its last second.
    const bool replayed = r.Fly(kStrikes[0], [&](float Clock, const TGVector3& Eye, const TGVector3&) {
      if (Clock < total - 1) return;
      if (seen) {
        const float step = UGUtils::Vec3Length(UGUtils::Vec3Sub(Eye, last));
        travel += step;
        if (step < kStill) still += Clock - lastClock;
      }
      seen = true;
      last = Eye;
      lastClock = Clock;
    });
    ASSERT_TRUE(replayed) << "the strike was not replayed";
    EXPECT_GT(lastClock, total - kLongestStill) << "the replay ended before its path";
    EXPECT_GE(travel, kLeastLastSecondTravel) << "the eye's way over the last second";
    EXPECT_LE(still, kLongestStill) << "seconds of the last one with the eye standing still, ending at ("
                                    << last.X << ", " << last.Y << ", " << last.Z << ")";
  }
}

}  // namespace
