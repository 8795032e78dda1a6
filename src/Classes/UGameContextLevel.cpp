// Level loading: the level's measures, its static models, scenery, camera
// path and shot spots, the lane's boxes and planes, the colliders, and the
// widgets of the game screen a match binds; the ball of a throw; the
// level's obstacles.
#include <cmath>

#include "ODEClasses.h"
#include "TextCodec.h"
#include "UBall.h"
#include "UCustomMesh.h"
#include "UGAnimotion.h"
#include "UGGraphicsDevice.h"
#include "UGModel.h"
#include "UGResManager.h"
#include "UGTimer.h"
#include "UGWidButton.h"
#include "UGWidImage.h"
#include "UGWidget.h"
#include "UGameContext.h"
#include "UGameData.h"
#include "UGameMenus.h"
#include "UModalDialog.h"
#include "UODEWrapper.h"
#include "USceneDecorations.h"

namespace {
constexpr const char* kLoadWhere = "TGameContext.LoadLevelData";
constexpr int32_t kStoryMode = 3;

IGXMLNodePtr FirstChild(const IGXMLNode& Node, const std::string& Name) {
  return Node.GetCollection(Name)->Item(0);
}

// The level as its errors name it: its Id, else the level being entered.
std::string LevelName(const IGXMLNode& Level, const TGameData& Game) {
  return "level " + Level.GetStringDef("Id", UGUtils::IntToStr(Game.LevelId()));
}

}  // namespace

// ------------------------------------------------------------ obstacles

TObstacle::TObstacle(const std::string& AModel, TGameContext& AContext, bool Collide)
    : Model(AModel), Context(AContext) {
  // Without Collide the geom stays null and the obstacle is scenery only; SetPosition relies on
  // that check.
  if (Collide)
    Geom = std::make_unique<TModelCollisionGeom>(Context.GameData()->Resources->GetModel(Model),
                                                 &Context.Space());
}

TObstacle::~TObstacle() = default;

void TObstacle::SetPosition(const TGVector3& P) {
  // The position is held twice, here for drawing and in the geom for collisions. Writing to
  // Position directly would move the picture and leave the collision shape behind.
  Position = P;
  if (Geom) Geom->SetPosition(P.X, P.Y, P.Z);
}

void TObstacle::Draw() {
  // Blending 5 ("Keep") stands for collision only.
  if (Blending == 5) return;
  TGameData& game = *Context.GameData();
  TGGraphicsDevice& device = *game.Device;
  device.PushState();
  device.State.BlendMode = Blending;
  device.State.Lighting = Lighting;
  // A blended model must not hide what is drawn behind it later. An unblended one keeps the
  // caller's setting, which DrawScene turns off for the sky.
  if (Blending != 0) device.State.ZWrite = false;
  if (CustomMesh) {
    // A custom mesh is drawn without the position, turn or animation that the branch below
    // applies.
    static_cast<TCustomMesh*>(game.Resources->GetItem(TCustomMesh::Class, Model))->Draw();
  } else {
    TGModel& model = game.Resources->GetModel(Model);
    const float t = float(Context.GameTime());
    if (model.AnimationSetCount() > 0) {
      TGAnimationSet& set = model.GetAnimationSet(0);
      // The animation loops: at 5 s with AnimScale 2 and a length of 4 it stands at 10 mod 4 = 2.
      // A set of zero length is held at 0, as there is nothing to take the remainder by.
      set.SetTime(set.Length > 0 ? UGUtils::FloatMod(t * AnimScale, set.Length) : 0);
    }
    // The ship's sky turns slowly over the match.
    const TGVector3 angles = Model == "scene_ship_sky" ? TGVector3{0, t / 4, 0} : TGVector3{0, 0, 0};
    model.Draw(Position, angles, 1);
  }
  device.PopState();
}

// ------------------------------------------------------------ level loading

TGWidget& TGameContext::GameScreen() const {
  if (!FGameData->RootWidget) UGUtils::RaiseError("TGameContext.GameScreen", "no screen is shown");
  return FGameData->RootWidget->GetChild(UGameData::kGameScreen);
}

// Id is the index of the level in the configuration's list, not its Id attribute. The node is kept
// in FLevel, which Level reads; calling Level before this is an error.
const IGXMLNode& TGameContext::EnterLevel(int32_t Id) {
  FLevel = FGameData->FGameConfig->GetCollection("Level")->Item(Id);
  FLevelId = Id;
  return *FLevel;
}

const IGXMLNode& TGameContext::Level() const {
  if (!FLevel) UGUtils::RaiseError("TGameContext.Level", "no level entered");
  return *FLevel;
}

const TMatchWidgets& TGameContext::Widgets() const {
  // An empty Screen marks the widgets as unbound, so the first use after UnbindScreen looks them
  // up again. The cache is filled even though the method is const.
  if (!FWidgets.Screen) FWidgets = UMatchWidgets::Bind(GameScreen());
  return FWidgets;
}

void TGameContext::BindScreen(TGWidget& Screen) {
  FWidgets = UMatchWidgets::Bind(Screen);
}

void TGameContext::UnbindScreen() {
  FWidgets = {};
}

// The order matters. The screen is bound first because later steps use FWidgets directly rather
// than through Widgets, and the attributes are read before the lane is built because they fill its
// measures.
void TGameContext::LoadLevelData(const IGXMLNode& Level) {
  // A level is the only time a new game screen can have come in.
  BindScreen(GameScreen());
  FClock.FGameTime = 0;
  FDevFlags.FDebugRagdolls = false;
  ResetMatch();
  FBonusBoard.CloseMenu();
  FSkipHintTime = -1;
  FTurns.EnterLevel(IsDiceMatch());
  FIdle.FIdleTime = 0;
  FIdle.FNextIdlePick = 0;
  FIdle.FFearCheckTimer = 1.0f;
  FLastThrowForce = 0;
  FOverlay.ForgetComments();

  BindDicePhotos();
  ReadLevelAttributes(Level);
  LoadObstacles(Level);
  LoadDecorations(Level);
  LoadCamPath(Level);
  LoadShotSpots(Level);
  // The gutter bottom may not lie below the pit floor.
  const TLaneMeasures& lane = FLane.Measures();
  // Half the runner width is the gutter's depth: with a floor at 0 and runners 30 wide the bottom
  // lies at -15, so the pit floor may be at -15 or lower. BuildLaneGeometry depends on this, as
  // its box 2 would otherwise get a negative height.
  if (lane.FTrFloorHeight - lane.FTrRunnersWidth / 2 < lane.FTrBackSpaceFloor)
    UGUtils::RaiseError(kLoadWhere, "bad TrBackSpaceFloor value");
  BuildLaneGeometry();
  LoadColliders(Level);
  NewRack();
  BindScorePanels();
  // A story match left earlier goes on where it stood; only a fresh one
  // (also one whose save was damaged) gets the briefing.
  if (FGameData->FGameMode == kStoryMode && !LoadSavedMatch()) StartStoryBriefing();
  if (FGameData->IsSinglePlayerGame()) ShowGoalScore();
}

void TGameContext::BindDicePhotos() {
  for (int32_t p = 0; p < TMatchWidgets::kDicePlayers; ++p)
    for (TGWidget* frame : FWidgets.DicePhotos[size_t(p)]) {
      // The handler captures this context, so it must not be called after the context is gone. Tag
      // carries the player's index to it.
      frame->OnDraw = [this](TGWidget& Sender) { DicePhotoDraw(Sender); };
      frame->Tag = p;
    }
}

void TGameContext::ReadLevelAttributes(const IGXMLNode& Level) {
  FLightVector = Level.GetVectorDef("LightVector", {0, 0, 0});
  // A level without a LightVector keeps the zero vector, which has no direction to normalize.
  if (UGUtils::Vec3Length(FLightVector) > 0) UGUtils::Vec3Normalize(FLightVector);
  FDrawSnow = Level.GetBoolDef("DrawSnow", false);
  FDrawWater = Level.GetBoolDef("DrawWater", false);
  FSeagulls = Level.GetBoolDef("Seagulls", false);
  // The track texture and the visible distance are read without a default, unlike the attributes
  // above.
  FTrackTexture = Level.GetString("TrackTexture");
  FMaxVisibleDistance = float(Level.GetFloat("MaxVisibleDistance"));
  FLane.ReadLevel(Level);
}

void TGameContext::LoadObstacles(const IGXMLNode& Level) {
  // The old obstacles go first, and with them the collision geoms they own.
  FObstacles.clear();
  const IGXMLCollectionPtr list = Level.GetCollection("Obstacle");
  for (int32_t i = 0; i < list->Count(); ++i) {
    const IGXMLNode& e = *list->Item(i);
    auto o = std::make_unique<TObstacle>(e.GetString("Model"), *this, e.GetBoolDef("Collide", false));
    o->SetPosition(e.GetVectorDef("Position", {0, 0, 0}));
    // Together with Collide, the blending "Keep" makes an obstacle that stops things but is not
    // drawn.
    o->Blending = UGAnimotion::StrToBlending(e.GetStringDef("Blending", "None"));
    o->Lighting = e.GetBoolDef("Lighting", false);
    o->Sky = e.GetBoolDef("Sky", false);
    o->AnimScale = float(e.GetFloatDef("AnimScale", 1.0));
    o->CustomMesh = e.GetBoolDef("CustomMesh", false);
    // The file's order is kept, and DrawScene follows it within each layer, so where blended
    // models overlap the level data decides which is drawn last.
    FObstacles.push_back(std::move(o));
  }
}

void TGameContext::LoadDecorations(const IGXMLNode& Level) {
  FPenguins.clear();
  // Penguins and bears share one class and one list; the flag picks the element name here and is
  // handed to the constructor.
  for (const bool bear : {false, true}) {
    const IGXMLCollectionPtr list = Level.GetCollection(bear ? "Bear" : "Penguin");
    for (int32_t i = 0; i < list->Count(); ++i) {
      const IGXMLNode& e = *list->Item(i);
      auto p = std::make_unique<TPenguin>(*FGameData, bear);
      p->Position = e.GetVector("Position");
      p->Angles = e.GetVectorSwapped("Angles");
      p->Scale = float(e.GetFloat("Scale"));
      FPenguins.push_back(std::move(p));
    }
  }
}

void TGameContext::LoadCamPath(const IGXMLNode& Level) {
  const IGXMLNodePtr path = FirstChild(Level, "CamPath");
  const float scale = float(path->GetFloatDef("TimeScale", 1.0));
  // TimeScale stretches the total and the key times alike: with a scale of 2, a key at 4 of 10
  // becomes 8 of 20 and keeps its place on the path.
  const float total = float(path->GetFloat("TotalTime")) * scale;
  FCinematics.ClearCamPath(total, path->GetVector("LookTarget"));
  const IGXMLCollectionPtr keys = path->GetCollection("Key");
  int32_t inside = 0;
  for (int32_t i = 0; i < keys->Count(); ++i) {
    const IGXMLNode& key = *keys->Item(i);
    const float t = float(key.GetFloat("Time")) * scale;
    FCinematics.AddCamPathKeyTime(t);
    // A key at or after the end has its time recorded but gives the curves no position and does
    // not count as inside.
    if (t >= total) continue;
    FCinematics.SetCamPathKey(t, key.GetVector("Pos"));
    ++inside;
  }
  // The fly-over divides by the total time and its curves need two keys:
  // a path that cannot be flown is refused here, not in the middle of a
  // match.
  if (total <= 0 || FCinematics.CamPathX().Keys.size() < 2 || inside < 2)
    UGUtils::RaiseError(kLoadWhere, "the CamPath of " + LevelName(Level, *FGameData) +
                                        " needs a TotalTime above 0 and two keys before its end");
}

void TGameContext::LoadShotSpots(const IGXMLNode& Level) {
  const IGXMLNodePtr spots = FirstChild(Level, "ShotSpots");
  FCinematics.ClearShotSpots();
  const IGXMLCollectionPtr list = spots->GetCollection("Spot");
  // The spots keep the file's order; an empty list is accepted here.
  for (int32_t i = 0; i < list->Count(); ++i) FCinematics.AddShotSpot(list->Item(i)->GetVector("Pos"));
}

void TGameContext::BuildLaneGeometry() {
  using UGUtils::Vec3AddScaled;
  using UGUtils::Vec3Dot;
  const TGVector3 P = FTuning.FThrowPosition, F = FTuning.FLaneForward, S = FTuning.FLaneSide;
  const TLaneMeasures& lane = FLane.Measures();
  const float W = lane.FTrWidth, Fd = lane.FTrFwdDist, Bd = lane.FTrBackDist, R = lane.FTrRunnersWidth,
              H = lane.FTrFloorHeight, B = lane.FTrBackSpaceFloor, N = lane.FTrNonShrinkedSpace,
              D = lane.FTrBackSpaceDepth, C = lane.FTrCeilingHeight;
  const TGQuaternion Q = UGUtils::AnglesToQuaternion(FTuning.FThrowAngles);
  // The middle of the lane between its two ends. With Fd 900 and Bd 100 the lane runs from -100 to
  // 900 along F, and M lies at 500 - 100 = 400.
  const TGVector3 M = Vec3AddScaled(P, F, (Fd + Bd) / 2 - Bd);
  const auto withZ = [](TGVector3 V, float Z) {
    V.Z = Z;
    return V;
  };
  const auto makeBox = [this](size_t I, const TGVector3& Dims, const TGQuaternion& Rot, const TGVector3& At) {
    FPhysics.PlaceTrackBox(I, Dims, Rot, At);
  };
  FPhysics.ClearTrackBoxes();
  // Each floor box is 500 thick and centred 250 below H, so its top is the lane surface. With N
  // 200 in the same example this one covers -100 to 700.
  makeBox(0, {Fd + Bd - N, W, 500}, Q, Vec3AddScaled(withZ(M, H - 250), F, -N / 2));
  // The last N of the lane, here 700 to 900, starting exactly where box 0 ends; the two must keep
  // meeting or the ball would cross a gap or a ledge.
  makeBox(1, {N, W, 500}, Q, Vec3AddScaled(withZ(P, H - 250), F, Fd - N / 2));
  // The bed under the lane reaches from B up to H - R / 2, the bottom of the gutters. With H 0, B
  // -50 and R 30 it is 35 high, centred at -32.5. The 400 extra in width carries it beyond the
  // side planes.
  makeBox(2, {Fd + Bd, W + 2 * R + 400, H - B - R / 2}, Q, withZ(M, H - (H - B) / 2 - R / 4));
  // The two wedges of the pin deck's front corners.
  const float a = std::sqrt(W * W / 2), b = std::sqrt((W / 2) * (W / 2) / 2);
  // The wedges are R / 2 high around H - R / 4, so they fill the space from the top of box 2 to
  // the lane surface. The factor 0.3535 is half of the square root of one half: moving by it along
  // both axes shifts a centre by b / 2 on the diagonal. For W 100, b is 35.4 and each shift 12.5.
  const TGVector3 E = Vec3AddScaled(withZ(P, H - R / 4), F, Fd - N - 0.3535f * b);
  TGVector3 left = FTuning.FThrowAngles, right = FTuning.FThrowAngles;
  left.Y -= 45;
  right.Y += 45;
  makeBox(3, {a, b, R / 2}, UGUtils::AnglesToQuaternion(left), Vec3AddScaled(E, S, -0.3535f * b));
  makeBox(4, {a, b, R / 2}, UGUtils::AnglesToQuaternion(right), Vec3AddScaled(E, S, 0.3535f * b));
  SetTrackWidth(W);
  SnapTrackWidth();

  const TGVector3 negS = UGUtils::Vec3Negate(S), negF = UGUtils::Vec3Negate(F);
  struct TPlaneRec {
    TGVector3 N;
    float D;
    int32_t Tag;
  };
  // Each plane is a normal and a distance along it, with the normals of the floor, ceiling, sides
  // and ends pointing into the play space. For a lane centred on the origin with W 100 and R 30,
  // both sides get -80, which puts them 80 out on either side. The last plane's distance counts
  // from the world origin, not from P. An entry left out would become a plane with a zero normal.
  const std::array<TPlaneRec, UGameContext::kPlaneCount> planes = {{
      {{0, 0, 1}, B, 0},
      {{0, 0, -1}, -C, 0},
      {S, Vec3Dot(S, P) - (W / 2 + R), 0},
      {negS, Vec3Dot(negS, P) - (W / 2 + R), 0},
      {F, Vec3Dot(F, P) - Bd, 0},
      {negF, Vec3Dot(negF, P) - (Fd + D), ODEClasses::kTagLevelPlane6},
      {F, UGameContext::kPitPlaneDistance, ODEClasses::kTagLevelPlane7},
  }};
  for (size_t i = 0; i < planes.size(); ++i) {
    const TPlaneRec& p = planes[i];
    FPhysics.PlacePlane(i, p.N, p.D, p.Tag);
  }
}

void TGameContext::LoadColliders(const IGXMLNode& Level) {
  FPhysics.ClearColliders();
  const IGXMLCollectionPtr list = Level.GetCollection("Collider");
  for (int32_t i = 0; i < list->Count(); ++i) {
    const IGXMLNode& e = *list->Item(i);
    const std::string type = e.GetString("Type");
    // Boxes are the one supported shape; another type stops the load with an error instead of
    // leaving a hole in the level.
    if (type != "Box") UGUtils::RaiseError(kLoadWhere, "Unknown Collider type: " + type);
    const TGVector3 dims = e.GetVector("Dims");
    const TGVector3 origin = e.GetVector("Origin");
    auto box = std::make_unique<TODEBox>(&FPhysics.Space(), dims.X, dims.Y, dims.Z);
    box->SetPosition(origin.X, origin.Y, origin.Z);
    box->SetQuaternion(UGUtils::AnglesToQuaternion(e.GetVectorSwappedDef("Angles", {0, 0, 0})));
    // The box was made in the physics space above; from here on the physics object owns it.
    FPhysics.AddCollider(std::move(box));
  }
}

void TGameContext::BindScorePanels() {
  for (const TMatchWidgets::TScorePanel* panel : {&FWidgets.SP, &FWidgets.MP}) {
    // The handlers are assigned rather than added, so binding the same widgets for the next level
    // replaces the old ones.
    for (TGWidget* marker : panel->Markers)
      marker->OnClick = [this](TGWidget& Sender) { CorpseMarkerClick(Sender); };
    panel->Bkg->OnDraw = [this](TGWidget& Sender) { DrawScoreOverlay(Sender); };
  }
  for (const TMatchWidgets::TPlayerCard& card : FWidgets.Cards) card.Shadow->SnapNext();
}

void TGameContext::StartStoryBriefing() {
  // With the briefing switched off the match starts at once, without the pause below.
  if (!FGameData->FStoryBriefing) return;
  FCinematic = true;
  // The clock is stopped before the dialog opens and is not restarted in this method; going on is
  // left to the dialog's callbacks, which run later.
  FGameData->GameTimer->Paused = true;
  if (TPlayer* profile = FGameData->GetCurrentPlayer()) profile->LastStoryResult = 0;
  auto& dialog =
      UGWidget::ChildAs<TModalDialog>(GameScreen(), "StoryDialog", "TGameContext.StartStoryBriefing");
  // The source text is UTF-8, while the caption takes the Windows-1251 code page.
  UGWidget::ChildAs<TGWidButton>(dialog, "Ok", "TGameContext.StartStoryBriefing").Caption =
      textcodec::Utf8ToCp1251("Старт");
  dialog.DialogShow([this](TGWidget& Sender) { StoryStartConfirmed(Sender); },
                    [this](TGWidget& Sender) { RestoreMusic(Sender); });
}

void TGameContext::ShowGoalScore() {
  const TPlayer* first = FGameData->FPlayer1;
  // The goal picture is chosen by frame number, equal to the player's Challenge; without a first
  // player frame 0 is shown.
  FWidgets.GoalNum->SetFrame(first ? first->Challenge : 0);
}

// ------------------------------------------------------------ the ball

TBall& TGameContext::CreateBall() {
  // FBalls owns the ball and the caller gets a reference, which stays good while more balls are
  // added but not once this one is removed.
  FBalls.push_back(std::make_unique<TBall>(*FGameData, FPhysics.World(), FPhysics.Space(), FTuning.FBallMass,
                                           FTuning.FBallRadius, *FParticles, *FParticlesMul,
                                           FTurns.IsDiceMode()));
  TBall& ball = *FBalls.back();
  float radius = FTuning.FBallRadius;
  // The two size bonuses cancel out: doubled and halved, the radius is exactly the normal one
  // again, and the mass test further down then picks the normal mass. A small ball alone also
  // keeps the normal mass; only a larger radius gets the heavy one.
  if (IsBonusActive(TBonus::LargeBall)) radius *= 2;
  if (IsBonusActive(TBonus::SmallBall)) radius /= 2;
  ball.SetRadius(radius);
  if (IsBonusActive(TBonus::Boxer))
    ball.AttachGloves(FTuning.FLaneForward, FTuning.FLaneSide, FTuning.FLaneUp);
  // The die keeps the box mass it was made with.
  if (!ball.IsDice()) ball.SetMass(radius > FTuning.FBallRadius ? FTuning.FLargeBallMass : FTuning.FBallMass);
  // These bonuses are tested one by one, so a ball can carry several of them together.
  if (IsBonusActive(TBonus::Rocket)) ball.SetRocket(true);
  if (IsBonusActive(TBonus::RubberBall)) ball.Rubber = true;
  if (IsBonusActive(TBonus::SandBall)) ball.Sand = true;
  ball.Texture = FTurns.Current().BallTexture;
  ball.ResetDisplayRadius();
  if (FTurns.IsDiceMode()) {
    // An auto-disabled ODE body goes to sleep once it has been nearly still, so a thrown die comes
    // to rest instead of trembling on.
    ball.SetAutoDisable(true);
    ball.SetAutoDisableParams(0.1f, 0.1f, 0, 20);
    // Replaces the turn's ball texture set above; player 0 throws the die "dice1".
    ball.Texture = "models/items/dice" + UGUtils::IntToStr(FTurns.Player() + 1);
  }
  return ball;
}
