// The loading window shown while the game data starts up, before the game
// window and its graphics device are ready: the loading picture with a
// progress bar and the current step's text below it. Every step of the
// start-up calls Progress, which moves the bar on by one sixteenth, lets the
// window repaint and, so that the player can read it, pauses 100 ms, unless
// a file "fastload" lies in the working folder.
//
// The window cannot be closed; input during loading is dropped. The three
// pictures are shipped data: "loader/background.png" (800 x 600) and the
// empty and full bars "loader/bar_empty.png", "loader/bar_full.png"
// (300 x 44 each, at left 250, top 338).
#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "LoaderPicture.h"
#include "LoaderWindow.h"
#include "UProgressWindow.h"

class TInfoForm : public IGProgressWindow {
 public:
  // The form's creation: reads the three pictures from the working folder,
  // creates the window hidden, an empty bar, counter 0, and the pause set
  // unless "fastload" exists. A picture that is missing, unreadable or not
  // of its size raises TMyException naming it.
  TInfoForm();
  ~TInfoForm() override;
  TInfoForm(const TInfoForm&) = delete;
  TInfoForm& operator=(const TInfoForm&) = delete;

  // Shows the window with the current picture.
  void Show();
  // The window refuses to close.
  bool FormCloseQuery() const { return false; }
  // One start-up step: the counter goes up by one and the bar to
  // counter x 6.25 % rounded (halves to even), or to 100 % when Percent is
  // 100 (any other Percent is ignored); it never passes 100 %. Text becomes
  // the step's caption. Then pending events are handled and, with the pause
  // set, 100 ms pass.
  void Progress(const std::string& Text, int32_t Percent = -1) override;

  int32_t Counter() const { return FCounter; }
  // The bar's position, 0..100 %.
  int32_t Percent() const { return FPercent; }
  // The visible width of the full bar, pixels.
  int32_t BarFullWidth() const { return FBarFullWidth; }
  const std::string& Caption() const { return FCaption; }
  bool Paused() const { return FPause; }
  platform::LoaderWindow& Window() { return *FWindow; }

  // The picture files, relative to the working folder, and the marker file.
  static const char* const kBackgroundFile;
  static const char* const kBarEmptyFile;
  static const char* const kBarFullFile;
  static const char* const kFastLoadFile;

 private:
  // Composes and draws the picture, then handles pending events; a failure
  // of the window raises TMyException at Where.
  void Redraw(const char* Where);

  std::unique_ptr<platform::LoaderPicture> FPicture;
  std::unique_ptr<platform::LoaderWindow> FWindow;
  int32_t FCounter = 0;
  int32_t FPercent = 0;
  int32_t FBarFullWidth = 0;
  std::string FCaption;
  bool FPause = false;
};
