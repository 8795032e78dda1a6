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
// - BM_ScreenSwitch/MenuFrame: one menu frame with every dialog hidden (us);
// - BM_ScreenSwitchOptions: the options dialog opened and cancelled (ms);
// - BM_ScreenSwitchQuality: the graphics quality to high and back, with the
//   device's multisampling switch (ms);
// - BM_ScreenSwitchComic: menu -> comic -> menu, the comics' resource set
//   activated and left (ms);
// - BM_ScoresFrame_Engine: the scores screen drawn (its background, nine
//   rows of "18px" texts, each with all 15 trophy icons), against
// - BM_ScoresFrame_RawGL: that frame's draw calls captured once on the
//   recording device and replayed by direct GL calls, in the same run; the
//   raw run reports engine/raw and both report the draw calls a frame.
// Through the game's own form (a fresh copy of the data each row):
// - BM_ScreenSwitchPage/<page>: from the menu at rest with a current
//   profile, the page's menu button, frames until the page is up with its
//   show effect over, Esc or "Back", frames until the menu rests; ms a
//   round.
#include <benchmark/benchmark.h>
#include <epoxy/gl.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <string>

#include "DataFolder.h"
#include "DeviceRigs.h"
#include "GameWindow.h"
#include "ODELibraryGuard.h"
#include "ScreenRig.h"
#include "UGWidLabel.h"
#include "UGameData.h"
#include "UMenuScreen.h"
#include "UModalDialog.h"
#include "UScoresScreen.h"
#include "WidgetClasses.h"
#include "match/FrameReplay.h"

namespace {

// The game data makes the match's physics world: the library is held for
// the whole run.
const ODELibraryGuard kPhysics;

namespace fs = std::filesystem;

struct Environment {
  fs::path Home;
  std::shared_ptr<rdev::RecordingApi> Api =
      std::make_shared<rdev::RecordingApi>(rdev::FakeAdapter::Typical());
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
    Data = TGameData::Create("GameConfig.xml", nullptr, "CoreConfig.xml", testsupport::RecordingFactory(Api));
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
    // A second profile: with one, the two-player dialog first offers to make it.
    Data->AddPlayer("Ann");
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
} kDialogRows[] = {{"SingleplayerDialog", "SingleButton", "BowlMenu"},
                   {"MultiplayerDialog", "MultiplayerButton", "BowlMenu"},
                   {"MultiplayerDialog", "VsCompButton", "BowlMenu"},
                   {"PlayersDialog", "PlayerButton", "MainMenu"},
                   {"ConfirmDialog", "ExitButton", ""}};

void BM_ScreenSwitch(benchmark::State& State) {
  GLMenu& gl = GL();
  if (!gl.Data) return State.SkipWithError(gl.Error.c_str());
  const auto& row = kDialogRows[State.range(0)];
  State.SetLabel(row.Dialog);
  TGWidget& menu = gl.Menu();
  TGWidget& button = *row.Within ? menu.GetChild(row.Within).GetChild(row.Button) : menu.GetChild(row.Button);
  auto& dialog = dynamic_cast<TModalDialog&>(menu.GetChild(row.Dialog));
  // The menu that holds the button comes first, untimed.
  if (!button.Visible()) {
    gl.Click(std::string(row.Within) == "MainMenu" ? menu.GetChild("BowlMenu").GetChild("BackButton")
                                                   : menu.GetChild("MainMenu").GetChild("PlayButton"));
    gl.Frames(1.5);
  }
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

// The options dialog over the drawn menu: shown as its button shows it,
// frames until its show effect ends, Cancel, frames until the menu rests;
// ms a round.
void BM_ScreenSwitchOptions(benchmark::State& State) {
  GLMenu& gl = GL();
  if (!gl.Data) return State.SkipWithError(gl.Error.c_str());
  auto& dialog = dynamic_cast<TModalDialog&>(gl.Menu().GetChild(UMenuScreen::kOptionsDialog));
  for (auto _ : State) {
    dialog.DialogShow({}, {});
    do gl.Frame();
    while (dialog.CurrentEffect);
    gl.Click(dialog.GetChild("Cancel"));
    do gl.Frame();
    while (!gl.AtRest());
  }
}
BENCHMARK(BM_ScreenSwitchOptions)->Unit(benchmark::kMillisecond);

// A quality change as the options dialog makes it, with its multisampling
// switch on GL: medium to high and back; ms a round.
void BM_ScreenSwitchQuality(benchmark::State& State) {
  GLMenu& gl = GL();
  if (!gl.Data) return State.SkipWithError(gl.Error.c_str());
  for (auto _ : State) {
    gl.Data->SetGFXQualityLevel(2);
    gl.Frame();
    gl.Data->SetGFXQualityLevel(1);
    gl.Frame();
  }
}
BENCHMARK(BM_ScreenSwitchQuality)->Unit(benchmark::kMillisecond);

// Menu -> comic -> menu as the developer's preview goes: the "ComixScreen"
// set activated and the comic built, Esc, the menu's set and screen again;
// ms a round. Last: the menu comes back with its main menu.
void BM_ScreenSwitchComic(benchmark::State& State) {
  GLMenu& gl = GL();
  if (!gl.Data) return State.SkipWithError(gl.Error.c_str());
  TGameData& game = *gl.Data;
  const auto switchFrame = [&] {
    game.InterfaceTimer->Delta = 1.0 / 60;
    game.WidgetManager->Update();
    if (game.Device->BeginFrame()) {
      game.WidgetManager->Draw();
      game.UpdateScreen();
      game.Device->EndFrame();
    }
    game.Device->Present();
  };
  for (auto _ : State) {
    gl.Menu().ShowComic(UMenuScreen::kPreviewComics[0]);
    switchFrame();
    game.WidgetManager->KeyPress(27);
    switchFrame();
    if (game.GetScreenName() != UGameData::kMenuScreen) return State.SkipWithError("no menu after the comic");
  }
}
BENCHMARK(BM_ScreenSwitchComic)->Unit(benchmark::kMillisecond);

// ---------------------------------------------------------------- the scores screen

constexpr int32_t kScoreRows = 9;

// The profiles the game holds (as many as it takes, up to nine) above the
// invented players, each owning every trophy, and every row showing all the
// icons (the developer's overlay on); the scores screen brought up over
// Game at rest.
TGWidget& ShowFullScores(TGameData& Game) {
  Game.FShowStats = true;
  const int32_t trophies = Game.GameListCount("Trophies", "Trophy");
  for (int32_t i = 0; i < kScoreRows; ++i) {
    // The same names on every game, so the captured table is the drawn one.
    const std::string name = "Champion" + std::to_string(i + 1);
    TPlayer* p = i < Game.PlayerCount() ? Game.GetPlayer(i) : Game.AddPlayer(name);
    if (!p) break;
    p->Name = name;
    p->Total = 90000 - 1000 * i;
    p->Best = 300 - i;
    p->Strikes = 500 - 10 * i;
    for (int32_t t = 0; t < trophies; ++t) p->SetTrophyId(t, true);
  }
  Game.SetNextScreen(UMenuScreen::kScoresScreen);
  Game.UpdateScreen();
  TGWidget& scores = Game.RootWidget->GetChild(UMenuScreen::kScoresScreen);
  for (int32_t i = 0; i < 600; ++i) {
    Game.InterfaceTimer->Delta = 1.0 / 60;
    Game.WidgetManager->Update();
    bool rest = true;
    for (TGWidgetIterator it(Game.RootWidget); it.Current(); it.Next())
      if (it.Current()->CurrentEffect) rest = false;
    if (rest) break;
  }
  return scores;
}

// The scores frame's draw calls on the recording device, made once.
const benchreplay::CapturedFrame& CapturedScores() {
  static const benchreplay::CapturedFrame frame = [] {
    Environment& env = Env();
    if (!env.Data) return benchreplay::CapturedFrame{};
    TGWidget& scores = ShowFullScores(*env.Data);
    benchreplay::CapturedFrame out =
        benchreplay::CaptureFrame(*env.Api->LastDevice, *env.Data->Device, [&] { scores.Draw(); });
    env.Data->SetNextScreen(UGameData::kMenuScreen);
    env.Data->UpdateScreen();
    return out;
  }();
  return frame;
}

// The GL menu's game with the full scores screen up, once.
TGWidget* GLScores() {
  static TGWidget* scores = GL().Data ? &ShowFullScores(*GL().Data) : nullptr;
  return scores;
}

// Times Frame once per iteration, from a finished clear to its finished
// drawing; the seconds a frame on average.
template <class F>
double TimeFrames(benchmark::State& State, TGGraphicsDevice& Dev, F&& Frame) {
  Dev.BeginFrame();
  Frame();  // warm: glyph pages and icons bound, buffers grown
  glFinish();
  double seconds = 0;
  for (auto _ : State) {
    Dev.Clear(0xFF000000u, 1, 0);
    glFinish();
    const auto start = std::chrono::steady_clock::now();
    Frame();
    glFinish();
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    State.SetIterationTime(s);
    seconds += s;
  }
  Dev.EndFrame();
  State.counters["draw_calls"] = CapturedScores().DrawCalls;
  return State.iterations() ? seconds / double(State.iterations()) : 0;
}

// The engine's frame time, for the raw run's ratio.
double gEngineScoresFrame = 0;

void BM_ScoresFrame_Engine(benchmark::State& State) {
  if (CapturedScores().Draws.empty()) return State.SkipWithError("no scores frame captured");
  TGWidget* scores = GLScores();
  if (!scores) return State.SkipWithError(GL().Error.c_str());
  gEngineScoresFrame = TimeFrames(State, *GL().Data->Device, [&] { scores->Draw(); });
  int32_t rows = 0;
  for (const TScoreRec& r : dynamic_cast<TScoresScreen&>(*scores).Rows) rows += r.Total != 0;
  State.counters["rows"] = rows;
}
BENCHMARK(BM_ScoresFrame_Engine)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_ScoresFrame_RawGL(benchmark::State& State) {
  const benchreplay::CapturedFrame& c = CapturedScores();
  if (c.Draws.empty()) return State.SkipWithError("no scores frame captured");
  if (!GLScores()) return State.SkipWithError(GL().Error.c_str());
  TGGraphicsDevice& dev = *GL().Data->Device;
  // The engine's frame state once, then nothing of the engine while timed.
  dev.ApplyState(true);
  const benchreplay::RawReplay replay(c);
  const double raw = TimeFrames(State, dev, [&] { replay.Frame(); });
  dev.ApplyState(true);
  if (gEngineScoresFrame > 0 && raw > 0) State.counters["engine/raw"] = gEngineScoresFrame / raw;
}
BENCHMARK(BM_ScoresFrame_RawGL)->UseManualTime()->Unit(benchmark::kMicrosecond);

// ---------------------------------------------------------------- the menu's pages

// Each page by the menu button that leads to it, and how it is left.
const struct {
  const char* Button;
  const char* Page;
  bool ByEsc;
} kPageRows[] = {{"MenuScreen/MainMenu/HelpButton", "HelpScreen", false},
                 {"MenuScreen/MainMenu/ScoresButton", "ScoresScreen", true},
                 {"MenuScreen/DisclaimerButton", "DisclaimerScreen", false},
                 {"MenuScreen/TropheysButton", "TropheysScreen", true}};

// Through the game's own form on its own window and copy of the data, made
// afresh for each row; last in the file, as the form's window leaves the GL
// menu's context no longer current.
void BM_ScreenSwitchPage(benchmark::State& State) {
  const auto& row = kPageRows[State.range(0)];
  State.SetLabel(row.Page);
  testsupport::ScreenRig rig("bench-pages");
  if (!rig.Ok()) return State.SkipWithError(rig.Error.c_str());
  const auto atRest = [&] {
    for (TGWidgetIterator it(rig.Game().RootWidget); it.Current(); it.Next())
      if (it.Current()->CurrentEffect) return false;
    return true;
  };
  const auto menuAtRest = [&] { return rig.Screen() == UGameData::kMenuScreen && atRest(); };
  // The splash passed by a key now and then, a profile made current (the
  // trophies' button shows only then), the menu at rest: untimed.
  int32_t frames = 0;
  if (!rig.RunUntil(
          [&] {
            if (++frames % 10 == 0) rig.Type(" ");
            return rig.Screen() == UGameData::kMenuScreen;
          },
          20))
    return State.SkipWithError("no menu after the splash");
  rig.Game().SetCurrentPlayer(rig.Game().AddPlayer("Bob"));
  if (!rig.RunUntil(menuAtRest, 10)) return State.SkipWithError("the menu never rests");
  // Each switch builds the screens anew (a page's widgets exist once it is
  // up): every widget is looked up afresh.
  const auto pageUp = [&] { return rig.Screen() == row.Page && !rig.Find(row.Page).CurrentEffect; };
  const auto clickBack = [&] { return rig.Click(rig.Find(std::string(row.Page) + "/Back")).empty(); };
  for (auto _ : State) {
    // The reason outlives the run: the library keeps the text it is given.
    static std::string refused;
    refused = rig.Click(rig.Find(row.Button));
    if (!refused.empty()) return State.SkipWithError(refused.c_str());
    if (!rig.RunUntil(pageUp, 10)) return State.SkipWithError("the page never came up");
    if (row.ByEsc)
      rig.Key(platform::vk::Escape);
    else if (!rig.RunUntil(clickBack, 10))
      return State.SkipWithError("the page's Back never took the click");
    if (!rig.RunUntil(menuAtRest, 10)) return State.SkipWithError("the menu never came back to rest");
  }
}
BENCHMARK(BM_ScreenSwitchPage)->DenseRange(0, int(std::size(kPageRows)) - 1)->Unit(benchmark::kMillisecond);

}  // namespace

// The form rig's scratch folders (the test programs' main makes them in
// tests), inside the run's own temporary folder.
std::filesystem::path testsupport::MakeTempDir(const std::string& tag) {
  std::string tmpl = (Env().Home / (tag + "-XXXXXX")).string();
  if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
  return tmpl;
}

BENCHMARK_MAIN();
