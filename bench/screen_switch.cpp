// The game data's per-frame screen work on the shipped configuration (a
// copy of the build's data, a private per-user folder) over the recording
// device, so only the game's own code is timed:
// - BM_UpdateScreenMenuFrame: UpdateScreen on a menu frame with a current
//   profile (no switch: the six greetings set again), against
// - BM_SixSetCaptionsBaseline: the same six SetCaption calls on labels held
//   in advance, the least a frame can do (ratio goal <= 1.2);
// - BM_MenuSplashMenuSwitch: the splash built over the menu and the menu
//   again, two screen builds.
// On GL (a hidden window, the same copy of the data), from the drawn menu
// with its bowling menu shown:
// - BM_ScreenSwitch/<dialog>: a click opens the dialog, frames until its
//   show effect ends, Cancel, frames until the menu rests; ms a round;
// - BM_ScreenSwitch/MenuFrame: one menu frame with every dialog hidden (us).
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <iterator>
#include <memory>
#include <string>

#include "DataFolder.h"
#include "DeviceRigs.h"
#include "GameWindow.h"
#include "ODELibraryGuard.h"
#include "UGWidLabel.h"
#include "UGameData.h"
#include "UMenuScreen.h"
#include "UModalDialog.h"
#include "WidgetClasses.h"

namespace {

// The game data makes the match's physics world: the library is held for
// the whole run.
const ODELibraryGuard kPhysics;

namespace fs = std::filesystem;

struct Environment {
  fs::path Home;
  std::unique_ptr<TGameData> Data;
  std::string Error;

  Environment() {
    char tmpl[] = "/tmp/zv-screens-XXXXXX";
    if (const char* dir = mkdtemp(tmpl)) Home = dir;
    setenv("XDG_DATA_HOME", (Home / "home").c_str(), 1);
    const auto shipped = platform::FindDataFolder({}, platform::ExecutableFolder() + "/..");
    std::error_code ec;
    if (Home.empty() || !shipped) {
      Error = "no data folder or no per-user folder";
      return;
    }
    fs::copy(*shipped, Home / "data", fs::copy_options::recursive, ec);
    if (ec || !platform::EnterFolder((Home / "data").string())) {
      Error = "cannot copy the data folder";
      return;
    }
    WidgetClasses::RegisterWidgetClasses();
    Data = TGameData::Create(
        "GameConfig.xml", nullptr, "CoreConfig.xml",
        testsupport::RecordingFactory(std::make_shared<rdev::RecordingApi>(rdev::FakeAdapter::Typical())));
    Data->SetCurrentPlayer(Data->AddPlayer("Bob"));
    Data->SetNextScreen(UGameData::kMenuScreen);
    Data->UpdateScreen();
  }
  ~Environment() {
    Data.reset();
    std::error_code ec;
    if (!Home.empty()) fs::remove_all(Home, ec);
  }
};

Environment& Env() {
  static Environment env;
  return env;
}

void BM_UpdateScreenMenuFrame(benchmark::State& State) {
  Environment& env = Env();
  if (!env.Data) return State.SkipWithError(env.Error.c_str());
  for (auto _ : State) env.Data->UpdateScreen();
}
BENCHMARK(BM_UpdateScreenMenuFrame);

void BM_SixSetCaptionsBaseline(benchmark::State& State) {
  Environment& env = Env();
  if (!env.Data) return State.SkipWithError(env.Error.c_str());
  TGWidget& menu = env.Data->RootWidget->GetChild(UGameData::kMenuScreen);
  TGWidLabel* labels[6];
  for (int i = 0; i < 6; ++i)
    labels[i] = &dynamic_cast<TGWidLabel&>(menu.GetChild(UGameData::kPlayerLabel + std::to_string(i + 1)));
  const std::string text = UGameData::kGreetingNew + "Bob!";
  for (auto _ : State)
    for (TGWidLabel* l : labels) l->SetCaption(text);
}
BENCHMARK(BM_SixSetCaptionsBaseline);

void BM_MenuSplashMenuSwitch(benchmark::State& State) {
  Environment& env = Env();
  if (!env.Data) return State.SkipWithError(env.Error.c_str());
  for (auto _ : State) {
    env.Data->SetNextScreen(UGameData::kSplashScreen);
    env.Data->UpdateScreen();
    env.Data->SetNextScreen(UGameData::kMenuScreen);
    env.Data->UpdateScreen();
  }
}
BENCHMARK(BM_MenuSplashMenuSwitch)->Unit(benchmark::kMicrosecond);

// The game data on GL in the recording environment's copy of the data: the
// menu drawn, a profile current and the bowling menu flown in.
struct GLMenu : testsupport::HeadlessVideo {
  std::unique_ptr<platform::GameWindow> Window;
  std::unique_ptr<TGameData> Data;
  std::string Error;

  GLMenu() {
    if (!Env().Data) {
      Error = Env().Error;
      return;
    }
    if (!platform::VideoInit(Error)) return;
    Window = std::make_unique<platform::GameWindow>("bench", 800, 600);
    Data = TGameData::Create("GameConfig.xml", Window->Handle(), "CoreConfig.xml");
    Data->SetCurrentPlayer(Data->AddPlayer("Bob"));
    Data->SetNextScreen(UGameData::kMenuScreen);
    Data->UpdateScreen();
    Frames(1.5);
    Click(Menu().GetChild("MainMenu").GetChild("PlayButton"));
    Frames(1.5);
  }
  TMenuScreen& Menu() const {
    return dynamic_cast<TMenuScreen&>(Data->RootWidget->GetChild(UGameData::kMenuScreen));
  }
  void Frame() {
    Data->InterfaceTimer->Delta = 1.0 / 60;
    Data->WidgetManager->Update();
    if (Data->Device->BeginFrame()) {
      Data->WidgetManager->Draw();
      Data->Device->EndFrame();
    }
    Data->Device->Present();
  }
  void Frames(double Seconds) {
    for (double t = 0; t < Seconds; t += 1.0 / 60) Frame();
  }
  void Click(const TGWidget& W) {
    const TGVector2 p = W.GetAbsolutePos();
    Data->WidgetManager->MouseMove(int32_t(p.X + W.Width() / 2), int32_t(p.Y + W.Height() / 2));
    Data->WidgetManager->MouseDown(0);
    Data->WidgetManager->MouseUp(0);
  }
  // Whether no widget of the tree runs an effect.
  bool AtRest() const {
    for (TGWidgetIterator it(Data->RootWidget); it.Current(); it.Next())
      if (it.Current()->CurrentEffect) return false;
    return true;
  }
};

GLMenu& GL() {
  static GLMenu menu;
  return menu;
}

// The button that opens each dialog, by its path below the menu screen.
const struct {
  const char* Dialog;
  const char* Button;
  const char* Within;
} kDialogRows[] = {{"SingleplayerDialog", "SingleButton", "BowlMenu"}, {"ConfirmDialog", "ExitButton", ""}};

void BM_ScreenSwitch(benchmark::State& State) {
  GLMenu& gl = GL();
  if (!gl.Data) return State.SkipWithError(gl.Error.c_str());
  const auto& row = kDialogRows[State.range(0)];
  State.SetLabel(row.Dialog);
  TGWidget& menu = gl.Menu();
  TGWidget& button = *row.Within ? menu.GetChild(row.Within).GetChild(row.Button) : menu.GetChild(row.Button);
  auto& dialog = dynamic_cast<TModalDialog&>(menu.GetChild(row.Dialog));
  for (auto _ : State) {
    gl.Click(button);
    do gl.Frame();
    while (dialog.CurrentEffect);
    gl.Click(dialog.GetChild("Cancel"));
    do gl.Frame();
    while (!gl.AtRest());
  }
}
BENCHMARK(BM_ScreenSwitch)->DenseRange(0, int(std::size(kDialogRows)) - 1)->Unit(benchmark::kMillisecond);

void BM_ScreenSwitchMenuFrame(benchmark::State& State) {
  GLMenu& gl = GL();
  if (!gl.Data) return State.SkipWithError(gl.Error.c_str());
  for (auto _ : State) gl.Frame();
}
BENCHMARK(BM_ScreenSwitchMenuFrame)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
