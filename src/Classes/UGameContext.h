// The match object: one per run, made by the game data at start-up and kept
// for the whole run. It owns the scene of the level (the camera, the rack
// of quibbs, the balls, pickups and lane objects, the scenery and effects)
// and the parts that hold the rest, each in its own unit: the tuning
// values of the "GameData" element (TMatchTuning, read-only through
// Tuning()), the
// game screen's widgets it drives (TMatchWidgets, found once per level,
// through Widgets()), the overlay animotions with the waiting celebration
// and the comments' memory (TMatchOverlay, through Overlay()), the lane's
// physics with the collision pass (TMatchPhysics, through Physics()), the
// level's camera path, the easing curves, the rocket's blast, the shark and
// the photographs (TMatchCinematics, through Cinematics()), the turn book
// with the players' records, the turn, the dice duel and the saved match's
// record (TMatchTurns, through Turns()), the bonus board with the bonus
// table, the rack's active slots, the drop tables, the slot machine's lists
// and the side panel's chooser (TMatchBonusBoard, through Bonuses()), the
// computer opponent's bonus script, check points and settings block
// (TMatchOpponent, through Opponent()), the lane's measures and widths
// (TMatchLane, through Lane()), the clocks with the music's fade and the
// quibbs' idle timers (TMatchClock and TIdleTimers, read through Clock() and
// Idle()), the developer's switches (TDevFlags, through DevFlags()) and the
// bonus data (UBonusTypes.h). The scene's objects (camera, rack, balls,
// pickups, lane objects, scenery, effects) are the match's private members,
// read through accessors and changed through its operations. The screen
// hands a level over once (EnterLevel); every level entered reuses the
// match through LoadLevelData, which replaces what belongs to the level
// (obstacles, decorations, colliders, lane geometry) and starts a new rack.
//
// The implementation is split by subject: construction and destruction
// (UGameContext.cpp), the tuning values (UGameContextParams.cpp), level
// loading and the lane's physics (UGameContextLevel.cpp), the lane's width
// and drawing and the hit sprites (UGameContextTrack.cpp), the rack, the
// players' records and the turns (UGameContextTurns.cpp), the score sheets
// and ball textures (UGameContextSheets.cpp), the saved story match
// (UGameContextSavedMatch.cpp), the frame update and the physics step
// (UGameContextPhysics.cpp), the match effects (UGameContextEffects.cpp),
// the frame's picture (UGameContextDraw.cpp), the score panels,
// celebrations, comments and the quibbs' fear (UGameContextPanels.cpp), the
// bonuses' effects and pickups (UGameContextBonusEffects.cpp), the bonus
// panel, random drops and the quibbs' tricks (UGameContextBonusPanel.cpp),
// the match's end and its trophies (UGameContextResult.cpp), the snapshot
// pictures and the dice duel (UGameContextPhotos.cpp) and the computer
// opponent (UGameContextAI.cpp, with the helpers of UAIStuff).
#pragma once
#include <array>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "UAnimSequences.h"
#include "UBonusTypes.h"
#include "UGAnimotion.h"
#include "UGTexture.h"
#include "UGUtils.h"
#include "UGXML.h"
#include "UMatchBonusBoard.h"
#include "UMatchCinematics.h"
#include "UMatchClock.h"
#include "UMatchDevFlags.h"
#include "UMatchLane.h"
#include "UMatchOpponent.h"
#include "UMatchOverlay.h"
#include "UMatchPhysics.h"
#include "UMatchTuning.h"
#include "UMatchTurns.h"
#include "UMatchWidgets.h"
#include "UScoring.h"
#include "UTrackMesh.h"

class TBall;
struct dxGeom;
class TBaseTrackObject;
class TBonusItem;
class TCamera;
class TCorpseCleaner;
class TGWaterEffect;
class TGWidget;
using TGNotifyEvent = std::function<void(TGWidget& Sender)>;
class TGameContext;
class TGameData;
class TGameODEBody;
class TODEGeom;
class TPlayer;
class TModelCollisionGeom;
class TODEBox;
class TODEJointGroup;
class TODEPlane;
class TODESpaceHash;
class TODEWorld;
class TOilPath;
class TParticleSystem;
class TPenguin;
class TQuibb;
class TRocketArea;
class TSnowEffect;

namespace UGameContext {
// The overlay animotions, in the order of the overlay's.
inline constexpr int32_t kAnimotionCount = TMatchOverlay::kAnimotionCount;
inline constexpr std::array<const char*, kAnimotionCount> kAnimotionNames = {
    "Aurora1",     "Aurora2",     "Spare",       "Strike",    "DoubleStrike", "TripleStrike",
    "MenuMask",    "next_player", "dirty_trick", "YouLose",   "YouWin",       "LevelComplete",
    "LevelFailed", "Draw",        "FourStrike",  "FiveStrike"};
inline constexpr int32_t kTrackBoxCount = 5;
inline constexpr int32_t kPlaneCount = 7;
static_assert(size_t(kTrackBoxCount) == TMatchPhysics::kTrackBoxes &&
              size_t(kPlaneCount) == TMatchPhysics::kPlanes);
// The pit plane's fixed distance along the lane axis.
inline constexpr float kPitPlaneDistance = 805;
// The textures of the three hit-sprite systems.
inline constexpr std::array<const char*, 3> kCrunchTextures = {"textures/crunch", "textures/pow",
                                                               "textures/ough"};
// Contact types of the collision rules: 0 no contact, 1 any other pair, 2
// bone on the scene, 3 ball on the scene, 4 ball and bone, 5 bone and bone,
// 6 ball and ball, 7 glove part on the scene, 8 fist and bone, 9 cleaner
// plane and bone, 10 oily ball on the scene, 11 oily ball and bone, 12
// obstacle and ball, 13 pit plane and bone, 14 sand piece and bone, 15 sand
// piece and cleaner or pit plane.
uint8_t ContactTypeOfKinds(uint8_t A, uint8_t B);
// The contact type of two geoms by their collision kinds.
uint8_t GetContactType(const TODEGeom& A, const TODEGeom& B);
// ODE's near callback over the match's space; Data is the match. Raises
// "Data pointer is 0!" or "Wrong geometry data!" for a geom whose user data
// is not its own wrapper.
void NearCallback(void* Data, dxGeom* A, dxGeom* B);
// The one of two bodies that is a ball (A when both are); raises when
// neither is.
TBall& WhoIsBallHere(TGameODEBody* A, TGameODEBody* B);
// The quibb of the first of two bodies that is a quibb's bone; raises when
// neither is.
TQuibb& WhoIsQuibbHere(TGameODEBody* A, TGameODEBody* B);
// The most contacts one geom pair makes.
inline constexpr int32_t kMaxContacts = 6;
}  // namespace UGameContext

namespace UGameContext {
// The score panel's corpse marker of pin Pin: "P0" .. "P9".
std::string CorpseMarkerName(int32_t Pin);
// The keys every "AISettings" block gives: chances of planning for pickups,
// obstacles, magnets, sandpaper, oil and the strike line, the aiming error,
// the rocket's and the rubber ball's steering, the bad control after oil.
inline constexpr std::array<const char*, 14> kAISettingNames = {
    "BonusPass",      "ObstaclePass",   "MagnetPass",        "ScratchPass",       "OilPass",
    "StrikeChance",   "CommonRandomX1", "CommonRandomX2",    "CommonRandomY",     "RocketMinSteps",
    "RocketMaxSteps", "RocketRandom",   "RubberBallControl", "BadControlAfterOil"};
}  // namespace UGameContext

namespace UGameContext {
// The settings store written after a profile changed. A store that cannot
// be written (a full disk, a read-only folder) must not end the match: it
// is logged (Why names the caller), the profile keeps what changed and the
// next save tries again.
void SaveSettingsOrLog(TGameData& Game, const std::string& Why);
// Tones W x H pixels of Format in place, row after row Pitch bytes apart:
// sepia from their luminance, opaque; 5-6-5 pictures stay as they are.
void TonePixels(TGPixelFormat Format, void* Bits, int32_t Pitch, int32_t W, int32_t H);
// The face (1..6) a die shows whose axes are F, S, U: the largest of U.z,
// S.z, -F.z, F.z, -S.z, -U.z, the later face on equal values.
int32_t DieFace(const TGVector3& F, const TGVector3& S, const TGVector3& U);
}  // namespace UGameContext

namespace UGameContext {
// Phrase with every "%User%" replaced by User and every "%Opponent%" by
// Opponent, in one pass over the phrase: the inserted names are never
// searched again, so a name holding a placeholder is shown as it is.
std::string FillPhrase(const std::string& Phrase, const std::string& User, const std::string& Opponent);
// The "Bonus" of the "Auto" entry of the quibbs' trick table Table that
// draw R (0..1) takes at challenge stage Stage: weights "Chance", plus
// "StageAccum" * Stage for "None"; the last entry that weighs anything
// when rounding leaves R above the running shares. A table weighing
// nothing raises "MaxChance = 0" at "TGameContext.QuibbSelfActivateBonus".
std::string DrawTrickBonus(const IGXMLNode& Table, int32_t Stage, double R);
}  // namespace UGameContext

// One static model of a level: drawn in its blending, optionally a
// collision mesh in the match's space. Blending 5 ("Keep") collides but is
// never drawn.
class TObstacle {
 public:
  TObstacle(const std::string& AModel, TGameContext& AContext, bool Collide);
  virtual ~TObstacle();
  TObstacle(const TObstacle&) = delete;
  TObstacle& operator=(const TObstacle&) = delete;

  void SetPosition(const TGVector3& P);
  void Draw();

  std::string Model;
  TGameContext& Context;
  std::unique_ptr<TModelCollisionGeom> Geom;
  TGVector3 Position{0, 0, 0};
  bool Lighting = false;
  bool Sky = false;
  bool CustomMesh = false;
  uint8_t Blending = 0;
  float AnimScale = 1;
};

class TGameContext {
 public:
  // Builds the match for the run: camera, curves, the physics world, the
  // effects, the sequences, the bonus table, the tuning values, the photo
  // targets and the overlay animotions, from GameData's configuration.
  explicit TGameContext(TGameData* GameData);
  // Frees what the match owns, in a fixed order.
  ~TGameContext();
  TGameContext(const TGameContext&) = delete;
  TGameContext& operator=(const TGameContext&) = delete;

  // --- construction and parameters
  // The first Widget child of the configuration root whose Name is Name;
  // none raises "Animotion <Name> not found".
  IGAnimotionPtr ImportCustomAnimotion(const std::string& Name) const;
  // The tuning values of a "GameData" element; the camera turns to the
  // throw's angles.
  void LoadGameData(const IGXMLNode& Node);
  // The tuning values, read-only for the whole run.
  const TMatchTuning& Tuning() const { return FTuning; }
  TMatchPhysics& Physics() { return FPhysics; }
  const TMatchPhysics& Physics() const { return FPhysics; }
  // Tests try the match under other values as a whole set.
  void SetTuning(const TMatchTuning& T) { FTuning = T; }
  // The blast, the shark and the photographs, started and drawn by the
  // match's effects and its drawing pass.
  TMatchCinematics& Cinematics() { return FCinematics; }
  const TMatchCinematics& Cinematics() const { return FCinematics; }
  // The overlay animotions, the waiting celebration and the comments' memory.
  TMatchOverlay& Overlay() { return FOverlay; }
  const TMatchOverlay& Overlay() const { return FOverlay; }
  // The game time, the physics step, the music's fade and the roll sound's
  // silence; Update advances them.
  const TMatchClock& Clock() const { return FClock; }
  // The music fades out (On) or comes back to the player's volume.
  void FadeMusicOut(bool On) { FClock.FMusicFadeOut = On; }
  // A ball was heard rolling: the rolling sounds go on.
  void HearRolling() { FClock.FRollSoundTime = 0; }
  // Tests start the clocks from the moment they need.
  TMatchClock& ClockForTest() { return FClock; }
  // The quibbs' idle timers; SetIdleMode and the throws change them.
  const TIdleTimers& Idle() const { return FIdle; }
  TIdleTimers& IdleForTest() { return FIdle; }
  // The lane's measures of the level and its widths.
  const TMatchLane& Lane() const { return FLane; }
  // Tests start the width's smoothing from where they need it.
  TMatchLane& LaneForTest() { return FLane; }
  // The developer's switches: a key toggles one, the oil paint mode starts
  // painting; tests set them as they need.
  const TDevFlags& DevFlags() const { return FDevFlags; }
  void ToggleDevFlag(bool TDevFlags::*Flag) { FDevFlags.*Flag = !(FDevFlags.*Flag); }
  void StartOilPaint() { FDevFlags.FOilPaintMode = true; }
  TDevFlags& DevFlagsForTest() { return FDevFlags; }
  // The mouse over the game screen, which the pickups' names follow.
  void MouseMoved(int32_t X, int32_t Y) {
    FMouseX = X;
    FMouseY = Y;
  }
  int32_t MouseX() const { return FMouseX; }
  int32_t MouseY() const { return FMouseY; }
  // The turn book: the players' records, the turn, the dice duel, the saved
  // match's record. States read the turn here and move it through the
  // match's scoring and turn operations.
  TMatchTurns& Turns() { return FTurns; }
  const TMatchTurns& Turns() const { return FTurns; }
  // The bonus table, the rack's active slots, the drop tables, the slot
  // machine's lists and the side panel's chooser.
  TMatchBonusBoard& Bonuses() { return FBonusBoard; }
  const TMatchBonusBoard& Bonuses() const { return FBonusBoard; }
  // The computer opponent's bonus script, check points and settings block.
  TMatchOpponent& Opponent() { return FOpponent; }
  const TMatchOpponent& Opponent() const { return FOpponent; }
  // The "Bonus" table of a "Bonuses" element.
  void LoadBonuses(const IGXMLNode& Node) { FBonusBoard.Load(Node); }
  // The slot machine's "Good" and "Bad" lists of the configuration root's
  // first "Megatron" element (a list that could not choose raises, see
  // TMatchBonusBoard::LoadMegatron).
  void LoadMegatron(const IGXMLNode& Root) { FBonusBoard.LoadMegatron(Root); }

  // --- level
  // The level Id the match is to play (its "Level" element of the
  // configuration, kept with the id): the one hand-over of a level, so the
  // screen, the restart key and the throw never look it up again. An id
  // without its element raises the collection's index error.
  const IGXMLNode& EnterLevel(int32_t Id);
  // The level entered last; -1 and none before the first.
  int32_t LevelId() const { return FLevelId; }
  // Raises "no level entered" before the first.
  const IGXMLNode& Level() const;
  // Starts a match on a level element.
  void LoadLevelData(const IGXMLNode& Level);
  // A new ball for a throw, added to FBalls.
  TBall& CreateBall();

  // --- the lane
  // The wanted lane width, which the physics uses at once.
  float GetTrackWidth() const { return FLane.TargetWidth(); }
  // Wishes for the lane width X: the wanted width becomes X within 0..M
  // (M the width with no runners left) and the two floor boxes follow it.
  void SetTrackWidth(float X);
  // The shown width jumps to the wanted one.
  void SnapTrackWidth() { FLane.Snap(); }
  // Draws the lane at the shown width with the lane objects of draw layer
  // 0, the oil trail and the shadows of the pickups and balls; while it
  // draws, the wanted width reads as the shown one.
  void DrawTrack();
  // A comic burst at Pos, drifting with a fifth of Velocity, in one of the
  // three hit-sprite systems.
  void SpawnCrunch(const TGVector3& Pos, const TGVector3& Velocity);

  // --- bonuses
  int32_t FindBonusType(const std::string& Name) const { return FBonusBoard.Find(Name); }
  bool IsBonusActive(TBonus B) const { return FBonusBoard.IsActive(B); }
  bool IsBonusActive(const std::string& Name) const { return FBonusBoard.IsActive(Name); }
  // The table index of a known bonus, -1 when the table lacks it.
  int32_t BonusIndex(TBonus B) const { return FBonusBoard.Index(B); }
  // The name a bonus is shown by: its PrintName, else its Name.
  std::string BonusDisplayName(int32_t Index) const { return FBonusBoard.DisplayName(Index); }
  // Player's held bonuses of that kind, and every held "Megatron" whatever
  // its kind (the slot machine is offered on both sides); each once.
  int32_t CountBonuses(int32_t Player, bool Good) const;
  // Removes entry Index of the panel player's inventory (the last entry
  // takes its place) and returns its bonus; that player may use no more
  // this rack and is no longer fair.
  int32_t TakeBonus(int32_t Index);
  // Records bonus TypeIndex in the rack's active slots and applies its
  // effect; a bonus already active, or no free slot, is logged and does
  // nothing. "Megatron" takes no slot: it opens the slot machine.
  void ActivateBonus(int32_t TypeIndex);
  void AddTrackObject(std::unique_ptr<TBaseTrackObject> Obj);
  // A pickup of bonus TypeIndex floating at Pos.
  void AddBonusItem(const TGVector3& Pos, int32_t TypeIndex);
  // The pickup rule of a physics step (at most one pickup a step) and the
  // gutter test that costs the current player the agility trophy.
  void CheckPickups();
  // The slot machine's result: the fade-out ends and each drawn bonus
  // (not -1) is activated in reel order.
  void OnMegatronDone(TGWidget& Sender, int32_t R1, int32_t R2, int32_t R3);
  // Three side offsets for the oil and scratch patches: one at -10, one at
  // +10 and one near the middle, in random order.
  static std::array<float, 3> RandomOffsets();

  // --- bonus panel, random drops and the quibbs' trick
  // Fills the side panel for the chooser (Bad: the opponent, with bad
  // bonuses) and gives how many of its bonuses could be offered.
  int32_t ShowBonusPanel(bool Bad);
  // The cloud over the chooser's score panel.
  TGWidget& PhraseCloud() const;
  const TMatchWidgets::TCloud& ChooserCloud() const;
  // The cloud's text: -1 the phrase, -2 the "Later" hint, 0..9 the chooser's
  // bonus at that inventory place.
  void ShowBonusHint(int32_t Index);
  // Flies the icon of the bonus on Button (its Tag: the inventory place) to
  // the chooser's score panel.
  void FlyBonusIcon(const TGWidget& Button);
  void SkipBonusChoice();
  // The random pickups scattered before a throw.
  void DropRandomBonuses();
  // The quibbs play a bad bonus on a lone player: true when one was played.
  // A table weighing nothing raises "MaxChance = 0", an unknown name
  // "invalid bonus: <name>".
  bool QuibbSelfActivateBonus();
  // The same on the trick table Table (an "SPAutoActivateBonus" element).
  bool QuibbSelfActivateBonus(const IGXMLNode& Table);
  // The developer's bonus menu.
  void OpenBonusMenu(bool ActivateNow);
  void DrawBonusMenu();
  // True when the click closed the menu.
  bool BonusMenuClick(const TGVector2& Point);
  // The name of the pickup under the mouse.
  void DrawPickupName();

  // --- players and rack
  void ResetMatch();
  void NewRack();
  // Frees the quibb at Index and forgets it as the tracked quibb: the last
  // one takes its place, or with KeepOrder the later ones move up by one.
  void FreeQuibb(size_t Index, bool KeepOrder = false);
  void FreeAllQuibbs();
  int32_t QuibbCount() const { return int32_t(FQuibbs.size()); }
  TQuibb* QuibbAt(int32_t Index) const;
  TQuibb* QuibbByNumber(int32_t Number) const;
  int32_t FallenCount() const;
  int32_t StandingCount() const;
  // Two players and a game mode other than the story.
  bool IsDiceMatch() const;

  // --- frame and physics step
  // Advances the match's clock and everything that moves with frame time by
  // the running state's TimeScale; the physics steps due this frame.
  int32_t Update(float TimeScale);
  // One physics step of FStepLength seconds; nothing while it is not positive.
  void PhysicsStep();
  // The quibbs' idle animations and mutters on or off.
  void SetIdle(bool On);
  // Friction of a contact type; Large: the ball of the pair is larger than
  // the standard one.
  float ContactFriction(uint8_t Type, bool Large) const;
  // The squared speed below which a body bounces off a standing quibb.
  float PunchThreshold() const;
  // The profile of the player whose turn it is; null without one.
  TPlayer* TurnProfile() const;

  // --- drawing
  // The frame's picture of the match under the game screen's widgets: the
  // camera into the render state, the snow moved on while the pin deck can
  // be seen, the hit sprites moved on, the scene (or, with FTestBlurSteps,
  // the blurred small picture over the whole screen), and the rolling
  // sounds stopped once the ball no longer rolls. The render state comes
  // back as it was.
  void Draw();
  // The 3D scene in its fixed layers under the render state's camera: the
  // ground scene in the depth range 0..0.95, the sky behind it in
  // 0.95..1 around the viewer, then the blended things, particles and the
  // developer views. Leaves the camera axes in FCamForward, FCamSide and
  // FCamUp for the billboards drawn after it.
  void DrawScene();

  // --- match effects
  void RocketImpact();
  void RocketBoom(const TGVector3& Pos);
  void DrawRocketBoom();
  bool DetectQuibbFlight();
  void FollowFlyingQuibb();
  void DrawShark();
  float SharkFactor() const;
  void StopShark() { FCinematics.StopShark(); }
  void PluxBurst(const TGVector3& Pos);
  void DrawIceFog();
  void DrawAuroras();
  void CamPathPos(float T, TGVector3& Pos) const;
  void SetCamPathStart(const TGVector3& P);
  float FlightCurve(float X) const;
  static float Ease(float X);
  void TrickCameraMove(float X);
  void GetAloneQuibbHeadPos(TGVector3& Pos) const;
  void KnockAllQuibbs();
  bool IsCinematicActive() const { return FCinematic || FClock.FMusicFactor < 1; }
  bool IsCinematic() const { return FCinematic; }
  void SetCinematic(bool On) { FCinematic = On; }

  // --- the throw
  // The ball left the hand at Force (0..1 of the gauge): the comment after
  // the throw reads it.
  void ThrowMade(float Force) { FLastThrowForce = Force; }
  // The force of the last throw of this level; 0 before the first.
  float LastThrowForce() const { return FLastThrowForce; }

  // --- scoring and turns
  // Counts the quibbs the throw felled and enters them in the current
  // player's sheet; the turn book keeps what it meant for NextTurn.
  void ScoreThrow();
  // Moves on to the next throw, player or frame: true once the last player
  // has finished the tenth frame (and nothing else is done then); otherwise
  // a new rack (saved in the story) or the next throw at those left.
  bool NextTurn();
  // Frees the fallen quibbs, the throw's balls and pickups; the number of
  // quibbs removed.
  int32_t PrepareNextThrow();
  // The running total shown under player Player's sheet.
  int32_t GetPlayerTotal(int32_t Player) const;
  bool IsCurrentPlayerComputer() const;
  bool IsNextPlayerComputer() const;
  int32_t NextPlayerIndex() const;
  // A change of the shown player plays "next_player" from its start.
  void SetShownPlayer(int32_t Player);

  // --- score sheets and ball textures
  void DrawScoreSheets();
  void DrawScoreSheet(int32_t Player, double X, double Y);
  // The score panels' "Bkg" draw handler: the sheets, then the visible
  // celebrations over them.
  void DrawScoreOverlay(TGWidget& Sender);
  // The pool "BallTextures" keeps only these (non-empty) textures.
  void LoadBallTextures(const std::string& Name1, const std::string& Name2);
  // Loads the players' textures again once player 1's has left the pool.
  void EnsureBallTextures();

  // --- the saved story match
  // Both sheets and the turn into the current profile, then the settings
  // store; a store that cannot be written is logged and play goes on.
  void SaveMatch();
  // Continues from the current profile's saved match: true when a whole,
  // valid copy was applied. A damaged one is logged and cleared from the
  // profile and the store, and the match starts fresh.
  bool LoadSavedMatch();

  // --- score panels, celebrations and comments
  // The panel of a one- or two-player match with the players' pictures,
  // names, trophies and skills, the shown player's card rolled in; the skip
  // hint blinking while it is shown.
  void DrawScorePanels();
  // The markers of the standing quibbs on the match's panel.
  void UpdateCorpseMarkers();
  // The standing quibbs jump over the corpse cleaner as it comes by.
  void CorpseCleanerJumps();
  // Every physics step: the markers, then the jumps.
  void StepCorpseMarkers();
  // The throw felled the whole rack: a strike (by the streak) or a spare
  // waits to be celebrated; once a rack.
  void CelebrateAllDown();
  // After a throw the standing quibbs drop their props and the first comment
  // whose rule holds is spoken.
  void AfterThrowComment();
  // A taunt before the throw, by what the last throw felled, avoiding the
  // group's last two; the channel it plays on.
  uint32_t PlayTease();
  // The last quibb standing sees the ball coming (or has fallen already).
  bool LastQuibbFear();
  // Every 0.2 s of game time the standing quibbs may take fright at an
  // approaching ball, or calm down when none comes.
  void QuibbFear(float Dt);
  // The ball's centre lies down in a gutter.
  bool IsBallInGutter(const TBall& Ball) const;
  // The quibbs' idle behaviour on (the first pick 8..12 s away) or off.
  void SetIdleMode(bool On);
  bool IsIdleMode() const { return FIdle.FIdleTime > 0; }
  bool IsSkipHintShown() const { return FSkipHintTime >= 0; }
  // How long the skip hint has blinked; -1 while it is hidden.
  float SkipHintTime() const { return FSkipHintTime; }
  void ShowSkipHint(bool On);
  void ShowNextPlayer();
  void ShowDirtyTrick();
  // Overlay animotion I; outside 0..15 raises.
  IGAnimotion& GetAnimotion(int32_t I) const;
  // Developer, with Shift: the marker "P<n>" clicked takes quibb n off.
  void CorpseMarkerClick(TGWidget& Sender);
  // Developer: only the first quibb of the list stays.
  void KeepOneQuibb();
  // The game screen's before-draw and after-draw: the particles are held
  // back while the screen draws and drawn on top afterwards, with the
  // developer's statistics.
  void HideParticlesWidget(TGWidget& Sender);
  void DrawOverlay(TGWidget& Sender);

  // --- match end, story results and trophies
  // Books the finished match into the profiles (scores, the challenge or
  // the story's cups, one save of the settings) and gives the result: 1
  // player 1 won (or passed the challenge), 2 player 2 won (or the single
  // player failed), 0 a draw against the computer, -1 two human players.
  int32_t MatchResult();
  // The "Thumb" of the first "BallTexture" unlocked at challenge Stage;
  // empty when none is.
  std::string BallThumbForStage(int32_t Stage) const;
  // The first trophy player Player has just earned and does not own yet;
  // -1 when none, and always for a computer or the guest.
  int32_t FindNewTrophy(int32_t Player) const;
  // Awards the trophy found for the thrower, else (two players) for the
  // other player, and shows that player's sheet; -1 when none.
  int32_t CheckNewTrophy();
  // The trophy dialog for trophy Trophy; OnDone for Ok and Cancel.
  void ShowTrophyDialog(int32_t Trophy, const TGNotifyEvent& OnDone, TGWidget* Sender);
  // Once the dialog has arrived: fireworks, the medal in full and its glow.
  void TrophyDialogShown(TGWidget& Sender);
  void HideTrophyEffect(TGWidget& Sender);
  void ShowNewBallDialog(const std::string& Thumb, const TGNotifyEvent& OnDone, TGWidget* Sender);
  // The result dialog of the match's kind.
  void ShowGameOverDialog();
  void ShowLoseAnimotion();
  void ShowWinAnimotion();
  void ShowDrawAnimotion();

  // --- photographs and the dice duel
  // The next drawing pass takes a picture.
  void RequestPhoto();
  // The picture of a pending request: Draw takes it before the frame's
  // scene; the request is cleared also when every frame is showing.
  void TakePhoto();
  // Hides every photo frame and frees every shot spot.
  void ResetPhotos();
  // The camera of a picture; Pos, Angles and Fov come in as the scene
  // camera's. Raises "no spots" for a level without shot spots and "no
  // bone Head" for a quibb without its head.
  void SetupCameraForShot(TGVector3& Pos, TGVector3& Angles, float& Fov);
  // Copies the rendered Source onto Destination (made again in Source's
  // format when they differ) and tones it sepia.
  void CopyShotImage(const IGTexturePtr& Source, const IGTexturePtr& Destination);
  // The dice frames' draw handler: the player's name under the picture,
  // moving with the frame's animotion.
  void DicePhotoDraw(TGWidget& Sender);
  // Scores the die at rest: true while the duel goes on.
  bool DiceResult();

  // --- dialog callbacks
  void RestoreMusic(TGWidget& Sender);
  void StoryDialogCancelled(TGWidget& Sender);
  void StoryStartConfirmed(TGWidget& Sender);

  // --- what the rest of the game reaches
  TGameData* GameData() const { return FGameData; }
  TGameData* GetGameData() const { return FGameData; }
  TODEWorld& World() const { return FPhysics.World(); }
  TODESpaceHash& Space() const { return FPhysics.Space(); }
  TODEJointGroup& ContactGroup() const { return FPhysics.ContactGroup(); }
  double GameTime() const { return FClock.FGameTime; }
  TCamera& Camera() const { return *FCamera; }
  TParticleSystem& Particles() const { return *FParticles; }
  TParticleSystem& ParticlesMul() const { return *FParticlesMul; }
  TCorpseCleaner& CorpseCleaner() const { return *FCorpseCleaner; }
  TOilPath& OilPath() const { return *FOilPath; }
  const TAnimSequenceManager& Sequences() const { return *FSequences; }
  TRocketArea& RocketArea() const { return *FRocketArea; }
  TSnowEffect& Snow() const { return *FSnow; }
  TGWaterEffect& Water() const { return *FWater; }
  // The three hit-sprite systems.
  const std::array<std::unique_ptr<TParticleSystem>, 3>& CrunchSystems() const { return FCrunchSystems; }
  // The pin deck's snow was in view in the last frame.
  bool IsSnowVisible() const { return FSnowVisible; }
  // The level's look, read when it loads.
  bool DrawsSnow() const { return FDrawSnow; }
  bool DrawsWater() const { return FDrawWater; }
  bool HasSeagulls() const { return FSeagulls; }
  const TGVector3& LightVector() const { return FLightVector; }
  const std::string& TrackTexture() const { return FTrackTexture; }
  // The level's static models and its penguins and bears.
  const std::vector<std::unique_ptr<TObstacle>>& Obstacles() const { return FObstacles; }
  const std::vector<std::unique_ptr<TPenguin>>& Penguins() const { return FPenguins; }
  // Tests draw a level without its scenery (swapped out and back) and try
  // the scenery's switches and a lane texture that is gone.
  void SwapSceneryForTest(std::vector<std::unique_ptr<TObstacle>>& Obstacles,
                          std::vector<std::unique_ptr<TPenguin>>& Penguins) {
    FObstacles.swap(Obstacles);
    FPenguins.swap(Penguins);
  }
  void SetSeagullsForTest(bool On) { FSeagulls = On; }
  void SetSnowVisibleForTest(bool On) { FSnowVisible = On; }
  void SetTrackTextureForTest(const std::string& Name) { FTrackTexture = Name; }
  // The render state camera's axes of the last scene drawn.
  const TGVector3& CamForward() const { return FCamForward; }
  const TGVector3& CamSide() const { return FCamSide; }
  const TGVector3& CamUp() const { return FCamUp; }
  // The quibb the camera follows in its flight; null when none.
  TQuibb* TrackedQuibb() const { return FTrackedQuibb; }
  void TrackQuibb(TQuibb* Q) { FTrackedQuibb = Q; }
  // The rack in play (QuibbAt checks the index).
  const std::vector<std::unique_ptr<TQuibb>>& Quibbs() const { return FQuibbs; }
  // Tests picture the lane without the rack or with a part of it, swapped
  // in and back.
  void SwapRackForTest(std::vector<std::unique_ptr<TQuibb>>& Quibbs) { FQuibbs.swap(Quibbs); }
  // The balls in play (the throw's, and the developer's), the ball of the
  // coming or running throw (null between throws), the pickups and the lane
  // objects.
  const std::vector<std::unique_ptr<TBall>>& Balls() const { return FBalls; }
  TBall* CurrentBall() const { return FCurrentBall; }
  void SetCurrentBall(TBall* Ball) { FCurrentBall = Ball; }
  // Tests take every ball off the lane, the current one with them.
  void ClearBallsForTest();
  const std::vector<std::unique_ptr<TBonusItem>>& BonusItems() const { return FBonusItems; }
  // Tests lay pickups of their own making and clear them again.
  TBonusItem& AddBonusItemForTest(std::unique_ptr<TBonusItem> Item);
  void ClearBonusItemsForTest();
  const std::vector<std::unique_ptr<TBaseTrackObject>>& TrackObjects() const { return FTrackObjects; }
  // The "GameScreen" screen of the current root; raises without one.
  TGWidget& GameScreen() const;
  // The game screen's widgets the match drives, found once when a level is
  // loaded (or at the first need, on a screen shown without a level).
  const TMatchWidgets& Widgets() const;
  // Finds them on Screen again.
  void BindScreen(TGWidget& Screen);
  // The screen goes: nothing of it is kept (the next need finds them on the
  // screen shown then).
  void UnbindScreen();
  // Expires with the match. The game data frees the match before the screen
  // tree when the game ends, so a screen asks this, not the game data, whether
  // there is still a match to unbind from.
  std::weak_ptr<const void> Lifetime() const { return FLifetime; }

  // --- computer opponent
  // The computer opponent's skill, which picks its block of tuning values:
  // in a two-player match whose second player is a computer, that profile's
  // effective skill; otherwise 0, so the lane objects that read a value use
  // block 0.
  int32_t AISkill() const;
  // Attribute Name of the "AISettings" block number AISkill of the game
  // configuration (blocks in document order; the block in use is kept until
  // the skill changes). A missing block raises from
  // "TGameContext.AIFloatSetting" or "TGameContext.AIIntSetting"; a missing
  // attribute raises as the configuration reader does.
  float AIFloatSetting(const std::string& Name) const;
  int32_t AIIntSetting(const std::string& Name) const;
  // Checks a bonus-choice script once, so a broken one stops the start: no
  // "If" block, or a bonus name ("Active", or a "Choose" other than "None")
  // that no bonus type has, raises at "TGameContext.ValidateAIChooseScript".
  // The attributes the script reads later are read here too, so a
  // malformed one raises the reader's error at the start as well.
  void ValidateAIChooseScript(const std::string& ScriptName, const IGXMLNode& Node) const;
  // The computer's good bonus for the coming throw: the first "If" block of
  // the script whose conditions hold decides; its "Choose" entries that the
  // panel player holds are drawn by their chances. The inventory index of
  // the first held bonus of the drawn name, or -1 (no block, an empty or
  // unheld list, or "None" drawn).
  int32_t AIChooseBonus() const;
  // The check points of the computer's throw, in lane coordinates and kept
  // sorted by Y (equal Y in the order added).
  void AIClearCheckPoints();
  void AIAddCheckPoint(const TGVector2& Point);
  // Adds the lane coordinates of world point Pos.
  void AIAddWorldCheckPoint(const TGVector3& Pos);
  // Plans the check points of the coming computer throw: the target quibb,
  // pickups, speed strips, detours round obstacles, magnets, sandpaper and
  // oil, the strike lines, each blurred by the skill's aiming error.
  void AISetCheckPoints();
  // The world position a computer's rubber ball steers to (and its rocket is
  // timed by): above skill 0 with a rubber ball in play, the standing quibb
  // nearest to the ball across the world X axis; otherwise the first
  // standing quibb. False when none stands.
  bool AIRubberBallTarget(TGVector3& Pos) const;

 private:
  // Level loading's parts, in the order they run.
  void BindDicePhotos();
  void ReadLevelAttributes(const IGXMLNode& Level);
  void LoadObstacles(const IGXMLNode& Level);
  void LoadDecorations(const IGXMLNode& Level);
  void LoadCamPath(const IGXMLNode& Level);
  void LoadShotSpots(const IGXMLNode& Level);
  void BuildLaneGeometry();
  void LoadColliders(const IGXMLNode& Level);
  void BindScorePanels();
  void StartStoryBriefing();
  void ShowGoalScore();
  // The scene's developer views and the blur tuning view.
  void DrawAICheckPoints();
  void DrawCamPathView();
  void DrawBlurTest();
  // The frame a new picture goes to: "DicePhoto<n>Show" in the duel, else
  // "Photo<n>", the first hidden one from the start slot on; null when
  // every one of them is showing.
  TGWidget* FreePhotoFrame(int32_t& Slot) const;
  // Rates shot spot I by how squarely it sees the face of the quibb
  // nearest to it, and aims its camera at that quibb's head.
  void AimShotSpot(size_t I);
  // The frame update's stages, in the order they run.
  struct TFrameTimes {
    float Delta = 0;    // the game timer's step
    float Dt = 0;       // the same scaled by the running state
    float DeltaUi = 0;  // the interface clock's step
  };
  TFrameTimes AdvanceClock(float Scale);
  int32_t DueSteps(float Delta);
  void FadeMusic(float Scale, float DeltaUi);
  void UpdateScene(const TFrameTimes& T);
  void UpdateIdleQuibbs(const TFrameTimes& T);
  void PickIdleSequence(TQuibb& Q) const;
  void UpdateSeagulls();
  void UpdateBonusItems(float Dt);
  void UpdateOverlay(const TFrameTimes& T);
  // Frees and rebuilds every fallen quibb whose ragdoll went NaN.
  void RebuildBrokenQuibbs();
  // Frees every ball, lane object and pickup.
  void FreeBallsAndItems();
  // The lane mesh, the oil trail and what lies on the lane, at the width
  // that is wanted while it draws.
  void DrawLaneAtShownWidth();

  // Kept from frame to frame, so the lane is drawn without allocating.
  UTrackMesh::TTrackMesh FTrackMesh;
  std::vector<UTrackMesh::TShadowSprite> FTrackShadows;

  // Frees the balls and pickups of a throw (lane objects stay).
  void FreeBallsAndPickups();

  // The bonus effects' parts.
  void ApplyBonusEffect(TBonus B);
  void AddLaneObjectsOf(TBonus B);
  // Every standing quibb made again for a size, shield or flags bonus.
  void RecreateQuibbs(TBonus B);
  template <class T>
  std::unique_ptr<T> NewLaneObject() const;

  TMatchTuning FTuning;
  TMatchPhysics FPhysics;
  TMatchCinematics FCinematics;
  TMatchOverlay FOverlay;
  // The run's game data, which made the match and outlives it.
  TGameData* FGameData;
  // The clocks and the music's fade, advanced by Update.
  TMatchClock FClock;
  // A cinematic (the shark, a flight, the briefing) holds the throw back.
  bool FCinematic = false;
  // The mouse over the game screen, for the pickups' names.
  int32_t FMouseX = 0, FMouseY = 0;
  // The lane's measures and widths.
  TMatchLane FLane;

  // The scene: the camera, the rack, the level's scenery and effects.
  std::unique_ptr<TCamera> FCamera;
  std::vector<std::unique_ptr<TQuibb>> FQuibbs;
  std::unique_ptr<TAnimSequenceManager> FSequences;
  std::vector<std::unique_ptr<TObstacle>> FObstacles;
  std::vector<std::unique_ptr<TPenguin>> FPenguins;  // penguins, then bears
  std::unique_ptr<TSnowEffect> FSnow;
  bool FSnowVisible = false;
  std::unique_ptr<TGWaterEffect> FWater;
  std::unique_ptr<TCorpseCleaner> FCorpseCleaner;
  std::unique_ptr<TOilPath> FOilPath;
  std::unique_ptr<TRocketArea> FRocketArea;
  std::unique_ptr<TParticleSystem> FParticles;
  std::unique_ptr<TParticleSystem> FParticlesMul;
  std::array<std::unique_ptr<TParticleSystem>, 3> FCrunchSystems;
  TGVector3 FLightVector{0, 0, 0};
  bool FDrawSnow = false, FDrawWater = false, FSeagulls = false;
  std::string FTrackTexture;
  float FMaxVisibleDistance = 0;
  TQuibb* FTrackedQuibb = nullptr;
  // The render state camera's axes, set at the start of each scene.
  TGVector3 FCamForward{1, 0, 0}, FCamSide{0, 1, 0}, FCamUp{0, 0, 1};

  // Balls, pickups and lane objects.
  std::vector<std::unique_ptr<TBall>> FBalls;
  TBall* FCurrentBall = nullptr;
  std::vector<std::unique_ptr<TBonusItem>> FBonusItems;
  std::vector<std::unique_ptr<TBaseTrackObject>> FTrackObjects;

  TIdleTimers FIdle;
  TDevFlags FDevFlags;
  TMatchTurns FTurns;
  // How long the skip hint has blinked; -1 while it is hidden.
  float FSkipHintTime = -1;
  TMatchBonusBoard FBonusBoard;
  TMatchOpponent FOpponent;
  int32_t FLevelId = -1;
  IGXMLNodePtr FLevel;
  float FLastThrowForce = 0;
  mutable TMatchWidgets FWidgets;
  std::shared_ptr<const void> FLifetime = std::make_shared<int32_t>(0);
};
