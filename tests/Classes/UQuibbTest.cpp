// Quibbs on the generated model in a real ODE world, on the recording back
// end: their bones, the standing pose, hits, the accessories, the voice, the
// sequence queue, the mouth, the growth and the seagull; and the shipped
// model and sequences against what the game plays.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <set>

#include "CoreErrors.h"
#include "ShippedGameData.h"
#include "TestSupport.h"
#include "UGModel.h"
#include "UQuibb.h"
#include "WorldRig.h"

namespace {

using testsupport::ErrorOf;
using testsupport::WorldRig;

// Opens a device frame for the rig's whole life, so that a test may call Draw anywhere. The
// destructor closes it while the base's Game still exists. Quibbs live in the rig's World and
// Space, so each test declares them after the rig and they are destroyed first.
struct QuibbRig : WorldRig {
  explicit QuibbRig(const std::string& Seq = testsupport::kFixtureSequences)
      : WorldRig(testsupport::MakeTempDir("quibb"), Seq) {
    Game->Device->BeginFrame();
  }
  ~QuibbRig() { Game->Device->EndFrame(); }
  // The 0.1 is the scale a quibb ends up at. A StartScale of 0 means that it has this scale from
  // the start.
  std::unique_ptr<TQuibb> Make(bool Shield = false, bool Flags = false, float StartScale = 0) {
    return std::make_unique<TQuibb>(0, World, Space, *Game, *Sequences, 0.1f, StartScale, 0, Shield, Flags);
  }
};

// Matrices here work on row vectors, so the fourth row holds the translation and the first three
// hold the axes.
TGVector3 Row3(const TGMatrix& M) {
  return {M.m[3][0], M.m[3][1], M.m[3][2]};
}

TEST(Quibb, BoneCountsAndAccessories) {
  QuibbRig rig;
  struct Case {
    bool Shield, Flags;
    int32_t Bones;
  };
  // The body alone has 15 bones; the shield adds 1 and the flag 6, so both together make 22.
  for (const Case c :
       {Case{false, false, 15}, Case{true, false, 16}, Case{false, true, 21}, Case{true, true, 22}}) {
    SCOPED_TRACE(c.Bones);
    auto q = rig.Make(c.Shield, c.Flags);
    ASSERT_EQ(q->Ragdoll->BoneCount(), c.Bones);
    for (int32_t i = 0; i < c.Bones; ++i) {
      // Owner leads from a body that was touched back to its quibb. The bones start disabled
      // because a standing quibb is placed by its pose and not moved by the physics.
      EXPECT_EQ(q->Ragdoll->Bones(i).Body->Kind, 4);
      EXPECT_FALSE(q->Ragdoll->Bones(i).IsEnabled());
      EXPECT_EQ(q->Ragdoll->Bones(i).Body->Owner, q.get());
    }
    EXPECT_EQ(q->HasShield(), c.Shield);
    EXPECT_EQ(q->HasFlag(), c.Flags);
    EXPECT_FALSE(q->IsRagdollActive());
    EXPECT_EQ(q->ShieldTexture.empty(), !c.Shield);
    if (c.Shield) {
      const std::set<std::string> shields = {"models/quibb/Shield1", "models/quibb/Shield2",
                                             "models/quibb/Shield3"};
      EXPECT_TRUE(shields.count(q->ShieldTexture)) << q->ShieldTexture;
    }
    EXPECT_EQ(q->Sequence, "Idle");
    EXPECT_EQ(q->Speed, 0);
  }
  // The bone mass: 0 means 3.
  dMass m;
  // The temporary quibb lives until the end of this statement, and the mass is copied into m
  // before its bodies are destroyed.
  dBodyGetMass(rig.Make()->FindBone("Head")->Body->ID(), &m);
  EXPECT_NEAR(m.mass, 3, 1e-6);
}

TEST(Quibb, StandingBodiesFollowThePoseAtPositionAndAngles) {
  QuibbRig rig;
  auto q = rig.Make();
  // Position and Angles are plain fields; the bodies follow only at the next Update.
  q->Position = {10, -20, 3};
  q->Angles = {0, 90, 0};
  q->Update(0.01f);
  const TBone& head = *q->FindBone("Head");
  // The body sits at its offset from the frame, which is posed at Position.
  const TGMatrix& c = head.Frame->Combined;
  // The frame's axes carry the quibb's scale, but Offset is in world units. Each axis is therefore
  // divided by its length: with a row of length 0.1 an offset of 5 moves the point 5, not 0.5.
  TGVector3 expect = Row3(c);
  const float off[3] = {head.Offset.X, head.Offset.Y, head.Offset.Z};
  for (int i = 0; i < 3; ++i) {
    const TGVector3 r{c.m[i][0], c.m[i][1], c.m[i][2]};
    expect = UGUtils::Vec3AddScaled(expect, r, off[i] / UGUtils::Vec3Length(r));
  }
  const TGVector3 p = head.GetPosition();
  EXPECT_NEAR(p.X, expect.X, 1e-3);
  EXPECT_NEAR(p.Y, expect.Y, 1e-3);
  EXPECT_NEAR(p.Z, expect.Z, 1e-3);
  // Turned a quarter about Z and standing at Position: the head is above it.
  EXPECT_NEAR(std::hypot(p.X - 10, p.Y + 20), std::hypot(off[2], 0.0f), 1.0);
  EXPECT_GT(p.Z, 3 + 10);
  EXPECT_FALSE(head.IsEnabled());
  // Moving the quibb moves the bodies with it at the next update.
  q->Position = {0, 0, 0};
  q->Update(0.01f);
  // The quibb moved from 10, -20 to 0, 0, so its head moves by -10 in X and +20 in Y.
  EXPECT_NEAR(head.GetPosition().X, p.X - 10, 1e-3);
  EXPECT_NEAR(head.GetPosition().Y, p.Y + 20, 1e-3);
}

TEST(Quibb, HitWakesEveryBoneAndPushesAllButTheAccessories) {
  QuibbRig rig;
  auto q = rig.Make(true, true);
  // A push of zero is not a hit: it must neither wake a bone nor make the ragdoll active.
  q->Hit({0, 0, 0});
  for (int32_t i = 0; i < q->Ragdoll->BoneCount(); ++i) EXPECT_FALSE(q->Ragdoll->Bones(i).IsEnabled());
  q->Hit({100, -50, 10});
  EXPECT_TRUE(q->IsRagdollActive());
  for (int32_t i = 0; i < q->Ragdoll->BoneCount(); ++i) {
    const TBone& b = q->Ragdoll->Bones(i);
    SCOPED_TRACE(b.Frame->Name);
    EXPECT_TRUE(b.IsEnabled());
    // ODE gathers forces in the body until the next world step. No step is taken here, so this is
    // exactly what Hit added.
    const dReal* f = dBodyGetForce(b.Body->ID());
    // The shield and the six flag bones are woken but get no push of their own; the joints have to
    // drag them along.
    if (b.Frame->Name == "shield_bone" || b.Frame->Name.rfind("flag", 0) == 0) {
      EXPECT_EQ(f[0], 0);
      EXPECT_EQ(f[2], 0);
    } else {
      // Each bone gets its own share of the push, between 0.6 and 1.4 of it: 60 to 140 of the 100
      // in X, -30 to -70 of the -50 in Y. Z lies between 30 and 50 for a push of only 10, so the
      // lift is more than that share.
      EXPECT_GE(f[0], 60 - 1e-3);
      EXPECT_LE(f[0], 140 + 1e-3);
      EXPECT_LE(f[1], -30 + 1e-3);
      EXPECT_GE(f[1], -70 - 1e-3);
      EXPECT_GE(f[2], 30 - 1e-3);
      EXPECT_LE(f[2], 50 + 1e-3);
    }
  }
}

TEST(Quibb, AWokenAccessoryFellsTheQuibbAndItsVoiceStopsOnce) {
  for (bool shield : {true, false}) {
    SCOPED_TRACE(shield ? "shield" : "flag");
    QuibbRig rig;
    auto q = rig.Make(shield, !shield);
    q->Voice = 77;
    q->Update(0.01f);
    EXPECT_FALSE(q->IsRagdollActive());
    (shield ? q->ShieldBone : q->FlagBones[0])->SetEnabled(true);
    // An enabled accessory body on a standing quibb is taken as a blow to the quibb itself,
    // without any call to Hit.
    q->Update(0.01f);
    EXPECT_TRUE(q->IsRagdollActive());
    EXPECT_TRUE(rig.Sound->Stopped.empty());  // that update only felled it
    // The first update after the fall stops the voice and sets Voice to 0. The second then has
    // nothing left to stop, which is why 77 is listed once.
    q->Update(0.01f);
    q->Update(0.01f);
    EXPECT_EQ(rig.Sound->Stopped, std::vector<uint32_t>{77});
    EXPECT_EQ(q->Voice, 0u);
  }
}

// The standing pose moves the bone frames and nothing else; a set the
// quibb was not made with is sorted by the ragdoll's names as well.
TEST(Quibb, AnimatingTouchesOnlyTheFramesOfItsKind) {
  QuibbRig rig;
  auto q = rig.Make(true, true);
  TGAnimationSet& set = rig.Model().GetAnimationSet(0);
  // Holds copies of the same animations for the same frames, but is a different set object.
  // Anything the quibb has prepared for its own set cannot be used for it.
  TGAnimationSet other("Other");
  for (int32_t i = 0; i < set.FrameAnimCount(); ++i) {
    const TGXFrameAnim& a = set.GetFrameAnim(i);
    other.AddFrameAnim(std::make_unique<TGXFrameAnim>(*a.FAffectFrame, a.MatrixKeys(), a.RotationKeys(),
                                                      a.ScaleKeys(), a.PositionKeys()));
  }
  const float t = rig.Sequences->GetAnimTime("Idle", 0.7f);
  for (bool bones : {true, false}) {
    for (TGAnimationSet* s : {&set, &other}) {
      SCOPED_TRACE(std::string(bones ? "bones " : "plain ") + s->Name);
      // The model is shared and still holds the last round's pose. After the reset, a frame that
      // AnimateFrames leaves alone must equal its FileMatrix.
      rig.Model().RootFrame().ResetTransforms();
      q->AnimateFrames(bones, *s, t);
      int32_t posed = 0;
      for (int32_t i = 0; i < set.FrameAnimCount(); ++i) {
        TGXFrame& frame = *set.GetFrameAnim(i).FAffectFrame;
        TGMatrix expect = frame.FileMatrix;
        if (q->Ragdoll->HasBone(frame.Name) == bones) {
          // Apply writes straight into frame.Transform. The result under test is put aside first
          // and put back afterwards, so the comparison below sees what AnimateFrames wrote.
          const TGMatrix keep = frame.Transform;
          set.GetFrameAnim(i).Apply(t);
          expect = frame.Transform;
          frame.Transform = keep;
          ++posed;
        }
        EXPECT_EQ(std::memcmp(&frame.Transform, &expect, sizeof(TGMatrix)), 0) << frame.Name;
      }
      // Without this the test would also pass if no frame had matched the kind asked for.
      EXPECT_GT(posed, 0);
    }
  }
}

// A quibb holding a pose gets its frames and bodies put back from copies;
// they must be the very bits a quibb working the same pose out gets, even
// after another quibb has posed the shared model and its bodies were moved.
TEST(Quibb, AHeldPoseIsPutBackExactlyAsItIsWorkedOut) {
  QuibbRig rig;
  auto held = rig.Make(true, true);
  auto other = rig.Make();
  auto fresh = rig.Make(true, true);
  // held and fresh get the same accessories and the same pose, so their results can be compared
  // bit by bit. other has neither, and serves only to spoil the shared model.
  for (TQuibb* q : {held.get(), fresh.get()}) {
    q->Position = {5, 7, 1};
    q->Angles = {0, 30, 0};
    q->PlaySequence("Tease1");
    q->SetAnimTime(100);  // long finished: the last pose is held
  }
  other->Position = {-40, 0, 0};
  // What an update may write: the matrices and locks of every model frame, and the place and turn
  // of the quibb's own bodies.
  struct State {
    std::vector<TGMatrix> Matrices;
    std::vector<bool> Locked;
    std::vector<TGVector3> Positions;
    std::vector<TGQuaternion> Rotations;
  };
  const auto state = [&](const TQuibb& q) {
    State s;
    std::vector<const TGXFrame*> frames = {&rig.Model().RootFrame()};
    // Walks the frame tree by index, because the loop appends children to the vector it is reading
    // and that may move its storage.
    for (size_t i = 0; i < frames.size(); ++i) {
      s.Matrices.insert(s.Matrices.end(), {frames[i]->Transform, frames[i]->Combined});
      s.Locked.push_back(frames[i]->Locked);
      for (int32_t c = 0; c < frames[i]->ChildCount(); ++c) frames.push_back(&frames[i]->GetChild(c));
    }
    for (int32_t i = 0; i < q.Ragdoll->BoneCount(); ++i) {
      s.Positions.push_back(q.Ragdoll->Bones(i).GetPosition());
      s.Rotations.push_back(q.Ragdoll->Bones(i).Body->GetQuaternion());
      EXPECT_FALSE(q.Ragdoll->Bones(i).IsEnabled());
    }
    return s;
  };
  const auto expectSame = [](const State& a, const State& b) {
    // The sizes have to agree before the bytes are compared. memcmp is stricter than a tolerance
    // and than ==: it even tells 0 from -0.
    ASSERT_EQ(a.Matrices.size(), b.Matrices.size());
    ASSERT_EQ(a.Positions.size(), b.Positions.size());
    EXPECT_EQ(std::memcmp(a.Matrices.data(), b.Matrices.data(), a.Matrices.size() * sizeof(TGMatrix)), 0);
    EXPECT_EQ(a.Locked, b.Locked);
    EXPECT_EQ(std::memcmp(a.Positions.data(), b.Positions.data(), a.Positions.size() * sizeof(TGVector3)), 0);
    EXPECT_EQ(std::memcmp(a.Rotations.data(), b.Rotations.data(), a.Rotations.size() * sizeof(TGQuaternion)),
              0);
  };
  held->Update(0);
  held->Update(0);  // the same pose twice: kept from now on
  // This overwrites the shared frames with another pose. The next two lines move and turn one of
  // held's bodies, so its next update has both frames and bodies to put back.
  other->Update(0.01f);
  other->Draw(*rig.Game, false);
  held->Ragdoll->Bones(0).SetPosition({0, 0, -100});
  held->Ragdoll->Bones(0).SetRotation({10, 20, 30});
  held->Update(0);
  // Must be read before fresh updates, since both quibbs write into the same model frames.
  const State put = state(*held);
  fresh->Update(0);
  expectSame(put, state(*fresh));
  // Moved, the held quibb works its pose out again.
  for (TQuibb* q : {held.get(), fresh.get()}) q->Position = {-5, 2, 0};
  held->Update(0);
  const State moved = state(*held);
  fresh->Update(0);
  expectSame(moved, state(*fresh));
  // Guards against a stale pose: equal states alone would not show that the bodies followed the
  // new Position.
  EXPECT_NE(moved.Positions[0].X, put.Positions[0].X);
}

TEST(Quibb, AFallenQuibbsLockedFramesDoNotHoldAStandingOne) {
  QuibbRig rig;
  auto fallen = rig.Make();
  auto standing = rig.Make();
  fallen->Position = {50, 0, 0};
  standing->Position = {-50, 0, 0};
  fallen->Update(0.01f);
  fallen->Hit({0, 0, 1});
  fallen->Update(0.01f);
  fallen->Draw(*rig.Game, false);  // its bone frames now hold its bodies, locked
  // The starting condition of the test: the shared Head frame must really be locked, or the checks
  // that follow would prove nothing.
  ASSERT_TRUE(rig.Model().RootFrame().FindFrame("Head")->Locked);
  standing->Update(0.01f);
  EXPECT_FALSE(rig.Model().RootFrame().FindFrame("Head")->Locked);
  // The standing quibb is at X -50 and the fallen one at 50. A frame still holding the fallen
  // one's body would put this head on the positive side.
  EXPECT_LT(standing->FindBone("Head")->GetPosition().X, -40);
  standing->Draw(*rig.Game, false);
  EXPECT_LT(rig.Model().RootFrame().FindFrame("Head")->Combined.m[3][0], -40);
}

TEST(Quibb, AScheduledJumpStartsTheJumpLoop) {
  QuibbRig rig;
  auto q = rig.Make();
  // The wait is random between 0.1 and 2.7 seconds, so the loop below runs until the jump begins
  // and not for a fixed time.
  q->ScheduleJump();
  EXPECT_GE(q->JumpTimer, 0.1f);
  EXPECT_LE(q->JumpTimer, 2.7f);
  for (int i = 0; i < 269 && q->Sequence != "JumpLooped"; ++i) q->Update(0.01f);
  EXPECT_EQ(q->Sequence, "JumpLooped");
  EXPECT_EQ(q->JumpTimer, 0);
  EXPECT_FALSE(q->AnimFinished());
  // A time before the start is raised to 0 instead of reaching back before the sequence.
  q->SetAnimTime(-3);
  EXPECT_EQ(q->PlayTime, 0);
}

TEST(Quibb, QueuedSequencesWaitForTheEndOfAOneShotAndNeverForALoop) {
  QuibbRig rig;
  auto q = rig.Make();
  q->PlaySequence("JumpLooped");
  q->QueueSequence("Tease1", 2);
  // Ten seconds of play: a loop never counts as finished, so the queued sequence stays where it
  // is.
  for (int i = 0; i < 500; ++i) q->Update(0.02f);
  EXPECT_EQ(q->Sequence, "JumpLooped");
  ASSERT_EQ(q->Queue.size(), 1u);

  // Playing a sequence directly drops whatever was queued before it.
  q->PlaySequence("Tease1");  // one second long
  EXPECT_TRUE(q->Queue.empty());
  q->Voice = 5;
  q->QueueSequence("Tease3", 2);
  // 50 x 0.02 is the full second of Tease1. A one-shot is finished only once its time has gone
  // past the end, so it takes one more step to change over.
  for (int i = 0; i < 50; ++i) q->Update(0.02f);
  EXPECT_EQ(q->Sequence, "Tease1");  // exactly at its end: not yet finished
  q->Update(0.02f);
  EXPECT_EQ(q->Sequence, "Tease3");
  EXPECT_EQ(q->Speed, 2);
  // The new sequence begins at 0; the 0.02 by which the old one overran is not carried into it.
  EXPECT_EQ(q->PlayTime, 0);
  EXPECT_NEAR(q->BlendTimer, 0.1f, 1e-6);
  // The blend starts from a time on the model's own key track. Asking for second 9 of a one-second
  // sequence gives its last pose.
  EXPECT_NEAR(q->BlendFrom, rig.Sequences->GetAnimTime("Tease1", 9), 1e-6);  // its held end
  EXPECT_EQ(q->Voice, 0u);
  q->Update(0.05f);
  // Play time runs at the sequence's speed, 0.05 x 2 = 0.1, while the blend runs down in real
  // time, from 0.1 to 0.05.
  EXPECT_NEAR(q->PlayTime, 0.1f, 1e-6);
  EXPECT_NEAR(q->BlendTimer, 0.05f, 1e-6);
}

TEST(Quibb, MouthFollowsTheVoiceLevelWithoutAccumulating) {
  QuibbRig rig;
  auto q = rig.Make();
  struct Case {
    uint32_t Voice;
    int32_t Level;
    float Angle;
  };
  // A level packs two channels into 16-bit halves, which count together: 0x4000 in one half opens
  // the mouth by 5, just as 0x2000 in each does. Full level on both stops at -14. A level of -1
  // and a quibb without a voice give the resting -4, even with a loud level recorded.
  const Case cases[] = {
      {9, int32_t(0x80008000u), -14}, {9, 0, -4}, {9, -1, -4}, {9, 0x00004000, -9}, {0, 0x7FFF, -4},
      {9, int32_t(0x20002000u), -9}};
  for (const Case& c : cases) {
    q->Voice = c.Voice;
    rig.Sound->Levels[9] = c.Level;
    EXPECT_NEAR(q->MouthAngle(*rig.Game), c.Angle, 1e-4) << c.Level;
  }
  // Two draws of the same quibb give the same mouth: the turn is not stacked.
  q->Voice = 9;
  rig.Sound->Levels[9] = int32_t(0x80008000u);
  TGXFrame& mouth = *rig.Model().RootFrame().FindFrame("Mouth");
  q->Draw(*rig.Game, false);
  // A copy, because the next draw writes into the same frame.
  const TGMatrix first = mouth.Combined;
  q->Draw(*rig.Game, false);
  for (int r = 0; r < 4; ++r)
    for (int k = 0; k < 4; ++k) EXPECT_NEAR(mouth.Combined.m[r][k], first.m[r][k], 1e-5);
  // And it is turned from the silent pose.
  q->Voice = 0;
  // The mouth turned by a full level must differ visibly from the resting one. Otherwise the
  // comparison above would also pass if the turn were never applied.
  q->Draw(*rig.Game, false);
  EXPECT_GT(
      std::fabs(mouth.Combined.m[0][2] - first.m[0][2]) + std::fabs(mouth.Combined.m[2][0] - first.m[2][0]),
      0.001);
}

TEST(Quibb, GrowsFromItsStartScaleFastestAtFirst) {
  QuibbRig rig;
  EXPECT_EQ(rig.Make(false, false, 0)->DisplayScale(), 0.1f);
  auto q = rig.Make(false, false, 0.3f);
  EXPECT_NEAR(q->DisplayScale(), 0.3f, 1e-6);
  // The scale goes from 0.3 to 0.1 in half a second. Halfway through, a quarter of the difference
  // of 0.2 is left, giving 0.15; an even change would still be at 0.2.
  q->Update(0.25f);
  EXPECT_NEAR(q->DisplayScale(), 0.1f + 0.2f * 0.25f, 1e-6);
  q->Update(0.25f);
  EXPECT_NEAR(q->DisplayScale(), 0.1f, 1e-6);
}

TEST(Quibb, TheSeagullLiftsBody4AndIsDrawn) {
  QuibbRig rig;
  auto q = rig.Make();
  // The seagull is placed from Body4, so the bodies must first have been put in their pose.
  q->Update(0.01f);
  q->RunSeagull();
  ASSERT_TRUE(q->HasSeagull());
  const float z0 = q->GetPhysPosition().Z;
  // Five units from the bone along its third axis, and joined to it.
  EXPECT_NEAR(UGUtils::Vec3Length(UGUtils::Vec3Sub(q->Seagull->GetPosition(), q->GetPhysPosition())), 5,
              1e-3);
  EXPECT_TRUE(q->Seagull->ConnectedTo(*q->FindBone("Body4")->Body));
  // The bodies of a standing quibb are disabled and would not rise; the small push wakes them.
  q->Hit({0, 0, 1});
  // ODE clears the gathered forces after each step, so the lift has to be applied anew before
  // every one.
  for (int i = 0; i < 100; ++i) {
    q->ApplyForces();
    rig.Step();
  }
  EXPECT_GT(q->GetPhysPosition().Z, z0 + 5);
  EXPECT_GT(q->GetPhysVelocity().Z, 0);
  q->Update(0.01f);
  q->Draw(*rig.Game, false);  // the seagull's flap with it
  // A flap of no length holds its first pose instead of dividing by zero.
  TGModel& gull = rig.Model("chaika");
  // The model is shared and the change stays for the rest of the test, so the draw and the
  // comparison below both work with the zero length.
  gull.GetAnimationSet(0).Length = 0;
  q->Draw(*rig.Game, false);
  const TGMatrix wing = gull.RootFrame().FindFrame("WingR")->Transform;
  EXPECT_TRUE(std::isfinite(wing.m[0][0]) && std::isfinite(wing.m[1][2]));
  gull.GetAnimationSet(0).SetTime(0);
  for (int r = 0; r < 4; ++r)
    for (int k = 0; k < 4; ++k)
      EXPECT_EQ(gull.RootFrame().FindFrame("WingR")->Transform.m[r][k], wing.m[r][k]);
  q->RunSeagull();  // once only
}

TEST(Quibb, ErrorsOfAMissingSequence) {
  QuibbRig rig;
  auto q = rig.Make();
  // The name is not checked when the sequence is set. The error comes with the first update, which
  // has to look up its time.
  q->PlaySequence("Nope");
  EXPECT_EQ(ErrorOf([&] { q->Update(0.01f); }), "TAnimSequenceManager.GetAnimTime: Sequence Nope not found");
}

// ------------------------------------------------------------ shipped data

TEST(ShippedQuibb, FramesMeshesKeysAndPosesNearTheRagdollPose) {
  QuibbRig rig(testsupport::ShippedSequencesText());
  const TAnimSequenceManager& s = *rig.Sequences;
  const char* names[] = {"RagdollInit", "Idle",         "Shield",    "Flag",    "Mouth",  "JumpLooped",
                         "JumpOnce",    "HighJump",     "Tease1",    "Tease3",  "Tease4", "Boring1",
                         "Boring2",     "Boring3",      "Boring4",   "Boring5", "Dance1", "Dance2",
                         "Fear1",       "Fear2",        "Fear3",     "Fear4",   "Fear5",  "BringShield",
                         "BringFlag",   "RemoveShield", "RemoveFlag"};
  ASSERT_EQ(s.Count(), 27);
  for (const char* n : names) {
    SCOPED_TRACE(n);
    ASSERT_GE(s.IndexOf(n), 0);
    const std::string name = n;
    // The expected flags follow from the names: two sequences loop, four are still poses, and the
    // accessory flags belong to the sequences with Shield or Flag in their name, so BringShield
    // draws the shield and RemoveFlag the flag.
    EXPECT_EQ(s.SequenceLooped(n), name == "Idle" || name == "JumpLooped");
    const bool pose = name == "RagdollInit" || name == "Shield" || name == "Flag" || name == "Mouth";
    EXPECT_EQ(s.Sequence(s.IndexOf(n)).Static, pose);
    EXPECT_EQ(s.CheckFlag(n, "DrawShield"), name.find("Shield") != std::string::npos);
    EXPECT_EQ(s.CheckFlag(n, "DrawFlag"), name.find("Flag") != std::string::npos);
  }
  TGModel& m = rig.Model();
  ASSERT_EQ(m.AnimationSetCount(), 1);
  TGAnimationSet& set = m.GetAnimationSet(0);
  // 23 frames in all: five named here, twelve for the limbs (two sides, arm and leg, parts 2 to 4)
  // and six for the flag.
  std::vector<std::string> keyed = {"Body1", "Body4", "Head", "shield_bone", "Mouth"};
  for (const char* side : {"R", "L"})
    for (const char* limb : {"Arm", "Leg"})
      for (int i = 2; i <= 4; ++i) keyed.push_back(std::string(side) + limb + std::to_string(i));
  for (int i = 1; i <= 6; ++i) keyed.push_back("flag" + std::to_string(i));
  EXPECT_NO_THROW(m.SafeGetMesh("Flag"));
  EXPECT_TRUE(m.SafeGetMesh("Shield").Material(0).TextureFileName.find("Shield") != std::string::npos);
  // The latest moment that any sequence refers to. Each frame's keys must reach it, or the end of
  // some sequence would have no key of its own.
  float last = 0;
  for (int32_t i = 0; i < s.Count(); ++i) last = std::max({last, s.Sequence(i).Start, s.Sequence(i).End});
  for (const std::string& f : keyed) {
    SCOPED_TRACE(f);
    ASSERT_NE(m.RootFrame().FindFrame(f), nullptr);
    TGXFrameAnim* a = set.FindFrameAnim(f);
    ASSERT_NE(a, nullptr);
    ASSERT_FALSE(a->RotationKeys().empty());
    EXPECT_EQ(a->RotationKeys().front().Time, 0);
    EXPECT_GE(a->RotationKeys().back().Time, last - 1e-3);  // key times are seconds
    // RagdollInit is the file pose; every key within 25 degrees of it.
    TGXFrame& frame = *a->FAffectFrame;
    a->Apply(s.GetAnimTime("RagdollInit", 0));
    for (int r = 0; r < 3; ++r)
      for (int k = 0; k < 3; ++k) EXPECT_NEAR(frame.Transform.m[r][k], frame.FileMatrix.m[r][k], 1e-4);
    // The angle between two rotations is twice the arc cosine of their quaternions' dot product:
    // 25 degrees gives a dot of cos 12.5, about 0.976.
    const d3dx::Quaternion q0 = d3dx::QuaternionRotationMatrix(frame.FileMatrix);
    float worst = 0;
    for (const TGRotationKey& k : a->RotationKeys()) {
      a->Apply(k.Time);
      const d3dx::Quaternion q = d3dx::QuaternionRotationMatrix(frame.Transform);
      // q and -q are the same rotation, hence the absolute value. Rounding can bring the dot just
      // above 1, where acos would return NaN, hence the limit.
      const float dot = std::min(1.0f, std::fabs(d3dx::QuaternionDot(q0, q)));
      worst = std::max(worst, 2 * std::acos(dot) * 180 / d3dx::kPi);
    }
    EXPECT_LE(worst, 25.5f);
  }
}

TEST(ShippedQuibb, ABallRolledIntoTenQuibbsFellsSomeThatStayWhole) {
  QuibbRig rig(testsupport::ShippedSequencesText());
  TODEPlane floor(rig.Space, 0, 0, 1, 0);
  std::vector<std::unique_ptr<TQuibb>> rack;
  int n = 0;
  // Rows of 1, 2, 3 and 4 make ten quibbs, 12 apart and centred on X 0: the last row stands at X
  // -18, -6, 6 and 18 with Y 36. The fifth carries a shield and the sixth a flag, both in the
  // third row.
  for (int row = 0; row < 4; ++row)
    for (int k = 0; k <= row; ++k) {
      auto q = rig.Make(n == 4, n == 5);
      q->Position = {float(k * 12 - row * 6), float(row * 12), 0};
      q->PlaySequence("Idle");
      q->Update(0.01f);
      rack.push_back(std::move(q));
      ++n;
    }
  TSphere ball(rig.World, &rig.Space, 50, 4, true);
  ball.Kind = 2;
  ball.SetPosition({0, -40, 4});
  ball.SetLinearVel({0, 150, 0});
  // 150 steps of 0.01 are one and a half seconds of the quibbs' time. Poses and forces come first,
  // then the touch test, then the world step, so a push from Hit acts in the same round.
  for (int i = 0; i < 150; ++i) {
    for (auto& q : rack) {
      q->Update(0.01f);
      q->ApplyForces();
    }
    // The match's rule in small: a bone touched by the ball fells its quibb.
    for (auto& q : rack)
      if (!q->IsRagdollActive())
        for (int32_t b = 0; b < q->Ragdoll->BoneCount(); ++b) {
          // One contact is enough to know that they touch. It is used only for the answer and
          // makes no joint between ball and bone.
          dContactGeom g;
          const TGameODEBody& body = *q->Ragdoll->Bones(b).Body;
          const dGeomID geom = dBodyGetFirstGeom(body.ID());
          if (dCollide(geom, ball.Geom().ID(), 1, &g, sizeof(g)) > 0) {
            // The push is twice the ball's present velocity, so 300 along Y at its starting speed.
            // The quibb then counts as fallen and is not tested again, which keeps it to a single
            // hit.
            q->Hit(UGUtils::Vec3Scale(ball.GetLinearVel(), 2));
            break;
          }
        }
    rig.Step();
  }
  int fallen = 0;
  for (auto& q : rack) {
    if (!q->IsRagdollActive()) continue;
    ++fallen;
    for (int32_t b = 0; b < q->Ragdoll->BoneCount(); ++b) {
      const TGVector3 p = q->Ragdoll->Bones(b).GetPosition();
      // An exploding simulation shows up first as NaN or infinity.
      ASSERT_TRUE(std::isfinite(p.X) && std::isfinite(p.Y) && std::isfinite(p.Z));
      // Joined: no bone strays from the quibb's trunk.
      EXPECT_LT(UGUtils::Vec3Length(UGUtils::Vec3Sub(p, q->GetPhysPosition())), 30);
    }
    q->Draw(*rig.Game, true);
  }
  EXPECT_GE(fallen, 2);
  EXPECT_LT(fallen, 10 + 1);
}

}  // namespace

namespace {

TEST(ShippedQuibb, ModelsAndTexturesLoadWithTheFirstResourceSet) {
  testsupport::ShippedGameData shipped("shippedquibb");
  auto& gd = shipped.Game;
  gd->Resources->Activate();
  EXPECT_EQ(gd->Resources->GetModel("quibb").AnimationSetCount(), 1);
  EXPECT_EQ(gd->Resources->GetModel("chaika").AnimationSetCount(), 1);
  EXPECT_GT(gd->Resources->GetModel("chaika").GetAnimationSet(0).Length, 0);
  // A quibb picks one of the three shield textures when it is made, so all of them must load and
  // not just the one a given run happens to use.
  for (const char* seq : {"models/quibb/skin", "models/quibb/Shield1", "models/quibb/Shield2",
                          "models/quibb/Shield3", "models/chaika_skin", "models/rek"})
    EXPECT_NO_THROW(gd->GetSequence(seq)) << seq;
  // The match's sequences are in the game configuration.
  const IGXMLCollectionPtr seqs = gd->FGameConfig->GetCollection("AnimationSequences");
  ASSERT_EQ(seqs->Count(), 1);
  // The manager built from the configuration must find the same 27 sequences as the text used by
  // the tests above.
  EXPECT_EQ(TAnimSequenceManager(*seqs->Item(0)).Count(), 27);
}

}  // namespace
