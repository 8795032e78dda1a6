/*
 * Draws the loading window: a background, a bar and a line of text under it. The constructor loads
 * and checks the pictures and makes the window, Show brings it up, and each Progress call moves
 * the bar one step on. Show and Progress both draw through Redraw, which composes the picture from
 * the stored bar width and caption. Failures to load, make or draw are raised as engine errors
 * naming the step that failed.
 */
#include "UInfoForm.h"

#include <chrono>
#include <filesystem>
#include <stdexcept>
#include <thread>

#include "UGGameForm.h"
#include "UGUtils.h"

const char* const TInfoForm::kBackgroundFile = "loader/background.png";
const char* const TInfoForm::kBarEmptyFile = "loader/bar_empty.png";
const char* const TInfoForm::kBarFullFile = "loader/bar_full.png";
const char* const TInfoForm::kFastLoadFile = "fastload";

namespace {

// The loading window's layout: the picture's size and where the bar sits on it.
constexpr int32_t kWidth = 800, kHeight = 600;
// The bar is centred across the picture, 250 + 300 + 250 = 800. It ends at 338 + 44 = 382, which
// puts the text at 392.
constexpr int32_t kBarLeft = 250, kBarTop = 338, kBarWidth = 300, kBarHeight = 44;
// The step's text sits just below the bar.
constexpr int32_t kTextTop = kBarTop + kBarHeight + 10;
constexpr const char* kTextFace = "Tahoma";
constexpr double kTextPoints = 10;
constexpr uint32_t kTextColour = 0xFFFFFF;
// Sixteen steps fill the bar.
constexpr double kPercentPerStep = 6.25;
constexpr auto kStepPause = std::chrono::milliseconds(100);

// Returns a picture of exactly the given size, or raises an error naming the file when it is
// missing, cannot be decoded or has another size.
imagefile::PngImage LoadPicture(const char* File, int32_t Width, int32_t Height) {
  const std::string name = File;
  // With an error code the test does not throw; a path that cannot be examined counts as missing.
  std::error_code ec;
  if (!std::filesystem::is_regular_file(name, ec))
    UGUtils::RaiseError("TInfoForm.FormCreate", "missing picture " + name);
  imagefile::PngImage image;
  try {
    const std::vector<uint8_t> bytes = imagefile::ReadFileBytes(name);
    image = imagefile::DecodePng(bytes.data(), bytes.size());
  } catch (const imagefile::ImageError& e) {
    UGUtils::RaiseError("TInfoForm.FormCreate", name + ": " + e.what());
  }
  if (image.Colour.Width != Width || image.Colour.Height != Height)
    UGUtils::RaiseError("TInfoForm.FormCreate", name + " is " + UGUtils::IntToStr(image.Colour.Width) +
                                                    " x " + UGUtils::IntToStr(image.Colour.Height) +
                                                    ", not " + UGUtils::IntToStr(Width) + " x " +
                                                    UGUtils::IntToStr(Height));
  return image;
}

}  // namespace

TInfoForm::TInfoForm() {
  // All three pictures are loaded before the window is made, so a bad one raises before any window
  // exists.
  imagefile::PngImage background = LoadPicture(kBackgroundFile, kWidth, kHeight);
  imagefile::PngImage empty = LoadPicture(kBarEmptyFile, kBarWidth, kBarHeight);
  imagefile::PngImage full = LoadPicture(kBarFullFile, kBarWidth, kBarHeight);
  try {
    platform::LoaderLayout layout;
    layout.BarLeft = kBarLeft;
    layout.BarTop = kBarTop;
    layout.TextTop = kTextTop;
    layout.TextColour = kTextColour;
    FPicture = std::make_unique<platform::LoaderPicture>(
        std::move(background), std::move(empty), std::move(full), layout,
        sysfont::SystemFont(kTextFace, kTextPoints, sysfont::kStyleRegular));
    FWindow = std::make_unique<platform::LoaderWindow>(UGGameForm::kTitle, kWidth, kHeight);
  } catch (const std::runtime_error& e) {
    UGUtils::RaiseError("TInfoForm.FormCreate", e.what());
  }
  // The mere presence of the file drops the pause after each step; it is looked up once and its
  // contents are not read.
  FPause = !std::filesystem::exists(kFastLoadFile);
  FPicture->Compose(0, FCaption);
}

TInfoForm::~TInfoForm() = default;

void TInfoForm::Redraw(const char* Where) {
  FPicture->Compose(FBarFullWidth, FCaption);
  try {
    FWindow->Draw(FPicture->Picture());
    FWindow->PumpEvents();
  } catch (const std::runtime_error& e) {
    UGUtils::RaiseError(Where, e.what());
  }
}

void TInfoForm::Show() {
  FWindow->Show();
  Redraw("TInfoForm.Show");
}

void TInfoForm::Progress(const std::string& Text, int32_t Percent) {
  ++FCounter;
  // The bar counts calls: a count of 3 gives 18.75, rounded to 19, and a count of 16 gives 100.
  FPercent = int32_t(UGUtils::Round(FCounter * kPercentPerStep));
  // Of the caller's percentages only 100 matters, filling the bar whatever the count.
  if (Percent == 100) FPercent = 100;
  // With more than eleven resource sets the steps would carry the bar past
  // its end.
  if (FPercent > 100) FPercent = 100;
  FCaption = Text;
  // At 19 percent a full bar 300 wide shows 57 of its pixels.
  FBarFullWidth = int32_t(UGUtils::Round(double(FPicture->FullBarWidth()) * FPercent / 100.0));
  // Drawn, then the pending events: the window repaints, input is dropped.
  Redraw("TInfoForm.Progress");
  // Blocks the calling thread, so the start-up itself waits 100 ms at each step.
  if (FPause) std::this_thread::sleep_for(kStepPause);
}
