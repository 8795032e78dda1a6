// Widgets on their own: hit tests and tree walks, building trees from XML,
// show and hide with effects, drawing order and sizes.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "CoreErrors.h"
#include "GuiRig.h"
#include "UGWidget.h"

namespace {

using testsupport::ErrorOf;
using testsupport::GuiLog;
using testsupport::TestWidget;

// Builds small widget trees, in code through Rig.Make and Rig.Add or from XML through Rig.Build,
// and checks what the tree answers and which calls reach the rig's log. These styles serve the
// tests based on WidgetTest: Plain is the default for TestWidget, Base for Widget, and Other must
// be asked for by name. Rig.Take hands over the log and empties it, so a test calls it after its
// set-up and then compares exact call sequences. Effects built from XML appear in Rig.Effects in
// the order they were made, which WidgetEffectTest uses to get hold of them.
const char* const kStyles =
    "<WidgetStyle Name=\"Plain\" DefaultWidget=\"TestWidget\">"
    "<Sound OnClick=\"click\" OnMouseEnter=\"enter\" OnMouseLeave=\"leave\"/>"
    "<Visual Type=\"TestVisual\" Name=\"Back\"/></WidgetStyle>"
    "<WidgetStyle Name=\"Other\"/>"
    "<WidgetStyle Name=\"Base\" DefaultWidget=\"Widget\"/>";

// Googletest creates a new fixture object for each test, so the log and the list of effects are
// not shared between tests.
class WidgetTest : public testing::Test {
 protected:
  testsupport::GuiRig Rig{kStyles};
};

// Turns a null result into "-", so that a miss can sit in the same table as the names and a
// failure prints readable text.
std::string NameOf(const TGWidget* W) {
  return W ? W->Name : "-";
}

// Both edges of a widget count as inside: B starts at x = 50 and is 100 wide, so x = 150 still
// hits and 151 misses. A covers 10..110 by 10..60 and overlaps B at (60,30).
TEST_F(WidgetTest, HitTestsFindTheLastHitTestableWidgetOfTheVisibleTree) {
  auto root = Rig.Make("Root", 0, 0, 800, 600);
  // Root covers all the tested points, so if it took hits, each miss would return Root instead of
  // null.
  root->Hit = false;
  Rig.Add(*root, "A", 10, 10, 100, 50);
  TestWidget& b = Rig.Add(*root, "B", 50, 20, 100, 50);
  TestWidget& p = Rig.Add(*root, "P", 200, 200, 100, 100);
  p.Hit = false;
  Rig.Add(p, "C", 10, 10, 20, 20);
  TestWidget& h = Rig.Add(*root, "H", 400, 400, 100, 100);
  Rig.Add(h, "D", 0, 0, 50, 50);
  // D would cover (420,420) if its parent were visible.
  h.SetVisible(false);

  const struct {
    int32_t X, Y;
    const char* Hit;
  } cases[] = {
      {10, 10, "A"},                                      // top-left corner
      {30, 15, "A"},                                      // A alone
      {60, 30, "B"},                                      // overlap: the later child
      {150, 70, "B"},                                     // bottom-right corner is inside
      {151, 70, "-"},                                     // one past it
      {250, 250, "-"},                                    // a parent that takes no hits
      {210, 210, "C"},                                    // ... but its child does
      {230, 230, "C"}, {231, 230, "-"}, {420, 420, "-"},  // an invisible subtree hides its children
      {9, 10, "-"},
  };
  for (const auto& c : cases) EXPECT_EQ(NameOf(root->WidgetAt(c.X, c.Y)), c.Hit) << c.X << "," << c.Y;

  // Moves A behind B in the child order. Hit tests prefer the later child, so the overlap changes
  // hands without any change of position.
  root->GetChild("A").BringToFront();
  EXPECT_EQ(NameOf(root->WidgetAt(60, 30)), "A");
  b.BringToFront();
  EXPECT_EQ(NameOf(root->WidgetAt(60, 30)), "B");
  // Absolute positions add up the parents.
  EXPECT_EQ(p.GetChild("C").GetAbsolutePos().X, 210.0f);
  EXPECT_TRUE(p.GetChild("C").IsDescendant(root.get()));
  // A widget does not count as its own descendant.
  EXPECT_FALSE(root->IsDescendant(root.get()));
}

// GetModal gives the last visible modal widget in tree order, and GetTopScreens the last two
// visible screens. The hidden widgets are placed late in the tree on purpose, so that they would
// win if visibility were ignored.
TEST_F(WidgetTest, ModalTopScreensAndLocksFollowTheVisibleTreeOrder) {
  auto root = Rig.Make("Root", 0, 0, 800, 600);
  TestWidget& s1 = Rig.Add(*root, "S1", 0, 0, 800, 600);
  s1.Screen = s1.Modal = true;
  TestWidget& d1 = Rig.Add(s1, "D1", 10, 10, 100, 100);
  d1.Modal = true;
  TestWidget& d2 = Rig.Add(s1, "D2", 20, 20, 100, 100);
  d2.Modal = true;
  // Comes after D2, so it would be the modal one if it were visible.
  TestWidget& inv = Rig.Add(s1, "Inv", 0, 0, 10, 10);
  inv.Modal = true;
  inv.SetVisible(false);
  TestWidget& s2 = Rig.Add(*root, "S2", 0, 0, 800, 600);
  s2.Screen = true;
  TestWidget& s3 = Rig.Add(*root, "S3", 0, 0, 800, 600);
  s3.Screen = true;
  s3.SetVisible(false);

  EXPECT_EQ(NameOf(root->GetModal()), "D2");
  d2.SetVisible(false);
  EXPECT_EQ(NameOf(root->GetModal()), "D1");
  // D1 now stands after D2 and Inv, but both are invisible, so the answer does not change.
  d1.BringToFront();  // still the last visible modal one
  EXPECT_EQ(NameOf(root->GetModal()), "D1");
  d1.SetVisible(false);
  EXPECT_EQ(NameOf(root->GetModal()), "S1");
  // S2 is not modal itself; a caller gets the start widget back rather than null.
  EXPECT_EQ(NameOf(s2.GetModal()), "S2");  // none below: the start widget

  // Both pointers start uninitialised, so GetTopScreens has to write both each time, including a
  // null for a previous screen that does not exist.
  TGWidget *top, *previous;
  root->GetTopScreens(top, previous);
  EXPECT_EQ(NameOf(top), "S2");
  EXPECT_EQ(NameOf(previous), "S1");
  s2.SetVisible(false);
  root->GetTopScreens(top, previous);
  EXPECT_EQ(NameOf(top), "S1");
  EXPECT_EQ(previous, nullptr);

  // A blocking effect on a widget locks its whole subtree; a non-blocking one does not.
  auto blocking = std::make_shared<testsupport::FakeEffect>(&s1, Rig.App.get(), "b", 1, true);
  s1.CurrentEffect = blocking;
  // D1 has no effect of its own; the lock comes from its parent S1. Root stands above S1 and stays
  // free.
  EXPECT_TRUE(d1.IsLocked());
  EXPECT_FALSE(root->IsLocked());
  // The effect is still attached to S1, so the lock depends on the effect's current Blocking value
  // and not on its mere presence.
  blocking->Blocking = false;
  EXPECT_FALSE(d1.IsLocked());
}

// A walk visits a parent before its children and finishes a subtree before it goes on to the next
// sibling.
TEST_F(WidgetTest, TheWalkSurvivesAWidgetBroughtToFrontOnTheWay) {
  auto root = Rig.Make("Root", 0, 0, 10, 10);
  TestWidget& a = Rig.Add(*root, "A", 0, 0, 1, 1);
  Rig.Add(a, "A1", 0, 0, 1, 1);
  Rig.Add(*root, "B", 0, 0, 1, 1);
  Rig.Add(*root, "C", 0, 0, 1, 1);

  std::vector<std::string> seen;
  for (TGWidgetIterator it(root.get()); it.Current(); it.Next()) seen.push_back(it.Current()->Name);
  EXPECT_EQ(seen, (std::vector<std::string>{"Root", "A", "A1", "B", "C"}));

  // B moves behind C while the walk stands on it: the walk goes on from B's new place.
  seen.clear();
  for (TGWidgetIterator it(root.get()); it.Current(); it.Next()) {
    seen.push_back(it.Current()->Name);
    if (it.Current()->Name == "B") it.Current()->BringToFront();
  }
  // After the move the order is Root, A, A1, C, B. Nothing follows B any more, so the walk ends
  // there and C is never visited.
  EXPECT_EQ(seen, (std::vector<std::string>{"Root", "A", "A1", "B"}));

  // Bounded by the start widget: a walk from A stays in A's subtree.
  seen.clear();
  for (TGWidgetIterator it(&a); it.Current(); it.Next()) seen.push_back(it.Current()->Name);
  // A has the siblings B and C, which a walk without that bound would go on to.
  EXPECT_EQ(seen, (std::vector<std::string>{"A", "A1"}));
}

TEST_F(WidgetTest, TreeFromXmlTakesItsStyleBeforeItsParametersAndLoadsAfterItsChildren) {
  auto root = Rig.Build(
      "<Widget Type=\"TestWidget\" Name=\"Root\" X=\"1,5\" Y=\"2\" Width=\"300\" Height=\"200\" Hit=\"0\">"
      "  <ShowEffect Type=\"Fake\" Name=\"show\"/><ShowEffect Type=\"Fake\" Name=\"show2\"/>"
      "  <HideEffect Type=\"Fake\" Name=\"hide\"/>"
      "  <Widget Type=\"TestWidget\" Name=\"A\" Style=\"Other\" Visible=\"true\"/>"
      "  <Widget Type=\"Widget\" Name=\"B\" Visible=\"0\"/>"
      "</Widget>");
  // The name is still "?" at StyleChanged because the parameters that set it are applied
  // afterwards. A is loaded before Root, its parent. B leaves no entries, as it is a plain Widget
  // and not the logging TestWidget.
  EXPECT_EQ(Rig.Take(), (GuiLog{"?.StyleChanged Plain", "Root.ApplyXMLParams", "?.StyleChanged Other",
                                "A.ApplyXMLParams", "A.Loaded", "Root.Loaded"}));
  EXPECT_EQ(root->X, 1.5);
  EXPECT_EQ(root->Width(), 300);
  EXPECT_FALSE(static_cast<TestWidget&>(*root).Hit);
  // Root names no style, so it gets Plain, the default for TestWidget, and the sounds of that
  // style.
  EXPECT_EQ(root->ClickSound, "click");
  EXPECT_EQ(root->LeaveSound, "leave");
  // "Visible" is a number: "true" reads as false.
  EXPECT_FALSE(root->GetChild("A").Visible());
  // Style Other has no Sound element, and the widget does not fall back on its parent's "click".
  EXPECT_EQ(root->GetChild("A").ClickSound, "");
  EXPECT_EQ(root->GetChild("B").TypeName(), "Widget");
  EXPECT_EQ(root->GetChild("B").Style()->Name, "Base");
  // The first show and hide effects only, not started.
  ASSERT_EQ(Rig.Effects.size(), 2u);
  // Three effect elements were given but two effects exist: show2 was not built at all.
  EXPECT_EQ(root->ShowEffect, Rig.Effects[0]);
  EXPECT_EQ(root->HideEffect, Rig.Effects[1]);
  EXPECT_EQ(root->CurrentEffect, nullptr);
}

// Names are matched with case, so "testwidget", "menu" and "k" are all unknown although each
// differs from an existing name by case alone.
TEST_F(WidgetTest, BuildAndTreeErrorsNameWhatIsMissing) {
  auto root =
      Rig.Build("<Widget Type=\"TestWidget\" Name=\"Root\"><Widget Type=\"Widget\" Name=\"K\"/></Widget>");
  const IGXMLNodePtr screens =
      UGXML::LoadXML("<Screens><Widget Name=\"Menu\" Type=\"TestWidget\"/><Widget Name=\"Menu\"/></Screens>");
  // The last two cases wrap a widget that already has an owner in a second unique_ptr: K is
  // already a child of root, and root is the parent of K. The checks below go on using both, so a
  // refused AddWidget must not destroy the widget it was handed.
  const struct {
    std::function<void()> Run;
    const char* Error;
  } cases[] = {
      {[&] { Rig.Build("<Widget Type=\"Nope\"/>"); }, "TGWidget.LookupClass: Unknown class \"Nope\""},
      {[&] { Rig.Build("<Widget Type=\"testwidget\"/>"); },
       "TGWidget.LookupClass: Unknown class \"testwidget\""},
      {[&] { Rig.Build("<Widget Type=\"TestWidget\"><Widget Type=\"Nope\"/></Widget>"); },
       "TGWidget.LookupClass: Unknown class \"Nope\""},
      {[&] { Rig.Build("<Widget Type=\"TestWidget\" Style=\"Nope\"/>"); },
       "TGWidgetStyleManager.GetWidgetStyle: Unknown widget style name: \"Nope\""},
      {[&] { Rig.Build("<Widget Type=\"TestWidget\"><HideEffect Type=\"Swirl\"/></Widget>"); },
       "CreateEffectFromXML: Unknown effect type: Swirl"},
      {[&] { TGXMLWidgetParams::CreateNamed(*screens, "menu"); },
       "TGXMLWidgetParams.CreateNamed: Widget \"menu\" not found"},
      {[&] { root->GetChild("k"); }, "TGWidget.GetChild: Child \"k\" not found in \"Root\""},
      {[&] { root->GetSibling("K"); }, "TGWidget.GetSibling: Root has no parent"},
      {[&] { root->AddWidget(std::unique_ptr<TGWidget>(&root->GetChild("K"))); },
       "TGWidget.AddWidget failed"},
      {[&] { root->GetChild("K").AddWidget(std::unique_ptr<TGWidget>(root.get())); },
       "TGWidget.AddWidget failed"},
  };
  for (const auto& c : cases) EXPECT_EQ(ErrorOf(c.Run), c.Error);
  // The refused child stays where it was, once.
  EXPECT_EQ(root->ChildCount(), 1);
  // GetSibling searches all children of the parent, the caller included, so K finds itself.
  EXPECT_EQ(&root->GetChild("K").GetSibling("K"), &root->GetChild("K"));
  // The first element of that name is the one built.
  EXPECT_EQ(TGXMLWidgetParams::CreateNamed(*screens, "Menu")->GetNode()->GetString("Type"), "TestWidget");
}

TEST_F(WidgetTest, EffectKindsTheEngineDoesNotBuildComeFromTheHook) {
  auto w = Rig.Make("W", 0, 0, 1, 1);
  const IGXMLNodePtr fake = UGXML::LoadXML("<ShowEffect Type=\"Fake\" Name=\"f\"/>");
  const IGEffectPtr made = UGEffect::CreateEffectFromXML(*w, Rig.App.get(), fake);
  ASSERT_EQ(Rig.Effects.size(), 1u);
  // The same object comes back from the engine and stands in the rig's list, so it was the rig's
  // hook that built it.
  EXPECT_EQ(made, Rig.Effects[0]);
  // Without a hook nothing builds it.
  TGEffectHook hook = UGEffect::SetEffectHook({});
  EXPECT_EQ(ErrorOf([&] { UGEffect::CreateEffectFromXML(*w, Rig.App.get(), fake); }),
            "CreateEffectFromXML: Unknown effect type: Fake");
  // Puts back the hook that the earlier call returned. EXPECT_EQ does not end the test, so this
  // runs even after a mismatch; with the hook left empty, later "Fake" effects could not be built.
  UGEffect::SetEffectHook(std::move(hook));
  // The style's visual is shared by its widgets.
  auto a = Rig.Build("<Widget Type=\"TestWidget\"/>");
  auto b = Rig.Build("<Widget Type=\"TestWidget\"/>");
  EXPECT_EQ(&a->Style()->GetVisual("Back"), &b->Style()->GetVisual("Back"));
}

TEST_F(WidgetTest, ALookUpTakesTheFirstClassRegisteredUnderAName) {
  // A later class of the same name never shadows the first.
  static const TGWidgetClass later{"Widget", &CreateWidget<TestWidget>};
  // The registry holds pointers to class records, which is why the record above is static: its
  // entry remains after this test has ended.
  auto& classes = UGWidget::WidgetClasses();
  // Keeps the record from being registered twice when the test is repeated in one process.
  if (std::find(classes.begin(), classes.end(), &later) == classes.end())
    TGWidget::RegisterWidgetClass(later);
  EXPECT_EQ(&TGWidget::LookupClass("Widget"), &TGWidget::Class);
  EXPECT_EQ(Rig.Build("<Widget Type=\"Widget\"/>")->TypeName(), "Widget");
  // The later record would have created a TestWidget, so the failed cast shows that its creator
  // was not used.
  EXPECT_EQ(dynamic_cast<TestWidget*>(Rig.Build("<Widget Type=\"Widget\"/>").get()), nullptr);
}

// Uses a rig of its own, since kStyles has the style Base as a default for Widget.
TEST(WidgetStyles, AWidgetTypeWithoutADefaultStyleNeedsAnExplicitOne) {
  testsupport::GuiRig rig("<WidgetStyle Name=\"Plain\" DefaultWidget=\"TestWidget\"/>");
  EXPECT_EQ(ErrorOf([&] { rig.Build("<Widget Type=\"Widget\"/>"); }),
            "TGWidgetStyleManager.GetDefaultWidgetStyle: Unknown default style for widget: \"Widget\"");
  // DefaultWidget only matters when no style is named: a Widget may use Plain although that is the
  // default for TestWidget.
  EXPECT_EQ(rig.Build("<Widget Type=\"Widget\" Style=\"Plain\"/>")->Style()->Name, "Plain");
}

// Holds one widget at (5,7) with a show and a hide effect of two frames each, and lets its
// callbacks write to the same log as the effects, so that their relative order can be checked.
class WidgetEffectTest : public WidgetTest {
 protected:
  void SetUp() override {
    W = Rig.Build(
        "<Widget Type=\"TestWidget\" Name=\"W\" X=\"5\" Y=\"7\">"
        "<ShowEffect Type=\"Fake\" Name=\"show\" Frames=\"2\"/><HideEffect Type=\"Fake\" Name=\"hide\" "
        "Frames=\"2\"/></Widget>");
    // The order follows the XML, where the show effect comes first.
    Show = Rig.Effects[0];
    HideFx = Rig.Effects[1];
    W->OnShow = [this](TGWidget&) { Rig.Log().push_back("OnShow"); };
    W->OnHide = [this](TGWidget&) { Rig.Log().push_back("OnHide"); };
    W->OnEffectFinished = [this](TGWidget&) { Rig.Log().push_back("OnEffectFinished"); };
    // Drops the entries made while building, so each test starts with an empty log.
    Rig.Take();
  }
  // Members of this class are destroyed before the base class's Rig, so the widget and its
  // callbacks are gone before the log they write to.
  std::unique_ptr<TGWidget> W;
  std::shared_ptr<testsupport::FakeEffect> Show, HideFx;
};

// Hide only starts the effect. The widget stays visible through the first Draw, and the second,
// the last of the two frames, ends the effect and hides it.
TEST_F(WidgetEffectTest, HideRunsTheHideEffectToItsEndThenHides) {
  W->Hide();
  EXPECT_TRUE(W->Visible());
  EXPECT_EQ(W->CurrentEffect, HideFx);
  W->Draw();
  EXPECT_TRUE(W->Visible());
  W->Draw();
  EXPECT_FALSE(W->Visible());
  EXPECT_EQ(W->CurrentEffect, nullptr);
  // OnEffectFinished comes before OnHide. W.DrawSelf is absent because a running effect is drawn
  // in place of the widget.
  EXPECT_EQ(Rig.Take(),
            (GuiLog{"hide.Start", "hide.Draw 5,7", "hide.Draw 5,7", "OnEffectFinished", "OnHide"}));
  W->Draw();  // invisible: nothing
  EXPECT_TRUE(Rig.Take().empty());

  // Without a hide effect: invisible at once; SetVisible reports even an unchanged value.
  W->HideEffect = nullptr;
  W->Show();
  // Two draws bring the show effect to its end, so that none is running when Hide is called.
  W->Draw();
  W->Draw();
  Rig.Take();
  W->Hide();
  EXPECT_FALSE(W->Visible());
  EXPECT_EQ(W->CurrentEffect, nullptr);
  W->SetVisible(false);
  // One OnHide comes from Hide, the other from SetVisible on a widget that was already invisible.
  EXPECT_EQ(Rig.Take(), (GuiLog{"OnHide", "OnHide"}));
}

// The hide effect gets one of its two frames and is then dropped. It never finishes, so neither
// OnHide nor an OnEffectFinished of its own is logged.
TEST_F(WidgetEffectTest, ShowDuringAHideReplacesIt) {
  W->Hide();
  W->Draw();
  W->Show();
  EXPECT_EQ(W->CurrentEffect, Show);
  W->Draw();
  W->Draw();
  EXPECT_TRUE(W->Visible());
  EXPECT_EQ(W->CurrentEffect, nullptr);
  EXPECT_EQ(Rig.Take(), (GuiLog{"hide.Start", "hide.Draw 5,7", "OnShow", "show.Start", "show.Draw 5,7",
                                "show.Draw 5,7", "OnEffectFinished"}));
  // A widget without a show effect stops a running hide and draws itself again.
  W->ShowEffect = nullptr;
  // This hide is replaced before any Draw, so the log has its start but no frame of it.
  W->Hide();
  W->Show();
  EXPECT_EQ(W->CurrentEffect, nullptr);
  W->Draw();
  EXPECT_EQ(Rig.Take(), (GuiLog{"hide.Start", "OnShow", "W.DrawSelf"}));
}

// The effect draws its own widget here. W.DrawSelf appears once and show.Draw is not repeated, so
// that inner drawing bypasses the running effect; going through it again would recurse.
TEST_F(WidgetEffectTest, TheEffectDrawsTheWidgetPlainlyAndKeepsItsPlaceWhenItFails) {
  Show->DrawsWidget = true;
  W->Show();
  W->Draw();
  EXPECT_EQ(Rig.Take(), (GuiLog{"OnShow", "show.Start", "show.Draw 5,7", "W.DrawSelf"}));
  // One of two frames is done, so the effect must be back in place after the inner drawing.
  EXPECT_EQ(W->CurrentEffect, Show);

  // The error leaves Draw by way of the widget, which must still hold the effect afterwards.
  Show->Throw = true;
  EXPECT_EQ(ErrorOf([&] { W->Draw(); }), "FakeEffect.Draw: broken");
  EXPECT_EQ(W->CurrentEffect, Show);
}

// A widget draws itself before its children, with OnDraw between the two, so children lie on top
// of whatever OnDraw paints. OnAfterDraw waits until the children are done. C21 is hidden and
// leaves no entry.
TEST_F(WidgetTest, DrawOrderAndSizeChanges) {
  auto w = Rig.Make("W", 0, 0, 10, 10);
  Rig.Add(*w, "C1", 0, 0, 1, 1);
  TestWidget& c2 = Rig.Add(*w, "C2", 0, 0, 1, 1);
  Rig.Add(c2, "C21", 0, 0, 1, 1).SetVisible(false);
  // The callbacks write to the log that DrawSelf uses, which makes their order among the draws
  // visible.
  GuiLog& log = Rig.Log();
  w->OnBeforeDraw = [&](TGWidget&) { log.push_back("OnBeforeDraw"); };
  w->OnDraw = [&](TGWidget&) { log.push_back("OnDraw"); };
  w->OnAfterDraw = [&](TGWidget&) { log.push_back("OnAfterDraw"); };
  w->OnResize = [&](TGWidget&) { log.push_back("OnResize"); };
  Rig.Take();
  w->Draw();
  EXPECT_EQ(Rig.Take(),
            (GuiLog{"OnBeforeDraw", "W.DrawSelf", "OnDraw", "C1.DrawSelf", "C2.DrawSelf", "OnAfterDraw"}));

  // Ten is the size W was made with, so neither setter changes anything.
  w->SetWidth(10);  // unchanged: no resize
  w->SetHeight(10);
  EXPECT_TRUE(Rig.Take().empty());
  w->SetWidth(12);
  EXPECT_EQ(Rig.Take(), (GuiLog{"OnResize"}));
  EXPECT_EQ(w->Width(), 12);
}

}  // namespace
