// The whole game on GL, driven as a player drives it: the game's own form
// over a private copy of the build's data (with the "fastload" marker, so
// the loading window does not pause) on its hidden window, a fresh per-user
// folder, a clock that moves by a fixed step each frame, input handed to the
// form as window events (a click moves to the widget's centre, presses and
// releases, and is refused for a widget that is hidden, held by an effect
// or covered), typed characters, and F5 screenshots read back from the
// JPEG the game writes. The video driver must be a headless one
// (SDL_VIDEODRIVER=offscreen). Header-only and free of GoogleTest, so the
// benchmarks drive the game with it too.
#pragma once
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "Clock.h"
#include "DeviceRigs.h"
#include "FormEvents.h"
#include "ImageFile.h"
#include "KeyMap.h"
#include "TestSupport.h"
#include "UGUtils.h"
#include "UGameForm.h"
#include "UInfoForm.h"

namespace testsupport {

class ScreenRig : private HeadlessVideo {
 public:
  // Milliseconds a frame: 50 frames a second of game time.
  static constexpr uint32_t kFrameMs = 20;

  explicit ScreenRig(const std::string& Tag)
      : FDir(CopyOfShippedData(Tag)),
        FIn(FDir),
        FOldHome(getenv("XDG_DATA_HOME") ? getenv("XDG_DATA_HOME") : "") {
    WriteFile(FDir / TInfoForm::kFastLoadFile, "");
    // A screenshot left in the build's data by a game played there would
    // take the name the game's F5 writes first.
    for (int32_t i = 0; i < 100; ++i)
      std::filesystem::remove(FDir / ("screenshot" + UGUtils::TwoDigits(i) + ".jpg"));
    FHome = FDir.parent_path() / (FDir.filename().string() + "-home");
    std::filesystem::create_directories(FHome);
    setenv("XDG_DATA_HOME", FHome.c_str(), 1);
    FOldClock = platform::SetClock([this] { return FNow; });
    FForm = std::make_unique<TGameForm>();
    try {
      FForm->Create();
    } catch (const std::exception& E) {
      Error = E.what();
      FForm.reset();
      return;
    }
    platform::FormEvent activate;
    activate.Kind = platform::FormEventKind::Activate;
    FForm->Dispatch(activate);
  }
  ~ScreenRig() {
    FForm.reset();
    platform::SetClock(FOldClock);
    if (FOldHome.empty())
      unsetenv("XDG_DATA_HOME");
    else
      setenv("XDG_DATA_HOME", FOldHome.c_str(), 1);
  }
  ScreenRig(const ScreenRig&) = delete;
  ScreenRig& operator=(const ScreenRig&) = delete;

  bool Ok() const { return FForm && !FForm->Fatal(); }
  TGameForm& Form() { return *FForm; }
  TGameData& Game() { return *FForm->GameData(); }
  // The copy of the data the game runs in, and its per-user folder.
  const std::filesystem::path& Dir() const { return FDir; }
  const std::filesystem::path& Home() const { return FHome; }

  // One frame of the form's loop, kFrameMs after the last.
  void Frame() {
    FNow += kFrameMs;
    FForm->FrameTick();
  }
  void Run(double Seconds) {
    for (double t = 0; t < Seconds && !FForm->Terminated(); t += kFrameMs / 1000.0) Frame();
  }
  // Frames until Done (true) or MaxSeconds have passed, or the form ended (false).
  bool RunUntil(const std::function<bool()>& Done, double MaxSeconds) {
    for (double t = 0; t < MaxSeconds; t += kFrameMs / 1000.0) {
      if (Done()) return true;
      if (FForm->Terminated()) return false;
      Frame();
    }
    return Done();
  }

  // The widget at Path from the root ("MenuScreen/MainMenu/PlayButton").
  TGWidget& Find(const std::string& Path) {
    TGWidget* at = Game().RootWidget;
    size_t from = 0;
    while (from <= Path.size()) {
      const size_t to = std::min(Path.find('/', from), Path.size());
      at = &at->GetChild(Path.substr(from, to - from));
      from = to + 1;
    }
    return *at;
  }
  // The screen's current root name, for waiting on switches.
  std::string Screen() { return Game().GetScreenName(); }

  // Moves onto the widget's centre, presses and releases the left button.
  // Refused, with the reason, when the widget or an ancestor is hidden, an
  // effect holds it, or another widget lies over its centre.
  std::string Click(const TGWidget& W) {
    for (const TGWidget* w = &W; w; w = w->Parent())
      if (!w->Visible()) return W.Name + " is hidden (" + w->Name + ")";
    if (W.IsLocked()) return W.Name + " is held by an effect";
    const TGVector2 p = W.GetAbsolutePos();
    const int32_t x = int32_t(p.X + W.Width() / 2), y = int32_t(p.Y + W.Height() / 2);
    TGWidget* top = Game().RootWidget->WidgetAt(x, y);
    TGWidget* modal = Game().RootWidget->GetModal();
    if (top != &W && !(top && top->IsDescendant(&W)))
      return W.Name + " is covered by " + (top ? top->Name : std::string("nothing"));
    if (top != modal && !top->IsDescendant(modal)) return W.Name + " is outside the modal " + modal->Name;
    Send(platform::FormEventKind::MouseMove, x, y);
    Send(platform::FormEventKind::MouseDown, x, y);
    Send(platform::FormEventKind::MouseUp, x, y);
    return "";
  }
  // A key as the window reports it: down, its character where it has one
  // (Backspace, Tab, Enter, Esc), up.
  void Key(uint16_t Vk, platform::TShiftState Shift = {}) {
    platform::FormEvent e;
    e.Kind = platform::FormEventKind::KeyDown;
    e.Key = Vk;
    e.Shift = Shift;
    FForm->Dispatch(e);
    if (Vk == 8 || Vk == 9 || Vk == 13 || Vk == 27) {
      e.Kind = platform::FormEventKind::KeyPress;
      e.Char = char(Vk);
      FForm->Dispatch(e);
    }
    e.Kind = platform::FormEventKind::KeyUp;
    FForm->Dispatch(e);
  }
  // Windows-1251 text typed character by character.
  void Type(const std::string& Text) {
    for (const char c : Text) {
      platform::FormEvent e;
      e.Kind = platform::FormEventKind::KeyPress;
      e.Char = c;
      FForm->Dispatch(e);
    }
  }

  // F5, one frame, and the picture the game wrote, read back (and removed).
  imagefile::Bitmap Screenshot() {
    Key(platform::vk::F5);
    Frame();
    const std::filesystem::path shot = FDir / "screenshot00.jpg";
    std::ifstream in(shot, std::ios::binary);
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
    in.close();
    std::error_code ec;
    std::filesystem::remove(shot, ec);
    if (bytes.empty()) return {};
    return imagefile::DecodeJpeg(bytes.data(), bytes.size());
  }

  std::string Error;

 private:
  void Send(platform::FormEventKind Kind, int32_t X, int32_t Y) {
    platform::FormEvent e;
    e.Kind = Kind;
    e.X = X;
    e.Y = Y;
    FForm->Dispatch(e);
  }

  std::filesystem::path FDir;
  InFolder FIn;
  std::string FOldHome;
  std::filesystem::path FHome;
  uint32_t FNow = 1000;
  platform::ClockFunction FOldClock;
  std::unique_ptr<TGameForm> FForm;
};

// Whether two 0xRRGGBB colours lie within Tolerance in every channel.
inline bool NearRgb(uint32_t A, uint32_t B, int32_t Tolerance = 24) {
  for (int shift = 0; shift < 24; shift += 8)
    if (std::abs(int32_t((A >> shift) & 255) - int32_t((B >> shift) & 255)) > Tolerance) return false;
  return true;
}

// A pixel of a generated picture of the data folder (0xRRGGBB).
inline uint32_t PicturePixel(const std::filesystem::path& File, int32_t X, int32_t Y) {
  std::ifstream in(File, std::ios::binary);
  const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
  return imagefile::DecodePng(bytes.data(), bytes.size()).Colour.Get(X, Y);
}

// How many pixels of the rectangle are brighter than Level in every channel
// (a caption's white letters).
inline int32_t BrightPixels(const imagefile::Bitmap& Img, int32_t L, int32_t T, int32_t W, int32_t H,
                            int32_t Level = 0xB0) {
  int32_t n = 0;
  for (int32_t y = T; y < T + H; ++y)
    for (int32_t x = L; x < L + W; ++x) {
      const uint32_t c = Img.Get(x, y);
      n += int32_t((c >> 16) & 255) > Level && int32_t((c >> 8) & 255) > Level && int32_t(c & 255) > Level;
    }
  return n;
}

}  // namespace testsupport
