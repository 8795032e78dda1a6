// Buttons, images and labels over real visuals: the soft cross-fade, the
// press, disabling, captions and their Zebra shift, the default click
// sound; images and labels that share a style's visual each drawing their
// own values; and visuals of the wrong class.
#include <gtest/gtest.h>

#include <cmath>

#include "CoreErrors.h"
#include "UGVisual.h"
#include "UGWidButton.h"
#include "UGWidImage.h"
#include "UGWidLabel.h"
#include "WidgetArtRig.h"

namespace {

using testsupport::ErrorOf;
using testsupport::QuadCorner;
using testsupport::QuadSize;

// The four looks have widths 100..103, so a quad's width names the look it is.
const std::string kLooks = R"(<Visual Name="Normal" Type="Image" SeqId="b/normal"/>
    <Visual Name="Over" Type="Image" SeqId="b/over"/>
    <Visual Name="Pressed" Type="Image" SeqId="b/pressed"/>)";
// B has a Disabled look and ZebraButtonStyle has none, which gives the two ways a button can react
// to being disabled. The Bad styles keep the visual names the widgets ask for but give them
// another class, so the lookup succeeds and the class check fails. The Image visual has no SeqId
// of its own, so what it shows has to come from the widget.
const std::string kStyles =
    R"(<WidgetStyle Name="T" DefaultWidget="TestWidget"/>
       <WidgetStyle Name="B" DefaultWidget="Button">)" +
    kLooks + R"(<Visual Name="Disabled" Type="Image" SeqId="b/disabled"/>
         <Visual Name="LabelNormal" Type="Label" Font="fixed"/></WidgetStyle>
       <WidgetStyle Name="ZebraButtonStyle">)" +
    kLooks + R"(<Visual Name="LabelNormal" Type="Label" Font="fixed"/></WidgetStyle>
       <WidgetStyle Name="Ticking"><Sound OnClick="Tick"/>)" +
    kLooks + R"(</WidgetStyle>
       <WidgetStyle Name="BadLook"><Visual Name="Normal" Type="SolidRect"/>
         <Visual Name="Over" Type="SolidRect"/><Visual Name="Pressed" Type="SolidRect"/></WidgetStyle>
       <WidgetStyle Name="BadCaption">)" +
    kLooks + R"(<Visual Name="LabelNormal" Type="SolidRect"/></WidgetStyle>
       <WidgetStyle Name="I" DefaultWidget="Image"><Visual Name="Image" Type="Image"/></WidgetStyle>
       <WidgetStyle Name="BadImage"><Visual Name="Image" Type="Label" Font="fixed"/></WidgetStyle>
       <WidgetStyle Name="L" DefaultWidget="Label"><Visual Name="Label" Type="Label" Font="fixed"/></WidgetStyle>
       <WidgetStyle Name="BadLabel"><Visual Name="Label" Type="Image"/></WidgetStyle>)";

// Rig for buttons, images and labels. The look pictures differ in width by one pixel so that a
// drawn quad can be told apart without reading its texture.
struct ButtonRig : testsupport::ArtGuiRig {
  TGWidget* Root = nullptr;
  ButtonRig()
      : ArtGuiRig(testsupport::FakePool("art", {{"b/normal", 100, 30, 1},
                                                {"b/over", 101, 30, 1},
                                                {"b/pressed", 102, 30, 1},
                                                {"b/disabled", 103, 30, 1},
                                                {"pic", 40, 20, 3},
                                                {"other", 30, 10, 1}}) +
                      testsupport::FakeFontXml("fixed"),
                  kStyles) {
    UGVisual::RegisterClasses();
    auto& classes = UGWidget::WidgetClasses();
    // The class list is shared between rigs and a test may build several, so a class already in it
    // is skipped.
    for (const TGWidgetClass* c : {&TGWidButton::Class, &TGWidImage::Class, &TGWidLabel::Class})
      if (std::find(classes.begin(), classes.end(), c) == classes.end()) TGWidget::RegisterWidgetClass(*c);
  }
  // Root (800 x 600, no hits) with the button layout Xml inside; the button.
  TGWidButton& Button(const std::string& Xml) {
    Root = &Rig.SetRootLayout(Xml);
    // The cast is unchecked: the first widget in Xml must be a button.
    return static_cast<TGWidButton&>(Root->Child(0));
  }
  // Moves the interface clock by Dt seconds and runs one manager update without drawing. Delta
  // keeps its value afterwards, so a later bare Update would advance by the same step.
  void Frame(double Dt) {
    Rig.App->InterfaceTimer->Delta = Dt;
    Rig.Manager().Update();
  }
  // The looks drawn by one Draw of W: (width - 100 = look, alpha byte).
  std::vector<std::pair<int32_t, uint32_t>> Looks(TGWidget& W) {
    // Throws away quads left from earlier draws, so the result holds this Draw alone.
    Quads();
    W.Draw();
    std::vector<std::pair<int32_t, uint32_t>> out;
    // A quad 102 wide gives 2, which is Pressed. The top byte of the first corner's colour is the
    // alpha.
    for (const auto& q : Quads()) out.emplace_back(int32_t(QuadSize(q).first) - 100, q[0].Color >> 24);
    return out;
  }
  // Gives access to the fake's Draws list. The font is the one the application's resources hold,
  // so captions drawn by the widgets are recorded there.
  testsupport::FakeFont& Font() {
    return static_cast<testsupport::FakeFont&>(Rig.App->Resources->GetFont("fixed"));
  }
  // MouseDown and MouseUp take no position, so the move has to come first to set what is under the
  // pointer.
  void Click(int32_t X, int32_t Y) {
    Rig.Manager().MouseMove(X, Y);
    Rig.Manager().MouseDown(0);
    Rig.Manager().MouseUp(0);
  }
};

using Looks = std::vector<std::pair<int32_t, uint32_t>>;
// The values must stay equal to the picture widths less 100, since Looks returns plain numbers.
enum { Normal = 0, Over = 1, Pressed = 2, Disabled = 3 };

// Fading in takes 0.1 s and fading out 0.3 s. The old look is drawn opaque with the new one over
// it at the elapsed share: 0.05 of 0.1 s is half of 255, rounded to 128. When the time is up just
// the new look is drawn.
TEST(ButtonTest, ASoftButtonCrossFadesItsHoverLook) {
  ButtonRig r;
  TGWidButton& b = r.Button(R"(<Widget Type="Button" X="10" Y="20" Width="200" Height="30"/>)");
  EXPECT_TRUE(b.Soft);
  EXPECT_EQ(b.CursorKind(), 2);
  // The steps share one button and run in order, each starting from the state the one before it
  // left, so they can't be reordered or run alone.
  const struct {
    const char* Step;
    std::function<void()> Do;
    Looks Drawn;
  } steps[] = {
      {"hovered 0.05 s",
       [&] {
         r.Rig.Manager().MouseMove(50, 30);
         r.Frame(0.05);
       },
       {{Normal, 255}, {Over, 128}}},
      {"hovered 0.1 s", [&] { r.Frame(0.05); }, {{Over, 255}}},
      {"left 0.15 s ago",
       [&] {
         r.Rig.Manager().MouseMove(500, 300);
         r.Frame(0.15);
       },
       {{Over, 255}, {Normal, 128}}},
      {"left 0.3 s ago", [&] { r.Frame(0.15); }, {{Normal, 255}}},
      {"the fade runs down while nothing draws it", [&] { r.Frame(1); }, {{Normal, 255}}},
      {"pressed during the enter fade",
       [&] {
         r.Rig.Manager().MouseMove(50, 30);
         // No frame passes between entering and pressing, so the enter fade is still at its start.
         // The pressed look replaces both halves of it at once.
         r.Rig.Manager().MouseDown(0);
       },
       {{Pressed, 255}}},
      {"left while pressed: the capture keeps it",
       [&] { r.Rig.Manager().MouseMove(500, 300); },
       {{Pressed, 255}}},
  };
  for (const auto& s : steps) {
    // The step must run before Looks, which draws the button in whatever state it finds.
    s.Do();
    EXPECT_EQ(r.Looks(b), s.Drawn) << s.Step;
  }
}

TEST(ButtonTest, SoftOffSwitchesAtOnce) {
  ButtonRig r;
  TGWidButton& b = r.Button(R"(<Widget Type="Button" Soft="0" Width="200" Height="30"/>)");
  r.Rig.Manager().MouseMove(50, 10);
  // No Frame call comes between the move and the draw: the look changes with the pointer and not
  // with time, and a single opaque quad is drawn.
  EXPECT_EQ(r.Looks(b), (Looks{{Over, 255}}));
  r.Rig.Manager().MouseMove(500, 300);
  EXPECT_EQ(r.Looks(b), (Looks{{Normal, 255}}));
}

TEST(ButtonTest, DisabledShowsItsLookOrHidesWithoutOne) {
  ButtonRig r;
  TGWidButton& b = r.Button(R"(<Widget Type="Button" Disabled="1" Width="200" Height="30"/>)");
  EXPECT_TRUE(b.Visible());
  // With a Disabled look the button stays on screen but leaves hit testing, so the click at 50, 10
  // passes it by and plays no sound.
  EXPECT_FALSE(b.HitTestable());
  EXPECT_EQ(r.Looks(b), (Looks{{Disabled, 255}}));
  r.Click(50, 10);
  EXPECT_TRUE(r.Rig.Sound->Played.empty());

  ButtonRig r2;
  TGWidButton& z = r2.Button(R"(<Widget Type="Button" Style="ZebraButtonStyle" Width="200" Height="30"/>)");
  // This style has no Disabled look, so disabling hides the button, and enabling has to make it
  // visible again.
  z.SetDisabled(true);
  EXPECT_FALSE(z.Visible());
  z.SetDisabled(true);  // unchanged: nothing
  EXPECT_FALSE(z.Visible());
  z.SetDisabled(false);
  EXPECT_TRUE(z.Visible());
  EXPECT_EQ(r2.Looks(z), (Looks{{Normal, 255}}));
}

TEST(ButtonTest, TheCaptionUsesLabelNormalInEveryStateAndZebraShiftsIt) {
  for (const bool zebra : {false, true}) {
    ButtonRig r;
    TGWidButton& b =
        r.Button(std::string(R"(<Widget Type="Button" Caption="Go" X="10" Y="20" Width="200" Height="30")") +
                 (zebra ? R"( Style="ZebraButtonStyle")" : "") + "/>");
    r.Rig.Manager().MouseMove(50, 30);
    // Cleared so that entry 0 is the hover draw and entry 1 the pressed draw.
    r.Font().Draws.clear();
    b.Draw();  // over
    r.Rig.Manager().MouseDown(0);
    b.Draw();  // pressed
    const auto& d = r.Font().Draws;
    ASSERT_EQ(d.size(), 2u);
    EXPECT_EQ(d[0].Text, "Go");
    EXPECT_EQ(d[0].X, 10);
    // The Zebra style lifts the caption by 1 while hovered, 20 to 19, and lowers it by 2 while
    // pressed, 20 to 22. Other styles leave it at the button's Y.
    EXPECT_EQ(d[0].Y, zebra ? 19 : 20);
    EXPECT_EQ(d[1].Y, zebra ? 22 : 20);
  }
  ButtonRig r;
  TGWidButton& b = r.Button(R"(<Widget Type="Button" Width="200" Height="30"/>)");
  // With no caption the font isn't called at all, not even with an empty string.
  b.Draw();
  EXPECT_TRUE(r.Font().Draws.empty());
}

TEST(ButtonTest, AClickPlaysComPressUnlessTheStyleNamesASound) {
  for (const auto& [style, sound] : {std::pair{"B", "ComPress"}, std::pair{"Ticking", "Tick"}}) {
    ButtonRig r;
    TGWidButton& b =
        r.Button(std::string(R"(<Widget Type="Button" Width="200" Height="30" Style=")") + style + "\"/>");
    int32_t clicks = 0;
    // The handler is set to show that sound and handler both run: one click gives one call and one
    // sound.
    b.OnClick = [&](TGWidget&) { ++clicks; };
    r.Click(50, 10);
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(r.Rig.Sound->Played, std::vector<std::string>{sound}) << style;
  }
}

TEST(ButtonTest, LooksOfTheWrongClassRaiseNamingThem) {
  ButtonRig r;
  // Building stays outside ErrorOf because it has to succeed: a button checks the class of its
  // looks when it draws, not when it is created.
  TGWidButton& bad = r.Button(R"(<Widget Type="Button" Style="BadLook" Width="200" Height="30"/>)");
  EXPECT_EQ(ErrorOf([&] { bad.Draw(); }),
            "TGWidgetStyle.GetVisual: Visual \"Normal\" of style \"BadLook\" is not an image visual");
  // A caption look that is no label is left out.
  ButtonRig r2;
  TGWidButton& b =
      r2.Button(R"(<Widget Type="Button" Style="BadCaption" Caption="Go" Width="200" Height="30"/>)");
  // One quad means the rectangle standing in the caption's place was not drawn either.
  EXPECT_EQ(r2.Looks(b), (Looks{{Normal, 255}}));
}

TEST(ImageTest, ImagesOfOneStyleDrawTheirOwnPictures) {
  ButtonRig r;
  auto a = r.Rig.Build(R"(<Widget Type="Image" X="5" Y="6" SeqId="pic" Frame="2"/>)");
  // Alpha is written with a decimal comma. Half of 255 rounds to the 128 expected below.
  auto b = r.Rig.Build(R"(<Widget Type="Image" X="50" Y="60" SeqId="other" Alpha="0,5"/>)");
  // Each grew to its picture.
  EXPECT_EQ(a->Width(), 40);
  EXPECT_EQ(a->Height(), 20);
  EXPECT_EQ(b->Width(), 30);
  // Both widgets use style I, so this one object serves both. Each Draw has to write its widget's
  // picture, frame and alpha into it first.
  auto& visual = static_cast<TGVisImage&>(a->Style()->GetVisual("Image"));
  // The second round draws a after b has changed the shared visual, which would show b's picture
  // or alpha leaking into a.
  for (int round = 0; round < 2; ++round) {
    r.Quads();
    a->Draw();
    EXPECT_EQ(visual.Frame, 2);
    b->Draw();
    EXPECT_EQ(visual.SeqId, "other");
    const auto q = r.Quads();
    ASSERT_EQ(q.size(), 2u);
    EXPECT_EQ(QuadCorner(q[0]), std::make_pair(5.f, 6.f));
    EXPECT_EQ(QuadSize(q[0]), std::make_pair(40.f, 20.f));
    EXPECT_EQ(q[0].at(0).Color >> 24, 255u);
    EXPECT_EQ(QuadCorner(q[1]), std::make_pair(50.f, 60.f));
    EXPECT_EQ(QuadSize(q[1]), std::make_pair(30.f, 10.f));
    EXPECT_EQ(q[1].at(0).Color >> 24, 128u);
  }
}

TEST(ImageTest, MaxWidthCutsTheDrawingNotTheWidget) {
  ButtonRig r;
  auto a = r.Rig.Build(R"(<Widget Type="Image" SeqId="pic" Width="10" MaxWidth="25" MaxHeight="15"/>)");
  // Width asks for 10 but the picture is 40 wide, so the widget grows to 40. MaxWidth 25 and
  // MaxHeight 15 then limit the quad and leave the widget's size alone.
  EXPECT_EQ(a->Width(), 40);
  EXPECT_EQ(a->Height(), 20);
  r.Quads();
  a->Draw();
  const auto q = r.Quads();
  ASSERT_EQ(q.size(), 1u);
  EXPECT_EQ(QuadSize(q[0]), std::make_pair(25.f, 15.f));
  // A new picture makes it grow again.
  auto& img = static_cast<TGWidImage&>(*a);
  img.SetSeqId("b/disabled");
  EXPECT_EQ(a->Width(), 103);
}

TEST(LabelTest, LabelsOfOneStyleDrawTheirOwnCaptionsAndColours) {
  ButtonRig r;
  auto a = r.Rig.Build(
      R"(<Widget Type="Label" X="1" Y="2" Width="100" Height="40" Caption="ab" Color="$FF00FF00"/>)");
  auto b = r.Rig.Build(R"(<Widget Type="Label" X="3" Y="4" Width="100" Height="40" Caption="cde"/>)");
  a->Draw();
  b->Draw();
  // Drawing the first label again after the second shows that the shared visual is refilled on
  // each Draw and keeps no caption from the other label.
  a->Draw();
  const auto& d = r.Font().Draws;
  ASSERT_EQ(d.size(), 3u);
  EXPECT_EQ(d[0].Text, "ab");
  EXPECT_EQ(d[0].Color, 0xFF00FF00u);
  EXPECT_EQ(d[1].Text, "cde");
  // This label sets no Color, so opaque white is its default, and the green of the label drawn
  // before it is not carried over.
  EXPECT_EQ(d[1].Color, 0xFFFFFFFFu);
  EXPECT_EQ(d[2].Text, "ab");
  EXPECT_EQ(d[2].X, 1);
  auto& l = static_cast<TGWidLabel&>(*b);
  l.SetCaption("two\nlines");
  l.AutoSize();
  // The wider line, "lines", has five glyphs of 10, which gives 50. The height is two rows of 20
  // plus 1.
  EXPECT_EQ(l.Width(), 50);
  EXPECT_EQ(l.Height(), 41);
}

// Labels and images look up their visual while being built, so the error comes out of Build. A
// button with a wrong look raises later, in Draw.
TEST(LabelTest, VisualsOfTheWrongClassRaiseNamingThem) {
  ButtonRig r;
  EXPECT_EQ(ErrorOf([&] { r.Rig.Build(R"(<Widget Type="Label" Style="BadLabel" Caption="x"/>)"); }),
            "TGWidgetStyle.GetVisual: Visual \"Label\" of style \"BadLabel\" is not a label visual");
  EXPECT_EQ(ErrorOf([&] { r.Rig.Build(R"(<Widget Type="Image" Style="BadImage"/>)"); }),
            "TGWidgetStyle.GetVisual: Visual \"Image\" of style \"BadImage\" is not an image visual");
}

}  // namespace
