/*
 * Turns the rack and lane state of a TGameContext into the numbers a computer throw is planned
 * with: what a target is worth, where to aim, which pickups to pass by and when to fire a rocket.
 * The functions keep no state of their own and only read the context. TargetValue and AimPoint
 * switch on the same Flags bonus, so worth and aim point follow the same formation. Aim points are
 * world positions, whereas the noise functions work on lane coordinates, so LanePoint has to come
 * between them.
 */
#include "UAIStuff.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <initializer_list>

#include "UBonusItem.h"
#include "UGameContext.h"
#include "UQuibb.h"
#include "UTrackObjects.h"

namespace {
// The spread of the aiming error narrows to its base over this distance
// from the lane's middle.
constexpr float kNoiseFadeWidth = 26;
// Pickups this near an obstacle or just before a speed strip are passed by.
constexpr float kBlockedRange = 150;
// The weakest computer keeps this far from the lane's edges.
constexpr float kEdgeMargin = 10;

bool Present(const TGameContext& Context, int32_t Q) {
  return Context.QuibbByNumber(Q) != nullptr;
}

int32_t CountPresent(const TGameContext& Context, std::initializer_list<int32_t> Numbers) {
  int32_t n = 0;
  for (const int32_t q : Numbers) n += Present(Context, q) ? 1 : 0;
  return n;
}

// Whether some lane object of kind T passes Test.
template <class T, class F>
bool AnyTrackObject(const TGameContext& Context, F&& Test) {
  for (const auto& object : Context.TrackObjects())
    if (const T* t = dynamic_cast<const T*>(object.get()); t && Test(*t)) return true;
  return false;
}
}  // namespace

namespace UAIStuff {

int32_t QuibbRow(int32_t Q) {
  if (Q <= 0) return 0;
  if (Q <= 2) return 1;
  if (Q <= 5) return 2;
  return 3;
}

// Rows outside 0 to 3 are clamped, so the table index stays valid; row 7 answers as row 3.
int32_t RowFirst(int32_t Row) {
  static constexpr std::array<int32_t, 4> kFirst = {0, 1, 3, 6};
  return kFirst[size_t(std::clamp(Row, 0, 3))];
}

int32_t RowLast(int32_t Row) {
  static constexpr std::array<int32_t, 4> kLast = {0, 2, 5, 9};
  return kLast[size_t(std::clamp(Row, 0, 3))];
}

// Each list widens by one quibb per row: behind 1 stand 3 and 4, and behind those 6, 7 and 8.
// Back-row numbers reach the default and count 0.
int32_t CountBehind(const TGameContext& Context, int32_t Q) {
  switch (Q) {
    case 0:
      return CountPresent(Context, {1, 2, 3, 4, 5, 6, 7, 8, 9});
    case 1:
      return CountPresent(Context, {3, 4, 6, 7, 8});
    case 2:
      return CountPresent(Context, {4, 5, 7, 8, 9});
    case 3:
      return CountPresent(Context, {6, 7});
    case 4:
      return CountPresent(Context, {7, 8});
    case 5:
      return CountPresent(Context, {8, 9});
    default:
      return 0;
  }
}

int32_t CountBehindInLine(const TGameContext& Context, int32_t Q) {
  // The first line holds four numbers, 0 to 3, the others three. For Q 5 the line ends at 6, so at
  // most one quibb is counted.
  const int32_t lineEnd = Q <= 3 ? 3 : Q <= 6 ? 6 : 9;
  int32_t n = 0;
  for (int32_t k = Q + 1; k <= lineEnd; ++k) n += Present(Context, k) ? 1 : 0;
  return n;
}

int32_t TargetValue(const TGameContext& Context, int32_t Q) {
  return Context.IsBonusActive(TBonus::Flags) ? CountBehindInLine(Context, Q) : CountBehind(Context, Q);
}

TGVector3 AimPointInLine(const TGameContext& Context, const TQuibb& Q) {
  const int32_t n = Q.Index;
  // The last quibb of a line has no partner; without this test 3 would be averaged with 4, which
  // starts the next line.
  if (n == 3 || n == 6 || n == 9) return Q.Position;
  const TQuibb* next = Context.QuibbByNumber(n + 1);
  if (!next) return Q.Position;
  return UGUtils::Vec3Scale(UGUtils::Vec3Add(Q.Position, next->Position), 0.5f);
}

TGVector3 AimPointInTriangle(const TGameContext& Context, const TQuibb& Q) {
  const int32_t n = Q.Index;
  const int32_t row = QuibbRow(n);
  TGVector3 sum = Q.Position;
  int32_t count = 1;
  auto add = [&](int32_t k) {
    if (const TQuibb* other = Context.QuibbByNumber(k)) {
      sum = UGUtils::Vec3Add(sum, other->Position);
      ++count;
    }
  };
  // The row limits keep side neighbours in Q's own row: 3 minus 1 would be 2, which stands in the
  // row in front.
  if (n != RowFirst(row)) add(n - 1);
  if (n != RowLast(row)) add(n + 1);
  // In row r the two quibbs behind n are n + r + 1 and n + r + 2, so 4 in row 2 gets 7 and 8. The
  // back row has none.
  if (row <= 2) {
    add(n + row + 1);
    add(n + row + 2);
  }
  return UGUtils::Vec3Scale(sum, 1.0f / float(count));
}

TGVector3 AimPoint(const TGameContext& Context, const TQuibb& Q) {
  return Context.IsBonusActive(TBonus::Flags) ? AimPointInLine(Context, Q) : AimPointInTriangle(Context, Q);
}

bool IsPickupUnreachable(const TGameContext& Context, const TBonusItem& Pickup) {
  const TGameContext& c = Context;
  if (c.Turns().Frame() == 9) {
    const TBonusType* type = c.Bonuses().TypeAt(Pickup.Bonus);
    // A bonus number without a type counts as bad here.
    const bool good = type && type->Good;
    // A bad bonus picked by the last thrower of the match hurts nobody, and
    // a good one picked on the last throw of a frame is never used.
    const int32_t lastThrower = c.Turns().LastThrower();
    if (!good && c.Turns().Player() == lastThrower) return true;
    if (good && c.Turns().Throw() == 2) return true;
  }
  const TGVector3 at = LanePoint(c, Pickup.Position);
  if (c.AISkill() == 0 && std::fabs(at.X) > c.GetTrackWidth() / 2 - kEdgeMargin) return true;

  if (!(c.GetTrackWidth() > c.Lane().Measures().FTrWidth) &&
      AnyTrackObject<TMagnetObject>(c, [&](const TMagnetObject& m) { return m.IsNear(Pickup.Position); }))
    return true;
  // Only the distance along the lane counts, so an obstacle at the other edge blocks too. It is
  // taken without sign, unlike the strip test below: for a pickup at Y 500, strips at 100 and 640
  // block, one at 700 does not.
  if (AnyTrackObject<TObstacleObject>(c, [&](const TObstacleObject& o) {
        return std::fabs(LanePoint(c, o.GetPosition()).Y - at.Y) < kBlockedRange;
      }))
    return true;
  // A speed strip before the pickup, or just beyond it, sends the ball off
  // the line it planned.
  if (AnyTrackObject<TExtraSpeedObject>(
          c, [&](const TExtraSpeedObject& s) { return LanePoint(c, s.Position).Y - at.Y < kBlockedRange; }))
    return true;
  return false;
}

TGVector3 LanePoint(const TGameContext& Context, const TGVector3& P) {
  const TGVector3 d = UGUtils::Vec3Sub(P, Context.Tuning().FThrowPosition);
  return {UGUtils::Vec3Dot(d, Context.Tuning().FLaneSide), UGUtils::Vec3Dot(d, Context.Tuning().FLaneForward),
          UGUtils::Vec3Dot(d, Context.Tuning().FLaneUp)};
}

TGVector2 NoisyPoint(const TGameContext& Context, float X, float Y) {
  const float nearMiddle = UGUtils::ClampFloat(1 - std::fabs(X) / kNoiseFadeWidth, 0, 1);
  // The spread is the full width, half to each side. With X1 at 4, X2 at 6 and X at 13, nearMiddle
  // is 0.5, the spread 7 and the shift at most 3.5 either way.
  const float spread =
      Context.AIFloatSetting("CommonRandomX2") * nearMiddle + Context.AIFloatSetting("CommonRandomX1");
  const float x = X + UGUtils::RandomRange(-spread / 2, spread / 2);
  return {x, Y - Context.AIFloatSetting("CommonRandomY")};
}

TGVector3 NoisyLanePoint(const TGameContext& Context, const TGVector3& P) {
  const TGVector2 n = NoisyPoint(Context, P.X, P.Y);
  return {n.X, n.Y, 0};
}

double RocketFirePhase(float Aim, float Swing, double Start, int32_t Further) {
  constexpr double kPi = 3.14159265358979323846;
  // The clamp keeps asin within its domain: an aim beyond the swing becomes the swing's extreme.
  // Swing must not be 0.
  const double phi = std::asin(double(UGUtils::ClampFloat(Aim / Swing, -1, 1)));
  // The solutions phi, pi - phi, 2 pi + phi, ...: the steps alternate.
  double theta = phi;
  // With Aim 4 and Swing 8, phi is pi/6 and the phases run pi/6, 5 pi/6, 13 pi/6. As phi lies
  // within pi/2 of 0, neither gap is negative and two together make a full turn, so the walk to
  // Start ends.
  bool toMirror = true;
  auto next = [&] {
    theta += toMirror ? kPi - 2 * phi : kPi + 2 * phi;
    toMirror = !toMirror;
  };
  while (theta < Start) next();
  for (int32_t i = 0; i < Further; ++i) next();
  return theta;
}

float RocketFireTime(const TGameContext& Context, float Start) {
  constexpr float kSwing = 8;
  constexpr float kEarliest = 1e-3f;
  const TGameContext& c = Context;
  TGVector3 target{0, 1, 0};
  if (TGVector3 at; c.AIRubberBallTarget(at)) target = LanePoint(c, at);
  // X goes first so that the angle is measured from the lane's direction: the default target (0,
  // 1) gives 0 degrees.
  const float aim = UGUtils::SafeArcTan2(target.X, target.Y) * 180 / 3.14159265f;
  const int32_t least = c.AIIntSetting("RocketMinSteps");
  // The + 1 lets the upper setting be drawn too: with 2 and 4, RandomInt(3) adds 0 to 2.
  const int32_t steps = least + UGUtils::RandomInt(c.AIIntSetting("RocketMaxSteps") - least + 1);
  const double theta = RocketFirePhase(aim, kSwing, Start, steps);
  const float turn = c.Tuning().FRocketTurnSpeed;
  const float late = UGUtils::RandomRange(0, c.AIFloatSetting("RocketRandom"));
  // A rocket that does not swing is fired at once.
  const float t = turn > 0 ? float(theta / turn) + late : late;
  // A phase of 0, or no swing at all, together with no delay would give time 0, which never fires.
  return std::max(t, kEarliest);
}

}  // namespace UAIStuff
