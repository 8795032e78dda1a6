// The game as it runs, on GL: the game's form on its hidden window over a
// copy of the shipped data with a fresh per-user folder, from the menu into
// the first level for one player. The picture shows the lane, the rack and
// the game screen's controls and nothing of the menu's backdrop; a throw
// made with the mouse through the form's events is swept and scored; Esc
// and the menu's way out return to the menu.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "D3DXMath.h"
#include "GLTestWindow.h"
#include "GameScreenRig.h"
#include "KeyMap.h"
#include "TestSupport.h"
#include "UCamera.h"
#include "UGUtils.h"
#include "UGameForm.h"
#include "UGameScreen.h"
#include "UQuibb.h"

namespace fs = std::filesystem;
using platform::FormEvent;
using platform::FormEventKind;

namespace {

constexpr int32_t kW = 800, kH = 600;

struct Picture {
  std::vector<uint32_t> Pixels;
  gltest::Rgb At(int32_t X, int32_t Y) const { return gltest::RgbAt(Pixels, kW, X, Y); }
};

// Where a point of the world shows on the screen, by the camera's view.
bool OnScreen(const TCamera& C, const TGVector3& P, int32_t& X, int32_t& Y) {
  const TGVector3 pos = C.Position, a = C.Angles;
  TGMatrix view = d3dx::MatrixLookAtRH(pos, {pos.X + 100, pos.Y, pos.Z}, {0, 0, 1});
  view = d3dx::MatrixMultiply(view, d3dx::MatrixRotationY(UGUtils::DegToRad(a.Y)));
  view = d3dx::MatrixMultiply(view, d3dx::MatrixRotationX(UGUtils::DegToRad(-a.X)));
  view = d3dx::MatrixMultiply(view, d3dx::MatrixRotationZ(UGUtils::DegToRad(a.Z)));
  const float pw = 2 * 4 * std::tan(UGUtils::DegToRad(C.Fov) / 2);
  const TGMatrix proj = d3dx::MatrixPerspectiveRH(pw, pw * float(kH) / float(kW), 4, 10000);
  const TGVector3 ndc = d3dx::Vec3TransformCoord(P, d3dx::MatrixMultiply(view, proj));
  X = int32_t(std::lround((ndc.X + 1) / 2 * kW));
  Y = int32_t(std::lround((1 - ndc.Y) / 2 * kH));
  return ndc.Z > 0 && ndc.Z < 1 && X >= 0 && X < kW && Y >= 0 && Y < kH;
}

int32_t Distance(const gltest::Rgb& A, const gltest::Rgb& B) {
  return std::abs(A.R - B.R) + std::abs(A.G - B.G) + std::abs(A.B - B.B);
}

struct FormRun {
  TGameForm& Form;
  int32_t X = 0, Y = 0;
  void Send(FormEventKind Kind) {
    FormEvent e;
    e.Kind = Kind;
    e.X = X;
    e.Y = Y;
    e.Button = platform::TMouseButton::mbLeft;
    if (Kind == FormEventKind::MouseDown) e.Shift = {platform::ssLeft};
    Form.Dispatch(e);
  }
  void Move(int32_t AX, int32_t AY) {
    X = AX;
    Y = AY;
    Send(FormEventKind::MouseMove);
  }
  void Button(bool Down) { Send(Down ? FormEventKind::MouseDown : FormEventKind::MouseUp); }
  void Key(uint16_t K) {
    FormEvent e;
    e.Kind = FormEventKind::KeyDown;
    e.Key = K;
    Form.Dispatch(e);
    e.Kind = FormEventKind::KeyUp;
    Form.Dispatch(e);
  }
  Picture Shot() const { return {gltest::ReadBackBuffer(*Form.GameData()->Device->D3DDevice)}; }
};

TEST(GameScreenGLTest, AMatchFromTheMenuThrowsScoresAndLeavesBack) {
  const fs::path copy = testsupport::CopyOfShippedData("gamescreengl");
  testsupport::WriteFile(copy / "fastload", "");
  testsupport::InFolder here(copy);
  fs::remove_all(fs::path(UGUtils::GameDataPath()) / "Settings");
  testsupport::MessageBoxes().clear();

  TGameForm form;
  form.Create();
  ASSERT_NE(form.GameData(), nullptr) << ::testing::PrintToString(testsupport::MessageBoxes().size());
  form.AppActivate();
  TGameData& game = *form.GameData();
  FormRun run{form};
  // Past the splash to the menu.
  for (int i = 0; i < 30 && game.GetScreenName() != UGameData::kMenuScreen; ++i) {
    FormEvent key;
    key.Kind = FormEventKind::KeyPress;
    key.Char = ' ';
    form.Dispatch(key);
    form.FrameTick();
  }
  ASSERT_EQ(game.GetScreenName(), UGameData::kMenuScreen);
  form.FrameTick();
  const Picture menu = run.Shot();

  game.FPlayer1 = &game.GetGuestPlayer();
  game.FPlayer2 = nullptr;
  game.FGameMode = 0;
  game.SetLevel(0);
  for (int i = 0; i < 5; ++i) form.FrameTick();
  ASSERT_FALSE(form.Fatal());
  ASSERT_EQ(game.GetScreenName(), UGameData::kGameScreen);
  auto& screen = dynamic_cast<TGameScreen&>(game.RootWidget->GetChild(UGameData::kGameScreen));
  TGameContext& match = game.GameContext();

  // The picture of the level: little of it is the menu's.
  const Picture level = run.Shot();
  int32_t same = 0, all = 0;
  for (int32_t y = 100; y < 550; y += 3)
    for (int32_t x = 0; x < kW; x += 3, ++all) same += Distance(level.At(x, y), menu.At(x, y)) < 12;
  EXPECT_LT(same, all / 10) << same << " of " << all;
  // The menu button's green and the score panel's blue frame.
  const TGWidget& button = screen.GetChild(UGameScreen::kMenuButton);
  const gltest::Rgb green = level.At(int32_t(button.X + 60), int32_t(button.Y + 16));
  EXPECT_GT(green.G, green.R + 20);
  EXPECT_GT(green.G, green.B + 20);
  const gltest::Rgb panel = level.At(100, 50);
  EXPECT_GT(panel.B, panel.R + 30);
  // The lane in front of the rack, and the front quibb standing out from it.
  int32_t qx, qy, lx, ly;
  const TGVector3 head = match.QuibbByNumber(0)->GetPhysPosition();
  const TGVector3 before = UGUtils::Vec3AddScaled(head, match.Tuning().FLaneForward, -40);
  ASSERT_TRUE(OnScreen(match.Camera(), head, qx, qy));
  ASSERT_TRUE(OnScreen(match.Camera(), {before.X, before.Y, 0}, lx, ly))
      << before.X << " " << before.Y << " camera " << match.Camera().Position.X << " "
      << match.Camera().Position.Y << " " << match.Camera().Position.Z;
  const gltest::Rgb floor = level.At(lx, ly);
  EXPECT_GT(Distance(floor, menu.At(lx, ly)), 30);
  int32_t quibb = 0;
  for (int32_t dy = -4; dy <= 4; ++dy)
    for (int32_t dx = -4; dx <= 4; ++dx) quibb += Distance(level.At(qx + dx, qy + dy), floor) > 60;
  EXPECT_GT(quibb, 10) << qx << "," << qy;

  // One throw by the mouse: slid, pressed, dragged, released.
  testsupport::ScriptedPlayer player;
  player.Move = [&](int32_t X, int32_t Y) { run.Move(X, Y); };
  player.Button = [&](bool Down) { run.Button(Down); };
  bool scored = false;
  for (int32_t frame = 0; frame < 6000 && !scored && !form.Fatal(); ++frame) {
    player.Act(screen);
    form.FrameTick();
    const auto& heads = player.Heads;
    // The throw is scored once the sweep has made way for the next throw:
    // a fresh rack's tease after a strike, else the second ball's camera.
    // Which of the two depends on how the rack falls, and the frames' real
    // times, so the load on the machine, can tip it either way.
    scored = std::count(heads.begin(), heads.end(), std::string("shot")) == 1 &&
             std::count(heads.begin(), heads.end(), std::string("sweep")) == 1 &&
             (heads.back() == "tease" || heads.back() == "camera");
  }
  ASSERT_TRUE(scored) << ::testing::PrintToString(player.Heads);
  const TFrameScoreRec& first = match.Turns().Record(0).Frames[0];
  EXPECT_FALSE(first.ThrowPrint[0].empty());
  EXPECT_TRUE(first.Throws[0] >= 0 && first.Throws[0] <= 10);
  EXPECT_TRUE(testsupport::EveryBodyFinite(match));

  // Esc opens the menu; its way out leads back to the menu screen.
  run.Key(platform::vk::Escape);
  form.FrameTick();
  const TGWidget& gameMenu = screen.GetChild(UGameScreen::kGameMenu);
  ASSERT_TRUE(gameMenu.Visible());
  // The menu's gold rim over the paused match.
  const gltest::Rgb rim = run.Shot().At(int32_t(gameMenu.X + 8), int32_t(gameMenu.Y + gameMenu.Height() / 3));
  EXPECT_GT(rim.R, rim.B + 60);
  const TGWidget& exit = gameMenu.GetChild(UGameScreen::kExitButton);
  const TGVector2 at = exit.GetAbsolutePos();
  run.Move(int32_t(at.X + exit.Width() / 2), int32_t(at.Y + exit.Height() / 2));
  run.Button(true);
  run.Button(false);
  for (int i = 0; i < 5 && game.GetScreenName() != UGameData::kMenuScreen; ++i) form.FrameTick();
  EXPECT_EQ(game.GetScreenName(), UGameData::kMenuScreen);
  EXPECT_EQ(game.PauseCount(), 0);
  EXPECT_FALSE(form.Fatal());
  EXPECT_TRUE(testsupport::MessageBoxes().empty());
}

}  // namespace
