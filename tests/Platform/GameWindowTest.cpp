// The game window on SDL's offscreen driver.
#include <gtest/gtest.h>

#include "GameWindow.h"

// The title goes in as single-byte text and SDL hands it back as UTF-8, so byte 0xC6 must arrive
// as the letter Ж. The window starts hidden, and its client size can be read before Show.
TEST(GameWindow, FixedSizeOpenGLWindowTheDeviceCanResize) {
  platform::GameWindow w("Zorvex 7 \xC6", 800, 600);
  ASSERT_NE(w.Handle(), nullptr);
  EXPECT_STREQ(SDL_GetWindowTitle(w.Handle()), "Zorvex 7 Ж");
  const Uint32 flags = SDL_GetWindowFlags(w.Handle());
  EXPECT_TRUE(flags & SDL_WINDOW_OPENGL);
  EXPECT_FALSE(flags & SDL_WINDOW_RESIZABLE);
  EXPECT_FALSE(w.Visible());
  int32_t cw = 0, ch = 0;
  w.GetClientSize(cw, ch);
  EXPECT_EQ(cw, 800);
  EXPECT_EQ(ch, 600);
  w.Show();
  EXPECT_TRUE(w.Visible());
  w.SetClientSize(1024, 768);
  w.GetClientSize(cw, ch);
  EXPECT_EQ(cw, 1024);
  EXPECT_EQ(ch, 768);
  EXPECT_FALSE(w.DesktopFullScreen());
}
