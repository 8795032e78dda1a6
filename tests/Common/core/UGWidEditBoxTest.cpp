// Edit boxes over a fake font whose glyphs are 10 x 20: single-line limits,
// wrapping and CR lines, the caret keys on wrapped text, typing filters and
// the scroll bar following the caret.
#include <gtest/gtest.h>

#include "UGVisual.h"
#include "UGWidEditBox.h"
#include "WidgetArtRig.h"

namespace {

// Builds edit boxes from XML and drives their content widget with characters and key codes, then
// checks text, caret and scroll position. Box places an edit box in a new root and returns its
// inner content, which holds Text, Caret and TopLine, while the outer box owns the layout and the
// scroll bar. Type and Key call the content directly and pass along the manager's Input, so no
// focus is needed. With glyphs 10 wide and 20 high, the content size given to Box fixes how many
// characters and lines fit.
const std::string kStyles = R"(<WidgetStyle Name="T" DefaultWidget="TestWidget"/>
  <WidgetStyle Name="Arrow"><Visual Name="Normal" Type="Image" SeqId="up"/>
    <Visual Name="Over" Type="Image" SeqId="up"/><Visual Name="Pressed" Type="Image" SeqId="up"/></WidgetStyle>
  <WidgetStyle Name="Knob"><Visual Name="Normal" Type="Image" SeqId="knob"/>
    <Visual Name="Over" Type="Image" SeqId="knob"/><Visual Name="Pressed" Type="Image" SeqId="knob"/></WidgetStyle>
  <WidgetStyle Name="Bar">
    <InnerStyle InnerWidget="ScrollUp" Style="Arrow"/><InnerStyle InnerWidget="ScrollDown" Style="Arrow"/>
    <InnerStyle InnerWidget="Slider" Style="Knob"/><Visual Name="Background" Type="Image" SeqId="up"/></WidgetStyle>
  <WidgetStyle Name="Text"><Visual Name="Item" Type="Label" Font="fixed"/>
    <Visual Name="TextCursor" Type="SolidRect"/></WidgetStyle>
  <WidgetStyle Name="Picky"><Visual Name="Item" Type="Label" Font="abc"/>
    <Visual Name="TextCursor" Type="SolidRect"/></WidgetStyle>
  <WidgetStyle Name="Edit" DefaultWidget="EditBox"><InnerStyle InnerWidget="VScrollBar" Style="Bar"/>
    <InnerStyle InnerWidget="Content" Style="Text"/>
    <Visual Name="Background" Type="Rect" SeqId="up" Left="2" Top="3" Right="4" Bottom="5"/></WidgetStyle>
  <WidgetStyle Name="PickyEdit"><InnerStyle InnerWidget="VScrollBar" Style="Bar"/>
    <InnerStyle InnerWidget="Content" Style="Picky"/>
    <Visual Name="Background" Type="Rect" SeqId="up" Left="2" Top="3" Right="4" Bottom="5"/></WidgetStyle>
  <ResourceSet Name="NoFonts"><Include ResType="TestSeqPool"/></ResourceSet>)";

// Ends a line inside Text and is stored there as a character. The layouts write it as &#13;.
constexpr char CR = 13;

// Rig with two fonts: "fixed" for ordinary boxes and "abc", which has glyphs for those three
// letters alone and makes the missing glyph case possible.
struct EditRig : testsupport::ArtGuiRig {
  EditRig()
      : ArtGuiRig(testsupport::FakePool("art", {{"up", 16, 16, 1}, {"knob", 10, 10, 1}}) +
                      testsupport::FakeFontXml("fixed") + testsupport::FakeFontXml("abc", "abc"),
                  kStyles) {
    UGVisual::RegisterClasses();
    auto& classes = UGWidget::WidgetClasses();
    for (const TGWidgetClass* c : {&TGWidScrollBar::Class, &TGWidEditBoxContent::Class, &TGWidEditBox::Class})
      if (std::find(classes.begin(), classes.end(), c) == classes.end()) TGWidget::RegisterWidgetClass(*c);
  }
  // A box whose content is ContentW x ContentH (margins 2, 3, 4, 5, the bar 16 wide).
  TGWidEditBoxContent& Box(double ContentW, double ContentH, const std::string& Attrs = "") {
    // The outer size is the content plus its surroundings: 2 + 4 + 16 = 22 across for margins and
    // bar, 3 + 5 = 8 down. A content of 200 x 60 needs a box of 222 x 68.
    auto root = Rig.Build(R"(<Widget Type="TestWidget" Name="Root" Hit="0" Width="800" Height="600">)"
                          "<Widget Type=\"EditBox\" Width=\"" +
                          UGUtils::FloatToText(ContentW + 22) + "\" Height=\"" +
                          UGUtils::FloatToText(ContentH + 8) + "\" " + Attrs + "/></Widget>");
    // The address is taken before ownership moves to the application. Moving the pointer leaves
    // the widget where it is, so r stays usable.
    TGWidget* r = root.get();
    Rig.App->SetRootWidget(std::move(root));
    EditBox = static_cast<TGWidEditBox*>(&r->Child(0));
    return *EditBox->Content;
  }
  // Sends characters through KeyPress, where the typing filters apply. Editing and caret keys go
  // through KeyDown instead, see Key.
  void Type(TGWidEditBoxContent& C, const std::string& S) {
    for (char ch : S) C.KeyPress(ch, Rig.Manager().Input);
  }
  void Key(TGWidEditBoxContent& C, uint16_t K, int Times = 1) {
    for (int i = 0; i < Times; ++i) C.KeyDown(K, Rig.Manager().Input);
  }
  TGWidEditBox* EditBox = nullptr;
};

using Lines = std::vector<std::string>;

TEST(EditBoxTest, TheBoxLaysOutItsPartsInsideTheMargins) {
  EditRig r;
  TGWidEditBoxContent& c = r.Box(200, 60, R"(ScrollBarVisible="0")");
  EXPECT_EQ(c.X, 2);
  EXPECT_EQ(c.Y, 3);
  EXPECT_EQ(c.Width(), 200) << "the hidden bar's width stays reserved";
  // 60 high over rows of 20 gives 3 lines.
  EXPECT_EQ(c.VisibleLines, 3);
  // The bar starts at 202, exactly where the content ends, 2 + 200.
  EXPECT_EQ(r.EditBox->ScrollBar->X, 222 - 16 - 4);
  EXPECT_FALSE(r.EditBox->ScrollBar->Visible());
}

TEST(EditBoxTest, SingleLineLimits) {
  EditRig r;
  TGWidEditBoxContent& c = r.Box(200, 20, R"(MaxSize="5")");
  r.Type(c, "abcdefg");
  // MaxSize 5 drops the sixth and seventh characters and keeps what was typed before them.
  EXPECT_EQ(c.Text, "abcde");
  EXPECT_EQ(c.Caret, 5);
  TGWidEditBoxContent& d = r.Box(200, 20, std::string("Data=\"ab&#13;cd\""));
  // A CR arriving through Data is taken out and the rest is joined, so one line stays one line.
  EXPECT_EQ(d.Text, "abcd");
  r.Type(d, std::string(1, CR));
  EXPECT_EQ(d.Text, "abcd") << "CR is no character of a single line";
  d.SetText("abcdefghijklmnopqrstuvwxyz");
  // 200 over 10 leaves room for 20 glyphs, a to t.
  EXPECT_EQ(d.Text, "abcdefghijklmnopqrst") << "cut to one line of 200";
}

TEST(EditBoxTest, MultiLineSplitsAtCrAndWraps) {
  EditRig r;
  TGWidEditBoxContent& c = r.Box(50, 60, R"(Multiline="1")");
  EXPECT_EQ(c.SplitLines("ab\rcd"), (Lines{"ab", "cd"}));
  // A CR at the end opens one more, empty line, which the caret needs after Enter. Empty text
  // gives no lines at all, not one empty line.
  EXPECT_EQ(c.SplitLines("ab\r"), (Lines{"ab", ""}));
  EXPECT_EQ(c.SplitLines(""), Lines{});
  // A width of 50 holds five glyphs, so the sixth starts a new line without any CR in the text.
  EXPECT_EQ(c.SplitLines("abcdefg"), (Lines{"abcde", "fg"}));
  r.Type(c, "ab\r");
  EXPECT_EQ(c.Text, "ab\r");
  // The pair is line and column, both from 0.
  EXPECT_EQ(c.CaretPosition(), std::make_pair(1, 0));
}

TEST(EditBoxTest, CaretKeysOnWrappedText) {
  EditRig r;
  TGWidEditBoxContent& c = r.Box(50, 60, R"(Multiline="1" Data="abcdefghij")");  // "abcde" "fghij"
  // The caret is set afresh for each row, so the rows don't depend on each other. Offset 7 is
  // column 2 of the second line, which starts at 5. Home goes back to 0 because a wrap starts no
  // paragraph. Up gives 5, not column 2 of the line above, and Down from column 0 gives 5 + 1 = 6.
  // None of these keys may change the text.
  const struct {
    const char* Step;
    int32_t From;
    uint16_t Key;
    int32_t To;
  } steps[] = {
      {"Home goes to the paragraph's start", 7, 36, 0},
      {"Up stops at the wrap", 7, 38, 5},
      {"Up on line 0", 3, 38, 3},
      {"Down lands one into the next line", 0, 40, 6},
      {"Down on the last line", 7, 40, 7},
      {"End keeps to the line", 1, 35, 5},
      {"Left at the start", 0, 37, 0},
      {"Right at the end", 10, 39, 10},
      {"Backspace at the start", 0, 8, 0},
      {"Delete at the end", 10, 46, 10},
  };
  for (const auto& s : steps) {
    c.Caret = s.From;
    r.Key(c, s.Key);
    EXPECT_EQ(c.Caret, s.To) << s.Step;
    EXPECT_EQ(c.Text, "abcdefghij") << s.Step;
  }
  c.Caret = 3;
  // Backspace at 3 removes c and moves the caret to 2. Delete then removes d, now at 2, and leaves
  // the caret there.
  r.Key(c, 8);
  r.Key(c, 46);
  EXPECT_EQ(c.Text, "abefghij");
  EXPECT_EQ(c.Caret, 2);
}

TEST(EditBoxTest, TypingFilters) {
  EditRig r;
  TGWidEditBoxContent& c = r.Box(200, 20, R"(ValidSymbols="0123456789")");
  r.Type(c, "a1b2");
  EXPECT_EQ(c.Text, "12");
  TGWidEditBoxContent& all = r.Box(200, 20);
  r.Type(all, "\xE0\x1F");  // a Cyrillic letter, a control code
  EXPECT_EQ(all.Text, "\xE0");
  // PickyEdit draws its content with the "abc" font. A character the font can't draw is refused
  // even though no ValidSymbols are set.
  auto root = r.Rig.Build(R"(<Widget Type="EditBox" Style="PickyEdit" Width="222" Height="28"/>)");
  TGWidEditBoxContent& picky = *static_cast<TGWidEditBox&>(*root).Content;
  r.Type(picky, "abcd");
  EXPECT_EQ(picky.Text, "abc") << "no glyph for d";
}

TEST(EditBoxTest, TheBarFollowsTheCaretAndBack) {
  EditRig r;
  TGWidEditBoxContent& c =
      r.Box(50, 60, "Multiline=\"1\" Data=\"0&#13;1&#13;2&#13;3&#13;4&#13;5&#13;6&#13;7&#13;8&#13;9\"");
  TGWidScrollBar& bar = *r.EditBox->ScrollBar;
  r.Key(c, 40, 5);
  // Ten lines with 3 visible leave 7 possible scroll steps.
  EXPECT_EQ(bar.GetMax(), 7);
  EXPECT_EQ(c.CaretPosition().first, 5);
  // The view scrolls just far enough to keep the caret's line at the bottom: 5 - 3 + 1 = 3.
  EXPECT_EQ(c.TopLine, 3);
  EXPECT_NEAR(bar.GetValue(), 3, 1e-9);
  bar.SetValue(1);
  // Calls the handler by hand to carry the new value from the bar back to TopLine.
  bar.OnChange(bar);
  EXPECT_EQ(c.TopLine, 1);
  c.SetText("short");
  // One line fits, so the range shrinks to 0 and the old value must go with it.
  EXPECT_EQ(bar.GetMax(), 0);
  EXPECT_EQ(bar.GetValue(), 0);
}

// A set without the font frees it; the box finds the new one when the
// font comes back, and never measures with the freed one.
TEST(EditBoxTest, TheFontIsLookedUpAgainAfterTheResourcesChange) {
  EditRig r;
  TGWidEditBoxContent& c = r.Box(200, 60, R"(Multiline="1")");
  TGResManager& res = *r.Rig.App->Resources;
  EXPECT_EQ(&c.Font(), &res.GetFont("fixed"));
  // This set includes the sequence pool but no font. Going back to Art gives a font object that
  // may have a new address, so the content is compared with what the manager returns now.
  res.SetResourceSet("NoFonts");
  res.SetResourceSet("Art");
  EXPECT_EQ(&c.Font(), &res.GetFont("fixed"));
  r.Type(c, "abc");
  EXPECT_EQ(c.Text, "abc");
  EXPECT_EQ(c.SplitLines("abc"), Lines{"abc"});
}

}  // namespace
