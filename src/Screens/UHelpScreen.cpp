/*
 * Shows the help pages one at a time and animates the demonstrations on them. Loaded builds the
 * bonus buttons in code; a click on one reaches SelectBonus, which marks it and looks up its text
 * by Tag. Buttons and model windows are widgets of their own that advance by the interface timer
 * inside DrawSelf, so they move only while they are drawn. A model window renders its glass balls
 * in 3D within a pushed device state.
 */
#include "UHelpScreen.h"

#include <cmath>
#include <string>

#include "UBonusItem.h"
#include "UGGraphicsDevice.h"
#include "UGResManager.h"
#include "UGWidLabel.h"
#include "UGameData.h"
#include "UGameMenus.h"
#include "UScreenFades.h"

const TGWidgetClass THelpScreen::Class{"HelpScreen", &CreateWidget<THelpScreen>};
const TGWidgetClass TModelWindow::Class{"ModelWindow", &CreateWidget<TModelWindow>};

namespace {

const char* const kPageNames[THelpScreen::kPages] = {"Page0", "Page1", "Page2"};

// The glows lie 29 up and left of their button, so they ring it.
constexpr double kGlowOffset = 29;

}  // namespace

// ------------------------------------------------------------ bonus buttons

TBonusButton::TBonusButton(TGAppData* AppData)
    : TGWidget(AppData),
      HoverGlow(std::make_unique<TGlow>(AppData)),
      SelectGlow(std::make_unique<TGlow>(AppData)) {}

void TBonusButton::DrawSelf() {
  const TGVector2 p = GetAbsolutePos();
  const TGVector2 at{float(p.X - kGlowOffset), float(p.Y - kGlowOffset)};
  const float dt = float(AppData->InterfaceTimer->Delta);
  // A selected button gives up its hover glow, so the two are not active together.
  HoverGlow->Active = MouseOver && !Selected;
  SelectGlow->Active = Selected;
  // Both glows are drawn each time, active or not, because Draw also does the fading out: a glow
  // that was just switched off needs further calls to disappear.
  HoverGlow->Draw(at, kHoverSeq, dt);
  SelectGlow->Draw(at, SecondRow ? kGoodSeq : kBadSeq, dt);
}

// ------------------------------------------------------------ the screen

void THelpScreen::Loaded() {
  TGWidScreen::Loaded();
  for (const char* page : kPageNames)
    GetChild(page).GetChild("NextPage").OnClick = [this](TGWidget&) { NextPageClick(); };
  TGWidget& page2 = GetChild("Page2");
  const auto add = [&](int32_t Tag, double X, double Y, bool SecondRow) {
    auto b = std::make_unique<TBonusButton>(AppData);
    b->Name = TBonusButton::kName;
    b->Tag = Tag;
    b->X = X;
    b->Y = Y;
    b->SetWidth(52);
    b->SetHeight(52);
    b->SecondRow = SecondRow;
    b->SetVisible(true);
    b->OnClick = [this](TGWidget& Sender) { SelectBonus(Sender); };
    // The page takes ownership here and leaves b empty, so the button must be fully set up before
    // this.
    page2.AddWidget(std::move(b));
  };
  // Tags run on through both rows, bad bonuses first, then good ones. SelectBonus uses the tag as
  // an index, so the description list must keep that order. The bad button with i = 2 gets X = 106
  // + 108 = 214.
  for (int32_t i = 0; i < kBadBonuses; ++i) add(i, 106 + 54 * i, 167, false);
  for (int32_t i = 0; i < kGoodBonuses; ++i) add(kBadBonuses + i, 167 + 60 * i, 326, true);
  UScreenFades::Install(*this);
}

void THelpScreen::KeyPress(char Ch, const TGInputState& Input) {
  if (Ch == UScreenFades::kEsc) {
    Hide();
    return;
  }
  TGWidScreen::KeyPress(Ch, Input);
}

void THelpScreen::NextPageClick() {
  for (int32_t i = 0; i < kPages; ++i) {
    if (!GetChild(kPageNames[i]).Visible()) continue;
    // Setting each page leaves exactly one visible, and the remainder wraps: from i = 2 the next
    // is 3 % 3 = 0.
    for (int32_t j = 0; j < kPages; ++j) GetChild(kPageNames[j]).SetVisible(j == (i + 1) % kPages);
    // Without this return the loop would go on to the page it has just shown and step past it.
    return;
  }
  UGUtils::RaiseError("THelpScreen.NextPageClick", "no visible pages");
}

void THelpScreen::SelectBonus(TGWidget& Sender) {
  TGWidget& page2 = GetChild("Page2");
  // Comparing each button with the sender also clears the previous choice; children that are no
  // bonus buttons are skipped.
  for (int32_t i = 0; i < page2.ChildCount(); ++i)
    if (auto* b = dynamic_cast<TBonusButton*>(&page2.Child(i))) b->Selected = b == &Sender;
  const TGameData* game = UGameData::FindGame(AppData);
  // Without game data the button is still marked, and only the texts stay as they were.
  if (!game) return;
  const IGXMLNodePtr desc = game->GameList("HelpBonusDesc", "Desc")->Item(Sender.Tag);
  dynamic_cast<TGWidLabel&>(page2.GetChild("BonusTitle")).SetCaption(desc->GetString("Title"));
  dynamic_cast<TGWidLabel&>(page2.GetChild("BonusDesc")).SetCaption(desc->GetString("Text"));
}

void THelpScreen::DrawSelf() {
  TGWidScreen::DrawSelf();
  DemoTime += AppData->InterfaceTimer->Delta;
  // The sine is mapped onto 0 to 1, so the bar fills and empties once in about 3.1 seconds.
  if (auto* bar = dynamic_cast<VertBar*>(&GetChild("Page0").GetChild("ThrowForce")))
    bar->SetValue(0.5 + 0.5 * std::sin(2 * DemoTime));
}

// ------------------------------------------------------------ model windows

void TModelWindow::ApplyXMLParams(const IGWidgetParams& Params) {
  TGWidget::ApplyXMLParams(Params);
  Id = Params.GetNode()->GetInt("Id");
}

namespace {

// One glass ball to draw; Good picks the green shell, otherwise it is red.
struct TBallShot {
  TGVector3 At;
  bool Good;
  const char* Medal;  // none: null
  double Turn;        // the medal's turn, degrees
};

// Pops the state however the drawing ends.
struct TStateScope {
  TGGraphicsDevice& Dev;
  explicit TStateScope(TGGraphicsDevice& D) : Dev(D) { Dev.PushState(); }
  ~TStateScope() { Dev.PopState(); }
  // A copy would pop the same state a second time.
  TStateScope(const TStateScope&) = delete;
  TStateScope& operator=(const TStateScope&) = delete;
};

}  // namespace

void TModelWindow::DrawSelf() {
  Time += AppData->InterfaceTimer->Delta;
  // Id indexes the camera and field-of-view tables below, so other values must leave before that.
  if (Id < 0 || Id > 2) return;
  const double t = Time;
  TGGraphicsDevice& dev = *AppData->Device;
  // The push has to come before the first change to dev.State, so that the viewport, camera and
  // light set below end with this window.
  const TStateScope scope(dev);
  TGDeviceStateRec& st = dev.State;
  st.Is3D = true;
  st.FarPlane = 500;
  // The view is the widget's own rectangle (its X and Y, not its parents'),
  // in device pixels.
  const double k = dev.ViewportScale;
  // At a scale of 1.5, an X of 100 and a width of 200 give edges at 150 and 450. Each edge is
  // rounded by itself, so windows that touch share the same pixel edge.
  st.Viewport.Left = int32_t(UGUtils::Round(X * k));
  st.Viewport.Top = int32_t(UGUtils::Round(Y * k));
  st.Viewport.Right = int32_t(UGUtils::Round((X + Width()) * k));
  st.Viewport.Bottom = int32_t(UGUtils::Round((Y + Height()) * k));
  st.ZEnable = true;
  st.ZWrite = true;
  st.MinZ = 0;
  st.MaxZ = 1;
  st.Lighting = true;
  st.Ambient = 0x505050;
  TGLightRec& light = st.Lights[0];
  light.Enabled = true;
  light.LightType = 3;
  light.Color = 0xFFFFFFFFu;
  light.Direction = {1, 0, 0};

  static const TGVector3 kCameras[3] = {{-100, 0, 33}, {-60, 0, 29}, {-65, 0, 30}};
  static const float kFovs[3] = {52, 80, 80};
  st.CameraPos = kCameras[Id];
  st.CameraAngles = {-10, 0, 0};
  st.Fov = kFovs[Id];

  // Two is the most that a case fills; n counts the filled entries, and the loop at the end draws
  // just those.
  TBallShot shots[2];
  int32_t n = 0;
  switch (Id) {
    case 0:
      // The phase of 5 keeps this ball from moving in step with the other one.
      shots[n++] = {{15, -10, float(2 * std::sin(2 * t + 5))}, false, nullptr, 90};
      shots[n++] = {{-15, 10, float(2 * std::sin(2 * t))}, true, nullptr, 0};
      break;
    case 1:
      // The medal turns 130 degrees a second, a full round in about 2.8 seconds.
      shots[n++] = {{0, 0, float(2 * std::sin(2 * t + 1))}, true, "models/bonus/good/extraspeed", 130 * t};
      break;
    // Only an Id of 2 gets here, because the check at the top has turned away the rest.
    default:
      shots[n++] = {{0, 0, float(1.5 * std::sin(2 * t + 3))}, false, "models/bonus/bad/shields", 130 * t};
      break;
  }
  const UBonusItem::TGlassBall ball = UBonusItem::FindGlassBall(*AppData->Resources);
  for (int32_t i = 0; i < n; ++i) {
    const TBallShot& s = shots[i];
    UBonusItem::DrawGlassBall(dev, ball, s.At, {0, 90, 0}, {0, float(s.Turn), 0}, 1, s.Medal ? s.Medal : "",
                              s.Good ? UBonusItem::kGreenShell : UBonusItem::kRedShell);
  }
}
