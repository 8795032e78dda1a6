// Small drawing services of the game world: builders for the three vertex
// formats written by hand, the texture behind a sequence frame, a pushed
// and popped world transform, and immediate drawing of lit unit shapes (box,
// icosphere, cylinder, capsule) placed by position, Euler angles and scale,
// as the developer views show the physics shapes; and a sprite drawn as a
// quad in 3D for the camera-facing effects.
//
// Every shape is built once per set of arguments and kept; a draw copies it
// into the device's common buffer for the position-normal-uv format and
// draws it as a triangle list under the pushed world transform. Material,
// lighting, texture and blending are the caller's render state. Faces are
// counter-clockwise seen from outside, as the game's models are, so the
// shapes draw whole with the 3D views' culling of clockwise faces.
#pragma once
#include <cstdint>
#include <vector>

#include "UGGraphicsDevice.h"
#include "UGTexture.h"
#include "UGUtils.h"

class TGResManager;
class TGSprite;

// Position, normal, texture coordinate (FVF 0x112, 32 bytes).
struct TVertexNT {
  float X, Y, Z, NX, NY, NZ, U, V;
};
// Position, ARGB colour, texture coordinate (FVF 0x142, 24 bytes).
struct TVertexCT {
  float X, Y, Z;
  uint32_t Color;
  float U, V;
};
// Position, ARGB colour (FVF 0x042, 16 bytes).
struct TVertexC {
  float X, Y, Z;
  uint32_t Color;
};
static_assert(sizeof(TVertexNT) == 32 && sizeof(TVertexCT) == 24 && sizeof(TVertexC) == 16);

namespace UDebugPrimitives {

constexpr uint32_t kFvfNT = 0x112;
constexpr uint32_t kFvfCT = 0x142;
constexpr uint32_t kFvfC = 0x042;
// The finest sphere drawn (20 x 4^5 triangles) and the most sides of a
// cylinder or capsule; beyond them a draw raises.
constexpr int32_t kMaxSphereLevel = 5;
constexpr int32_t kMaxSegments = 1000;

TVertexNT MakeVertexNT(const TGVector3& P, const TGVector3& N, const TGVector2& UV);
// Takes position, texture coordinate and colour; stores them in the
// format's order (position, colour, texture coordinate).
TVertexCT MakeVertexCT(const TGVector3& P, const TGVector2& UV, uint32_t Color);
TVertexC MakeVertexC(const TGVector3& P, uint32_t Color);

// The page texture of fragment 0 of frame Frame of the sequence Name
// (raises as TGResManager::GetSeq for a name no pool holds); none for an
// empty name, without any look-up.
IGTexturePtr SequenceFrameTexture(const TGResManager& Manager, const std::string& Name, int32_t Frame);

// Saves the world transform (one slot: pushes do not nest), then sets
// world := (scaling x rotation of Angles, translation row := Position) x
// the saved world.
void PushWorld(TGGraphicsDevice& Device, const TGVector3& Position, const TGVector3& Scale,
               const TGVector3& Angles);
// Sets the world transform back to the one PushWorld saved.
void PopWorld(TGGraphicsDevice& Device);

// The unit box (corners at +-0.5) scaled by Size: 12 triangles.
void DrawBox(TGGraphicsDevice& Device, const TGVector3& Position, const TGVector3& Size,
             const TGVector3& Angles);
// The icosphere of subdivision Level (0 to kMaxSphereLevel, else an error)
// scaled by Radius: 20 x 4^Level triangles.
void DrawSphere(TGGraphicsDevice& Device, const TGVector3& Position, const TGVector3& Angles, float Radius,
                int32_t Level);
// The unit cylinder along X of Segments sides, its +X end ring scaled by
// EndFactor (1 plain, 0 a cone), scaled by (Length, Radius, Radius):
// 4 x Segments triangles; nothing below 3 segments, an error above
// kMaxSegments.
void DrawCylinder(TGGraphicsDevice& Device, const TGVector3& Position, const TGVector3& Angles, float Radius,
                  float Length, int32_t Segments, float EndFactor);
// A capsule along X of straight length Length and end radius Radius with
// Segments sides: 4 x (Segments div 2) x Segments triangles; nothing below
// 3 segments, an error above kMaxSegments.
void DrawCapsule(TGGraphicsDevice& Device, const TGVector3& Position, const TGVector3& Angles, float Radius,
                 float Length, int32_t Segments);

// The sprite as a quad centred on Position, |AxisX| x its width wide along
// AxisX and |AxisY| x its height high along AxisY, its top edge toward
// +AxisY. Leaves the world transform at identity.
void DrawSprite3D(TGGraphicsDevice& Device, TGSprite& Sprite, const TGVector3& AxisX, const TGVector3& AxisY,
                  const TGVector3& Position, uint8_t Blend, uint32_t Color);
// The world transform that lays a sprite's pixel x along AxisX and its pixel
// y against AxisY (its top edge toward +AxisY), its pixel origin at Origin
// and its depth along the unit normal AxisX x AxisY.
TGMatrix SpriteWorld(const TGVector3& AxisX, const TGVector3& AxisY, const TGVector3& Origin);

// The unit meshes the draws use, three vertices per triangle (for tests
// and the developer views' own checks).
const std::vector<TVertexNT>& BoxMesh();
const std::vector<TVertexNT>& SphereMesh(int32_t Level);
const std::vector<TVertexNT>& CylinderMesh(int32_t Segments, float EndFactor);
const std::vector<TVertexNT>& CapsuleMesh(int32_t Segments, float Length, float Radius);

}  // namespace UDebugPrimitives
