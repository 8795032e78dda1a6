#include "UGameCommonState.h"

#include <algorithm>
#include <cmath>

#include "KeyMap.h"
#include "UBall.h"
#include "UCamera.h"
#include "UCorpseCleaner.h"
#include "UGFont.h"
#include "UGGraphicsDevice.h"
#include "UGTimer.h"
#include "UGUtils.h"
#include "UGXML.h"
#include "UGameContext.h"
#include "UGameData.h"
#include "UOilPath.h"
#include "UParticleWidget.h"
#include "UQuibb.h"
#include "URocketArea.h"

namespace {

constexpr uint32_t kDevTextColor = 0xFFFFFFFF;
const std::string kDevFont = "12px";
// The splash of key J, above the pin deck.
const TGVector3 kSplashPos{19, 1390, -249};
// Key G kicks every quibb back and up.
const TGVector3 kKickForce{0, -50000, 10000};
constexpr float kLaneWidthStep = 2;
// The game clock runs between normal and four times as fast.
constexpr double kMinSpeed = 1, kMaxSpeed = 4;
constexpr float kRocketAimSpread = 10;
constexpr uint8_t kKeyF2 = platform::vk::F1 + 1, kKeyF6 = platform::vk::F1 + 5, kKeyF7 = platform::vk::F1 + 6,
                  kKeyF8 = platform::vk::F1 + 7;

// Mouse look: degrees and units a pixel.
constexpr float kTurnPerPixel = 0.3f, kMovePerPixel = 0.5f;
// A thrown ball's speed from the free camera.
constexpr float kThrowSpeed = 200;
// The paintable part of the lane.
constexpr float kOilHalfWidth = 30, kOilNear = -100, kOilFar = 800;
const std::string kOilTexture = "textures/oil_tile";

}  // namespace

// ------------------------------------------------------------ common state

void TGameCommonState::Update() {
  const float s = TimeScale();
  const int32_t n = Context().Update(s);
  for (int32_t i = 0; i < n; ++i) {
    BeforePhysicsStep();
    Context().PhysicsStep();
    AfterPhysicsStep();
  }
  FrameUpdate(float(s * GameData().GameTimer->Delta));
}

void TGameCommonState::DrawDevText(const std::string& Text, double X, double Y) const {
  GameData().GetFont(kDevFont).DrawText(Text, kDevTextColor, X, Y);
}

void TGameCommonState::DrawDevTextCentred(const std::string& Text, double Y) const {
  TGFont& font = GameData().GetFont(kDevFont);
  double w = 0, h = 0;
  font.TextExtent(Text, w, h);
  font.DrawText(Text, kDevTextColor, std::round((GameData().Device->Width - w) / 2), Y);
}

void TGameCommonState::Draw() {
  Context().Draw();
  if (Context().DevFlags().FCheatStrikeMode) DrawDevText("CheatStrikeMode enabled", 3, 500);
  const double speed = GameData().GameTimer->Speed;
  if (speed != 1) DrawDevText("speed: " + UGUtils::IntToStr(std::lround(speed)) + "x", 100, 710);
}

void TGameCommonState::MouseMove(TGInputState Input) {
  Context().MouseMoved(Input.X, Input.Y);
}

void TGameCommonState::MouseDown(uint8_t Button, TGInputState Input) {
  // The developer's bonus menu, when open, takes the press first.
  if (!Context().BonusMenuClick({float(Input.X), float(Input.Y)})) GameMouseDown(Button, Input);
}

void TGameCommonState::KeyDown(uint8_t Key, TGInputState Input) {
  (void)Input;
  if (GameData().IsDebugPlayer()) Queue().DevKeys().Run(Key, *this);
}

// ---------------------------------------------------------- developer keys

namespace {

// The game screen's "Particles" widget, which the firework keys set off.
TGameWidParticles& ParticlesOf(const TGameState& State) {
  return *State.Context().Widgets().Particles;
}

// The free-look states replace whatever runs, but never themselves: a
// second press would throw away the camera the developer has flown.
template <class T>
void SwitchTo(TGameState& State) {
  if (dynamic_cast<T*>(&State)) return;
  TGameState::Create<T>(State.Queue());
  State.Finish();
}

void ShowAnyTrophy(const TGameState& State) {
  TGameContext& c = State.Context();
  // One trophy at a time: a dialog already up stays as it is.
  if (c.GameScreen().GetChild("TrophyDialog").Visible()) return;
  const IGXMLNodePtr list = State.GameData().FGameConfig->GetCollection("Trophies")->Item(0);
  const int32_t count = list->GetCollection("Trophy")->Count();
  if (count > 0) c.ShowTrophyDialog(UGUtils::RandomInt(count), {}, nullptr);
}

void ToggleRocketArea(TGameContext& C) {
  TRocketArea& area = C.RocketArea();
  if (area.Active()) {
    area.Hide();
  } else {
    area.Show();
    area.SetAngle(UGUtils::RandomRange(-kRocketAimSpread, kRocketAimSpread));
  }
}

void ToggleSequenceViewer(const TGameContext& C) {
  // A layout without the viewer has nothing to toggle.
  if (TGWidget* viewer = C.GameScreen().FindChild("SequenceViewer")) viewer->SetVisible(!viewer->Visible());
}

// Keys that switch the match's debugging aids and cheats.
void BindToggleKeys(TDevKeys& Keys) {
  Keys.Bind('W', [](TGameState& S) { S.Context().ToggleDevFlag(&TDevFlags::FDebugRagdolls); });
  Keys.Bind(kKeyF2, [](TGameState& S) { S.Context().ToggleDevFlag(&TDevFlags::FShowCamPath); });
  Keys.Bind('S', [](TGameState& S) { S.Context().ToggleDevFlag(&TDevFlags::FCheatStrikeMode); });
  Keys.Bind(kKeyF6, [](TGameState& S) { ToggleSequenceViewer(S.Context()); });
  Keys.Bind('R', [](TGameState& S) { ToggleRocketArea(S.Context()); });
}

// Keys that change the lane, the rack and the clock.
void BindLaneKeys(TDevKeys& Keys) {
  Keys.Bind('O', [](TGameState& S) {
    TGameContext& c = S.Context();
    // The first quibb stays; freeing from the back keeps it first.
    for (int32_t i = c.QuibbCount() - 1; i >= 1; --i) c.FreeQuibb(size_t(i));
  });
  Keys.Bind('G', [](TGameState& S) {
    TGameContext& c = S.Context();
    for (int32_t i = 0; i < c.QuibbCount(); ++i) c.QuibbAt(i)->Hit(kKickForce);
  });
  Keys.Bind(platform::vk::OemComma,
            [](TGameState& S) { S.Context().SetTrackWidth(S.Context().GetTrackWidth() + kLaneWidthStep); });
  Keys.Bind(platform::vk::OemPeriod,
            [](TGameState& S) { S.Context().SetTrackWidth(S.Context().GetTrackWidth() - kLaneWidthStep); });
  Keys.Bind(platform::vk::Oem2,
            [](TGameState& S) { S.Context().SetTrackWidth(S.Context().Lane().Measures().FTrWidth); });
  Keys.Bind('Q', [](TGameState& S) { S.Context().CorpseCleaner().SetActive(true); });
  Keys.Bind(platform::vk::OemMinus, [](TGameState& S) {
    TGTimer& timer = *S.GameData().GameTimer;
    timer.Speed = std::max(timer.Speed / 2, kMinSpeed);
  });
  Keys.Bind(platform::vk::OemPlus, [](TGameState& S) {
    TGTimer& timer = *S.GameData().GameTimer;
    timer.Speed = std::min(timer.Speed * 2, kMaxSpeed);
  });
}

// Keys that set off the match's shows: splash, photo, trophy, bonus menu,
// fireworks.
void BindShowKeys(TDevKeys& Keys) {
  Keys.Bind('J', [](TGameState& S) { S.Context().PluxBurst(kSplashPos); });
  Keys.Bind('P', [](TGameState& S) { S.Context().RequestPhoto(); });
  Keys.Bind('T', [](TGameState& S) { ShowAnyTrophy(S); });
  Keys.Bind(kKeyF7, [](TGameState& S) { S.Context().OpenBonusMenu(true); });
  Keys.Bind(kKeyF8, [](TGameState& S) { S.Context().OpenBonusMenu(false); });
  Keys.Bind('E', [](TGameState& S) { ParticlesOf(S).Firework(); });
  Keys.Bind('C', [](TGameState& S) { ParticlesOf(S).StartFireworks(); });
}

}  // namespace

void UGameCommonState::BindDevKeys(TDevKeys& Keys) {
  BindToggleKeys(Keys);
  BindLaneKeys(Keys);
  BindShowKeys(Keys);
  Keys.Bind('M', SwitchTo<TThrowBallsState>);
  Keys.Bind('D', SwitchTo<TOilPaintState>);
}

bool UGameCommonState::RestartRack(const TGameState& State) {
  TGameContext& c = State.Context();
  if (c.Turns().IsDiceMode()) {
    // In the dice duel a restart skips the duel: whoever was to throw the
    // second die now throws second in the match.
    c.Turns().SkipDiceDuel();
    c.NewRack();
  } else {
    if (c.LevelId() < 0) return false;
    c.LoadLevelData(c.Level());
    c.CorpseCleaner().SetActive(false);
  }
  c.ResetPhotos();
  return true;
}

// ------------------------------------------------------------- mouse look

TGVector3 TMouseLookState::LookAngles(const TGVector3& Angles, int32_t Dx, int32_t Dy) {
  TGVector3 a = UGUtils::WrapAngles(
      TGVector3{Angles.X - float(Dy) * kTurnPerPixel, Angles.Y + float(Dx) * kTurnPerPixel, 0});
  // Past straight down or straight up the view would turn over.
  if (a.X > 90 && a.X <= 180) a.X = 90;
  if (a.X > 180 && a.X < 270) a.X = 270;
  return a;
}

void TMouseLookState::GameMouseDown(uint8_t Button, TGInputState Input) {
  (void)Button;
  FLeft = (Input.Buttons & 1) != 0;
  FRight = (Input.Buttons & 2) != 0;
  FLastX = Input.X;
  FLastY = Input.Y;
}

void TMouseLookState::MouseUp(uint8_t Button, TGInputState Input) {
  (void)Button;
  if (!(Input.Buttons & 1)) FLeft = false;
  if (!(Input.Buttons & 2)) FRight = false;
}

void TMouseLookState::MouseMove(TGInputState Input) {
  TGameCommonState::MouseMove(Input);
  const int32_t dx = Input.X - FLastX, dy = Input.Y - FLastY;
  TCamera& cam = Context().Camera();
  TGVector3 pos = cam.Position, angles = cam.Angles;
  if (FRight) {
    TGVector3 f, s, u;
    UGUtils::AnglesToAxes(cam.Angles, f, s, u);
    pos = UGUtils::Vec3AddScaled(pos, s, float(dx) * kMovePerPixel);
    pos = UGUtils::Vec3AddScaled(pos, f, -float(dy) * kMovePerPixel);
  } else if (FLeft) {
    angles = LookAngles(cam.Angles, dx, dy);
  }
  if (FRight || FLeft) {
    cam.SetPosition(pos);
    cam.SetRotation(angles);
  }
  FLastX = Input.X;
  FLastY = Input.Y;
}

void TMouseLookState::Update() {
  TGameCommonState::Update();
  Context().Camera().Update(GameData().GameTimer->Delta);
}

void TMouseLookState::Draw() {
  TGameCommonState::Draw();
  if (!GameData().FShowStats) return;
  const double bottom = GameData().Device->Height;
  DrawDevTextCentred("Free look mode", bottom - 40);
  DrawDevTextCentred("Use LMB and RMB to rotate and move camera", bottom - 20);
}

// ------------------------------------------------------------- throw balls

void TThrowBallsState::Enter() {
  TMouseLookState::Enter();
  Context().SetIdle(true);
}

void TThrowBallsState::Leave() {
  Context().SetIdle(false);
  TMouseLookState::Leave();
}

void TThrowBallsState::KeyDown(uint8_t Key, TGInputState Input) {
  TMouseLookState::KeyDown(Key, Input);
  TGameContext& c = Context();
  if (Key == 'F') {
    const TCamera& cam = c.Camera();
    TGVector3 f, s, u;
    UGUtils::AnglesToAxes(cam.Angles, f, s, u);
    TBall& ball = c.CreateBall();
    ball.SetPosition(cam.Position, f, u, s);
    ball.SetVelocity(UGUtils::Vec3Scale(f, kThrowSpeed));
  } else if (Key == platform::vk::Back) {
    c.NewRack();
    c.ResetPhotos();
  }
}

void TThrowBallsState::Draw() {
  TMouseLookState::Draw();
  if (!GameData().FShowStats) return;
  DrawDevTextCentred("Balls: " + UGUtils::IntToStr(int64_t(Context().Balls().size())), 100);
  DrawDevTextCentred("Press F to throw a ball", 120);
}

// --------------------------------------------------------------- oil paint

void TOilPaintState::Enter() {
  TThrowBallsState::Enter();
  TGameContext& c = Context();
  c.StartOilPaint();
  c.OilPath().Clear();
  c.OilPath().TextureName = kOilTexture;
}

bool TOilPaintState::OilPoint(const TGVector3& Pos, const TGVector3& Dir, TGVector2& P) {
  if (!(Pos.Z > 0) || !(Dir.Z < 0)) return false;
  const float t = -Pos.Z / Dir.Z;
  const float x = Pos.X + Dir.X * t, y = Pos.Y + Dir.Y * t;
  if (!(x > -kOilHalfWidth && x < kOilHalfWidth && y > kOilNear && y < kOilFar)) return false;
  P = TGVector2{x, y};
  return true;
}

void TOilPaintState::MouseMove(TGInputState Input) {
  TGameContext& c = Context();
  const TCamera& cam = c.Camera();
  if (FLeft && cam.Position.Z > 0) {
    const TGGraphicsDevice& d = *GameData().Device;
    TGVector2 p;
    if (OilPoint(cam.Position, cam.GetPickRay(d.Width, d.Height, Input.X, Input.Y), p)) {
      TGameCommonState::MouseMove(Input);
      c.OilPath().AddPoint(p);
      FLastX = Input.X;
      FLastY = Input.Y;
      return;
    }
  }
  TThrowBallsState::MouseMove(Input);
}

void TOilPaintState::MouseUp(uint8_t Button, TGInputState Input) {
  TThrowBallsState::MouseUp(Button, Input);
  // Each stroke is a trail of its own.
  Context().OilPath().BreakPath();
}
