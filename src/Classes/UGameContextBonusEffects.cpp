// The bonuses at work: the inventory, activating a bonus and its effect on
// the ball, the quibbs or the lane, the pickups floating over the lane and
// the slot machine's result.
#include <cmath>

#include "UBall.h"
#include "UBonusItem.h"
#include "UGBassEngine.h"
#include "UGameContext.h"
#include "UGameData.h"
#include "UMegatron.h"
#include "UQuibb.h"
#include "UTrackObjects.h"

namespace {
using UGUtils::Vec3AddScaled;

// A pickup's touch sphere: 7.5 above its position, 7.5 in radius.
constexpr float kPickupLift = 7.5f;
constexpr float kPickupRadius = 7.5f;
// The most bonuses of one side, good or bad, that a player may hold and still pick up another of
// that side; CheckPickups passes over the pickup once the count is reached.
constexpr int32_t kSideLimit = 5;

bool Coin() {
  return UGUtils::Random() < 0.5;
}

// The three flag carriers of the flags formation, by list index.
bool CarriesFlag(size_t I) {
  // These places match the layout in RecreateQuibbs: 0 leads the centre column, while 4 and 7 both
  // come out as row 1, at the front of the two side columns.
  return I == 0 || I == 4 || I == 7;
}
}  // namespace

int32_t TGameContext::CountBonuses(int32_t Player, bool Good) const {
  return FBonusBoard.CountHeld(FTurns.Record(Player), Good);
}

// Takes from the player the panel was last shown for, who need not be the thrower: ShowBonusPanel
// hands the bad bonuses to the next player. It must therefore have run first.
int32_t TGameContext::TakeBonus(int32_t Index) {
  return FTurns.TakeBonus(FBonusBoard.PanelPlayer(), Index);
}

void TGameContext::AddTrackObject(std::unique_ptr<TBaseTrackObject> Obj) {
  FTrackObjects.push_back(std::move(Obj));
}

void TGameContext::AddBonusItem(const TGVector3& Pos, int32_t TypeIndex) {
  const TBonusType& t = FBonusBoard.Type(TypeIndex);
  auto item = std::make_unique<TBonusItem>(*FGameData);
  item->Position = Pos;
  item->Rotation = {FTuning.FThrowAngles.X, FTuning.FThrowAngles.Y + 90, FTuning.FThrowAngles.Z};
  item->Bonus = TypeIndex;
  // The side picks the folder, so a good type with the texture "x" shows "good/x".
  item->IconName = (t.Good ? "good/" : "bad/") + t.Tex;
  FBonusItems.push_back(std::move(item));
}

TBonusItem& TGameContext::AddBonusItemForTest(std::unique_ptr<TBonusItem> Item) {
  FBonusItems.push_back(std::move(Item));
  // The list owns the item. The reference survives growth of the list, as only the pointers move,
  // but not the removal of the item.
  return *FBonusItems.back();
}

void TGameContext::ClearBallsForTest() {
  // The plain pointer is reset first, since the balls it may point to are destroyed on the next
  // line.
  FCurrentBall = nullptr;
  FBalls.clear();
}

void TGameContext::ClearBonusItemsForTest() {
  FBonusItems.clear();
}

// Called through the OnResult set in ApplyBonusEffect once the reels are done. It ends the music
// fade begun there, then activates the results in order; -1 marks a reel without a bonus. A bonus
// that comes up twice is refused the second time by the active check in ActivateBonus.
void TGameContext::OnMegatronDone(TGWidget&, int32_t R1, int32_t R2, int32_t R3) {
  FClock.FMusicFadeOut = false;
  for (const int32_t r : {R1, R2, R3})
    if (r != -1) ActivateBonus(r);
}

// Side offsets for a row of three lane objects: one place gets -10, one gets 10 and place k a
// random value from -8 to 8. With k = 2, a is 1 and b is 3, giving {-10, random, 10} before the
// coin; k = 1 and k = 3 wrap round to the other end.
std::array<float, 3> TGameContext::RandomOffsets() {
  const int32_t k = 1 + UGUtils::RandomInt(3);
  int32_t a = k - 1 == 0 ? 3 : k - 1;
  int32_t b = k + 1 == 4 ? 1 : k + 1;
  // Without this swap each k would fix which of the other two places lies on which side.
  if (Coin()) std::swap(a, b);
  std::array<float, 3> o{};
  o[size_t(a - 1)] = -10;
  o[size_t(b - 1)] = 10;
  o[size_t(k - 1)] = UGUtils::RandomRange(-8, 8);
  return o;
}

// ------------------------------------------------------------- activation

void TGameContext::ActivateBonus(int32_t TypeIndex) {
  const TBonusType& t = FBonusBoard.Type(TypeIndex);
  UGUtils::Log("activating " + t.Name);
  // The slot machine takes no place among the active bonuses: it only opens here, and its results
  // come back through ActivateBonus one by one.
  if (TypeIndex != BonusIndex(TBonus::Megatron)) {
    // The bonus is placed before its effect runs, so IsBonusActive already counts it inside
    // ApplyBonusEffect and RecreateQuibbs.
    switch (FBonusBoard.Place(TypeIndex)) {
      case TMatchBonusBoard::TPlacing::Placed:
        break;
      case TMatchBonusBoard::TPlacing::AlreadyActive:
        UGUtils::Log("bonus already activated");
        // Leaving here keeps effects that build on the present state, such as doubling the ball's
        // radius or widening the track, from being applied twice.
        return;
      case TMatchBonusBoard::TPlacing::NoFreeSlot:
        UGUtils::Log("WARNING: no space in FActiveBonuses array!");
        return;
    }
  }
  TBonus known{};
  // A type that matches no known bonus keeps the slot it was given but has no effect here.
  if (FBonusBoard.KnownBonusOf(TypeIndex, known)) ApplyBonusEffect(known);
}

// The ball bonuses change only the current ball and do nothing, not even a sound, when there is
// none. The other effects do not depend on it.
void TGameContext::ApplyBonusEffect(TBonus B) {
  IGBassEngine& sound = *FGameData->Sound;
  TBall* ball = FCurrentBall;
  switch (B) {
    case TBonus::SmallBall:
      if (!ball) return;
      sound.PlaySound("TrackShrink");
      ball->SetRadius(ball->Radius() / 2);
      // The normal mass is right in both cases: a plain ball gets smaller at the same mass, and a
      // ball enlarged before is back at its normal size and must lose the large mass.
      ball->SetMass(FTuning.FBallMass);
      return;
    case TBonus::LargeBall:
      if (!ball) return;
      sound.PlaySound("TrackExpand");
      ball->SetRadius(ball->Radius() * 2);
      // The new radius decides the mass. A ball of the normal radius 10 grows to 20 and becomes
      // heavy; one shrunk to 5 only returns to 10, which is not above normal, and keeps the normal
      // mass.
      ball->SetMass(ball->Radius() > FTuning.FBallRadius ? FTuning.FLargeBallMass : FTuning.FBallMass);
      return;
    case TBonus::Boxer:
      if (ball) ball->AttachGloves(FTuning.FLaneForward, FTuning.FLaneSide, FTuning.FLaneUp);
      return;
    case TBonus::SmallRunners:
      sound.PlaySound("TrackExpand");
      // The lane gains one runner's width on each side; LargeRunners below takes the same amount
      // away.
      SetTrackWidth(GetTrackWidth() + 2 * FLane.Measures().FTrRunnersWidth);
      return;
    case TBonus::LargeRunners:
      sound.PlaySound("TrackShrink");
      SetTrackWidth(GetTrackWidth() - 2 * FLane.Measures().FTrRunnersWidth);
      return;
    case TBonus::ExtraSpeed:
    case TBonus::Oil:
    case TBonus::Scratch:
    case TBonus::Obstacles:
    case TBonus::Magnet:
      AddLaneObjectsOf(B);
      return;
    case TBonus::Shock:
      AddLaneObjectsOf(B);
      sound.PlaySound("ElectroStart");
      return;
    case TBonus::Jumps:
      // Quibbs behind shields do not jump, so the bonus has no effect on them.
      if (IsBonusActive(TBonus::Shields)) return;
      for (auto& q : FQuibbs)
        if (!q->IsRagdollActive()) q->ScheduleJump();
      return;
    case TBonus::Shields:
      sound.PlaySound("Tease5");
      RecreateQuibbs(B);
      return;
    case TBonus::Flags:
      RecreateQuibbs(B);
      return;
    case TBonus::LargeQuibbs:
      sound.PlaySound("LargeQuibbs");
      RecreateQuibbs(B);
      return;
    case TBonus::SmallQuibbs:
      sound.PlaySound("SmallQuibbs");
      RecreateQuibbs(B);
      return;
    case TBonus::Rocket:
      if (ball) ball->SetRocket(true);
      return;
    case TBonus::RubberBall:
      if (!ball) return;
      ball->Rubber = true;
      ball->StartTransformEffect();
      return;
    case TBonus::SandBall:
      if (!ball) return;
      ball->Sand = true;
      ball->StartTransformEffect();
      return;
    case TBonus::Megatron: {
      TMegatron& machine = *Widgets().Megatron;
      // The handler is set before Start so that the result has a receiver. It captures this
      // context, which must still exist when the reels stop.
      machine.OnResult = [this](TGWidget& Sender, int32_t R1, int32_t R2, int32_t R3) {
        OnMegatronDone(Sender, R1, R2, R3);
      };
      machine.DialogShow(nullptr, nullptr);
      machine.Start(FBonusBoard.MegatronGood());
      // Stays set until OnMegatronDone clears it.
      FClock.FMusicFadeOut = true;
      return;
    }
  }
}

template <class T>
std::unique_ptr<T> TGameContext::NewLaneObject() const {
  return std::make_unique<T>(*FGameData, FPhysics.World(), FPhysics.Space(), FTuning.FLaneForward,
                             FTuning.FLaneSide, *FParticles, *FParticlesMul);
}

void TGameContext::AddLaneObjectsOf(TBonus B) {
  const TGVector3& T = FTuning.FThrowPosition;
  const TGVector3& F = FTuning.FLaneForward;
  const TGVector3& S = FTuning.FLaneSide;
  const float floor = FLane.Measures().FTrFloorHeight;
  // Measures Fwd and Side from the throw position along the lane's own axes. Z then replaces the
  // height outright, so the throw position's height plays no part.
  auto along = [&](float Fwd, float Side, float Z) {
    TGVector3 p = Vec3AddScaled(Vec3AddScaled(T, F, Fwd), S, Side);
    p.Z = Z;
    return p;
  };
  switch (B) {
    case TBonus::ExtraSpeed: {
      auto o = NewLaneObject<TExtraSpeedObject>();
      o->SetPosition(along(300, 0, floor));
      o->Force = UGUtils::Vec3Scale(F, 1000000);
      AddTrackObject(std::move(o));
      return;
    }
    case TBonus::Oil: {
      const std::array<float, 3> offsets = RandomOffsets();
      for (int32_t i = 1; i <= 3; ++i) {
        auto o = NewLaneObject<TOilObject>();
        // Three spots at the quarters of the way to the first quibb, each moved 30 forward: with a
        // distance of 800 they lie at 230, 430 and 630. The scratches below are moved 30 back, to
        // 170, 370 and 570, so the two rows stay 60 apart when both bonuses are active.
        o->Position = along(FTuning.FFirstQuibbDist / 4 * float(i) + 30, offsets[size_t(i - 1)], floor);
        // Each spot draws its own direction, so one ball can be pushed to different sides in turn.
        o->Force = {(Coin() ? 1.0f : -1.0f) * FTuning.FOilForce, 0, 0};
        AddTrackObject(std::move(o));
      }
      return;
    }
    case TBonus::Scratch: {
      const std::array<float, 3> offsets = RandomOffsets();
      for (int32_t i = 1; i <= 3; ++i) {
        auto o = NewLaneObject<TScratchObject>();
        o->SetPosition(along(FTuning.FFirstQuibbDist / 4 * float(i) - 30, offsets[size_t(i - 1)], floor));
        AddTrackObject(std::move(o));
      }
      return;
    }
    case TBonus::Obstacles: {
      float d = Coin() ? FTuning.FObstaclesOffset : -FTuning.FObstaclesOffset;
      for (int32_t i = 1; i <= 2; ++i) {
        auto o = NewLaneObject<TObstacleObject>();
        // With a distance of 900 the two obstacles stand 200 and 500 forward, at heights of 15 and
        // 25 above the floor.
        o->SetPosition(along(FTuning.FFirstQuibbDist / 3 * float(i) - 100, d, floor + 10 * float(i) + 5));
        const float turn = 30 + 20 * float(UGUtils::Random());
        // The turn of 30 to 50 is added on the positive side and subtracted on the other, so the
        // two obstacles are turned opposite ways.
        const float yaw = d > 0 ? FTuning.FThrowAngles.Y + turn : FTuning.FThrowAngles.Y - turn;
        o->SetRotation({0, yaw, UGUtils::RandomRange(-1, 1)});
        o->SetMass(FTuning.FObstaclesMass);
        o->SetScale(FTuning.FObstaclesScale);
        AddTrackObject(std::move(o));
        // Puts the second obstacle on the other side of the lane from the first.
        d = -d;
      }
      return;
    }
    case TBonus::Shock: {
      auto o = NewLaneObject<TShockObject>();
      o->Position = along(200, 0, floor + 20);
      AddTrackObject(std::move(o));
      return;
    }
    case TBonus::Magnet: {
      // Half the lane, one runner and 13 more: the magnet stands beyond the runner, on a side
      // drawn by the coin.
      const float x =
          (Coin() ? 1.0f : -1.0f) * (FLane.Measures().FTrWidth / 2 + FLane.Measures().FTrRunnersWidth + 13);
      // Drawn apart from the side it stands on, so the magnet may pull towards itself or push
      // away. The last angle turns it half round to match the force.
      const bool up = Coin();
      auto o = NewLaneObject<TMagnetObject>();
      o->Pull = UGUtils::Vec3Scale(S, up ? FTuning.FMagnetForce : -FTuning.FMagnetForce);
      o->SetPosition(along(400, x, floor + 15));
      o->Angles = {90, FTuning.FThrowAngles.Y, up ? 0.0f : 180.0f};
      AddTrackObject(std::move(o));
      return;
    }
    default:
      return;
  }
}

// Rebuilds each quibb still standing, as scale, mass, shield and flag are handed over at
// construction. Fallen ones are left as they are, but keep their list index, so the formation has
// gaps where they stood.
void TGameContext::RecreateQuibbs(TBonus B) {
  // Both flags already include B itself. When both size bonuses are active they cancel out, and
  // the quibbs return to the normal scale and mass.
  const bool small = IsBonusActive(TBonus::SmallQuibbs);
  const bool large = IsBonusActive(TBonus::LargeQuibbs);
  // The size the shields and flags keep: that of the size bonuses active.
  float keepScale = FTuning.FQuibbsScale, keepMass = FTuning.FQuibbsMass;
  if (small && !large) {
    keepScale = FTuning.FSmallQuibbsScale;
    keepMass = FTuning.FSmallQuibbsMass;
  } else if (large && !small) {
    // Large quibbs differ in scale only; their mass remains the normal one, as in the LargeQuibbs
    // case below.
    keepScale = FTuning.FLargeQuibbsScale;
  }
  for (size_t i = 0; i < FQuibbs.size(); ++i) {
    const TQuibb& old = *FQuibbs[i];
    if (old.IsRagdollActive()) continue;
    const int32_t number = old.Index;
    TGVector3 at = old.Position;
    bool shield = old.HasShield(), flag = old.HasFlag();
    const std::string sequence = old.Sequence;
    const float playTime = old.PlayTime, speed = old.Speed, oldScale = old.Scale;
    float scale = keepScale, startScale = 0, mass = keepMass;
    switch (B) {
      case TBonus::LargeQuibbs:
        scale = small ? FTuning.FQuibbsScale : FTuning.FLargeQuibbsScale;
        startScale = oldScale;
        mass = FTuning.FQuibbsMass;
        break;
      case TBonus::SmallQuibbs:
        scale = large ? FTuning.FQuibbsScale : FTuning.FSmallQuibbsScale;
        mass = large ? FTuning.FQuibbsMass : FTuning.FSmallQuibbsMass;
        startScale = oldScale;
        break;
      case TBonus::Shields:
        shield = true;
        flag = false;
        break;
      default: {  // the flags formation
        shield = false;
        flag = CarriesFlag(i);
        int32_t row = int32_t(i);
        float side = 0;
        // The centre column holds indices 0 to 3 in rows 0 to 3. Indices 4 to 6 and 7 to 9 fill
        // rows 1 to 3 at either side: index 8 gives (8 - 4) % 3 + 1 = row 2 on the positive side.
        if (i >= 4) {
          row = int32_t((i - 4) % 3) + 1;
          side = i < 7 ? -FTuning.FQuibbsFlagsDist : FTuning.FQuibbsFlagsDist;
        }
        at = Vec3AddScaled(Vec3AddScaled(FTuning.FThrowPosition, FTuning.FLaneForward,
                                         FTuning.FFirstQuibbDist + float(row) * 0.866f * FTuning.FQuibbsDist),
                           FTuning.FLaneSide, side);
        at.Z = FTuning.FQuibbsHeight;
        break;
      }
    }
    // All that the new quibb needs was copied above; the reference old must not be used after
    // this.
    FreeQuibb(i);
    auto q = std::make_unique<TQuibb>(number, FPhysics.World(), FPhysics.Space(), *FGameData, *FSequences,
                                      scale, startScale, mass, shield, flag);
    q->Position = at;
    q->Angles = {0, 0, 0};
    if (B == TBonus::LargeQuibbs || B == TBonus::SmallQuibbs) {
      if (!sequence.empty()) q->PlaySequence(sequence);
      // Time and speed are written after PlaySequence so that the copied values stand and the
      // movement goes on from where the old quibb was.
      q->PlayTime = playTime;
      q->Speed = speed;
    } else if (B == TBonus::Shields) {
      q->PlaySequence("BringShield");
      q->Speed = 1.5f;
    } else {
      q->PlaySequence(flag ? "BringFlag" : "Idle");
      q->Speed = 1;
    }
    q->CancelBlend();
    // The new quibb takes the old one's place in the list.
    FQuibbs.push_back(std::move(q));
    std::swap(FQuibbs[i], FQuibbs.back());
  }
}

// ----------------------------------------------------------------- pickups

void TGameContext::CheckPickups() {
  // The sweeper's markers and jumps keep pace with the step before any pickup.
  StepCorpseMarkers();
  const int32_t thrower = FTurns.Player();
  const TPlayerRec& player = FTurns.Record(thrower);
  // Only the first ball collects, and a full inventory leaves every pickup lying.
  if (!FBalls.empty() && player.BonusCount < kInventorySize) {
    const TBall& ball = *FBalls.front();
    const TGVector3 c = ball.GetPosition();
    // Two spheres touch when their centres are nearer than the sum of their radii: a ball of
    // radius 10 reaches 17.5, and the test below compares squares to spare the root.
    const float reach = ball.Radius() + kPickupRadius;
    const int32_t megatron = BonusIndex(TBonus::Megatron);
    for (auto& item : FBonusItems) {
      if (item->IsPicked()) continue;
      const TGVector3 p = {item->Position.X, item->Position.Y, item->Position.Z + kPickupLift};
      const float dx = p.X - c.X, dy = p.Y - c.Y, dz = p.Z - c.Z;
      if (!(dx * dx + dy * dy + dz * dz < reach * reach)) continue;
      const TBonusType& t = FBonusBoard.Type(item->Bonus);
      // A held "Megatron" always counts against the bad side's limit.
      int32_t held = 0;
      for (int32_t i = 0; i < player.BonusCount; ++i) {
        const int32_t b = player.Bonuses[size_t(i)];
        const TBonusType* h = FBonusBoard.TypeAt(b);
        if (h && (t.Good ? h->Good : (!h->Good || b == megatron))) ++held;
      }
      // The pickup stays on the lane, and the search goes on, as another one within reach may
      // belong to the side that still has room.
      if (held >= kSideLimit) continue;
      FGameData->Sound->PlaySound("BonusPickup");
      FTurns.AddBonus(thrower, item->Bonus);
      UGUtils::Log("bonus pickup: " + t.Name);
      item->Pick();
      // One pickup a call: the room in the inventory was tested only once, before the loop.
      break;
    }
  }
  // A ball in the gutter before the pins costs the agility trophy.
  if (FCurrentBall) {
    if (IsBallInGutter(*FCurrentBall) && FCurrentBall->GetPosition().Y < FTuning.FFirstQuibbDist)
      FTurns.LoseAgility(thrower);
  }
}
