// The rig of the options, comic, story and result tests: the game's root on
// the recording device and the recording sound engine over a fixture
// configuration (tests/support/GameDataRig.h) whose layouts hold the
// options dialog with its two message boxes, comic screens, and a game
// screen with the story and result dialogs; fake art and fonts of known
// sizes ("18px" 12 x 24 a glyph, "12px" 8 x 16); levels, short stories and
// the stage list of the fixture game configuration.
#pragma once
#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>

#include "FakeArt.h"
#include "GameDataRig.h"
#include "RecordingSound.h"
#include "TestSupport.h"
#include "UComixScreen.h"
#include "UGVisual.h"
#include "UGWidAnimotion.h"
#include "UGWidButton.h"
#include "UGWidCheckBox.h"
#include "UGWidImage.h"
#include "UGWidLabel.h"
#include "UGWidScreen.h"
#include "UGWidScrollBar.h"
#include "UGameData.h"
#include "UGameOverMPDialog.h"
#include "UOptionsDialog.h"
#include "UStoryDialog.h"
#include "UTrophyThumbDraw.h"

namespace storyrig {

// The recording sound engine that also keeps the music it was asked to play.
class Sound : public testsupport::RecordingSoundEngine {
 public:
  // Each request is kept as one line in call order: the name, "loop" or "once", the fade time,
  // "in" only when fading in, then the position. A test can compare a whole request as a single
  // string, spaces included.
  std::vector<std::string> Music;
  // The base class is not called, so whatever it would do for music does not happen here and the
  // request shows up in Music alone.
  void PlayMusic(const std::string& Name, bool Loop, double FadeTime, bool FadeIn,
                 int64_t Position) override {
    Music.push_back(Name + (Loop ? " loop " : " once ") + UGUtils::FloatToText(FadeTime) +
                    (FadeIn ? " in " : " ") + UGUtils::IntToStr(Position));
  }
};

// Every Rig calls this from its constructor, so it has to bear repetition within one test program.
// The widget classes are therefore looked up in the live registry first, and a class is added when
// its address is not there yet.
inline void RegisterClasses() {
  UGVisual::RegisterClasses();
  testsupport::RegisterFakeArt();
  auto& classes = UGWidget::WidgetClasses();
  // These are the widget types that the styles and layouts below name. A layout that uses a
  // further type needs its class in this list, unless something else registers it.
  for (const TGWidgetClass* c :
       {&TGWidget::Class, &TGWidButton::Class, &TGWidImage::Class, &TGWidAnimotion::Class,
        &TGWidCheckBox::Class, &TGWidScrollBar::Class, &TGWidLabel::Class, &TGWidScreen::Class,
        &TModalDialog::Class, &TTrophyThumbDraw::Class, &TOptionsDialog::Class, &TGameOverMPDialog::Class,
        &TComixScreen::Class, &TStoryDialog::Class})
    if (std::find(classes.begin(), classes.end(), c) == classes.end()) TGWidget::RegisterWidgetClass(*c);
}

// All four button states share one sequence, so hovering, pressing or disabling a button changes
// neither its picture nor its size. Looks("btn") gives four Image visuals that all point at "btn".
inline std::string Looks(const std::string& Seq) {
  std::string s;
  for (const char* state : {"Normal", "Over", "Pressed", "Disabled"})
    s += std::string("<Visual Name=\"") + state + "\" Type=\"Image\" SeqId=\"" + Seq + "\"/>";
  return s;
}

// The layouts below name a widget's Type but no style, so DefaultWidget is what ties a style to
// its widgets: "Box" serves every CheckBox although the names differ. "Arrow" and "Knob" have no
// DefaultWidget, because the inner parts of "Bar" ask for them by name.
inline std::string Styles() {
  std::string s = R"(<WidgetStyle Name="Widget" DefaultWidget="Widget"/>
    <WidgetStyle Name="Animotion" DefaultWidget="Animotion"/>
    <WidgetStyle Name="TrophyThumbDraw" DefaultWidget="TrophyThumbDraw"/>
    <WidgetStyle Name="Label" DefaultWidget="Label"><Visual Name="Label" Type="Label" Font="12px"/></WidgetStyle>
    <WidgetStyle Name="Box" DefaultWidget="CheckBox">
      <Visual Name="UncheckedNormal" Type="Image" SeqId="box"/><Visual Name="UncheckedOver" Type="Image" SeqId="box"/>
      <Visual Name="UncheckedPressed" Type="Image" SeqId="box"/><Visual Name="CheckedNormal" Type="Image" SeqId="box"/>
      <Visual Name="CheckedOver" Type="Image" SeqId="box"/><Visual Name="CheckedPressed" Type="Image" SeqId="box"/>
    </WidgetStyle>)";
  s += "<WidgetStyle Name=\"Button\" DefaultWidget=\"Button\">" + Looks("btn") + "</WidgetStyle>";
  s += "<WidgetStyle Name=\"Arrow\">" + Looks("arrow") + "</WidgetStyle>";
  s += "<WidgetStyle Name=\"Knob\">" + Looks("knob") + "</WidgetStyle>";
  // The bars in OptionsScreen are 16 x 148, as wide as the 16 x 16 arrows and knob. Two arrows and
  // the knob take 48 of the height, which leaves 100 pixels.
  s += R"(<WidgetStyle Name="Bar" DefaultWidget="ScrollBar">
      <InnerStyle InnerWidget="ScrollUp" Style="Arrow"/><InnerStyle InnerWidget="ScrollDown" Style="Arrow"/>
      <InnerStyle InnerWidget="Slider" Style="Knob"/><Visual Name="Background" Type="SolidRect"/></WidgetStyle>)";
  // The Image visual names no sequence here, so the picture has to come from the widget itself, as
  // SeqId="cup" does for the cups in GameScreen.
  for (const char* c : {"Image", "Screen", "ComixScreen"})
    s += std::string("<WidgetStyle Name=\"") + c + "\" DefaultWidget=\"" + c +
         "\"><Visual Name=\"Image\" Type=\"Image\"/></WidgetStyle>";
  // A solid rectangle as background lets the dialogs draw without any dialog art in the pool.
  for (const char* c : {"ModalDialog", "OptionsDialog", "StoryDialog", "GameOverMPDialog"})
    s += std::string("<WidgetStyle Name=\"") + c + "\" DefaultWidget=\"" + c +
         "\"><Visual Name=\"Background\" Type=\"SolidRect\"/></WidgetStyle>";
  return s;
}

// The ids have to match their users: "box", "btn", "arrow" and "knob" the styles, the "t/"
// pictures the level thumbs in GameConfig, and "cup" the cups and effects in GameScreen. Renaming
// one means changing both places.
inline std::string Art() {
  return testsupport::FakePool("art", {{"box", 20, 20, 1},
                                       {"btn", 100, 30, 1},
                                       {"arrow", 16, 16, 1},
                                       {"knob", 16, 16, 1},
                                       {"t/hall", 64, 48, 1},
                                       {"t/sea", 64, 48, 1},
                                       {"t/keep", 64, 48, 1},
                                       {"a/one", 32, 32, 1},
                                       {"a/two", 32, 32, 1},
                                       {"a/three", 32, 32, 1},
                                       {"cup", 40, 40, 1}}) +
         "<Resource Type=\"TestFont\" Id=\"18px\" CharWidth=\"12\" Height=\"24\"/>"
         "<Resource Type=\"TestFont\" Id=\"12px\" CharWidth=\"8\" Height=\"16\"/>";
}

// Each set includes its resources by type instead of by id, so all the sets hold the same pool and
// fonts and the art does not depend on which one is selected. Level03, Level05 and Level08 are
// each one above the level ids 2, 4 and 7.
inline std::string Sets() {
  std::string s;
  for (const char* name :
       {"MenuScreen", "ComixScreen", "Level01", "Level02", "Level03", "Level05", "Level08"})
    s += std::string("<ResourceSet Name=\"") + name +
         "\"><Include ResType=\"TestSeqPool\"/><Include ResType=\"TestFont\"/></ResourceSet>";
  return s;
}

// The options dialog of the shipped fragment's names, its two message
// boxes beside it; Extra goes inside the dialog.
inline std::string OptionsScreen(const std::string& Name, const std::string& Extra = "") {
  // The outer widget and the screen inside it carry the same name on purpose: Show uses Name first
  // to pick the root layout and then to find the screen in it. ComicScreen and GameScreen are
  // built the same way.
  return "<Widget Name=\"" + Name + "\" Type=\"Widget\"><Widget Name=\"" + Name +
         "\" Type=\"Screen\" Width=\"800\" Height=\"600\">"
         "<Widget Name=\"OptionsDialog\" Type=\"OptionsDialog\" X=\"200\" Y=\"100\" Width=\"400\" "
         "Height=\"300\" "
         "Visible=\"0\">"
         "<Widget Name=\"MusicVolume\" Type=\"ScrollBar\" X=\"40\" Y=\"40\" Width=\"16\" Height=\"148\"/>"
         "<Widget Name=\"SoundVolume\" Type=\"ScrollBar\" X=\"100\" Y=\"40\" Width=\"16\" Height=\"148\"/>"
         "<Widget Name=\"FullScreen\" Type=\"CheckBox\" X=\"200\" Y=\"40\"/>"
         "<Widget Name=\"GFXLow\" Type=\"CheckBox\" X=\"200\" Y=\"80\"/>"
         "<Widget Name=\"GFXMed\" Type=\"CheckBox\" X=\"200\" Y=\"110\"/>"
         "<Widget Name=\"GFXHigh\" Type=\"CheckBox\" X=\"200\" Y=\"140\"/>"
         "<Widget Name=\"Ok\" Type=\"Button\" X=\"40\" Y=\"240\"/>"
         "<Widget Name=\"Cancel\" Type=\"Button\" X=\"240\" Y=\"240\"/>" +
         Extra +
         "</Widget>"
         "<Widget Name=\"NeedRestartDialog\" Type=\"ModalDialog\" Visible=\"0\"/>"
         "<Widget Name=\"FSAANoSupportDialog\" Type=\"ModalDialog\" Visible=\"0\"/>"
         "</Widget></Widget>";
}

// A comic of panels lasting Lengths seconds each (a channel without a
// picture that moves for that long), with "Skip".
inline std::string ComicScreen(const std::string& Name, const std::vector<std::string>& Lengths) {
  // The screen's own Length stays at 4 whatever the panels last. The panel lengths are pasted in
  // as text, so they must be written as the layouts write numbers, with a decimal comma as in the
  // "0,5" of GameScreen.
  std::string s = "<Widget Name=\"" + Name + "\" Type=\"Widget\"><Widget Name=\"" + Name +
                  "\" Type=\"ComixScreen\" Width=\"800\" Height=\"600\" Length=\"4\">"
                  "<Widget Name=\"Skip\" Type=\"Button\" X=\"600\" Y=\"550\"/>";
  // Panels are numbered from 1, so two lengths give Panel1 and Panel2; an empty list leaves a
  // comic with nothing but "Skip".
  for (size_t i = 0; i < Lengths.size(); ++i)
    s += "<Widget Name=\"Panel" + std::to_string(i + 1) +
         "\" Type=\"Animotion\"><Channel Id=\"0\"><Segment Type=\"Motion\" Length=\"" + Lengths[i] +
         "\"/></Channel></Widget>";
  return s + "</Widget></Widget>";
}

// The game screen's two dialogs with every child their code looks up.
inline std::string GameScreen() {
  std::string cups;
  for (const char* c : {"Pl1Cup1", "Pl1Cup2", "Pl2Cup1", "Pl2Cup2"}) {
    // The player and cup digits are read at fixed places in the name, so the names must keep this
    // form. "Pl1Cup2" gives n = 0 and k = 1, so X = 160; "Pl2Cup1" gives n = 1 and k = 0, so X =
    // 400. The 40 pixel cups stand 60 apart, with 20 between them.
    const int n = c[2] - '1', k = c[6] - '1';
    cups += std::string("<Widget Name=\"") + c + "\" Type=\"Image\" SeqId=\"cup\" X=\"" +
            std::to_string(100 + 60 * k + 300 * n) + "\" Y=\"300\"/>";
  }
  // The story dialog has a show effect of half a second, about 30 calls of Rig::Frame at the
  // default step, while the two-player dialog has none. CupAni and the winner's effects run for
  // one second.
  return "<Widget Name=\"GameScreen\" Type=\"Widget\"><Widget Name=\"GameScreen\" Type=\"Screen\" "
         "Width=\"800\" Height=\"600\">"
         "<Widget Name=\"StoryDialog\" Type=\"StoryDialog\" X=\"50\" Y=\"20\" Width=\"700\" Height=\"560\" "
         "Visible=\"0\"><ShowEffect Type=\"AniEffect\"><Animotion><Channel Id=\"0\"><Segment "
         "Type=\"Motion\" Length=\"0,5\"/></Channel></Animotion></ShowEffect>"
         "<Widget Name=\"LocationImg\" Type=\"Image\" X=\"20\" Y=\"20\"/>"
         "<Widget Name=\"Avatar2\" Type=\"Image\" X=\"500\" Y=\"20\"/>"
         "<Widget Name=\"LocationName\" Type=\"Label\" X=\"100\" Y=\"20\"/>"
         "<Widget Name=\"Player2Label\" Type=\"Label\" X=\"500\" Y=\"60\"/>"
         "<Widget Name=\"StoryDesc\" Type=\"Label\" X=\"20\" Y=\"100\"/>"
         "<Widget Name=\"Player1Trophy\" Type=\"TrophyThumbDraw\" X=\"20\" Y=\"200\"/>" +
         cups +
         "<Widget Name=\"CupAni\" Type=\"Animotion\"><Channel Id=\"0\" SeqId=\"cup\" Pivot=\"LeftTop\">"
         "<Segment Type=\"Motion\" Length=\"1\"/></Channel></Widget>"
         "<Widget Name=\"Ok\" Type=\"Button\" X=\"100\" Y=\"480\"/>"
         "<Widget Name=\"Cancel\" Type=\"Button\" X=\"400\" Y=\"480\"/></Widget>"
         "<Widget Name=\"GameOverMPDialog\" Type=\"GameOverMPDialog\" X=\"0\" Y=\"0\" Width=\"800\" "
         "Height=\"600\" Visible=\"0\">"
         "<Widget Name=\"Title\" Type=\"Label\"/><Widget Name=\"LocationName\" Type=\"Label\"/>"
         "<Widget Name=\"Player1Name\" Type=\"Label\"/><Widget Name=\"Player2Name\" Type=\"Label\"/>"
         "<Widget Name=\"AISkill\" Type=\"Label\"/><Widget Name=\"WinnerName\" Type=\"Label\"/>"
         "<Widget Name=\"LocationImg\" Type=\"Image\"/><Widget Name=\"Avatar1\" Type=\"Image\"/>"
         "<Widget Name=\"Avatar2\" Type=\"Image\"/>"
         "<Widget Name=\"Player1Trophy\" Type=\"TrophyThumbDraw\"/>"
         "<Widget Name=\"Player2Trophy\" Type=\"TrophyThumbDraw\"/>"
         "<Widget Name=\"WinPlayerFXLoop\" Type=\"Animotion\"><Channel Id=\"0\" SeqId=\"cup\" X=\"600\" "
         "Y=\"200\" Pivot=\"LeftTop\"><Segment Type=\"Motion\" Length=\"1\"/></Channel></Widget>"
         "<Widget Name=\"WinPlayerFX2\" Type=\"Animotion\"><Channel Id=\"0\"><Segment Type=\"Motion\" "
         "Length=\"1\"/></Channel></Widget>"
         "<Widget Name=\"Ok\" Type=\"Button\" X=\"350\" Y=\"540\"/></Widget>"
         "</Widget></Widget>";
}

// The fixture game configuration with short stories and three levels
// (ids 2, 4 and 7, the stages' locations).
inline std::string GameConfig(bool WithLevels = true) {
  std::string body = testsupport::kFixtureGameBody;
  int n = 0;
  // "<Stage " is seven characters long, so at + 7 puts the new attribute right before the existing
  // ones, and its trailing space keeps them apart. The space in the search text passes over an
  // element such as "<Stages>". Going on from at + 1 cannot find the same stage twice, as the
  // inserted text holds no such tag. The first stage gets "Story 1", the second "Story 2".
  for (size_t at = body.find("<Stage "); at != std::string::npos; at = body.find("<Stage ", at + 1))
    body.insert(at + 7, "ShortStory=\"Story " + std::to_string(++n) + "\" ");
  // Without levels an empty Levels element still goes in, so a test meets a list with no entries,
  // not a missing one.
  if (WithLevels)
    body +=
        "<Levels><Level Id=\"2\" Thumb=\"t/hall\" Name=\"Hall\"/><Level Id=\"4\" Thumb=\"t/sea\" "
        "Name=\"Sea\"/><Level Id=\"7\" Thumb=\"t/keep\" Name=\"Keep\"/></Levels>";
  else
    body += "<Levels/>";
  return testsupport::FixtureGameConfig(testsupport::kFixtureGameAttrs,
                                        body + testsupport::FixtureMatchBlock());
}

// Members are destroyed in reverse order, so the game goes before the Data rig that started it.
struct Rig {
  testsupport::GameDataRig Data;
  std::unique_ptr<TGameData> Game;
  // Owned by Game; this pointer is only for looking at the recorded calls. The type is written
  // with its namespace because the member has the same name.
  storyrig::Sound* Sound = nullptr;
  TGInputState Input;

  // CoreAttrs go onto the engine configuration's root (MultiSampling="4"
  // lets the device anti-alias).
  explicit Rig(const std::filesystem::path& Dir, const std::string& Layouts,
               const std::string& CoreAttrs = "", bool WithLevels = true)
      : Data(Dir, GameConfig(WithLevels),
             testsupport::FixtureCoreConfig("%KEY%", CoreAttrs, Styles() + Art() + Sets() + Layouts)) {
    // Registration comes before the start, so the type names in the configuration are known before
    // any widget is built from it.
    RegisterClasses();
    Game = Data.Start();
    Sound = new storyrig::Sound;
    // The game takes ownership here, after its start, so music asked for during Start is not in
    // Music.
    Game->Sound.reset(Sound);
    Game->Resources->SetResourceSet("MenuScreen");
  }

  // The named root layout as the tree, its screen brought to the front.
  TGWidScreen& Show(const std::string& Name) {
    // A later Show sets a new root, and from then on Find searches that tree.
    Game->SetRootWidget(TGWidget::CreateAbstract(Game.get(), *Game->StyleManager,
                                                 *TGXMLWidgetParams::CreateNamed(*Game->Config, Name)));
    auto& screen = dynamic_cast<TGWidScreen&>(Game->RootWidget->GetChild(Name));
    screen.ScreenToFront();
    return screen;
  }
  // The path starts below the root widget, so it begins with the screen's name, as in
  // "GameScreen/StoryDialog/Ok". A widget of another type than T makes the cast throw
  // std::bad_cast.
  template <class T>
  T& Find(const std::string& Path) const {
    TGWidget* w = Game->RootWidget;
    // For "GameScreen/StoryDialog/Ok", 25 characters long, the parts start at 0, 11 and 23; the
    // last search finds no slash, so the end is clamped to 25 and from becomes 26, which ends the
    // loop. An empty path or a trailing slash still asks for a child with an empty name.
    for (size_t from = 0; from <= Path.size();) {
      const size_t to = std::min(Path.find('/', from), Path.size());
      w = &w->GetChild(Path.substr(from, to - from));
      from = to + 1;
    }
    return dynamic_cast<T&>(*w);
  }
  // One frame: Dt on the interface clock, every widget's update, the drawing.
  void Frame(double Dt = 1.0 / 60) {
    // The step is set by hand before the update that uses it, so a test decides how much time
    // passes: 60 default frames make one second.
    Game->InterfaceTimer->Delta = Dt;
    Game->WidgetManager->Update();
    Game->WidgetManager->Draw();
  }
  // A story profile, current, in a story match against the second opponent.
  TPlayer& StoryPlayer() {
    // The returned player is the same object as the current player and FPlayer1, so cups or stage
    // games set on it count for the match too. No level is set here; that is left to the test.
    TPlayer* p = Game->AddPlayer("Hero");
    Game->SetCurrentPlayer(p);
    Game->FPlayer1 = p;
    Game->FPlayer2 = &Game->GetComputerPlayer(1);
    Game->FGameMode = 3;
    return *p;
  }
};

}  // namespace storyrig
