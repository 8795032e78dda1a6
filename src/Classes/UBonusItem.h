// A bonus pickup: a glass ball floating and bobbing over the lane, growing in
// during its first second, with a spinning medal inside that shows the
// bonus's icon; the glass is tinted red for a bad bonus and green for a good
// one. Once the rolling ball touches it the match picks it (Pick): the
// models give way to an eight-frame glass burst played at 15 frames a
// second, after which Update tells the match to free the item.
//
// The three models and the burst's frames are shared by every pickup; each
// Draw sets the medal's icon and the shell's tint on the shared meshes
// before drawing them, so any number of pickups can show different bonuses.
// An item finds its models and meshes by name once and again only after the
// resource manager's generation changes (a new resource set may have freed
// them), so a steady frame of pickups makes no look-ups by name.
#pragma once
#include <cstdint>
#include <string>

#include "UGUtils.h"

class TGBaseAppData;
class TGGraphicsDevice;
class TGMesh;
class TGModel;
class TGResManager;

namespace UBonusItem {
// The resource Ids, the meshes the bonus is painted on and the texture names.
inline const char* const kSolidModel = "bonus_ball_solid";
inline const char* const kMedalModel = "bonus_medalka";
inline const char* const kShellModel = "bonus_ball_trans";
inline const char* const kMedalMesh = "Medalka";
inline const char* const kShellMesh = "glass";
inline const std::string kIconFolder = "models/bonus/";
inline const std::string kRedShell = "models/bonus/tex_base_red";
inline const std::string kGreenShell = "models/bonus/tex_base_green";
inline const std::string kBurstSequence = "textures/glass000";  // + 1..8
constexpr int32_t kBurstFrames = 8;
constexpr float kBurstFps = 15;
// How long a picked item lives on: its burst's eight frames.
constexpr float kBurstTime = 0.5333333f;

// The three models of a glass ball and the meshes painted on them.
struct TGlassBall {
  TGModel* Solid = nullptr;
  TGModel* Medal = nullptr;
  TGModel* Shell = nullptr;
  TGMesh* MedalMesh = nullptr;
  TGMesh* ShellMesh = nullptr;
};
// The three models found in the current set; a missing one raises.
TGlassBall FindGlassBall(const TGResManager& Resources);
// A glass ball at At: the solid core, the medal showing MedalTexture (none
// when empty) turned by MedalAngles, and the shell tinted by ShellTexture,
// its inside first (lit from the other side) then its outside, so the far
// wall shows through the near one. Leaves blending, depth writes, culling
// and light 0 changed: the caller keeps the state around it.
void DrawGlassBall(TGGraphicsDevice& Device, const TGlassBall& Ball, const TGVector3& At,
                   const TGVector3& BallAngles, const TGVector3& MedalAngles, float Scale,
                   const std::string& MedalTexture, const std::string& ShellTexture);

// The display scale at T seconds of age: 0.05 growing to 0.6 over the first second.
float DisplayScale(float T);
// The shell's texture for an icon name: red for "bad..." (its first three
// letters), green for anything else, a name too short included.
const std::string& ShellTexture(const std::string& IconName);
}  // namespace UBonusItem

class TBonusItem {
 public:
  explicit TBonusItem(TGBaseAppData& GameData) : FGameData(GameData) {}

  // Ages the item; false once a picked item's burst is over (free it then).
  bool Update(float Dt);
  void Draw();
  // Where the ball may touch it: 8 above Position, radius 10.
  void GetCollisionSphere(TGVector3& Centre, float& Radius) const;
  bool IsPicked() const { return PickTime != -1; }
  // Records the moment of the pickup once; a second pick changes nothing.
  void Pick();
  float CurrentScale() const;
  // The burst frame shown now (0 to 7; later ones show nothing).
  int64_t BurstFrame() const;

  float Age = 0;
  TGVector3 Position{0, 0, 0};
  TGVector3 Rotation{0, 0, 0};
  float PickTime = -1;
  int32_t Bonus = 0;  // the bonus's index in the match's bonus table
  // "good/" or "bad/" followed by the bonus's texture name.
  std::string IconName;

 private:
  void FindModels();
  void DrawModels();
  void DrawBurst();

  TGBaseAppData& FGameData;
  UBonusItem::TGlassBall FBall;
  uint32_t FGeneration = 0;
  // The medal's texture name for the icon name it was made from.
  std::string FIconTexture, FIconTextureFor;
};
