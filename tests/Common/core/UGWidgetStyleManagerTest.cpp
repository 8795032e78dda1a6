// Widget styles read from the configuration: first matches, the first sound
// element only, inner styles resolved against earlier styles, visual look-ups.
#include <gtest/gtest.h>

#include "CoreErrors.h"
#include "GuiRig.h"
#include "TestSupport.h"
#include "UGWidgetStyleManager.h"

namespace {

using testsupport::ErrorOf;

// Checks how a style manager answers look-ups and how a bad configuration makes it fail. Styles
// registers the GUI test classes, wraps the given elements with GuiConfig, parses the result and
// builds a manager from a context in which it sets just Config. One test queries a valid set of
// styles by index, name and default widget; the other sends faulty bodies through the same helper
// and compares the error that comes out of it.
std::unique_ptr<TGWidgetStyleManager> Styles(const std::string& Body) {
  testsupport::RegisterGuiTestClasses();
  TGVisualContextRec context;
  context.Config = UGXML::LoadXML(testsupport::GuiConfig(Body));
  return std::make_unique<TGWidgetStyleManager>(context);
}

TEST(WidgetStyleManager, LookUpsTakeTheFirstExactMatch) {
  const auto m = Styles(
      "<WidgetStyle Name=\"A\" DefaultWidget=\"Button\">"
      "  <Sound OnClick=\"c1\" OnMouseEnter=\"e1\"/><Sound OnClick=\"c2\" OnMouseEnter=\"e2\" "
      "OnMouseLeave=\"l2\"/>"
      "  <Visual Type=\"TestVisual\" Name=\"Back\" MinWidth=\"3,5\" MinHeight=\"4\"/>"
      "  <Visual Type=\"TestVisual\" Name=\"Back\"/><Visual Type=\"TestVisual\" Name=\"Text\"/>"
      "</WidgetStyle>"
      "<WidgetStyle Name=\"A\" DefaultWidget=\"Label\"/>"
      "<WidgetStyle Name=\"B0\"/>"
      "<WidgetStyle Name=\"B\" DefaultWidget=\"Button\">"
      "  <InnerStyle InnerWidget=\"Slider\" Style=\"A\"/><InnerStyle InnerWidget=\"Slider\" Style=\"B0\"/>"
      "  <InnerStyle InnerWidget=\"Track\" Style=\"B0\"/>"
      "</WidgetStyle>");
  // Styles sharing a name are all kept: index 0 is A for Button, 1 is A for Label, 2 is B0 and 3
  // is B.
  ASSERT_EQ(m->Count(), 4);
  TGWidgetStyle& a = m->GetStyle(0);
  // Compares addresses, since styles 0 and 1 are both called A and a comparison of names would
  // accept either.
  EXPECT_EQ(&m->GetWidgetStyle("A"), &a);
  EXPECT_EQ(&m->GetWidgetStyle("B"), &m->GetStyle(3));
  // Styles 0 and 3 both claim Button; the earlier one wins.
  EXPECT_EQ(&m->GetDefaultWidgetStyle("Button"), &a);
  // The second A cannot be reached by its name, but its default widget still leads to it.
  EXPECT_EQ(&m->GetDefaultWidgetStyle("Label"), &m->GetStyle(1));
  EXPECT_EQ(m->GetStyle(1).DefaultWidget, "Label");
  EXPECT_EQ(m->GetStyle(2).DefaultWidget, "");

  // The first Sound element only, missing names empty.
  const TGStyleSound s = a.GetSound();
  EXPECT_EQ(s.OnClick, "c1");
  EXPECT_EQ(s.OnMouseEnter, "e1");
  // The second Sound element does set OnMouseLeave, so an empty value here proves that the
  // elements are not merged.
  EXPECT_EQ(s.OnMouseLeave, "");
  EXPECT_EQ(m->GetStyle(1).GetSound().OnClick, "");

  // Visuals in document order; the first of a name wins.
  ASSERT_EQ(a.Visuals.size(), 3u);
  EXPECT_EQ(&a.GetVisual("Back"), a.Visuals[0].get());
  float w = 0, h = 0;
  a.GetVisual("Back").GetMinSize(w, h);
  // The configuration writes this number with a decimal comma, "3,5".
  EXPECT_EQ(w, 3.5f);
  EXPECT_EQ(h, 4.0f);
  EXPECT_EQ(a.GetVisual("Text").GetMargins(), (TGRect{0, 0, 0, 0}));
  EXPECT_TRUE(a.HasVisual("Text"));
  EXPECT_FALSE(a.HasVisual("text"));

  // Inner styles: the first entry of the name.
  TGWidgetStyle& b = m->GetStyle(3);
  // Slider is listed with A and then with B0. The first entry counts, and its name A again means
  // style 0.
  EXPECT_EQ(&b.GetInnerStyle("Slider"), &a);
  EXPECT_EQ(&b.GetInnerStyle("Track"), &m->GetStyle(2));

  // Each look-up misses narrowly: "a" differs from A by case alone, and Slider is an inner widget
  // of B but not of A, so a style searches its own entries only.
  const struct {
    std::function<void()> Run;
    const char* Error;
  } cases[] = {
      {[&] { m->GetWidgetStyle("a"); },
       "TGWidgetStyleManager.GetWidgetStyle: Unknown widget style name: \"a\""},
      {[&] { m->GetDefaultWidgetStyle("Image"); },
       "TGWidgetStyleManager.GetDefaultWidgetStyle: Unknown default style for widget: \"Image\""},
      {[&] { a.GetVisual("Frame"); }, "TGWidgetStyle.GetVisual: Unknown visual \"Frame\" for style \"A\""},
      {[&] { a.GetInnerStyle("Slider"); },
       "TGWidgetStyle.GetInnerStyle: Unknown inner widget name \"Slider\" in style \"A\""},
  };
  for (const auto& c : cases) EXPECT_EQ(ErrorOf(c.Run), c.Error);
}

TEST(WidgetStyleManager, ConfigurationErrorsStopTheStart) {
  const struct {
    const char* Body;
    const char* Error;
  } cases[] = {
      // An inner style must be defined earlier; a later one is unknown when it is read.
      {"<WidgetStyle Name=\"A\"/><WidgetStyle Name=\"B\"><InnerStyle InnerWidget=\"X\" "
       "Style=\"C\"/></WidgetStyle>"
       "<WidgetStyle Name=\"C\"/>",
       "TGWidgetStyleManager.GetWidgetStyle: Unknown widget style name: \"C\""},
      // Nor can a style name itself.
      {"<WidgetStyle Name=\"A\"><InnerStyle InnerWidget=\"X\" Style=\"A\"/></WidgetStyle>",
       "TGWidgetStyleManager.GetWidgetStyle: Unknown widget style name: \"A\""},
      {"<WidgetStyle Name=\"A\"><Visual Type=\"NoSuchVisual\"/></WidgetStyle>",
       "TGVisual.LookupClass: Unknown class \"NoSuchVisual\""},
  };
  // Styles runs inside the lambda because the error is raised while the manager is being set up,
  // before any look-up.
  for (const auto& c : cases) EXPECT_EQ(ErrorOf([&] { Styles(c.Body); }), c.Error) << c.Body;
  // Missing required attributes raise the reader's error.
  for (const char* body :
       {"<WidgetStyle/>", "<WidgetStyle Name=\"A\"><InnerStyle Style=\"A\"/></WidgetStyle>",
        "<WidgetStyle Name=\"A\"><Visual Name=\"V\"/></WidgetStyle>"})
    EXPECT_NE(testsupport::AnyErrorOf([&] { Styles(body); }), "") << body;
  // No styles at all is a valid configuration.
  EXPECT_EQ(Styles("")->Count(), 0);
}

}  // namespace
