// The trail a ball leaves on the lane: flat triangle strips on z = 0, 6 units
// wide, fading in over their first 10 units and out over their last 10, the
// texture running along the trail with the distance travelled. Every strip
// of a rack lives in one vertex buffer of 2004 vertices; a turn sharper than
// 45 degrees starts a new strip. Points closer than 10 units to the last
// accepted one only reshape the open end of the strip.
//
// A full buffer never ends the game over a cosmetic effect: the trail stops
// (the path is broken, later points are ignored, the log says so once) until
// Clear. LockBuffer, UnlockBuffer and WritePoint still raise on misuse.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "UGTexture.h"
#include "UGUtils.h"

class TGGraphicsDevice;
class TGAbstractResManager;
class TGameData;

struct TSavedStrip {
  uint32_t Start = 0;
  uint32_t TriCount = 0;
  std::string TextureName;
};

// One trail vertex as the buffer holds it (format 0x142).
struct TOilVertex {
  float X, Y, Z;
  uint32_t Color;
  float U, V;
};
static_assert(sizeof(TOilVertex) == 24);

namespace UOilPath {
constexpr int32_t kVertexCount = 2004;
constexpr uint32_t kVertexFormat = 0x142;
// The sequence a strip draws with at Time: "textures/burn_tile" gains its
// flicker frame "01".."08" (ten frames a second), any other name is kept.
std::string StripSequenceName(const std::string& TextureName, float Time);
}  // namespace UOilPath

class TOilPath {
 public:
  explicit TOilPath(TGameData& GameData);
  // Textures are looked up in Resources (none: every strip untextured).
  TOilPath(TGGraphicsDevice& Device, const TGAbstractResManager* Resources);

  void AddPoint(const TGVector2& P);
  void BreakPath() { FRestart = true; }
  void Clear();
  void Draw();
  void LockBuffer(int32_t Pairs);
  void UnlockBuffer();
  void WritePoint(const TGVector2& Left, const TGVector2& Right, uint32_t Color, float V);

  const std::vector<TSavedStrip>& Strips() const { return FStrips; }
  // True once a full buffer stopped the trail (until Clear).
  bool Stopped() const { return FStopped; }
  const IGVertexBufferPtr& VertexBuffer() const { return FVertexBuffer; }

  std::string TextureName;
  float Time = 0;
  TGVector2 Last{0, 0};
  TGVector2 Prev{0, 0};
  float LastLen = 0;
  float LastAngle = 0;
  float BaseDist = 0;
  uint32_t Committed = 0;

 private:
  // Writes the pairs (centre, angle, alpha, distance) of one step at the
  // open end; false when the buffer has no room (the trail stops).
  struct TPair {
    TGVector2 C;
    float Angle, Alpha, Dist;
  };
  bool WritePairs(std::initializer_list<TPair> Pairs);

  TGGraphicsDevice& FDevice;
  const TGAbstractResManager* FResources;
  IGVertexBufferPtr FVertexBuffer;
  bool FRestart = true;
  bool FStripOpen = false;
  bool FStopped = false;
  std::vector<TSavedStrip> FStrips;
  TOilVertex* FWrite = nullptr;
};
