// The computer opponent: its tuning values, its choice of a good bonus and
// the check points it plans its throw along.
#include <algorithm>
#include <cmath>
#include <utility>

#include "UAIStuff.h"
#include "UBall.h"
#include "UBonusItem.h"
#include "UGUtils.h"
#include "UGXML.h"
#include "UGameContext.h"
#include "UGameData.h"
#include "UQuibb.h"
#include "UTrackObjects.h"

namespace {
using UAIStuff::LanePoint;
using UAIStuff::NoisyLanePoint;
using UAIStuff::NoisyPoint;
using UGUtils::FloatToText;
using UGUtils::IntToStr;

constexpr char kNone[] = "None";
// Oil patches are planned round as squares of this half size.
constexpr float kOilHalfSize = 10;
// A strip is not passed round when a pickup lies this near its span.
constexpr float kPickupNearStrip = 15;
// Rooms start beyond any lane width.
constexpr float kNoRoom = 9999;

// The standing quibbs are only 3, 5, 6 and 9, at least one on either side:
// the split that gloves clear best.
bool IsBoxerSituation(const TGameContext& C) {
  bool left = false, right = false;
  for (const auto& q : C.Quibbs()) {
    if (q->IsRagdollActive()) continue;
    switch (q->Index) {
      case 3:
      case 6:
        left = true;
        break;
      case 5:
      case 9:
        right = true;
        break;
      default:
        return false;
    }
  }
  return left && right;
}

bool BlockApplies(const TGameContext& C, const IGXMLNode& Block) {
  for (const char* active : {"Active", "Active2"})
    if (Block.HasAttribute(active) && !C.IsBonusActive(Block.GetString(active))) return false;
  if (Block.GetBoolDef("FirstThrow", false) && !C.Turns().IsFirstThrowOfFrame()) return false;
  if (Block.HasAttribute("Skill") && Block.GetInt("Skill") != C.AISkill()) return false;
  if (Block.HasAttribute("Bonuses") &&
      Block.GetInt("Bonuses") != C.CountBonuses(C.Bonuses().PanelPlayer(), true))
    return false;
  if (Block.GetBoolDef("BoxerConditions", false) && !IsBoxerSituation(C)) return false;
  return true;
}

// One weighted choice of a block that the panel player can make.
struct TChoice {
  std::string Bonus;
  double Chance = 0;
  int32_t Held = -1;
};

int32_t DrawChoice(const TGameContext& C, const IGXMLNode& Block) {
  const TPlayerRec& player = C.Turns().Record(C.Bonuses().PanelPlayer());
  std::vector<TChoice> choices;
  double total = 0;
  const IGXMLCollectionPtr entries = Block.GetCollection("Choose");
  for (int32_t i = 0; i < entries->Count(); ++i) {
    const IGXMLNodePtr e = entries->Item(i);
    TChoice c{e->GetString("Bonus"), e->GetFloat("Chance"), -1};
    c.Held = C.Bonuses().FindHeld(player, c.Bonus);
    if (c.Held < 0) continue;
    total += c.Chance;
    choices.push_back(std::move(c));
  }
  if (!(total > 0)) return -1;
  const double r = UGUtils::Random();
  // Rounding can leave the shares' sum a hair below the draw: then the last
  // choice is the one drawn.
  const TChoice* drawn = &choices.back();
  double sum = 0;
  for (const TChoice& c : choices) {
    sum += c.Chance / total;
    if (sum > r) {
      drawn = &c;
      break;
    }
  }
  return drawn->Bonus == kNone ? -1 : drawn->Held;
}

// ------------------------------------------------------------ the throw's plan

TGVector2 Lane2(const TGameContext& C, const TGVector3& World) {
  const TGVector3 l = LanePoint(C, World);
  return {l.X, l.Y};
}

void AddNoisy(TGameContext& C, float X, float Y) {
  C.AIAddCheckPoint(NoisyPoint(C, X, Y));
}

void AddNoisyLane(TGameContext& C, const TGVector2& P) {
  const TGVector3 n = NoisyLanePoint(C, {P.X, P.Y, 0});
  C.AIAddCheckPoint({n.X, n.Y});
}

// A side of the lane by the sign of X: +1 or -1, a coin for 0.
float SideOf(float X) {
  if (X > 0) return 1;
  if (X < 0) return -1;
  return UGUtils::Random() < 0.5 ? 1.0f : -1.0f;
}

template <class T, class F>
void ForEachTrackObject(const TGameContext& C, F&& Do) {
  for (const auto& object : C.TrackObjects())
    if (const T* t = dynamic_cast<const T*>(object.get())) Do(*t);
}

// The sizes of the ball and the runners that the plan cares about.
struct TSituation {
  bool SmallBall = false, LargeBall = false;
  bool SmallRunners = false, LargeRunners = false;
  bool FullRack = false;
};

TSituation Situation(const TGameContext& C) {
  TSituation s;
  const bool small = C.IsBonusActive(TBonus::SmallBall), large = C.IsBonusActive(TBonus::LargeBall);
  s.SmallBall = small && !large;
  s.LargeBall = large && !small;
  const bool wide = C.IsBonusActive(TBonus::LargeRunners), narrow = C.IsBonusActive(TBonus::SmallRunners);
  s.LargeRunners = wide && !narrow;
  s.SmallRunners = narrow && !wide;
  s.FullRack = C.QuibbCount() == 10;
  return s;
}

// The dice are aimed at those already thrown, or down the lane's middle.
void PlanDice(TGameContext& C) {
  TGVector3 sum{0, 0, 0};
  int32_t n = 0;
  for (const auto& b : C.Balls())
    if (b.get() != C.CurrentBall()) {
      sum = UGUtils::Vec3Add(sum, b->GetPosition());
      ++n;
    }
  TGVector2 target{0, 500};
  if (n > 0) target = Lane2(C, UGUtils::Vec3Scale(sum, 1.0f / float(n)));
  target.X += UGUtils::RandomRange(-5, 5);
  target.Y += UGUtils::RandomRange(-5, 5);
  C.AIAddCheckPoint(target);
}

// The point the throw ends at, in lane coordinates.
TGVector2 ChooseTarget(const TGameContext& C, const TSituation& S, int32_t Skill) {
  const TGVector2 none{0, C.Tuning().FFirstQuibbDist};
  if (C.Quibbs().empty()) return none;
  if (C.IsBonusActive(TBonus::Boxer) && !S.LargeBall) {
    // Gloves sweep wide: the middle of the rack will do.
    TGVector3 sum{0, 0, 0};
    for (const auto& q : C.Quibbs()) sum = UGUtils::Vec3Add(sum, q->Position);
    return Lane2(C, UGUtils::Vec3Scale(sum, 1.0f / float(C.Quibbs().size())));
  }
  if (Skill == 0) {
    const TQuibb* front = C.Quibbs().front().get();
    for (const auto& q : C.Quibbs())
      if (LanePoint(C, q->Position).Y < LanePoint(C, front->Position).Y) front = q.get();
    return Lane2(C, front->Position);
  }
  const TQuibb* best = nullptr;
  int32_t bestValue = 0;
  for (const auto& q : C.Quibbs()) {
    const int32_t v = UAIStuff::TargetValue(C, q->Index);
    if (!best || v > bestValue || (v == bestValue && q->Position.Y < best->Position.Y)) {
      best = q.get();
      bestValue = v;
    }
  }
  if (Skill == 2 && !S.SmallBall) return Lane2(C, UAIStuff::AimPoint(C, *best));
  return Lane2(C, best->Position);
}

void PlanPickups(TGameContext& C) {
  const float pass = C.AIFloatSetting("BonusPass");
  for (const auto& item : C.BonusItems()) {
    if (UAIStuff::IsPickupUnreachable(C, *item)) continue;
    if (UGUtils::Random() < pass) AddNoisyLane(C, Lane2(C, item->Position));
  }
}

void PlanSpeedStrips(TGameContext& C) {
  std::vector<TGVector2> strips;
  ForEachTrackObject<TExtraSpeedObject>(
      C, [&](const TExtraSpeedObject& s) { strips.push_back(Lane2(C, s.Position)); });
  for (const TGVector2& s : strips) AddNoisyLane(C, s);
}

void PlanObstacles(TGameContext& C) {
  if (!C.IsBonusActive(TBonus::Obstacles)) return;
  const float half = C.GetTrackWidth() / 2;
  std::vector<TGVector2> walls;
  ForEachTrackObject<TObstacleObject>(
      C, [&](const TObstacleObject& o) { walls.push_back(Lane2(C, o.GetPosition())); });
  const float pass = C.AIFloatSetting("ObstaclePass");
  for (const TGVector2& w : walls)
    if (UGUtils::Random() <= pass) AddNoisy(C, w.X >= 0 ? 10 - half : half - 10, w.Y);
}

void PlanMagnets(TGameContext& C, const TSituation& S) {
  if (!C.IsBonusActive(TBonus::Magnet) || S.SmallRunners) return;
  const float half = C.GetTrackWidth() / 2;
  struct TPass {
    float X, Y;
  };
  std::vector<TPass> passes;
  ForEachTrackObject<TMagnetObject>(C, [&](const TMagnetObject& m) {
    // Start on the side the magnet pulls away from and let it draw the ball
    // back to the middle.
    const float x = UGUtils::Vec3Dot(C.Tuning().FLaneSide, m.Pull) >= 0 ? 5 - half : half - 5;
    passes.push_back({x, LanePoint(C, m.Position).Y});
  });
  const float pass = C.AIFloatSetting("MagnetPass");
  for (const TPass& p : passes)
    if (UGUtils::Random() < pass) {
      AddNoisy(C, p.X, p.Y - 100);
      AddNoisy(C, 0, p.Y + 100);
    }
}

// A sandpaper strip or an oil patch: its centre in lane coordinates and its
// half sizes across and along.
struct TStrip {
  bool Oil = false;
  TGVector2 Centre{0, 0};
  float Across = 0, Along = 0;
};

void PlanStrips(TGameContext& C, int32_t Skill, float H) {
  const bool scratch = C.IsBonusActive(TBonus::Scratch);
  const bool oil = C.IsBonusActive(TBonus::Oil) && !C.IsBonusActive(TBonus::ExtraSpeed) &&
                   !C.IsBonusActive(TBonus::SandBall);
  if (!scratch && !oil) return;
  std::vector<TStrip> strips;
  for (const auto& object : C.TrackObjects())
    if (const auto* s = dynamic_cast<const TScratchObject*>(object.get())) {
      const TGVector2 half = TScratchObject::GetHalfSize();
      strips.push_back({false, Lane2(C, s->Position), half.X, half.Y});
    } else if (const auto* o = dynamic_cast<const TOilObject*>(object.get())) {
      strips.push_back({true, Lane2(C, o->Position), kOilHalfSize, kOilHalfSize});
    }

  const float w = C.GetTrackWidth();
  const float runners = C.Lane().Measures().FTrRunnersWidth;
  float minL = kNoRoom, maxL = 0, minR = kNoRoom, maxR = 0;
  for (const TStrip& s : strips) {
    const float left = w / 2 + (s.Centre.X - s.Across), right = w / 2 - (s.Centre.X + s.Across);
    minL = std::min(minL, left);
    maxL = std::max(maxL, left);
    minR = std::min(minR, right);
    maxR = std::max(maxR, right);
  }
  // Keep to the side the plan already leans to when every strip leaves room
  // there, else to the side with the most room.
  int32_t side = 0;
  if (minL >= runners && H < 0)
    side = -1;
  else if (minR >= runners && H > 0)
    side = 1;
  else if (maxL > maxR && H < 0)
    side = -1;
  else if (maxL < maxR && H > 0)
    side = 1;

  for (const TStrip& s : strips) {
    const float pass = C.AIFloatSetting(s.Oil ? "OilPass" : "ScratchPass");
    if (UGUtils::Random() > pass) continue;
    const float from = s.Centre.Y - s.Along, to = s.Centre.Y + s.Along;
    // A pickup beside the strip is worth more than the detour.
    const bool pickupNear = std::any_of(C.BonusItems().begin(), C.BonusItems().end(), [&](const auto& item) {
      const float y = LanePoint(C, item->Position).Y;
      return from - kPickupNearStrip < y && y < to + kPickupNearStrip;
    });
    if (pickupNear) continue;
    float left = w / 2 + (s.Centre.X - s.Across), right = w / 2 - (s.Centre.X + s.Across);
    if (side == -1) right = -1;
    if (side == 1) left = -1;
    float x;
    if (left > right && left > runners)
      x = (left - w) / 2;
    else if (right > runners)
      x = (w - right) / 2;
    else
      continue;
    if (s.Oil || Skill < 2) {
      AddNoisy(C, x, (from + to) / 2);
    } else {
      AddNoisy(C, x, from + 15);
      AddNoisy(C, x, to - 15);
    }
  }
}

void PlanShock(TGameContext& C, const TSituation& S, float H) {
  if (!C.IsBonusActive(TBonus::Shock) || !S.SmallRunners || C.IsBonusActive(TBonus::RubberBall)) return;
  const float side = SideOf(H);
  AddNoisy(C, (C.GetTrackWidth() / 2 - 3) * side, 200);
}

// The lines that sweep a full rack from the side; true when the plan is
// complete with them.
bool PlanStrikeLine(TGameContext& C, const TSituation& S, int32_t Skill) {
  if (!S.FullRack || Skill <= 0 || S.SmallBall) return false;
  for (const TBonus b : {TBonus::ExtraSpeed, TBonus::RubberBall, TBonus::SandBall, TBonus::Boxer})
    if (C.IsBonusActive(b)) return false;
  // The line comes in from the side the plan already leans to; the coin is
  // tossed only for a line that is thrown.
  const std::vector<TGVector2>& points = C.Opponent().CheckPoints();
  auto side = [&] { return points.empty() ? SideOf(0) : SideOf(points.back().X); };
  if (C.IsBonusActive(TBonus::Flags)) {
    if ((Skill == 1 && S.LargeBall) || (Skill == 2 && S.LargeRunners)) {
      const float g = side();
      C.AIAddCheckPoint({7.5f * g, 700});
      C.AIAddCheckPoint({7.5f * g, 880});
      return true;
    }
    if (Skill == 2) {
      const float g = side();
      C.AIAddCheckPoint({20 * g, 670});
      C.AIAddCheckPoint({-5 * g, 880});
      return true;
    }
    return false;
  }
  if (Skill == 2 && !S.LargeRunners && UGUtils::Random() < C.AIFloatSetting("StrikeChance")) {
    const float g = side();
    C.AIAddCheckPoint({10 * g, 700});
    C.AIAddCheckPoint({0, 840});
    return true;
  }
  return false;
}

// A target beyond the lane's edge (on the wider deck) is come at from the
// edge late in the throw.
void PlanEdgeApproach(TGameContext& C, const TGVector2& Target) {
  const TLaneMeasures& lane = C.Lane().Measures();
  const float e = lane.FTrFwdDist - lane.FTrNonShrinkedSpace - 350;
  const std::vector<TGVector2>& points = C.Opponent().CheckPoints();
  if (!points.empty() && !(points.back().Y < e)) return;
  const float half = C.GetTrackWidth() / 2;
  if (Target.X > half)
    C.AIAddCheckPoint({half - 10, e + 50});
  else if (Target.X < -half)
    C.AIAddCheckPoint({10 - half, e + 50});
}

// With nothing else planned, a target near the middle is thrown at in a
// nearly straight line.
void PlanStraightThrow(TGameContext& C, const TGVector2& Target) {
  if (!C.Opponent().CheckPoints().empty() || !(std::fabs(Target.X) < 18)) return;
  const float x1 = Target.X + UGUtils::RandomRange(-6, 6);
  const float y1 = UGUtils::RandomRange(200, 300);
  C.AIAddCheckPoint({x1, y1});
  const float x2 = Target.X + UGUtils::RandomRange(-4, 4);
  const float y2 = UGUtils::RandomRange(500, 600);
  C.AIAddCheckPoint({x2, y2});
}
}  // namespace

// ------------------------------------------------------------ tuning values

int32_t TGameContext::AISkill() const {
  if (FTurns.PlayerCount() < 2 || !FTurns.Record(1).IsComputer || !FGameData->FPlayer2) return 0;
  return FGameData->FPlayer2->EffectiveSkill();
}

float TGameContext::AIFloatSetting(const std::string& Name) const {
  return float(FOpponent.SettingsBlock(*FGameData->FGameConfig, AISkill(), "TGameContext.AIFloatSetting")
                   .GetFloat(Name));
}

int32_t TGameContext::AIIntSetting(const std::string& Name) const {
  return FOpponent.SettingsBlock(*FGameData->FGameConfig, AISkill(), "TGameContext.AIIntSetting")
      .GetInt(Name);
}

// ------------------------------------------------------------ the bonus script

void TGameContext::ValidateAIChooseScript(const std::string& ScriptName, const IGXMLNode& Node) const {
  static const char* const kWhere = "TGameContext.ValidateAIChooseScript";
  const IGXMLCollectionPtr blocks = Node.GetCollection("If");
  if (blocks->Count() == 0)
    UGUtils::RaiseError(kWhere, "Script [" + ScriptName + "] does not have any blocks");
  auto known = [&](const std::string& Name) {
    if (FindBonusType(Name) < 0)
      UGUtils::RaiseError(kWhere, "unknown bonus [" + Name + "] in script [" + ScriptName + "]");
  };
  for (int32_t i = 0; i < blocks->Count(); ++i) {
    const IGXMLNodePtr block = blocks->Item(i);
    if (block->HasAttribute("Active")) known(block->GetString("Active"));
    // Read once so that a malformed condition stops the start as well.
    (void)block->GetBoolDef("FirstThrow", false);
    (void)block->GetBoolDef("BoxerConditions", false);
    (void)block->GetIntDef("Skill", 0);
    (void)block->GetIntDef("Bonuses", 0);
    const IGXMLCollectionPtr entries = block->GetCollection("Choose");
    for (int32_t k = 0; k < entries->Count(); ++k) {
      const IGXMLNodePtr e = entries->Item(k);
      const std::string bonus = e->GetString("Bonus");
      (void)e->GetFloat("Chance");
      if (bonus != kNone) known(bonus);
    }
  }
}

int32_t TGameContext::AIChooseBonus() const {
  const IGXMLCollectionPtr blocks = FOpponent.BonusScript().GetCollection("If");
  for (int32_t i = 0; i < blocks->Count(); ++i) {
    const IGXMLNodePtr block = blocks->Item(i);
    if (BlockApplies(*this, *block)) return DrawChoice(*this, *block);
  }
  return -1;
}

// ------------------------------------------------------------ check points

void TGameContext::AIClearCheckPoints() {
  UGUtils::Log("AIClearCheckPoints");
  FOpponent.ClearCheckPoints();
}

void TGameContext::AIAddCheckPoint(const TGVector2& Point) {
  UGUtils::Log("AIAddCheckPoint: " + FloatToText(Point.X) + " " + FloatToText(Point.Y));
  FOpponent.AddCheckPoint(Point);
}

void TGameContext::AIAddWorldCheckPoint(const TGVector3& Pos) {
  AIAddCheckPoint(Lane2(*this, Pos));
}

void TGameContext::AISetCheckPoints() {
  UGUtils::Log("AISetCheckPoints");
  if (FTurns.IsDiceMode()) {
    PlanDice(*this);
    return;
  }
  // The rocket is steered, not planned.
  if (IsBonusActive(TBonus::Rocket)) return;
  const int32_t skill = AISkill();
  const TSituation s = Situation(*this);
  const TGVector2 target = ChooseTarget(*this, s, skill);
  PlanPickups(*this);
  PlanSpeedStrips(*this);
  PlanObstacles(*this);
  PlanMagnets(*this, s);
  // Which way the plan leans so far decides the side of later detours.
  float lean = 0;
  for (const TGVector2& p : FOpponent.CheckPoints()) lean += p.X;
  PlanStrips(*this, skill, lean);
  PlanShock(*this, s, lean);
  if (PlanStrikeLine(*this, s, skill)) return;
  PlanEdgeApproach(*this, target);
  PlanStraightThrow(*this, target);
  AddNoisyLane(*this, target);
}

bool TGameContext::AIRubberBallTarget(TGVector3& Pos) const {
  const TQuibb* found = nullptr;
  if (AISkill() > 0 && FCurrentBall && FCurrentBall->Rubber) {
    const float ballX = FCurrentBall->GetPosition().X;
    float nearest = 999;
    for (const auto& q : FQuibbs) {
      if (q->IsRagdollActive()) continue;
      const float d = std::fabs(q->Position.X - ballX);
      if (d < nearest) {
        nearest = d;
        found = q.get();
      }
    }
  }
  if (!found)
    for (const auto& q : FQuibbs)
      if (!q->IsRagdollActive()) {
        found = q.get();
        break;
      }
  if (!found) return false;
  Pos = found->Position;
  return true;
}
