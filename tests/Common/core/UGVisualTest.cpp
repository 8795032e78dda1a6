// Style visuals on the recording device with in-memory art: the pieces a
// nine-slice frame draws (at its sprite's size, wider and cut, without an
// inner tile), label lines, alignment, clipping to the box and measuring,
// the image's own clock, the animotion visual, the registry and the rule
// that no visual looks anything up before it draws.
#include <gtest/gtest.h>

#include <cmath>

#include "CoreErrors.h"
#include "DeviceRigs.h"
#include "FakeArt.h"
#include "GuiRig.h"
#include "UGResManager.h"
#include "UGTimer.h"
#include "UGVisual.h"

namespace {

using testsupport::ErrorOf;
using testsupport::TexturedVertex;

// A recording device, art of a few sequences and the fixed-width font, and
// the context visuals are made with.
struct Rig : testsupport::RecordingRig {
  std::unique_ptr<testsupport::FakeArt> Art;
  TGTimer Timer{1.0};
  TGVisualContextRec Context;

  Rig() {
    Dev->Initialize({});
    Dev->BeginFrame();
    Rec().KeepVertices = true;
    Art = std::make_unique<testsupport::FakeArt>(
        *Dev, testsupport::FakePool("art", {{"frame", 40, 30, 1}, {"tiny", 10, 10, 1}, {"anim", 40, 20, 8}}) +
                  testsupport::FakeFontXml("fixed"));
    UGVisual::RegisterClasses();
    Context.InterfaceTimer = &Timer;
    Context.Resources = Art->Manager.get();
    Context.Device = Dev.get();
  }
  std::unique_ptr<TGVisual> Make(const std::string& Xml) {
    return TGVisual::CreateFromXML(Context, UGXML::LoadXML(Xml));
  }
  template <class T>
  std::unique_ptr<T> MakeAs(const std::string& Xml) {
    std::unique_ptr<TGVisual> v = Make(Xml);
    T* t = dynamic_cast<T*>(v.get());
    EXPECT_NE(t, nullptr) << Xml;
    if (!t) return nullptr;
    (void)v.release();
    return std::unique_ptr<T>(t);
  }
  std::vector<std::vector<TexturedVertex>> Quads() { return testsupport::TakeDrawn<TexturedVertex>(Rec()); }
  std::vector<testsupport::FakeFont::DrawRec> TakeText() {
    return std::exchange(Art->Font("fixed").Draws, {});
  }
};

// One drawn piece of a sprite: its source rectangle within the sprite and
// where its top-left corner landed, as "sl,st,sr,sb@x;y".
std::string Piece(const std::vector<TexturedVertex>& Q, const TGSprite& S) {
  const TGSpriteFragment f = S.GetFragment(0);
  const double tw = S.Pack->TextureWidth, th = S.Pack->TextureHeight;
  auto src = [](double T, double Size, int32_t PageStart) {
    return UGUtils::IntToStr(int64_t(std::lround(T * Size)) - PageStart);
  };
  // The strip runs bottom-left, bottom-right, top-left, top-right, half a
  // pixel up and left of the drawing position.
  return src(Q[2].U, tw, f.PageLeft) + "," + src(Q[2].V, th, f.PageTop) + "," + src(Q[1].U, tw, f.PageLeft) +
         "," + src(Q[1].V, th, f.PageTop) + "@" + UGUtils::FloatToText(Q[2].X + 0.5) + ";" +
         UGUtils::FloatToText(Q[2].Y + 0.5);
}

// ------------------------------------------------------------ nine-slice

TEST(VisRectTest, NineSlicePieces) {
  // "frame" is 40 x 30; margins L 5, T 6, R 7, B 8 leave an inner tile of
  // 28 x 16. The box is at (100, 200).
  const struct {
    double W, H;
    std::vector<std::string> Pieces;
  } cases[] = {
      // At the sprite's size: four corners, one centre tile, one tile per edge.
      {40,
       30,
       {"0,0,5,6@100;200", "33,0,40,6@133;200", "33,22,40,30@133;222", "0,22,5,30@100;222",  //
        "5,6,33,22@105;206",                                                                 //
        "5,0,33,6@105;200", "5,22,33,30@105;222",                                            //
        "0,6,5,22@100;206", "33,6,40,22@133;206"}},
      // Wider and taller: the inner area 88 x 20 (from the size rounded half
      // to even) takes three whole columns and one of 4, one whole row and
      // one of 4.
      {100.5,
       34,
       {"0,0,5,6@100;200",   "33,0,40,6@193,5;200",  "33,22,40,30@193,5;226", "0,22,5,30@100;226",
        "5,6,33,22@105;206", "5,6,33,22@133;206",    "5,6,33,22@161;206",     "5,6,9,22@189;206",  //
        "5,6,33,10@105;222", "5,6,33,10@133;222",    "5,6,33,10@161;222",     "5,6,9,10@189;222",  //
        "5,0,33,6@105;200",  "5,22,33,30@105;226",   "5,0,33,6@133;200",      "5,22,33,30@133;226",
        "5,0,33,6@161;200",  "5,22,33,30@161;226",   "5,0,9,6@189;200",       "5,22,9,30@189;226",  //
        "0,6,5,22@100;206",  "33,6,40,22@193,5;206", "0,6,5,10@100;222",      "33,6,40,10@193,5;222"}},
  };
  for (const auto& k : cases) {
    Rig r;
    auto v = r.Make(R"(<Visual Type="Rect" SeqId="frame" Left="5" Top="6" Right="7" Bottom="8"/>)");
    v->Draw(100, 200, k.W, k.H);
    const TGSprite& s = r.Art->Manager->GetSeq("frame").GetFrame(0);
    std::vector<std::string> got;
    for (const auto& q : r.Quads()) got.push_back(Piece(q, s));
    EXPECT_EQ(got, k.Pieces) << k.W;
    EXPECT_EQ(v->GetMargins(), (TGRect{6, 5, 7, 8}));
  }
}

TEST(VisRectTest, SpriteWithoutInnerPartDrawsNoTilesAlongThatAxis) {
  Rig r;
  // "tiny" is 10 x 10: no inner column (5 + 6 > 10), inner rows of 6.
  auto v = r.Make(R"(<Visual Type="Rect" SeqId="tiny" Left="5" Top="2" Right="6" Bottom="2"/>)");
  v->Draw(0, 0, 50, 20);
  const TGSprite& s = r.Art->Manager->GetSeq("tiny").GetFrame(0);
  std::vector<std::string> got;
  for (const auto& q : r.Quads()) got.push_back(Piece(q, s));
  // The corners, then only the left and right edges (16 high: 6, 6 and 4).
  EXPECT_EQ(got, (std::vector<std::string>{"0,0,5,2@0;0", "4,0,10,2@44;0", "4,8,10,10@44;18", "0,8,5,10@0;18",
                                           "0,2,5,8@0;2", "4,2,10,8@44;2", "0,2,5,8@0;8", "4,2,10,8@44;8",
                                           "0,2,5,6@0;14", "4,2,10,6@44;14"}));
  // No inner part either way: the corners alone.
  auto flat = r.Make(R"(<Visual Type="Rect" SeqId="tiny" Left="5" Top="5" Right="5" Bottom="5"/>)");
  flat->Draw(0, 0, 300, 300);
  EXPECT_EQ(r.Quads().size(), 4u);
}

TEST(VisRectTest, MinSizeIsTheSpriteUnlessBothMinimaAreSet) {
  Rig r;
  float w = 0, h = 0;
  r.Make(R"(<Visual Type="Rect" SeqId="frame" MinWidth="12"/>)")->GetMinSize(w, h);
  EXPECT_EQ(w, 40);
  EXPECT_EQ(h, 30);
  r.Make(R"(<Visual Type="Rect" SeqId="frame" MinWidth="12" MinHeight="3,5"/>)")->GetMinSize(w, h);
  EXPECT_EQ(w, 12);
  EXPECT_EQ(h, 3.5);
}

// --------------------------------------------------------------- labels

TEST(VisLabelTest, SplitLines) {
  // The font is 10 units a character.
  const struct {
    const char* Text;
    bool Wrap;
    double Width;
    std::vector<std::string> Lines;
  } cases[] = {
      {"abc def", true, 40, {"abc ", "def"}},
      {"abc def", true, 39, {"", "a", "bc ", "def"}},
      {"abcdef", true, 25, {"", "a", "b", "c", "d", "ef"}},  // a word wider than the box, per character
      {"abc def", false, 10, {"abc def"}},                   // without wrap only breaks split
      {"ab\r\ncd", false, 100, {"ab", "", "cd"}},
      {"ab\ncd\r", false, 100, {"ab", "cd", ""}},
      {"abc\ndef gh", true, 40, {"abc", "def ", "gh"}},  // a break counts as a blank while wrapping
      {"ab cd ef", true, 60, {"ab cd ", "ef"}},
      {"", true, 10, {""}},
  };
  Rig r;
  auto l = r.MakeAs<TGVisLabel>(R"(<Visual Type="Label" Font="fixed"/>)");
  for (const auto& k : cases) {
    l->WordWrap = k.Wrap;
    EXPECT_EQ(l->SplitLines(k.Text, k.Width), k.Lines) << k.Text << " in " << k.Width;
  }
}

TEST(VisLabelTest, LinesAlignedShortenedAndDrawnOnlyWhollyInside) {
  const struct {
    const char* Attrs;
    const char* Caption;
    bool Wrap;
    double Spacing, W, H;
    std::vector<std::string> Drawn;  // "text@x,y"; the box is at (10, 100)
  } cases[] = {
      {"", "ab\rcd", false, 1, 100, 50, {"ab@10,100", "cd@10,120"}},
      {"", "ab\rcd", false, 1.5, 100, 50, {"ab@10,100", "cd@10,130"}},
      // Centred: 50.5 rounds to 50, 51.5 to 52 (halves to even).
      {R"(HAlign="Center")", "abcdefghij", false, 1, 201, 20, {"abcdefghij@60,100"}},
      {R"(HAlign="Center")", "abcdefghij", false, 1, 203, 20, {"abcdefghij@62,100"}},
      {R"(HAlign="Right")", "ab", false, 1, 55, 20, {"ab@45,100"}},
      // Too wide without wrap: cut from the end until it fits.
      {R"(HAlign="Right")", "abcdef", false, 1, 35, 20, {"abc@15,100"}},
      // No room at all: cut to an empty line, not past it.
      {"", "ab", false, 1, -1, 20, {"@10,100"}},
      // The third line would end at 160, below the box.
      {"", "a\rb\rc", false, 1, 50, 50, {"a@10,100", "b@10,120"}},
      // Middle: 30 - 60 gives -15 (halves to even), so the first line starts
      // above the box and the third ends below it.
      {R"(VAlign="Middle")", "a\rb\rc", false, 1, 50, 30, {"b@10,105"}},
      {R"(VAlign="Middle")", "a\rb", false, 1, 50, 41, {"a@10,100", "b@10,120"}},
      {R"(VAlign="Bottom")", "a", false, 1, 50, 50.4, {"a@10,130"}},
      {R"(HAlign="Center" VAlign="Bottom")", "abc def", true, 1, 40, 45, {"abc @10,105", "def@15,125"}},
  };
  for (const auto& k : cases) {
    Rig r;
    auto l = r.MakeAs<TGVisLabel>(std::string(R"(<Visual Type="Label" Font="fixed" Color="$80112233" )") +
                                  k.Attrs + "/>");
    l->Caption = k.Caption;
    l->WordWrap = k.Wrap;
    l->Spacing = k.Spacing;
    l->Draw(10, 100, k.W, k.H);
    std::vector<std::string> got;
    for (const auto& d : r.TakeText()) {
      got.push_back(d.Text + "@" + UGUtils::FloatToText(d.X) + "," + UGUtils::FloatToText(d.Y));
      EXPECT_EQ(d.Color, 0x80112233u);
    }
    EXPECT_EQ(got, k.Drawn) << k.Attrs << " " << k.Caption;
  }
}

TEST(VisLabelTest, MeasureText) {
  Rig r;
  auto l = r.MakeAs<TGVisLabel>(R"(<Visual Type="Label" Font="fixed"/>)");
  l->Caption = "ab\rcde";
  double w = -1, h = -1;
  l->MeasureText(100, w, h);
  EXPECT_EQ(w, 30);
  EXPECT_EQ(h, 41);  // two lines of 20 and one spacing
  l->Spacing = 3;
  l->WordWrap = true;
  l->Caption = "abc def gh";
  l->MeasureText(40, w, h);  // "abc ", "def ", "gh"
  EXPECT_EQ(w, 40);
  EXPECT_EQ(h, 66);
  l->Caption = "";
  l->MeasureText(40, w, h);
  EXPECT_EQ(w, 0);
  EXPECT_EQ(h, 0);
}

TEST(VisLabelTest, AlignmentNamesAndErrors) {
  Rig r;
  const char* hs[] = {"Left", "Center", "Right"};
  const char* vs[] = {"Top", "Middle", "Bottom"};
  for (int32_t i = 0; i < 3; ++i) {
    EXPECT_EQ(TGVisLabel::HAlignFromString(hs[i]), i);
    EXPECT_EQ(TGVisLabel::VAlignFromString(vs[i]), i);
  }
  auto l = r.MakeAs<TGVisLabel>(R"(<Visual Type="Label"/>)");
  EXPECT_EQ(l->HAlign, TGVisLabel::haLeft);
  EXPECT_EQ(l->VAlign, TGVisLabel::vaTop);
  EXPECT_EQ(l->Color, 0xFFFFFFFFu);
  EXPECT_EQ(l->Spacing, 1.0);
  EXPECT_FALSE(l->WordWrap);
  EXPECT_EQ(ErrorOf([&] { r.Make(R"(<Visual Type="Label" HAlign="center"/>)"); }),
            "TGVisLabel.HAlignFromString: Invalid HAlign: \"center\"");
  EXPECT_EQ(ErrorOf([&] { r.Make(R"(<Visual Type="Label" VAlign="Center"/>)"); }),
            "TGVisLabel.VAlignFromString: Invalid VAlign: \"Center\"");
}

// --------------------------------------------------------------- images

TEST(VisImageTest, OwnClockPicksTheFrame) {
  Rig r;
  auto img = r.MakeAs<TGVisImage>(R"(<Visual Type="Image" SeqId="anim" FPS="10"/>)");
  r.Timer.Delta = 0.25;
  img->Draw(0, 0, 100, 100);
  EXPECT_EQ(img->Frame, 2);  // Round(2.5), halves to even
  EXPECT_EQ(img->FrameCount, 8);
  // Two widgets of the style draw it in one frame: the clock runs twice.
  img->Draw(0, 0, 100, 100);
  img->Draw(0, 0, 100, 100);
  EXPECT_DOUBLE_EQ(img->Time, 0.75);
  EXPECT_EQ(img->Frame, 0);  // Round(7.5) = 8, wrapped
  // The frame drawn is the one picked.
  const TGSprite& f0 = r.Art->Manager->GetSeq("anim").GetFrame(0);
  EXPECT_EQ(Piece(r.Quads().back(), f0), "0,0,40,20@0;0");
  // A clock outside a day starts again.
  for (double t : {86400.0, -1.0}) {
    img->Time = t;
    img->Draw(0, 0, 100, 100);
    EXPECT_EQ(img->Time, 0) << t;
  }
  // Without FPS the frame is the one written.
  img->FPS = 0;
  img->Frame = 5;
  img->Draw(0, 0, 100, 100);
  EXPECT_EQ(img->Frame, 5);
}

TEST(VisImageTest, ScaledFadedAndClippedToTheBox) {
  Rig r;
  auto img =
      r.MakeAs<TGVisImage>(R"(<Visual Type="Image" SeqId="anim" Alpha="0,5" ScaleX="2" ScaleY="0,5"/>)");
  img->Draw(10, 20, 30, 100);  // 30 of the sprite's 40 columns, all 20 rows
  const auto q = r.Quads();
  ASSERT_EQ(q.size(), 1u);
  EXPECT_EQ(q[0][2].X + 0.5f, 10);
  EXPECT_EQ(q[0][2].Y + 0.5f, 20);
  EXPECT_EQ(q[0][1].X + 0.5f, 70);
  EXPECT_EQ(q[0][1].Y + 0.5f, 30);
  EXPECT_EQ(q[0][0].Color, 0x80FFFFFFu);  // Round(127.5)

  // Fully faded or without a sequence: nothing, and the clock stands.
  img->Alpha = 0;
  img->Draw(0, 0, 100, 100);
  img->Alpha = 1;
  img->SetSeqId("");
  const double t = img->Time;
  r.Timer.Delta = 1;
  img->Draw(0, 0, 100, 100);
  EXPECT_TRUE(r.Quads().empty());
  EXPECT_EQ(img->Time, t);

  float w = 0, h = 0;
  r.Make(R"(<Visual Type="Image" MinWidth="7" MinHeight="9"/>)")->GetMinSize(w, h);
  EXPECT_EQ(w, 7);
  EXPECT_EQ(h, 9);
  img->SetSeqId("tiny");
  img->GetMinSize(w, h);
  EXPECT_EQ(w, 10);
  EXPECT_EQ(h, 10);
}

// ------------------------------------------------- rectangles, animotions

TEST(VisSolidRectTest, FillsTheBoxInItsColour) {
  Rig r;
  auto v = r.Make(R"(<Visual Type="SolidRect" Color="$7F102030"/>)");
  v->Draw(5, 6, 20, 10);
  const auto q = testsupport::TakeDrawn<testsupport::ColoredVertex>(r.Rec());
  ASSERT_EQ(q.size(), 1u);
  EXPECT_EQ(q[0][2].X + 0.5f, 5);
  EXPECT_EQ(q[0][2].Y + 0.5f, 6);
  EXPECT_EQ(q[0][1].X + 0.5f, 25);
  EXPECT_EQ(q[0][1].Y + 0.5f, 16);
  EXPECT_EQ(q[0][0].Color, 0x7F102030u);
  EXPECT_EQ(v->GetMargins(), (TGRect{0, 0, 0, 0}));
}

TEST(VisAnimotionTest, ChannelZeroFollowsTheBoxAndRunsOnTheInterfaceTimer) {
  Rig r;
  auto v = r.MakeAs<TGVisAnimotion>(R"(<Visual Type="Animotion">
      <Channel Id="0"/>
      <Channel Id="1" Parent="0" X="2" SeqId="tiny" Pivot="LeftTop"><Segment Type="Motion" Length="2"/></Channel>
    </Visual>)");
  r.Timer.Delta = 0.5;
  v->Animotion->SetVisible(false);
  v->Draw(30, 40, 1, 1);  // advances while invisible
  EXPECT_TRUE(r.Quads().empty());
  v->Animotion->SetVisible(true);
  v->Draw(30, 40, 1, 1);
  EXPECT_DOUBLE_EQ(v->Animotion->Channel(1)->GetTime(), 1.0);
  const auto q = r.Quads();
  ASSERT_EQ(q.size(), 1u);
  EXPECT_EQ(q[0][2].X + 0.5f, 32);
  EXPECT_EQ(q[0][2].Y + 0.5f, 40);
}

// ------------------------------------------------ registry and look-ups

TEST(VisualRegistryTest, FiveClassesInOrderAndNoLookupBeforeDrawing) {
  // Every visual names art and fonts that no active set holds, as the
  // styles are read at start-up before the first set.
  testsupport::GuiRig rig(R"(<WidgetStyle Name="All">
      <Visual Type="Rect" Name="r" SeqId="ui/frame"/>
      <Visual Type="SolidRect" Name="s" Color="$FF000000"/>
      <Visual Type="Label" Name="l" Font="12px" Caption="x"/>
      <Visual Type="Image" Name="i" SeqId="ui/pic" FPS="5"/>
      <Visual Type="Animotion" Name="a"><Channel SeqId="ui/spark"/></Visual>
    </WidgetStyle>)");
  const char* names[] = {"Rect", "SolidRect", "Label", "Image", "Animotion"};
  std::vector<std::string> order;
  for (const TGVisualClass* c : UGVisual::VisualClasses())
    for (const char* n : names)
      if (c->TypeName == std::string(n)) order.push_back(n);
  EXPECT_EQ(order, std::vector<std::string>(std::begin(names), std::end(names)));
  UGVisual::RegisterClasses();  // again: nothing added
  EXPECT_EQ(std::count(UGVisual::VisualClasses().begin(), UGVisual::VisualClasses().end(), &TGVisRect::Class),
            1);
  EXPECT_EQ(&TGVisual::LookupClass("Image"), &TGVisImage::Class);

  const TGWidgetStyle& s = rig.App->StyleManager->GetWidgetStyle("All");
  ASSERT_EQ(s.Visuals.size(), 5u);
  EXPECT_NE(dynamic_cast<TGVisRect*>(&s.GetVisual("r")), nullptr);
  EXPECT_NE(dynamic_cast<TGVisSolidRect*>(&s.GetVisual("s")), nullptr);
  EXPECT_NE(dynamic_cast<TGVisLabel*>(&s.GetVisual("l")), nullptr);
  EXPECT_NE(dynamic_cast<TGVisImage*>(&s.GetVisual("i")), nullptr);
  EXPECT_NE(dynamic_cast<TGVisAnimotion*>(&s.GetVisual("a")), nullptr);
  // The look-ups fail at the first drawing.
  EXPECT_EQ(ErrorOf([&] { s.GetVisual("r").Draw(0, 0, 10, 10); }),
            "TGResManager.GetSeq: Sequence \"ui/frame\" not found");
  EXPECT_EQ(ErrorOf([&] { s.GetVisual("i").Draw(0, 0, 10, 10); }),
            "TGResManager.GetSeq: Sequence \"ui/pic\" not found");
  EXPECT_EQ(ErrorOf([&] { s.GetVisual("a").Draw(0, 0, 10, 10); }),
            "TGResManager.GetSeq: Sequence \"ui/spark\" not found");
  EXPECT_EQ(ErrorOf([&] { s.GetVisual("l").Draw(0, 0, 10, 10); }),
            "TGResManager.GetItem: Font \"12px\" not found");
  s.GetVisual("s").Draw(0, 0, 10, 10);
}

}  // namespace
