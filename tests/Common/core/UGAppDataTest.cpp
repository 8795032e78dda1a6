// The application root with widgets: its style manager from the
// configuration, setting and replacing the root widget (also from inside a
// handler), and the order things are freed in.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "GuiRig.h"
#include "TestSupport.h"
#include "UGAppData.h"
#include "UGConfigProcessor.h"
#include "UGVisual.h"

namespace {

using testsupport::GuiLog;
using testsupport::TestWidget;

// A widget that logs its destruction, with the name of its style: a style
// freed before its widgets shows up under the address sanitizer.
class TrackedWidget : public TestWidget {
 public:
  using TestWidget::TestWidget;
  GuiLog* Sink = nullptr;  // else the root's log
  ~TrackedWidget() override {
    std::string line = "~" + Name + (Style() ? " " + Style()->Name : std::string());
    if (Sink)
      Sink->push_back(std::move(line));
    else
      testsupport::LogTo(AppData, std::move(line));
  }
};

class AppDataTest : public testing::Test {
 protected:
  std::unique_ptr<TrackedWidget> Tracked(const std::string& Name) {
    auto w = std::make_unique<TrackedWidget>(Rig.App.get());
    w->Name = Name;
    w->SetWidth(800);
    w->SetHeight(600);
    w->Screen = w->Modal = true;
    return w;
  }
  testsupport::GuiRig Rig{"<WidgetStyle Name=\"Plain\"/>"};
};

TEST_F(AppDataTest, TheFirstRootMakesTheManagerLaterOnesFreeThePreviousTree) {
  TGAppData& app = *Rig.App;
  EXPECT_EQ(app.WidgetManager, nullptr);
  auto first = Tracked("First");
  TrackedWidget* firstRaw = first.get();
  app.SetRootWidget(std::move(first));
  ASSERT_NE(app.WidgetManager, nullptr);
  TGWidgetManager* manager = app.WidgetManager.get();
  EXPECT_EQ(app.RootWidget, firstRaw);
  EXPECT_EQ(manager->Root(), firstRaw);

  // The same root again changes nothing: the capture and the hover stay.
  manager->MouseMove(10, 10);
  manager->MouseDown(0);
  app.SetRootWidget(std::unique_ptr<TGWidget>(firstRaw));
  EXPECT_EQ(manager->Captured, firstRaw);
  EXPECT_EQ(manager->Hovered, firstRaw);
  Rig.Take();

  app.SetRootWidget(Tracked("Second"));
  EXPECT_EQ(app.WidgetManager.get(), manager);
  EXPECT_EQ(Rig.Take("~"), (GuiLog{"~First"}));
  EXPECT_EQ(manager->Captured, nullptr);
  EXPECT_EQ(manager->Hovered, nullptr);
  EXPECT_EQ(app.RootWidget->Name, "Second");
  // The buttons held and the key flags outlive the screen.
  EXPECT_EQ(manager->Input.Buttons, 1);
}

// A widget whose key down runs a handler (the base widget has no key events).
class KeyHandlerWidget : public TrackedWidget {
 public:
  using TrackedWidget::TrackedWidget;
  std::function<void()> OnKey;
  void KeyDown(uint16_t K, const TGInputState& I) override {
    TrackedWidget::KeyDown(K, I);
    if (OnKey) OnKey();
  }
};

TEST_F(AppDataTest, ATreeReplacedByItsOwnHandlerLivesUntilTheEventIsDone) {
  TGAppData& app = *Rig.App;
  auto root = Tracked("Old");
  TestWidget& btn = Rig.Add(*root, "Btn", 10, 10, 50, 20);
  btn.ClickSound = "click";
  btn.OnClick = [&](TGWidget&) { app.SetRootWidget(Tracked("New")); };
  app.SetRootWidget(std::move(root));
  TGWidgetManager& m = Rig.Manager();

  m.MouseMove(20, 20);
  m.MouseDown(0);
  Rig.Take();
  m.MouseUp(0);
  // The button finishes its release (the click sound) before its tree goes.
  EXPECT_EQ(Rig.Take(), (GuiLog{"Btn.MouseUp 0", "Btn.Click", "~Old"}));
  EXPECT_EQ(Rig.Sound->Played, (std::vector<std::string>{"click"}));
  EXPECT_EQ(app.RootWidget->Name, "New");
  EXPECT_EQ(m.Captured, nullptr);

  // A walk stops where its tree was replaced: neither the rest of the old
  // tree nor the new one gets the key.
  auto walked = std::make_unique<KeyHandlerWidget>(Rig.App.get());
  walked->Name = "Walked";
  walked->AddWidget(Tracked("Rest"));
  walked->OnKey = [&] { app.SetRootWidget(Tracked("Next")); };
  app.SetRootWidget(std::move(walked));
  Rig.Take();
  m.KeyDown(65);
  EXPECT_EQ(Rig.Take(), (GuiLog{"Walked.KeyDown 65", "~Walked", "~Rest"}));

  // A hover never points into a tree its own move handler replaced.
  app.RootWidget->OnMouseMove = [&](TGWidget&, const TGInputState&) { app.SetRootWidget(Tracked("Next2")); };
  m.MouseMove(5, 5);
  EXPECT_EQ(Rig.Take(), (GuiLog{"Next.MouseEnter", "Next.MouseMove", "~Next"}));
  EXPECT_EQ(app.RootWidget->Name, "Next2");
  EXPECT_EQ(m.Hovered, nullptr);
  m.MouseMove(6, 6);
  EXPECT_EQ(Rig.Take(), (GuiLog{"Next2.MouseEnter", "Next2.MouseMove"}));
}

TEST_F(AppDataTest, DestructionFreesTheTreeBeforeTheStyles) {
  GuiLog seen;
  TGWidgetStyle* plain = &Rig.App->StyleManager->GetWidgetStyle("Plain");
  auto root = Tracked("Root");
  root->Sink = &seen;
  root->SetStyle(plain);
  auto child = Tracked("Child");
  child->Sink = &seen;
  child->SetStyle(plain);
  root->AddWidget(std::move(child));
  Rig.App->SetRootWidget(std::move(root));
  // The destructors read their style's name: a style freed first would show
  // under the address sanitizer.
  Rig.App.reset();
  EXPECT_EQ(seen, (GuiLog{"~Root Plain", "~Child Plain"}));
}

// The game registers its own "StretchImage" visual before it reads the
// styles; the engine alone stands its image visual in for it.
const TGVisualClass kStretchStandIn{"StretchImage", &CreateVisualFromXML<TGVisImage>};

TEST(AppDataShipped, TheShippedConfigurationGivesEveryWidgetClassADefaultStyle) {
  namespace fs = std::filesystem;
  UGVisual::RegisterClasses();
  bool known = false;
  for (const TGVisualClass* c : UGVisual::VisualClasses())
    known |= std::string(c->TypeName) == "StretchImage";
  if (!known) TGVisual::RegisterVisualClass(kStretchStandIn);
  const fs::path copy = testsupport::CopyOfShippedData("appdata");
  testsupport::InFolder in(copy);
  testsupport::TestAppData app(UGConfigProcessor::ReadConfig("CoreConfig.xml"));
  app.Create(
      nullptr, true, {}, false,
      testsupport::RecordingFactory(std::make_shared<rdev::RecordingApi>(rdev::FakeAdapter::Typical())));
  ASSERT_NE(app.StyleManager, nullptr);
  for (const char* type : {"Widget", "Button", "Image", "VerticalBar", "RollOut", "FlyingBonusIcons",
                           "SoftTurningImage", "Animotion", "CheckBox", "Dialog", "ScrollBar",
                           "EditBoxContent", "EditBox", "Label", "Screen", "ModalDialog"})
    EXPECT_EQ(app.StyleManager->GetDefaultWidgetStyle(type).Name, type);
  EXPECT_EQ(app.WidgetManager, nullptr);
}

}  // namespace
