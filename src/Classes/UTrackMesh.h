// The lane as it is drawn: its surface between the two runner troughs (the
// gutters), the shadows lying on it, and the lane width that the runner
// bonuses change. Everything here is a function of the lane's measures and
// the shown width, so the match only gathers its inputs and calls it:
//
// - BuildTrackMesh makes the lane, runner and front-edge triangles for a
//   width w. w >= M (no runners left): a plain quad and a quad closing the
//   lane's front edge. W <= w < M: a quad between two half-cylinder troughs
//   that fill the space from the lane's edge to M/2. w < W (large runners):
//   the lane is w wide up to the last N units, which stay W wide, joined by
//   a 45-degree taper; the strips the narrower lane gave up slope down into
//   the troughs, and each trough gets a flat bottom as wide as the lane lost
//   on its side, so it still reaches the lane's edge.
// - TrackWidthFor is the width rule: the target width a wish becomes and the
//   side lengths of the two floor boxes of the physics.
// - ShadowLook, BallShadow and PickupShadow give the shadows' sizes and
//   colours.
// - DrawTrack draws a mesh with its texture, the lane objects of layer 0,
//   the oil trail and the shadows in the order that keeps each visible.
//
// The texture runs across the full width M (left runner 0..0.155, lane
// 0.155..0.845, right runner 0.845..1, u growing along the side axis S) and
// along the lane keeps the texture's aspect ratio.
#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "UDebugPrimitives.h"
#include "UGTexture.h"
#include "UGUtils.h"

class TGGraphicsDevice;
class TGSprite;
class TBall;

namespace UTrackMesh {

// The measures of a level's lane: W width, R each runner's width, Fd and Bd
// the lane's reach in front of and behind the throw position, N the length
// at the far end that never narrows, H the floor's height.
struct TTrackMeasures {
  float W = 70, R = 10, Fd = 880, Bd = 60, N = 100, H = 0;
  // The greatest lane width: no runners left.
  float MaxWidth() const { return W + 2 * R; }
};

// The throw position T and the lane's forward, side and up axes.
struct TTrackAxes {
  TGVector3 T{0, 0, 0};
  TGVector3 F{0, 1, 0}, S{1, 0, 0}, U{0, 0, 1};
};

// Three vertices a triangle. Front holds the quad closing the lane's front
// edge when no runners are left, else nothing.
struct TTrackMesh {
  std::vector<TVertexNT> Lane, Runners, Front;
  int32_t LaneTriangles() const { return int32_t(Lane.size() / 3); }
  int32_t RunnerTriangles() const { return int32_t(Runners.size() / 3); }
  int32_t FrontTriangles() const { return int32_t(Front.size() / 3); }
};

// Where the texture's lane part starts and ends across the width.
constexpr float kLaneU0 = 0.155f, kLaneU1 = 0.845f;
// The strips of a half-cylinder trough, 30 degrees each.
constexpr int32_t kTroughStrips = 6;

// The mesh for the shown width Width, the texture being TexWidth x TexHeight
// pixels. Out is cleared and refilled (its storage is kept, so a caller that
// keeps one mesh builds every frame without allocating). A texture without
// size or a lane without width maps v as for a square texture.
void BuildTrackMesh(const TTrackMeasures& M, float Width, const TTrackAxes& A, float TexWidth,
                    float TexHeight, TTrackMesh& Out);
TTrackMesh BuildTrackMesh(const TTrackMeasures& M, float Width, const TTrackAxes& A, float TexWidth,
                          float TexHeight);

// What a wish for the lane width X becomes.
struct TTrackWidth {
  float Target = 0;         // the wanted width: X within 0..M
  TGVector3 Box0{0, 0, 0};  // side lengths of the shrinkable floor box
  TGVector3 Box1{0, 0, 0};  // and of the non-shrinking end before the pin deck
};
// Below M the target is X (0 for a negative X) and the floor boxes are as
// wide as the target (the end box never below W); from M on the target is M
// and both floor boxes are 400 wider, covering the runners too.
TTrackWidth TrackWidthFor(float X, const TTrackMeasures& M);

// The look of a ball's shadow.
struct TShadowLook {
  float Size = 0;   // the sprite's scale
  float Alpha = 0;  // 0..1
};
// H: the ball's height over the floor in units of its size value, less one
// (0 for a ball resting on the floor). None above 3 or below -1. From 0 to 3
// the shadow shrinks to half the full size 0.06 x SizeValue and fades out;
// below 0 (sunk into the floor) it keeps the full size and darkens.
std::optional<TShadowLook> ShadowLook(float H, float SizeValue);

// One shadow sprite to lay on the floor.
struct TShadowSprite {
  TGVector3 Centre{0, 0, 0};
  float Size = 0;
  uint32_t Color = 0;
};
constexpr uint32_t kPickupShadowColor = 0x30FFFFFFu;
// The shadow of a ball at Position moving with Velocity, drawn Ahead seconds
// after its last physics step (the step length / 0.01 x the step
// accumulator), on the floor at FloorHeight; SizeValue is the ball's shown
// radius.
std::optional<TShadowSprite> BallShadow(const TGVector3& Position, const TGVector3& Velocity, float Ahead,
                                        float SizeValue, float FloorHeight);
// The same for a ball of the match; none for the die and for a broken sand
// ball.
std::optional<TShadowSprite> BallShadow(const TBall& Ball, float Ahead, float FloorHeight);
// The shadow under a bonus pickup at Position shown at Scale.
TShadowSprite PickupShadow(const TGVector3& Position, float Scale, float FloorHeight);

// What DrawTrack draws besides the mesh. The callbacks may be empty.
struct TTrackDrawParts {
  IGTexturePtr Texture;              // the lane tile's page texture
  TGSprite* ShadowSprite = nullptr;  // none: no shadows are drawn
  const std::vector<TShadowSprite>* Shadows = nullptr;
  TGVector3 F{0, 1, 0}, S{1, 0, 0};   // the axes the shadows lie along
  std::function<void()> DrawObjects;  // the lane objects of draw layer 0
  std::function<void()> DrawOilTrail;
};

// Draws Mesh under a pushed render state (popped also when a part raises):
// the lane with counter-clockwise faces culled; the lane objects with
// clockwise faces culled; the oil trail; the shadows without depth test,
// depth writes or lighting; the runner troughs; the front-edge quad.
void DrawTrack(TGGraphicsDevice& Device, const TTrackMesh& Mesh, const TTrackDrawParts& Parts);

}  // namespace UTrackMesh
