// What the computer opponent knows about the rack and the lane when it plans
// a throw: the rows of the triangle of quibbs and which quibbs stand behind
// which, the point worth aiming at in the triangle or in the line of the
// flags formation, the pickups not worth steering through, and the aiming
// error its skill gives every planned point.
//
// Quibbs are named by their rack numbers, row by row from the front:
// {0}, {1, 2}, {3, 4, 5}, {6, 7, 8, 9}. A number counts as present while a
// quibb with that number is in the match's list, which before a throw holds
// only the standing ones. Points on the lane are in lane coordinates: X
// across the lane from the throw position along the side axis, Y along it.
#pragma once
#include <cstdint>

#include "UGUtils.h"

class TBonusItem;
class TGameContext;
class TQuibb;

namespace UAIStuff {

// The row of quibb number Q (0 for the head pin, 3 for the back row), and
// the first and last number of a row.
int32_t QuibbRow(int32_t Q);
int32_t RowFirst(int32_t Row);
int32_t RowLast(int32_t Row);

// The present quibbs a hit on Q would reach: those behind it in the
// triangle, or with the flags formation those later in Q's line (lines end
// at 3, 6 and 9).
int32_t CountBehind(const TGameContext& Context, int32_t Q);
int32_t CountBehindInLine(const TGameContext& Context, int32_t Q);
// How much a hit on Q is worth: CountBehindInLine while "Flags" is active,
// else CountBehind.
int32_t TargetValue(const TGameContext& Context, int32_t Q);

// World points worth aiming at to take Q with its neighbours: in the line,
// halfway to the next quibb of the line when it is present; in the
// triangle, the mean of Q and its present side and back neighbours.
TGVector3 AimPointInLine(const TGameContext& Context, const TQuibb& Q);
TGVector3 AimPointInTriangle(const TGameContext& Context, const TQuibb& Q);
// AimPointInLine while "Flags" is active, else AimPointInTriangle.
TGVector3 AimPoint(const TGameContext& Context, const TQuibb& Q);

// A pickup the computer should not steer for: worthless in the tenth frame,
// too near the edge for the weakest skill, inside a magnet's pull on a lane
// no wider than usual, beside an obstacle, or just before a speed strip.
bool IsPickupUnreachable(const TGameContext& Context, const TBonusItem& Pickup);

// The lane coordinates of world point P: X across, Y along, Z up from the
// throw position.
TGVector3 LanePoint(const TGameContext& Context, const TGVector3& P);

// The aiming error of the computer's skill on the lane point (X, Y): X
// shifted at random within a spread that is widest in the lane's middle
// ("CommonRandomX1" + "CommonRandomX2" at X 0, only "CommonRandomX1" from
// |X| 26 on), Y pulled back towards the thrower by "CommonRandomY".
TGVector2 NoisyPoint(const TGameContext& Context, float X, float Y);
// NoisyPoint of a lane point's X and Y, its height set to 0.
TGVector3 NoisyLanePoint(const TGameContext& Context, const TGVector3& P);

// The swing phase (radians) at which a rocket swinging Swing * sin(phase)
// degrees points Aim degrees off the lane: the solutions of the swing
// reaching Aim (clamped to the swing) are walked from the first one, and
// the first not below Start is taken, then Further more.
double RocketFirePhase(float Aim, float Swing, double Start, int32_t Further);
// When the computer fires its swinging rocket, in seconds of the rocket
// clock, for a swing that started at phase Start (radians): aimed at the
// rubber ball's target (straight down the lane when no quibb stands),
// after "RocketMinSteps" to "RocketMaxSteps" further passes, up to
// "RocketRandom" seconds late. Always above 0 (0 would never fire).
float RocketFireTime(const TGameContext& Context, float Start);

}  // namespace UAIStuff
