// The menu's dialogs drawn on GL with the shipped art: the two-player
// panel dims the menu round it, the bonus set's icons fill its wells only
// in the bonus set mode, the tip is drawn above them; the chosen profile's
// row is highlighted; a ball not yet earned lies under its padlock.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "GLTestWindow.h"
#include "MenuDialogsRig.h"
#include "UGGraphicsDevice.h"
#include "UGameContext.h"

using menudialogs::MenuDialogsRig;

namespace {

constexpr int32_t W = 800, H = 600;

using gltest::Rgb;

// The widget drawn alone over a white screen.
std::vector<uint32_t> DrawOnWhite(MenuDialogsRig& R, TGWidget& Widget) {
  TGGraphicsDevice& dev = *R.Game->Device;
  R.Game->InterfaceTimer->Delta = 0;
  EXPECT_TRUE(dev.BeginFrame());
  dev.Clear(0xFFFFFFFFu, 1, 0);
  Widget.Draw();
  dev.ApplyState(false);
  std::vector<uint32_t> img = gltest::ReadBackBuffer(*dev.D3DDevice);
  dev.EndFrame();
  return img;
}

Rgb At(const std::vector<uint32_t>& Img, double X, double Y) {
  return gltest::RgbAt(Img, W, int(X), int(Y));
}

int Brightest(const std::vector<uint32_t>& Img, int L, int T, int R, int B) {
  int best = 0;
  for (int y = T; y < B; ++y)
    for (int x = L; x < R; ++x) {
      const Rgb c = gltest::RgbAt(Img, W, x, y);
      best = std::max(best, std::min({c.R, c.G, c.B}));
    }
  return best;
}

TEST(ProfileDialogsGL, TwoPlayerPanelShowsTheBonusSetInItsWellsWithTheTipAbove) {
  gltest::HiddenWindow win("two players", W, H);
  ASSERT_NE(win.Window, nullptr) << win.Error;
  MenuDialogsRig r("mp_gl", win.Window);
  r.AddProfiles(2);
  TMultiplayerDialog& d = r.Multiplayer();
  d.DialogShow(false, {}, {});
  const TGameContext& match = r.Game->GameContext();
  d.BonusSlots.fill(match.FindBonusType("Oil"));
  for (const int32_t slot : {0, 1, 2, 3, 4, 10, 11, 12, 13, 14})
    d.BonusSlots[size_t(slot)] = match.FindBonusType("Boxer");
  // A well's middle, left of the icon's caption.
  const auto well = [](int32_t Slot) {
    return std::pair{TMultiplayerDialog::IconX(Slot) + 6, TMultiplayerDialog::IconY(Slot) + 6};
  };

  const std::vector<uint32_t> standard = DrawOnWhite(r, d);
  // The menu shows dimmed round the panel; the panel itself is opaque blue.
  const Rgb outside = At(standard, 5, 5), panel = At(standard, 300, 460);
  EXPECT_GT(outside.R, 90);
  EXPECT_LT(outside.R, 200);
  EXPECT_GT(panel.B, panel.R + 20);
  EXPECT_LT(panel.R, 90);
  // The caption, white letters in its box; the Ok button's blue face.
  EXPECT_GT(Brightest(standard, 250, 40, 550, 56), 200);
  const Rgb ok = At(standard, 230, 505);
  EXPECT_GT(ok.B, ok.R + 40);
  // Empty wells outside the bonus set.
  for (const int32_t slot : {0, 15}) {
    const auto [x, y] = well(slot);
    const Rgb c = At(standard, x, y);
    EXPECT_LT(c.R + c.G + c.B, 90) << slot;
  }

  ASSERT_TRUE(r.Click(d, "ModeNext"));
  const std::vector<uint32_t> set = DrawOnWhite(r, d);
  const auto [gx, gy] = well(0);
  const Rgb good = At(set, gx, gy);
  EXPECT_GT(good.G, good.R + 40) << "the good bonus's green tile";
  const auto [bx, by] = well(15);
  const Rgb bad = At(set, bx, by);
  EXPECT_GT(bad.R, bad.G + 40) << "the bad bonus's red tile";

  // The tip over the icons, drawn after them.
  r.Manager().MouseMove(int32_t(TMultiplayerDialog::IconX(19) + 20),
                        int32_t(TMultiplayerDialog::IconY(19) + 20));
  TTip& tip = dynamic_cast<TTip&>(d.GetChild("Tip"));
  ASSERT_TRUE(tip.Visible());
  const std::vector<uint32_t> tipped = DrawOnWhite(r, d);
  const double tx = tip.X + tip.Width() / 2, ty = tip.Y + 4;
  const Rgb under = At(set, tx, ty), over = At(tipped, tx, ty);
  EXPECT_NE(under.R + under.G + under.B, over.R + over.G + over.B);
  EXPECT_TRUE(tip.Visible()) << "still shown after the frame";
}

TEST(ProfileDialogsGL, ChosenRowIsHighlightedAndALockedBallLiesUnderItsPadlock) {
  gltest::HiddenWindow win("profiles", W, H);
  ASSERT_NE(win.Window, nullptr) << win.Error;
  MenuDialogsRig r("profiles_gl", win.Window);
  r.AddProfiles(3);
  TPlayersDialog& players = r.Players();
  players.DialogShow({}, {});
  const std::vector<uint32_t> rows = DrawOnWhite(r, players);
  const TGVector2 p = players.GetAbsolutePos();
  const TGWidget& row0 = players.GetChild("Slot0");
  const TGWidget& row1 = players.GetChild("Slot1");
  const Rgb chosen = At(rows, p.X + row0.X + 220, p.Y + row0.Y + 14);
  const Rgb other = At(rows, p.X + row1.X + 220, p.Y + row1.Y + 14);
  EXPECT_GT(chosen.R, chosen.B + 40) << "gold highlight";
  EXPECT_GT(other.B, other.R) << "the dialog's panel";
  EXPECT_GT(Brightest(rows, int(p.X + row1.X + 10), int(p.Y + row1.Y), int(p.X + row1.X + 60),
                      int(p.Y + row1.Y + 28)),
            180)
      << "the name's letters";

  players.Hide();
  TCustomizeDialog& c = r.Customize();
  c.ShowForPlayer(nullptr, {}, {});
  const TGWidget& ball = c.GetChild("BallTexture");
  const TGVector2 q = ball.GetAbsolutePos();
  const double lx = q.X + 22, ly = q.Y + 32;  // inside the ball, off its stripes, and the padlock's body
  const std::vector<uint32_t> free = DrawOnWhite(r, c);
  const Rgb ballColour = At(free, lx, ly);
  EXPECT_GT(ballColour.B, ballColour.R + 40) << "the first ball, blue";
  ASSERT_TRUE(r.Click(c, "BallDown"));
  ASSERT_TRUE(r.Click(c, "BallDown"));
  ASSERT_TRUE(c.GetChild("BallLocked").Visible());
  const std::vector<uint32_t> locked = DrawOnWhite(r, c);
  const Rgb lock = At(locked, lx, ly);
  EXPECT_GT(lock.R, lock.B + 80) << "the gold padlock";
  EXPECT_GT(lock.G, lock.B + 40);
}

}  // namespace
