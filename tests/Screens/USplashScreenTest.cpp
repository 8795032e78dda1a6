// The splash screen and the game data's screen switch on the recording
// device, over a fixture layout: the logos' timeline at 60 frames a second,
// cutting logos short, centring, the jingle once; building screens only
// when asked, the cursor, and the menu's greetings.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "CoreErrors.h"
#include "GameDataRig.h"
#include "RecordingSound.h"
#include "TestSupport.h"
#include "UGWidLabel.h"
#include "UGWidScreen.h"
#include "UGameData.h"
#include "USplashScreen.h"

namespace fs = std::filesystem;
using testsupport::GameDataRig;

namespace {

void RegisterClasses() {
  auto& classes = UGWidget::WidgetClasses();
  for (const TGWidgetClass* c :
       {&TGWidget::Class, &TGWidImage::Class, &TGWidLabel::Class, &TGWidScreen::Class, &TSplashScreen::Class})
    if (std::find(classes.begin(), classes.end(), c) == classes.end()) TGWidget::RegisterWidgetClass(*c);
}

std::string Layout() {
  std::string labels;
  for (int i = 1; i <= 6; ++i)
    labels += "<Widget Name=\"PlayerLabel" + std::to_string(i) + "\" Type=\"Label\"/>";
  std::string styles;
  styles +=
      "<WidgetStyle Name=\"Label\" DefaultWidget=\"Label\"><Visual Name=\"Label\" Type=\"Label\" "
      "Font=\"System\"/></WidgetStyle>";
  for (const char* c : {"Widget"})
    styles += std::string("<WidgetStyle Name=\"") + c + "\" DefaultWidget=\"" + c + "\"/>";
  for (const char* c : {"Image", "Screen", "SplashScreen"})
    styles += std::string("<WidgetStyle Name=\"") + c + "\" DefaultWidget=\"" + c +
              "\"><Visual Name=\"Image\" Type=\"Image\"/></WidgetStyle>";
  return styles +
         "<ResourceSet Name=\"MenuScreen\"/>"
         "<Widget Name=\"SplashScreen\" Type=\"Widget\"><Widget Name=\"SplashScreen\" Type=\"SplashScreen\">"
         "<Widget Name=\"Logo1\" Type=\"Image\" Width=\"300\" Height=\"100\"/>"
         "<Widget Name=\"Logo2\" Type=\"Image\" Width=\"303\" Height=\"103\"/>"
         "<Widget Name=\"Logo3\" Type=\"Image\" Width=\"300\" Height=\"100\"/>"
         "<Widget Name=\"Caption\" Type=\"Label\" X=\"5\" Y=\"7\" Width=\"40\" Height=\"10\"/>"
         "</Widget></Widget>"
         "<Widget Name=\"MenuScreen\" Type=\"Widget\"><Widget Name=\"MenuScreen\" Type=\"Screen\">" +
         labels + "</Widget></Widget>";
}

class SplashTest : public testing::Test {
 protected:
  SplashTest()
      : Rig(Dir, testsupport::FixtureGameConfig(), testsupport::FixtureCoreConfig("%KEY%", "", Layout())) {
    RegisterClasses();
    Data = Rig.Start();
    Sound = new testsupport::RecordingSoundEngine;
    Data->Sound.reset(Sound);
  }
  // One frame at 60 fps: the splash's update, then the switch inside the scene.
  void Frame() {
    Data->InterfaceTimer->Delta = 1.0 / 60;
    if (auto* s = dynamic_cast<TSplashScreen*>(Data->RootWidget->FindChild("SplashScreen")))
      s->Update(0, Input);
    Data->UpdateScreen();
  }
  TSplashScreen& Splash() { return dynamic_cast<TSplashScreen&>(Data->RootWidget->GetChild("SplashScreen")); }
  // Frames until the menu is built (at most Limit).
  int32_t FramesToMenu(int32_t Limit = 2000) {
    for (int32_t i = 1; i <= Limit; ++i) {
      Frame();
      if (Data->GetScreenName() == "MenuScreen") return i;
    }
    return -1;
  }
  // The captions of the six greeting labels of the current tree's menu.
  std::vector<std::string> Captions() const {
    std::vector<std::string> out;
    const TGWidget& menu = Data->RootWidget->GetChild("MenuScreen");
    for (int i = 1; i <= 6; ++i)
      out.push_back(dynamic_cast<TGWidLabel&>(menu.GetChild("PlayerLabel" + std::to_string(i))).Caption);
    return out;
  }
  int32_t Jingles() const {
    return int32_t(std::count(Sound->Calls.begin(), Sound->Calls.end(), "PlaySound(Pladrix)"));
  }

  fs::path Dir = testsupport::MakeTempDir("splash");
  GameDataRig Rig;
  std::unique_ptr<TGameData> Data;
  testsupport::RecordingSoundEngine* Sound = nullptr;
  TGInputState Input{};
};

TEST_F(SplashTest, TimelineWindowedAndFullScreen) {
  const struct {
    bool FullScreen;
    double Seconds;
  } cases[] = {{false, 8.6}, {true, 9.6}};
  // Each logo's three phase ends (visible, held, gone) take effect a frame
  // late, so the frames run nine past the timeline's seconds.
  constexpr int32_t kPhaseEnds = 9;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.FullScreen);
    Data->SetFullScreen(c.FullScreen);
    Data->ApplyFullScreen();
    Data->SetNextScreen("SplashScreen");
    Sound->Calls.clear();
    Data->UpdateScreen();
    ASSERT_EQ(Data->GetScreenName(), "SplashScreen");
    EXPECT_EQ(Splash().Current, 0);
    bool thirdWasZero = false;
    int32_t frames = 0;
    for (; frames < 2000 && Data->GetScreenName() == "SplashScreen"; ++frames) {
      if (Splash().Current == 2 && Data->NextScreen() == "MenuScreen")
        thirdWasZero = dynamic_cast<TGWidImage&>(Splash().GetChild("Logo3")).Alpha == 0;
      Frame();
    }
    EXPECT_EQ(frames, int32_t(std::lround(c.Seconds * 60)) + kPhaseEnds);
    EXPECT_TRUE(thirdWasZero || Data->GetScreenName() == "MenuScreen");
    EXPECT_EQ(Jingles(), 1);
  }
}

TEST_F(SplashTest, KeysAndClicksCutTheLogosShort) {
  Data->UpdateScreen();
  // A key while the first logo still waits ends it at once; the second
  // begins its own wait.
  Frame();
  Splash().KeyPress('a', Input);
  Frame();
  EXPECT_EQ(Splash().Current, 1);
  EXPECT_EQ(dynamic_cast<TGWidImage&>(Splash().GetChild("Logo1")).Alpha, 0);
  EXPECT_LT(dynamic_cast<TGWidImage&>(Splash().GetChild("Logo2")).Alpha, 0);
  // Three clicks skip all three: the menu follows within a few frames.
  Splash().MouseDown(0, Input);
  Frame();
  Splash().MouseDown(0, Input);
  const int32_t frames = FramesToMenu(10);
  EXPECT_GT(frames, 0);
  EXPECT_EQ(Jingles(), 0);  // the third never rose past half
}

TEST_F(SplashTest, TheJinglePlaysOnceWhenTheThirdLogoIsCutAfterHalf) {
  Data->UpdateScreen();
  while (!(Splash().Current == 2 && dynamic_cast<TGWidImage&>(Splash().GetChild("Logo3")).Alpha > 0.6))
    Frame();
  EXPECT_EQ(Jingles(), 1);
  Splash().KeyPress(' ', Input);
  EXPECT_GT(FramesToMenu(60), 0);
  EXPECT_EQ(Jingles(), 1);
}

TEST_F(SplashTest, ImagesAreCentredAndOtherChildrenStay) {
  Data->UpdateScreen();
  const struct {
    const char* Name;
    double X, Y;
  } cases[] = {{"Logo1", 250, 250}, {"Logo2", 248, 248}, {"Caption", 5, 7}};  // 248.5 goes to even
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(Splash().GetChild(c.Name).X, c.X);
    EXPECT_EQ(Splash().GetChild(c.Name).Y, c.Y);
  }
}

TEST_F(SplashTest, ScreensAreBuiltOnlyWhenAskedWithACursorBeyondTheSplash) {
  Data->UpdateScreen();
  TGWidget* splash = Data->RootWidget;
  EXPECT_EQ(splash->GetChild("SplashScreen").Cursor, nullptr);
  EXPECT_TRUE(splash->GetChild("SplashScreen").Visible());
  Data->UpdateScreen();
  EXPECT_EQ(Data->RootWidget, splash);  // the same screen: no rebuild
  Data->SetNextScreen("MenuScreen");
  Data->UpdateScreen();
  TGWidget* menu = Data->RootWidget;
  EXPECT_NE(menu->GetChild("MenuScreen").Cursor, nullptr);
  EXPECT_EQ(menu->GetChild("MenuScreen").Width(), 800);
  EXPECT_EQ(menu->GetChild("MenuScreen").Height(), 600);
  const IGCursorPtr cursor = menu->GetChild("MenuScreen").Cursor;
  Data->RequestScreenReload();
  Data->UpdateScreen();
  EXPECT_FALSE(Data->ReloadRequested());
  EXPECT_NE(Data->RootWidget->GetChild("MenuScreen").Cursor, cursor);  // a new tree, a new cursor
}

TEST_F(SplashTest, GreetingsOnTheMenusSixLabels) {
  Data->SetNextScreen("MenuScreen");
  Data->UpdateScreen();
  EXPECT_EQ(Captions(), std::vector<std::string>(6, ""));
  TPlayer* bob = Data->AddPlayer("Bob");
  Data->SetCurrentPlayer(bob);
  Data->UpdateScreen();
  // "Привет,  Bob!" in 1251, both blanks kept.
  EXPECT_EQ(Captions(), std::vector<std::string>(6, "\xCF\xF0\xE8\xE2\xE5\xF2,  Bob!"));
  bob->IsNew = false;
  Data->UpdateScreen();
  EXPECT_EQ(Captions(),
            std::vector<std::string>(6, "\xD1 \xE2\xEE\xE7\xE2\xF0\xE0\xF9\xE5\xED\xE8\xE5\xEC,  Bob!"));
}

// The menu's labels are looked up once and kept for the frames after. Each
// way a tree can go, the next frame must greet on the new tree's own labels:
// a write through a kept label of the freed tree leaves the new ones empty
// (and is a use after free under ASan).
TEST_F(SplashTest, GreetingsFollowEveryNewMenuTree) {
  const auto menuTree = [&] {
    return TGWidget::CreateAbstract(Data.get(), *Data->StyleManager,
                                    *TGXMLWidgetParams::CreateNamed(*Data->Config, "MenuScreen"));
  };
  const struct {
    const char* What;
    std::function<void()> Replace;
  } cases[] = {
      {"reload", [&] { Data->RequestScreenReload(); }},
      {"splash and back",
       [&] {
         Data->SetNextScreen("SplashScreen");
         Data->UpdateScreen();
         Data->SetNextScreen("MenuScreen");
       }},
      {"tree handed in over the menu", [&] { Data->SetRootWidget(menuTree()); }},
      // The old tree is freed before the new one is built, so the new root
      // is free to take the old one's address.
      {"tree handed in after the menu went",
       [&] {
         Data->SetRootWidget(std::make_unique<TGWidget>(Data.get()));
         Data->SetRootWidget(menuTree());
       }},
  };
  Data->SetCurrentPlayer(Data->AddPlayer("Bob"));
  Data->SetNextScreen("MenuScreen");
  Data->UpdateScreen();
  Data->UpdateScreen();
  const std::vector<std::string> hello(6, "\xCF\xF0\xE8\xE2\xE5\xF2,  Bob!");
  ASSERT_EQ(Captions(), hello);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    c.Replace();
    Data->UpdateScreen();
    EXPECT_EQ(Captions(), hello);
    Data->UpdateScreen();  // from the labels kept for this tree
    EXPECT_EQ(Captions(), hello);
  }
}

// A menu short of a label raises on every frame, after the labels before it
// have their text; nothing is kept from it, so the label added later is found.
TEST_F(SplashTest, AMenuShortOfALabelRaisesEveryFrame) {
  const struct {
    const char* What;
    bool Impostor;  // a plain widget by the sixth label's name
    const char* Error;
  } cases[] = {
      {"missing", false, "TGWidget.GetChild: Child \"PlayerLabel6\" not found in \"MenuScreen\""},
      {"not a label", true, "TGameData.UpdateScreen: \"PlayerLabel6\" is no label"},
  };
  Data->SetCurrentPlayer(Data->AddPlayer("Bob"));
  Data->SetNextScreen("MenuScreen");
  const std::string hello = "\xCF\xF0\xE8\xE2\xE5\xF2,  Bob!";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    auto root = std::make_unique<TGWidget>(Data.get());
    root->Name = "MenuScreen";
    TGWidget& menu = root->AddWidget(std::make_unique<TGWidget>(Data.get()));
    menu.Name = "MenuScreen";
    std::vector<TGWidLabel*> labels;
    const auto addLabel = [&](int32_t I) {
      labels.push_back(&dynamic_cast<TGWidLabel&>(menu.AddWidget(std::make_unique<TGWidLabel>(Data.get()))));
      labels.back()->Name = "PlayerLabel" + std::to_string(I);
    };
    for (int32_t i = 1; i <= 5; ++i) addLabel(i);
    if (c.Impostor) menu.AddWidget(std::make_unique<TGWidget>(Data.get())).Name = "PlayerLabel6";
    Data->SetRootWidget(std::move(root));
    for (int32_t frame = 0; frame < 2; ++frame) {
      EXPECT_EQ(testsupport::ErrorOf([&] { Data->UpdateScreen(); }), c.Error);
      for (const TGWidLabel* l : labels) EXPECT_EQ(l->Caption, hello);
    }
    if (c.Impostor) continue;  // the first of the name is the one found
    addLabel(6);
    Data->UpdateScreen();
    EXPECT_EQ(Captions(), std::vector<std::string>(6, hello));
  }
}

}  // namespace
