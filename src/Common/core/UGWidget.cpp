/*
 * Builds widget trees from layout nodes, sizes and draws them, and routes mouse, keyboard and
 * frame events into them. A parent owns its children, and their order is the stacking order:
 * drawing runs forward, hit tests run backward. The manager holds the root plus raw pointers to
 * the hovered and the captured widget, and it brackets its events so that a handler may replace
 * the whole tree. Which widgets an event reaches depends on visibility, blocking effects and the
 * modal widget, with a different mix of these tests per event.
 */
#include "UGWidget.h"

#include <algorithm>
#include <utility>

#include "UGAppData.h"
#include "UGSprite.h"
#include "UGWidgetStyleManager.h"

using UGWidget::WidgetClasses;

namespace UGWidget {

// A function's static is built on its first call, so classes can register from other files' static
// initialisers whatever order those run in.
std::vector<const TGWidgetClass*>& WidgetClasses() {
  static std::vector<const TGWidgetClass*> classes;
  return classes;
}

}  // namespace UGWidget

// ------------------------------------------------------------ XML params

TGXMLWidgetParams::TGXMLWidgetParams(IGXMLNodePtr Node)
    : FNode(std::move(Node)), FChildren(FNode->GetCollection("Widget")) {}

IGWidgetParamsPtr TGXMLWidgetParams::CreateNamed(const IGXMLNode& ConfigNode, const std::string& Name) {
  const IGXMLCollectionPtr widgets = ConfigNode.GetCollection("Widget");
  for (int32_t i = 0; i < widgets->Count(); ++i) {
    IGXMLNodePtr node = widgets->Item(i);
    if (node->GetString("Name") == Name) return std::make_shared<TGXMLWidgetParams>(std::move(node));
  }
  UGUtils::RaiseError("TGXMLWidgetParams.CreateNamed", "Widget \"" + Name + "\" not found");
}

int32_t TGXMLWidgetParams::ChildCount() const {
  return FChildren->Count();
}

IGWidgetParamsPtr TGXMLWidgetParams::GetChild(int32_t I) const {
  return std::make_shared<TGXMLWidgetParams>(FChildren->Item(I));
}

// ------------------------------------------------------------ registry

const TGWidgetClass TGWidget::Class{"Widget", &CreateWidget<TGWidget>};

// Keeps the address only, so C must live as long as the registry. Of two classes with the same
// type name, LookupClass finds the one registered first.
void TGWidget::RegisterWidgetClass(const TGWidgetClass& C) {
  WidgetClasses().push_back(&C);
}

const TGWidgetClass& TGWidget::LookupClass(const std::string& TypeName) {
  for (const TGWidgetClass* c : WidgetClasses())
    if (TypeName == c->TypeName) return *c;
  UGUtils::RaiseError("TGWidget.LookupClass", "Unknown class \"" + TypeName + "\"");
}

// Builds one node and recurses for its children, so Loaded runs on the deepest widgets first and
// on a parent once its subtree is complete. If a step raises, the unique_ptr frees what was built
// so far.
std::unique_ptr<TGWidget> TGWidget::CreateAbstract(TGAppData* AppData, TGWidgetStyleManager& StyleManager,
                                                   const IGWidgetParams& Params) {
  const IGXMLNodePtr node = Params.GetNode();
  const TGWidgetClass& cls = LookupClass(node->GetString("Type"));
  std::unique_ptr<TGWidget> widget = cls.Create(AppData);

  // The style comes first: classes whose StyleChanged looks up visuals need
  // them while they read their parameters.
  const std::string styleName = node->GetStringDef("Style", "");
  widget->SetStyle(styleName.empty() ? &StyleManager.GetDefaultWidgetStyle(cls.TypeName)
                                     : &StyleManager.GetWidgetStyle(styleName));
  widget->ApplyXMLParams(Params);

  // Only the first element of each counts; Show and Hide start them.
  if (const IGXMLCollectionPtr e = node->GetCollection("ShowEffect"); e->Count() > 0)
    widget->ShowEffect = UGEffect::CreateEffectFromXML(*widget, AppData, e->Item(0));
  if (const IGXMLCollectionPtr e = node->GetCollection("HideEffect"); e->Count() > 0)
    widget->HideEffect = UGEffect::CreateEffectFromXML(*widget, AppData, e->Item(0));

  for (int32_t i = 0; i < Params.ChildCount(); ++i)
    widget->AddWidget(CreateAbstract(AppData, StyleManager, *Params.GetChild(i)));
  widget->Loaded();
  return widget;
}

// ------------------------------------------------------------ the widget

TGWidget::TGWidget(TGAppData* AAppData) : AppData(AAppData) {
  SetVisible(true);
}

TGWidget::~TGWidget() = default;

void TGWidget::PlayWidgetSound(const std::string& Sound) const {
  if (!Sound.empty() && AppData && AppData->Sound) AppData->Sound->PlaySound(Sound);
}

void TGWidget::Activate() {
  if (FParent) FParent->Activate();
}

void TGWidget::MouseEnter() {
  PlayWidgetSound(EnterSound);
  MouseOver = true;
  if (const IGCursorPtr c = GetCursor()) c->SetKind(CursorKind());
  if (OnMouseEnter) OnMouseEnter(*this);
}

void TGWidget::MouseLeave() {
  PlayWidgetSound(LeaveSound);
  MouseOver = false;
  if (OnMouseLeave) OnMouseLeave(*this);
}

void TGWidget::Drag(const TGInputState& Input) {
  if (!IsDraggable() || (Input.Buttons & 1u) == 0) return;
  X += Input.X - DragX;
  Y += Input.Y - DragY;
  DragX = Input.X;
  DragY = Input.Y;
}

void TGWidget::MouseMove(const TGInputState& Input) {
  if (OnMouseMove) OnMouseMove(*this, Input);
}

void TGWidget::Click(const TGInputState&) {
  if (OnClick) OnClick(*this);
}

void TGWidget::DblClick(const TGInputState&) {
  if (OnDblClick) OnDblClick(*this);
}

void TGWidget::MouseDown(uint8_t Button, const TGInputState& Input) {
  if (OnMouseDown) OnMouseDown(Button, Input);
  if (Button == 0) Pressed = true;
  // The starting point for Drag, which moves by the difference from the last point it saw.
  DragX = Input.X;
  DragY = Input.Y;
}

// A click is a left release inside the widget's bounds; a release elsewhere only ends the press.
// The handler in Click may replace the widget tree, and the sound still plays afterwards because
// the manager keeps a replaced tree until the event ends.
void TGWidget::MouseUp(uint8_t Button, const TGInputState& Input) {
  if (OnMouseUp) OnMouseUp(Button, Input);
  if (Button != 0) return;
  Pressed = false;
  if (IsInside(Input.X, Input.Y)) {
    Click(Input);
    PlayWidgetSound(ClickSound);
  }
}

void TGWidget::ApplyXMLParams(const IGWidgetParams& Params) {
  const IGXMLNodePtr node = Params.GetNode();
  X = node->GetFloatDef("X", 0);
  Y = node->GetFloatDef("Y", 0);
  SetWidth(node->GetFloatDef("Width", 0));
  SetHeight(node->GetFloatDef("Height", 0));
  SetVisible(node->GetBoolDef("Visible", true));
  Name = node->GetStringDef("Name", "");
}

// ------------------------------------------------------------ the tree

TGWidget& TGWidget::AddWidget(std::unique_ptr<TGWidget> Child) {
  // Refuses null, a child that has a parent, the widget itself and any of its ancestors; the last
  // two would close a loop that the walks up FParent never leave.
  if (!Child || Child->FParent || Child.get() == this || IsDescendant(Child.get())) {
    // The widget has an owner already: the pointer handed in must not free it.
    (void)Child.release();
    UGUtils::RaiseError("TGWidget.AddWidget", "");
  }
  Child->FParent = this;
  FChildren.push_back(std::move(Child));
  return *FChildren.back();
}

TGWidget* TGWidget::FindChild(const std::string& ChildName) const {
  ++ChildLookups;
  for (const auto& c : FChildren)
    if (c->Name == ChildName) return c.get();
  return nullptr;
}

TGWidget& TGWidget::GetChild(const std::string& ChildName) const {
  TGWidget* c = FindChild(ChildName);
  if (!c)
    UGUtils::RaiseError("TGWidget.GetChild", "Child \"" + ChildName + "\" not found in \"" + Name + "\"");
  return *c;
}

TGWidget& TGWidget::GetSibling(const std::string& SiblingName) const {
  if (!FParent) UGUtils::RaiseError("TGWidget.GetSibling", Name + " has no parent");
  return FParent->GetChild(SiblingName);
}

// The end of the list is drawn last and hit first. In A, B, C, D raising B gives A, C, D, B: the
// others keep their order.
void TGWidget::BringToFront() {
  if (!FParent) return;
  auto& list = FParent->FChildren;
  const auto it = std::find_if(list.begin(), list.end(), [this](const auto& c) { return c.get() == this; });
  std::rotate(it, it + 1, list.end());
}

bool TGWidget::IsDescendant(const TGWidget* Ancestor) const {
  for (const TGWidget* p = FParent; p; p = p->FParent)
    if (p == Ancestor) return true;
  return false;
}

// ------------------------------------------------------------ hit tests

void TGWidget::AbsolutePos(double& AX, double& AY) const {
  AX = 0;
  AY = 0;
  for (const TGWidget* w = this; w; w = w->FParent) {
    AX += w->X;
    AY += w->Y;
  }
}

TGVector2 TGWidget::GetAbsolutePos() const {
  double ax, ay;
  AbsolutePos(ax, ay);
  return UGUtils::MakeVec2(static_cast<float>(ax), static_cast<float>(ay));
}

// Both edges count: X 5 with width 10 takes 5 to 15. Two widgets side by side share the edge, and
// WidgetAt asks the later one first.
bool TGWidget::IsInside(int32_t PX, int32_t PY) const {
  double ax, ay;
  AbsolutePos(ax, ay);
  return ax <= PX && PX <= ax + FWidth && ay <= PY && PY <= ay + FHeight;
}

// Children are asked before the bounds of the parent are looked at, so a child that sticks out of
// its parent can still be hit. A hidden widget takes its whole subtree out.
TGWidget* TGWidget::WidgetAt(int32_t PX, int32_t PY) {
  if (!FVisible) return nullptr;
  for (size_t i = FChildren.size(); i-- > 0;)
    if (TGWidget* w = FChildren[i]->WidgetAt(PX, PY)) return w;
  return IsInside(PX, PY) && HitTestable() ? this : nullptr;
}

// The walk visits parents before children and siblings in drawing order, so the last visible modal
// widget found wins. Without one the widget asked is returned, and everything below it counts as
// inside.
TGWidget* TGWidget::GetModal() {
  TGWidget* modal = this;
  TGWidgetIterator it(this);
  while (TGWidget* w = it.Current()) {
    if (!w->FVisible) {
      it.NextSibling();
      continue;
    }
    if (w->IsModal()) modal = w;
    it.Next();
  }
  return modal;
}

// Remembers the last two visible screens of the walk: A, B, C gives Top C and Previous B. Either
// stays null when there are too few.
void TGWidget::GetTopScreens(TGWidget*& Top, TGWidget*& Previous) {
  Top = nullptr;
  Previous = nullptr;
  TGWidgetIterator it(this);
  while (TGWidget* w = it.Current()) {
    if (!w->FVisible) {
      it.NextSibling();
      continue;
    }
    if (w->IsScreen()) {
      Previous = Top;
      Top = w;
    }
    it.Next();
  }
}

bool TGWidget::IsLocked() const {
  for (const TGWidget* w = this; w; w = w->FParent)
    if (w->CurrentEffect && w->CurrentEffect->IsBlocking()) return true;
  return false;
}

IGCursorPtr TGWidget::GetCursor() const {
  for (const TGWidget* w = this; w; w = w->FParent)
    if (w->Cursor) return w->Cursor;
  return nullptr;
}

// ------------------------------------------------------------ visibility

void TGWidget::SetVisible(bool V) {
  // The handlers run on every call, also when the state does not change.
  FVisible = V;
  if (V) {
    if (OnShow) OnShow(*this);
  } else if (OnHide) {
    OnHide(*this);
  }
}

// The current effect is replaced even by null, so showing a widget cancels a hide effect that
// would have hidden it at its end.
void TGWidget::Show() {
  SetVisible(true);
  if (ShowEffect) ShowEffect->Start();
  CurrentEffect = ShowEffect;
}

// With an effect the widget stays visible while it plays; Draw hides it once the effect is
// finished, so a widget that isn't drawn doesn't complete its hiding.
void TGWidget::Hide() {
  if (HideEffect)
    HideEffect->Start();
  else
    SetVisible(false);
  CurrentEffect = HideEffect;
}

// ------------------------------------------------------------ size and style

void TGWidget::SetWidth(double W) {
  // This test ends the recursion: SetWidth, UpdateSize and SetSize call each other until the
  // limits change nothing. With a minimum of 50, SetWidth(20) stores 20, SetSize raises it to 50
  // and calls SetWidth(50), and the round after that finds 50 in place. Resized and OnResize may
  // therefore run more than once for one change.
  if (W == FWidth) return;
  FWidth = W;
  UpdateSize();
}

void TGWidget::SetHeight(double H) {
  if (H == FHeight) return;
  FHeight = H;
  UpdateSize();
}

void TGWidget::UpdateSize() {
  SetSize(FWidth, FHeight);
  if (OnResize) OnResize(*this);
}

void TGWidget::SetSize(double W, double H) {
  ConstrainSize(W, H);
  SetWidth(W);
  SetHeight(H);
  Resized();
}

void TGWidget::ConstrainSize(double& W, double& H) {
  const TGSizeLimits L = SizeLimits();
  // The maximum is applied last and wins if the limits contradict each other: at least 80 and at
  // most 60 gives 60.
  W = std::min(std::max(W, L.MinW), L.MaxW);
  H = std::min(std::max(H, L.MinH), L.MaxH);
}

TGSizeLimits TGWidget::MinSizeOf(const char* Visual) const {
  // A widget made in code has no style until it is given one.
  if (!FStyle) return {};
  float w, h;
  FStyle->GetVisual(Visual).GetMinSize(w, h);
  return TGSizeLimits::AtLeast(w, h);
}

void TGWidget::SetStyle(TGWidgetStyle* NewStyle) {
  if (NewStyle == FStyle) return;
  FStyle = NewStyle;
  // Before UpdateSize, so that a compound widget's parts have their new looks when they are laid
  // out.
  StyleChanged(NewStyle);
  UpdateSize();
  if (FStyle) {
    const TGStyleSound s = FStyle->GetSound();
    SetSounds(s.OnClick, s.OnMouseEnter, s.OnMouseLeave);
  }
}

void TGWidget::SetSounds(const std::string& Click, const std::string& Enter, const std::string& Leave) {
  ClickSound = Click;
  EnterSound = Enter;
  LeaveSound = Leave;
}

// ------------------------------------------------------------ drawing

void TGWidget::Draw() {
  if (!FVisible) return;
  // The local e keeps hold of the effect while CurrentEffect is null; a Draw call coming from
  // inside the effect then takes the plain path below instead of starting the effect again.
  if (IGEffectPtr e = CurrentEffect) {
    // The effect draws the widget plainly: without its running effect.
    double ax, ay;
    AbsolutePos(ax, ay);
    CurrentEffect = nullptr;
    try {
      e->Draw(ax, ay);
    } catch (...) {
      CurrentEffect = e;
      throw;
    }
    CurrentEffect = e;
    if (e->IsFinished()) {
      if (OnEffectFinished) OnEffectFinished(*this);
      // Only now does a Hide with an effect make the widget invisible; the end of a show effect
      // leaves it visible.
      if (e == HideEffect) SetVisible(false);
      CurrentEffect = nullptr;
    }
    return;
  }
  if (OnBeforeDraw) OnBeforeDraw(*this);
  DrawSelf();
  if (OnDraw) OnDraw(*this);
  // By index: a handler may add or reorder children while they draw.
  for (size_t i = 0; i < FChildren.size(); ++i) FChildren[i]->Draw();
  if (OnAfterDraw) OnAfterDraw(*this);
}

// ------------------------------------------------------------ snapshots

namespace {

TGGraphicsDevice& DeviceOf(const TGWidget& Widget) {
  ZV_ASSERT(Widget.AppData && Widget.AppData->Device);
  return *Widget.AppData->Device;
}

// Undoes what Render changed on the way out, also when drawing raises: the
// frame it opened is ended, then the saved device state comes back.
class TSnapshotFrame {
 public:
  explicit TSnapshotFrame(TGGraphicsDevice& Device) : FDevice(Device) {
    FDevice.PushState();
    // Inside an open scene BeginFrame would answer true without a new scene,
    // and ending it here would cut off everything the frame draws later.
    if (!FDevice.InScene()) FOpened = FDevice.BeginFrame();
  }
  ~TSnapshotFrame() {
    if (FOpened) FDevice.EndFrame();
    FDevice.PopState();
  }
  TSnapshotFrame(const TSnapshotFrame&) = delete;
  TSnapshotFrame& operator=(const TSnapshotFrame&) = delete;
  // Whether there is a scene to draw into (a lost device gives none).
  bool CanDraw() const { return FDevice.InScene(); }

 private:
  TGGraphicsDevice& FDevice;
  bool FOpened = false;
};

// Puts the widget back where it was when it leaves scope.
class TPositionGuard {
 public:
  explicit TPositionGuard(TGWidget& W) : FWidget(W), FX(W.X), FY(W.Y) {}
  ~TPositionGuard() {
    FWidget.X = FX;
    FWidget.Y = FY;
  }
  TPositionGuard(const TPositionGuard&) = delete;
  TPositionGuard& operator=(const TPositionGuard&) = delete;

 private:
  TGWidget& FWidget;
  double FX, FY;
};

}  // namespace

// The target's size is the widget's rounded size at this moment; later resizing does not change
// it. Only the widget's address is kept, so the widget must outlive the snapshot's last Render.
TGWidgetSnapshot::TGWidgetSnapshot(TGWidget& Widget)
    : FSprite(TGSprite::CreateRenderTarget(DeviceOf(Widget), int32_t(UGUtils::Round(Widget.Width())),
                                           int32_t(UGUtils::Round(Widget.Height())), kPageSize, kPageSize,
                                           TGPixelFormat::pfA8R8G8B8)),
      FWidget(&Widget) {}

TGWidgetSnapshot::~TGWidgetSnapshot() = default;

void TGWidgetSnapshot::Render() {
  TGGraphicsDevice& device = DeviceOf(*FWidget);
  TSnapshotFrame frame(device);
  if (!frame.CanDraw()) return;
  const double scale = device.ViewportScale;
  for (const TGSpriteFragment& f : FSprite->Fragments) {
    device.State.RenderTarget = FSprite->Pack->GetPage(f.Page);
    device.State.Viewport = UGUtils::MakeRect(f.PageLeft, f.PageTop, f.PageRight, f.PageBottom);
    device.Clear(0, 1, 0);
    TPositionGuard position(*FWidget);
    // Shifts the widget so that the fragment's corner falls on the viewport's corner. Fragment
    // offsets are divided by the viewport scale: Left 512 at scale 2 puts X at -256.
    FWidget->X = -f.Left / scale;
    FWidget->Y = -f.Top / scale;
    FWidget->Draw();
  }
}

// ------------------------------------------------------------ the walk

void TGWidgetIterator::Next() {
  if (!FCurrent) return;
  if (FCurrent->ChildCount() > 0)
    FCurrent = &FCurrent->Child(0);
  else
    NextSibling();
}

// Goes to the next sibling, or climbs until an ancestor has one, and ends at FStart, so the walk
// never leaves the subtree. From the last child of B, in a root holding A, B, C, it reaches C.
// Called in place of Next, it skips the current widget's children.
void TGWidgetIterator::NextSibling() {
  TGWidget* w = FCurrent;
  FCurrent = nullptr;
  while (w && w != FStart) {
    TGWidget* parent = w->Parent();
    if (!parent) return;
    // Found again at every step: the list may have changed since.
    int32_t index = -1;
    for (int32_t i = 0; i < parent->ChildCount() && index < 0; ++i)
      if (&parent->Child(i) == w) index = i;
    if (index >= 0 && index + 1 < parent->ChildCount()) {
      FCurrent = &parent->Child(index + 1);
      return;
    }
    w = parent;
  }
}

// ------------------------------------------------------------ the manager

// Brackets one event or frame step: trees replaced inside it are freed when
// the outermost one ends, and Stale tells a step to stop once its tree is
// gone.
class TGWidgetManager::Dispatch {
 public:
  explicit Dispatch(TGWidgetManager& M) : FM(M), FGeneration(M.FRootGeneration) { ++FM.FDispatchDepth; }
  ~Dispatch() {
    // A handler may cause another event; only the outermost bracket may free old trees, since the
    // outer handlers still run in them.
    if (--FM.FDispatchDepth == 0) FM.FRetired.clear();
  }
  Dispatch(const Dispatch&) = delete;
  Dispatch& operator=(const Dispatch&) = delete;
  bool Stale() const { return FM.FRootGeneration != FGeneration; }

 private:
  TGWidgetManager& FM;
  uint32_t FGeneration;
};

TGWidgetManager::TGWidgetManager(std::unique_ptr<TGWidget> ARoot) : FRoot(std::move(ARoot)) {}

TGWidgetManager::~TGWidgetManager() = default;

void TGWidgetManager::SetRoot(std::unique_ptr<TGWidget> W) {
  if (W && W.get() == FRoot.get()) {
    // Already ours: the second owner handed in must not free it.
    (void)W.release();
    return;
  }
  Captured = nullptr;
  Hovered = nullptr;
  ++FRootGeneration;
  std::unique_ptr<TGWidget> old = std::exchange(FRoot, std::move(W));
  // A handler of the old tree may still be running: it goes when the event is done.
  if (FDispatchDepth > 0) FRetired.push_back(std::move(old));
}

void TGWidgetManager::Walk(const std::function<bool(TGWidget&)>& Visit) {
  Dispatch d(*this);
  TGWidgetIterator it(FRoot.get());
  while (TGWidget* w = it.Current()) {
    const bool enter = Visit(*w);
    // Checked before the iterator moves, because its position lies in the old tree.
    if (d.Stale()) return;
    if (enter)
      it.Next();
    else
      it.NextSibling();
  }
}

// Finds the widget under the last pointer place, and gives null if it is locked or outside the
// modal widget; widgets beneath it aren't tried in its place.
TGWidget* TGWidgetManager::EligibleWidget() {
  if (!FRoot) return nullptr;
  TGWidget* w = FRoot->WidgetAt(LastX, LastY);
  if (!w || w->IsLocked()) return nullptr;
  TGWidget* modal = FRoot->GetModal();
  return w == modal || w->IsDescendant(modal) ? w : nullptr;
}

void TGWidgetManager::MouseMove(int32_t PX, int32_t PY) {
  Input.X = PX;
  Input.Y = PY;
  LastX = PX;
  LastY = PY;
  Dispatch d(*this);
  if (Captured && Captured->IsDraggable()) {
    // A dragged widget only moves: no hover changes, no move events.
    Captured->Drag(Input);
    return;
  }
  TGWidget* w = FRoot ? FRoot->WidgetAt(PX, PY) : nullptr;
  if (w) {
    TGWidget* modal = FRoot->GetModal();
    // While a press is captured, other widgets get no hover: a pressed widget is left when the
    // pointer goes off it and entered again when it returns.
    if (w->IsLocked() || !(w == modal || w->IsDescendant(modal)) || (Captured && w != Captured)) w = nullptr;
  }
  if (Hovered && Hovered != w) {
    Hovered->MouseLeave();
    if (d.Stale()) return;
  }
  if (w) {
    if (w != Hovered) {
      w->MouseEnter();
      if (d.Stale()) return;
    }
    w->MouseMove(Input);
    if (d.Stale()) return;
  }
  // Set last, and not after a tree change, so it can't point into a replaced tree.
  Hovered = w;
}

void TGWidgetManager::MouseDown(uint8_t B) {
  // One bit per button, button 1 being value 2; numbers from 8 up don't fit the byte and leave it
  // as it is.
  if (B < 8) Input.Buttons = static_cast<uint8_t>(Input.Buttons | (1u << B));
  Dispatch d(*this);
  TGWidget* w = EligibleWidget();
  if (!w) return;
  w->Activate();
  if (d.Stale()) return;
  w->MouseDown(B, Input);
  if (d.Stale()) return;
  // Capture comes after the handler and the stale check, so a press that replaced the tree
  // captures nothing from the old one.
  if (B == 0) Captured = w;
}

void TGWidgetManager::MouseUp(uint8_t B) {
  if (B < 8) Input.Buttons = static_cast<uint8_t>(Input.Buttons & ~(1u << B));
  Dispatch d(*this);
  if (B == 0) {
    // The release goes to the widget that took the press, wherever the mouse
    // is; a locked one keeps the capture until the next press replaces it.
    if (!Captured || Captured->IsLocked()) return;
    TGWidget* c = Captured;
    // The capture still stands while the handler runs; if the handler replaces the tree, SetRoot
    // has cleared it already.
    c->MouseUp(0, Input);
    if (d.Stale()) return;
    Captured = nullptr;
  } else if (B == 1) {
    if (TGWidget* w = EligibleWidget()) w->MouseUp(1, Input);
  }
}

void TGWidgetManager::DblClick() {
  Dispatch d(*this);
  TGWidget* w = EligibleWidget();
  if (!w) return;
  w->Activate();
  if (d.Stale()) return;
  w->DblClick(Input);
}

void TGWidgetManager::MouseWheelUp() {
  Dispatch d(*this);
  if (TGWidget* w = EligibleWidget()) w->MouseWheelUp(Input);
}

void TGWidgetManager::MouseWheelDown() {
  Dispatch d(*this);
  if (TGWidget* w = EligibleWidget()) w->MouseWheelDown(Input);
}

void TGWidgetManager::KeyDown(uint16_t K) {
  // The remainder limits the index to 0 to 255; codes 65 and 321 share a slot.
  Input.Keys[K % 256] = true;
  ++Counter;
  // Every visible widget, inside the modal widget or not.
  Walk([&](TGWidget& w) {
    if (!w.Visible()) return false;
    if (!w.IsLocked()) w.KeyDown(K, Input);
    return true;
  });
}

void TGWidgetManager::KeyUp(uint16_t K) {
  Input.Keys[K % 256] = false;
  ++Counter;
  Walk([&](TGWidget& w) {
    if (!w.Visible()) return false;
    if (!w.IsLocked()) w.KeyUp(K, Input);
    return true;
  });
}

void TGWidgetManager::KeyPress(char Ch) {
  // A character sets the flag of the key code equal to its character code
  // (1251 characters from 128 up included); only a key up clears it.
  Input.Keys[static_cast<uint8_t>(Ch)] = true;
  TGWidget* modal = FRoot ? FRoot->GetModal() : nullptr;
  ++Counter;
  // The modal widget and its visible descendants get the character; a
  // screen keeps it from its own children.
  Walk([&](TGWidget& w) {
    if (!w.Visible()) return false;
    // Walks on through widgets outside the modal one, since the modal widget may lie deeper.
    if (w.IsLocked() || !(&w == modal || w.IsDescendant(modal))) return true;
    w.KeyPress(Ch, Input);
    return !w.IsScreen();
  });
}

void TGWidgetManager::Update() {
  ++Counter;
  Walk([&](TGWidget& w) {
    // Hidden widgets are updated too; only locked ones are skipped.
    if (!w.IsLocked()) w.Update(Counter, Input);
    return true;
  });
}

// Draws screens, not the root itself: with no visible screen only the cursor can appear. The
// cursor comes last and so lies over everything.
void TGWidgetManager::Draw() {
  Dispatch d(*this);
  if (!FRoot) return;
  TGWidget *top, *previous;
  FRoot->GetTopScreens(top, previous);
  // During a screen's blocking transition the screen it replaces shows beneath it.
  if (top && previous && top->IsLocked()) {
    previous->Draw();
    if (d.Stale()) return;
  }
  if (top) {
    top->Draw();
    if (d.Stale()) return;
  }
  if (TGWidget* w = FRoot->WidgetAt(Input.X, Input.Y))
    if (const IGCursorPtr c = w->GetCursor()) c->Draw(Input.X, Input.Y);
}
