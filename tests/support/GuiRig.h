// The GUI rig for tests and benchmarks of widgets: an application root with
// widgets on the recording device (or on a hidden GL window), a sound engine
// that records what it plays, a scripted effect made through the effect
// hook, a recording cursor, a test widget whose hit-test, modal, screen and
// drag answers are switches, and a test visual. Everything the rig's widgets,
// effects and cursors do is written to one log, one line per call, so tests
// compare call sequences. Header-only and free of GoogleTest, so benchmarks
// can use it too.
#pragma once
#include <SDL.h>

#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "DeviceRigs.h"
#include "GameWindow.h"
#include "UGAppData.h"
#include "UGEffect.h"
#include "UGVisual.h"
#include "UGWidget.h"
#include "UGWidgetStyleManager.h"
#include "UGXML.h"

namespace testsupport {

using GuiLog = std::vector<std::string>;

// Sounds are only recorded.
class RecordingSound : public TGSilentBassEngine {
 public:
  std::vector<std::string> Played;
  uint32_t PlaySound(const std::string& Name) override {
    Played.push_back(Name);
    return 1;
  }
};

// The root the rig's widgets log into.
class TestAppData : public TGAppData {
 public:
  using TGAppData::TGAppData;
  GuiLog Log;
  void ApplyFullScreen() override { Log.push_back("ApplyFullScreen"); }
};

inline void LogTo(TGAppData* App, std::string Line) {
  if (auto* t = dynamic_cast<TestAppData*>(App)) t->Log.push_back(std::move(Line));
}

// A cursor that logs its calls as "cursor.<call>".
class RecordingCursor : public IGCursor {
 public:
  explicit RecordingCursor(GuiLog* ALog = nullptr) : Log(ALog) {}
  GuiLog* Log;
  uint8_t Kind = 0;
  bool Visible = true;
  void SetKind(uint8_t K) override {
    Kind = K;
    Add("cursor.SetKind " + std::to_string(K));
  }
  void Draw(int32_t X, int32_t Y) override {
    Add("cursor.Draw " + std::to_string(X) + "," + std::to_string(Y));
  }
  bool GetVisible() const override { return Visible; }
  void SetVisible(bool V) override {
    Visible = V;
    Add(std::string("cursor.Visible ") + (V ? "1" : "0"));
  }

 private:
  void Add(std::string S) {
    if (Log) Log->push_back(std::move(S));
  }
};

// An effect that runs for a set number of draws. It logs "<name>.Start" and
// "<name>.Draw X,Y"; with DrawsWidget it draws its widget inside its own
// Draw (as a snapshot effect does), with Throw its Draw raises.
class FakeEffect : public IGEffect {
 public:
  FakeEffect(TGWidget* AWidget, TGAppData* AApp, std::string AName, int32_t AFrames, bool ABlocking)
      : Widget(AWidget), App(AApp), Name(std::move(AName)), Frames(AFrames), Blocking(ABlocking) {}
  TGWidget* Widget;
  TGAppData* App;
  std::string Name;
  int32_t Frames;
  bool Blocking;
  bool DrawsWidget = false;
  bool Throw = false;
  int32_t Drawn = 0;

  void Start() override {
    Drawn = 0;
    LogTo(App, Name + ".Start");
  }
  bool IsFinished() override { return Drawn >= Frames; }
  void Draw(double X, double Y) override {
    LogTo(App, Name + ".Draw " + UGUtils::FloatToText(X) + "," + UGUtils::FloatToText(Y));
    if (Throw) UGUtils::RaiseError("FakeEffect.Draw", "broken");
    if (DrawsWidget && Widget) Widget->Draw();
    ++Drawn;
  }
  bool IsBlocking() override { return Blocking; }
};

// A widget whose answers are switches, logging its calls as "<Name>.<call>".
// XML: the base parameters, then "Hit", "Modal", "Screen" and "Drag" ("0"/"1").
class TestWidget : public TGWidget {
 public:
  static const TGWidgetClass Class;
  using TGWidget::TGWidget;
  const TGWidgetClass& ClassType() const override { return Class; }

  bool Hit = true, Modal = false, Screen = false, Draggable = false;

  void Loaded() override { Add("Loaded"); }
  void StyleChanged(TGWidgetStyle* S) override { Add("StyleChanged " + (S ? S->Name : std::string("-"))); }
  void Activate() override {
    Add("Activate");
    TGWidget::Activate();
  }
  void MouseEnter() override {
    Add("MouseEnter");
    TGWidget::MouseEnter();
  }
  void MouseLeave() override {
    Add("MouseLeave");
    TGWidget::MouseLeave();
  }
  void Drag(const TGInputState& I) override {
    Add("Drag");
    TGWidget::Drag(I);
  }
  void MouseMove(const TGInputState& I) override {
    Add("MouseMove");
    TGWidget::MouseMove(I);
  }
  void MouseWheelUp(const TGInputState&) override { Add("WheelUp"); }
  void MouseWheelDown(const TGInputState&) override { Add("WheelDown"); }
  void Click(const TGInputState& I) override {
    Add("Click");
    TGWidget::Click(I);
  }
  void DblClick(const TGInputState& I) override {
    Add("DblClick");
    TGWidget::DblClick(I);
  }
  void MouseDown(uint8_t B, const TGInputState& I) override {
    Add("MouseDown " + std::to_string(B));
    TGWidget::MouseDown(B, I);
  }
  void MouseUp(uint8_t B, const TGInputState& I) override {
    Add("MouseUp " + std::to_string(B));
    TGWidget::MouseUp(B, I);
  }
  void KeyDown(uint16_t K, const TGInputState&) override { Add("KeyDown " + std::to_string(K)); }
  void KeyPress(char C, const TGInputState&) override {
    Add("KeyPress " + std::to_string(static_cast<uint8_t>(C)));
  }
  void KeyUp(uint16_t K, const TGInputState&) override { Add("KeyUp " + std::to_string(K)); }
  void Update(int32_t Counter, const TGInputState&) override { Add("Update " + std::to_string(Counter)); }
  void ApplyXMLParams(const IGWidgetParams& Params) override {
    TGWidget::ApplyXMLParams(Params);
    const IGXMLNodePtr n = Params.GetNode();
    Hit = n->GetBoolDef("Hit", Hit);
    Modal = n->GetBoolDef("Modal", Modal);
    Screen = n->GetBoolDef("Screen", Screen);
    Draggable = n->GetBoolDef("Drag", Draggable);
    Add("ApplyXMLParams");
  }
  void DrawSelf() override { Add("DrawSelf"); }
  bool IsModal() const override { return Modal; }
  bool HitTestable() const override { return Hit; }
  bool IsDraggable() const override { return Draggable; }
  bool IsScreen() const override { return Screen; }

 private:
  void Add(const std::string& Call) { LogTo(AppData, (Name.empty() ? std::string("?") : Name) + "." + Call); }
};
inline const TGWidgetClass TestWidget::Class{"TestWidget", &CreateWidget<TestWidget>};

// A visual that counts its draws. XML: the base attributes.
class TestVisual : public TGVisual {
 public:
  static const TGVisualClass Class;
  using TGVisual::TGVisual;
  int32_t Draws = 0;
  void Draw(double, double, double, double) override { ++Draws; }
};
inline const TGVisualClass TestVisual::Class{"TestVisual", &CreateVisualFromXML<TestVisual>};

// Registers the base widget, the test widget and the test visual once per process.
inline void RegisterGuiTestClasses() {
  auto& widgets = UGWidget::WidgetClasses();
  for (const TGWidgetClass* c : {&TGWidget::Class, &TestWidget::Class})
    if (std::find(widgets.begin(), widgets.end(), c) == widgets.end()) TGWidget::RegisterWidgetClass(*c);
  auto& visuals = UGVisual::VisualClasses();
  if (std::find(visuals.begin(), visuals.end(), &TestVisual::Class) == visuals.end())
    TGVisual::RegisterVisualClass(TestVisual::Class);
}

// The configuration root of the rig: Body inside the "CoreConfig" element.
inline std::string GuiConfig(const std::string& Body) {
  return "<CoreConfig SoundsEnabled=\"0\" ScreenWidth=\"800\" ScreenHeight=\"600\" RegistryKey=\"GuiRig\">" +
         Body + "</CoreConfig>";
}

// The application root on the recording device (Window null) or on Window,
// with the recording sound engine and the effect hook making "Fake" effects
// ("Name", "Frames" default 1, "Blocking" default 1, "DrawsWidget" default 0).
// Effects lists every effect the hook made, in order.
struct GuiRig {
  std::shared_ptr<rdev::RecordingApi> Api;
  std::unique_ptr<TestAppData> App;
  std::shared_ptr<RecordingSound> Sound;
  std::vector<std::shared_ptr<FakeEffect>> Effects;

  explicit GuiRig(const std::string& ConfigBody = "", SDL_Window* Window = nullptr) {
    RegisterGuiTestClasses();
    FOldHook = UGEffect::SetEffectHook([this](TGWidget& W, TGAppData* A, const IGXMLNodePtr& Node,
                                              IGEffectPtr& Effect) {
      if (Node->GetString("Type") != "Fake") return;
      auto e = std::make_shared<FakeEffect>(&W, A, Node->GetStringDef("Name", "fx"),
                                            Node->GetIntDef("Frames", 1), Node->GetBoolDef("Blocking", true));
      e->DrawsWidget = Node->GetBoolDef("DrawsWidget", false);
      Effects.push_back(e);
      Effect = e;
    });
    App = std::make_unique<TestAppData>(UGXML::LoadXML(GuiConfig(ConfigBody)));
    if (Window) {
      App->Create(Window, true, {}, false);
    } else {
      Api = std::make_shared<rdev::RecordingApi>(rdev::FakeAdapter::Typical());
      App->Create(nullptr, true, {}, false, RecordingFactory(Api));
    }
    Sound = std::make_shared<RecordingSound>();
    App->Sound = Sound;
  }
  ~GuiRig() {
    App.reset();
    UGEffect::SetEffectHook(std::move(FOldHook));
  }
  GuiRig(const GuiRig&) = delete;
  GuiRig& operator=(const GuiRig&) = delete;

  GuiLog& Log() { return App->Log; }
  // The log so far, emptied.
  GuiLog Take() { return std::exchange(App->Log, {}); }
  // The log lines that start with Prefix, emptied with the rest.
  GuiLog Take(const std::string& Prefix) {
    GuiLog out;
    for (std::string& s : Take())
      if (s.compare(0, Prefix.size(), Prefix) == 0) out.push_back(std::move(s));
    return out;
  }

  // A test widget made in code at (X, Y) of size W x H.
  std::unique_ptr<TestWidget> Make(const std::string& Name, double X, double Y, double W, double H) {
    auto w = std::make_unique<TestWidget>(App.get());
    w->Name = Name;
    w->X = X;
    w->Y = Y;
    w->SetWidth(W);
    w->SetHeight(H);
    return w;
  }
  // Adds a test widget to Parent and returns it.
  TestWidget& Add(TGWidget& Parent, const std::string& Name, double X, double Y, double W, double H) {
    return static_cast<TestWidget&>(Parent.AddWidget(Make(Name, X, Y, W, H)));
  }
  // The tree of one "Widget" element.
  std::unique_ptr<TGWidget> Build(const std::string& WidgetXml) {
    return TGWidget::CreateAbstract(App.get(), *App->StyleManager,
                                    TGXMLWidgetParams(UGXML::LoadXML(WidgetXml)));
  }
  // A root test widget of 800 x 600 that takes no hits, holding the layout
  // Children, made the application's root; the root.
  TGWidget& SetRootLayout(const std::string& Children) {
    auto root = Build(R"(<Widget Type="TestWidget" Name="Root" Hit="0" Width="800" Height="600">)" +
                      Children + "</Widget>");
    TGWidget& r = *root;
    App->SetRootWidget(std::move(root));
    return r;
  }
  TGWidgetManager& Manager() { return *App->WidgetManager; }

 private:
  TGEffectHook FOldHook;
};

// The rig on a hidden W x H GL window of the headless display.
struct GuiGLRig : private HeadlessVideo {
  SDL_Window* Window = nullptr;
  std::unique_ptr<GuiRig> Rig;
  std::string Error;

  GuiGLRig(int32_t W, int32_t H, const std::string& ConfigBody = "") {
    if (!platform::VideoInit(Error)) return;
    Window = SDL_CreateWindow("gui", 0, 0, W, H, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    if (!Window) {
      Error = SDL_GetError();
      return;
    }
    Rig = std::make_unique<GuiRig>(ConfigBody, Window);
  }
  ~GuiGLRig() {
    Rig.reset();
    if (Window) SDL_DestroyWindow(Window);
  }
  GuiGLRig(const GuiGLRig&) = delete;
  GuiGLRig& operator=(const GuiGLRig&) = delete;
  bool Ok() const { return Rig != nullptr; }
};

}  // namespace testsupport
