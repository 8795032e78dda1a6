// The widget tree of the 2D interface and the manager that drives it.
//
// Every screen, dialog, button and label is a TGWidget. A tree is built from
// a "Widget" element of the configuration and its nested "Widget" elements:
// "Type" names a registered widget class, "Style" a widget style. Children
// are owned by their parent, the root by the widget manager. A widget
// positions itself relative to its parent, draws its style's visuals in
// DrawSelf, raises its events through optional std::functions, and may carry
// a show and a hide effect that draw it (and may lock its input) while they
// run.
//
// TGWidgetManager owns the root, turns the form's mouse and keyboard events
// into widget operations and runs the per-frame Update and Draw. Widgets
// that a blocking effect holds get nothing. A tree is only ever replaced as
// a whole through SetRoot; when that happens inside a handler, the old tree
// lives on until the event that caused it has been dispatched, and the rest
// of that dispatch is dropped.
#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "FormEvents.h"
#include "UGEffect.h"
#include "UGUtils.h"
#include "UGXML.h"

class TGAppData;
class TGSprite;
class TGWidget;
class TGWidgetStyle;
class TGWidgetStyleManager;

// The input every widget operation receives: the last mouse-move point in
// window pixels, the buttons held (bit 0 left, bit 1 right) and one flag per
// Windows virtual-key code.
struct TGInputState {
  int32_t X = 0;
  int32_t Y = 0;
  uint8_t Buttons = 0;
  std::array<bool, 256> Keys{};
};

// The game's own mouse pointer. Widgets report the kind they want on mouse
// enter; the widget manager draws the cursor of the widget under the mouse.
class IGCursor {
 public:
  virtual ~IGCursor() = default;
  // 1 ordinary widgets, 2 buttons and roll-out panels, 3 scroll-bar sliders.
  virtual void SetKind(uint8_t Kind) = 0;
  virtual void Draw(int32_t X, int32_t Y) = 0;
  virtual bool GetVisible() const = 0;
  virtual void SetVisible(bool Visible) = 0;
};
using IGCursorPtr = std::shared_ptr<IGCursor>;

// Where a widget reads its XML parameters from: its element and the params
// of its "Widget" child elements, in document order.
class IGWidgetParams {
 public:
  virtual ~IGWidgetParams() = default;
  virtual IGXMLNodePtr GetNode() const = 0;
  virtual int32_t ChildCount() const = 0;
  virtual std::shared_ptr<IGWidgetParams> GetChild(int32_t I) const = 0;
};
using IGWidgetParamsPtr = std::shared_ptr<IGWidgetParams>;

class TGXMLWidgetParams : public IGWidgetParams {
 public:
  // Params over Node (never null).
  explicit TGXMLWidgetParams(IGXMLNodePtr Node);
  // Params over the first "Widget" child of ConfigNode whose required "Name"
  // is Name; raises when there is none.
  static IGWidgetParamsPtr CreateNamed(const IGXMLNode& ConfigNode, const std::string& Name);

  IGXMLNodePtr GetNode() const override { return FNode; }
  int32_t ChildCount() const override;
  IGWidgetParamsPtr GetChild(int32_t I) const override;

 private:
  IGXMLNodePtr FNode;
  IGXMLCollectionPtr FChildren;
};

// A widget class: its type name and its constructor. Each registered widget
// class has one as its static Class.
struct TGWidgetClass {
  const char* TypeName;
  std::unique_ptr<TGWidget> (*Create)(TGAppData* AppData);
};

// The constructor of widget class T, for its TGWidgetClass.
template <class T>
std::unique_ptr<TGWidget> CreateWidget(TGAppData* AppData) {
  return std::make_unique<T>(AppData);
}

// Widget events, fired only when set. Mouse down and up carry no sender.
using TGNotifyEvent = std::function<void(TGWidget& Sender)>;
using TGMouseMoveEvent = std::function<void(TGWidget& Sender, const TGInputState& Input)>;
using TGMouseButtonEvent = std::function<void(uint8_t Button, const TGInputState& Input)>;

// The sizes a widget accepts. SetSize raises a size to the lower bounds
// first and then cuts it to the upper ones, so an upper bound below its
// lower bound wins.
struct TGSizeLimits {
  static constexpr double kNone = std::numeric_limits<double>::infinity();
  double MinW = -kNone, MinH = -kNone;
  double MaxW = kNone, MaxH = kNone;

  static TGSizeLimits AtLeast(double W, double H) { return {W, H}; }
  static TGSizeLimits Exactly(double W, double H) { return {W, H, W, H}; }
};

class TGWidget {
 public:
  static const TGWidgetClass Class;

  // AppData (not owned, may be null in code-made widgets), no children,
  // visible, silent.
  explicit TGWidget(TGAppData* AppData);
  virtual ~TGWidget();
  TGWidget(const TGWidget&) = delete;
  TGWidget& operator=(const TGWidget&) = delete;

  // --- the class registry ---
  // Appends C to the process-wide registry (called from start-up code).
  static void RegisterWidgetClass(const TGWidgetClass& C);
  // The first registered class named TypeName exactly; else raises.
  static const TGWidgetClass& LookupClass(const std::string& TypeName);
  // Builds the tree of Params: the class by "Type", the style ("Style", else
  // the class's default style) set before the parameters are read, the
  // first show and hide effects (not started), the children in order, and
  // Loaded once they exist.
  static std::unique_ptr<TGWidget> CreateAbstract(TGAppData* AppData, TGWidgetStyleManager& StyleManager,
                                                  const IGWidgetParams& Params);

  // The class of this object; every registered class overrides it.
  virtual const TGWidgetClass& ClassType() const { return Class; }
  std::string TypeName() const { return ClassType().TypeName; }

  // --- virtual operations with their base behaviour ---
  // Called once the children exist: screens and dialogs bind their children here.
  virtual void Loaded() {}
  virtual void StyleChanged(TGWidgetStyle* /*Style*/) {}
  // Called at the end of SetSize.
  virtual void Resized() {}
  // Passed up to the parent.
  virtual void Activate();
  // Enter sound, MouseOver, the cursor's kind, OnMouseEnter.
  virtual void MouseEnter();
  // Leave sound, MouseOver off, OnMouseLeave.
  virtual void MouseLeave();
  // A draggable widget follows the held left button.
  virtual void Drag(const TGInputState& Input);
  virtual void MouseMove(const TGInputState& Input);
  virtual void MouseWheelUp(const TGInputState& /*Input*/) {}
  virtual void MouseWheelDown(const TGInputState& /*Input*/) {}
  virtual void Click(const TGInputState& Input);
  virtual void DblClick(const TGInputState& Input);
  // Button 0 left, 1 right. The left press sets Pressed; any press sets the drag point.
  virtual void MouseDown(uint8_t Button, const TGInputState& Input);
  // The left release clears Pressed and, inside the widget, clicks and then
  // plays the click sound.
  virtual void MouseUp(uint8_t Button, const TGInputState& Input);
  virtual void KeyDown(uint16_t /*Key*/, const TGInputState& /*Input*/) {}
  virtual void KeyPress(char /*Ch*/, const TGInputState& /*Input*/) {}
  virtual void KeyUp(uint16_t /*Key*/, const TGInputState& /*Input*/) {}
  // Once a frame.
  virtual void Update(int32_t /*Counter*/, const TGInputState& /*Input*/) {}
  // Reads X, Y, Width, Height, Visible ("0"/"1") and Name; overrides read
  // the inherited ones first.
  virtual void ApplyXMLParams(const IGWidgetParams& Params);
  // The bounds of the widget's size; none by default.
  virtual TGSizeLimits SizeLimits() { return {}; }
  // Clamps W and H to SizeLimits.
  void ConstrainSize(double& W, double& H);
  virtual void DrawSelf() {}
  virtual bool IsModal() const { return false; }
  virtual bool HitTestable() const { return false; }
  virtual bool IsDraggable() const { return false; }
  virtual bool IsScreen() const { return false; }
  virtual uint8_t CursorKind() const { return 1; }

  // --- the tree ---
  // Appends Child (the widget takes it over) and returns it. A child that is
  // in this list already, belongs to another widget or would make a loop
  // raises "TGWidget.AddWidget failed"; it stays with the owner it has.
  TGWidget& AddWidget(std::unique_ptr<TGWidget> Child);
  // The direct child called Name, or nullptr.
  TGWidget* FindChild(const std::string& ChildName) const;
  // Look-ups by name so far, every widget together (the benchmarks count
  // what a frame costs in them).
  static inline uint64_t ChildLookups = 0;
  // The same, raising when there is none.
  TGWidget& GetChild(const std::string& ChildName) const;
  // The parent's child called Name; raises for the root.
  TGWidget& GetSibling(const std::string& SiblingName) const;
  TGWidget* Parent() const { return FParent; }
  int32_t ChildCount() const { return static_cast<int32_t>(FChildren.size()); }
  TGWidget& Child(int32_t I) const { return *FChildren.at(static_cast<size_t>(I)); }
  // Moves the widget to the end of its parent's children: drawn last, hit first.
  void BringToFront();
  // Whether Ancestor is found by climbing the parents (the widget itself does not count).
  bool IsDescendant(const TGWidget* Ancestor) const;

  // --- position and hit tests ---
  // X and Y summed over the widget and its ancestors.
  TGVector2 GetAbsolutePos() const;
  // Whether the point lies in the widget's rectangle, edges included.
  bool IsInside(int32_t PX, int32_t PY) const;
  // The last hit-testable widget of the visible subtree under the point, or nullptr.
  TGWidget* WidgetAt(int32_t PX, int32_t PY);
  // The input-confining widget of the subtree: the last visible modal widget
  // in tree order, else this one.
  TGWidget* GetModal();
  // The last and the last-but-one visible screens of the subtree (nullptr when missing).
  void GetTopScreens(TGWidget*& Top, TGWidget*& Previous);
  // Whether a blocking effect runs on the widget or an ancestor: it then
  // gets no input and no Update.
  bool IsLocked() const;
  // The cursor of the widget or of its nearest ancestor that has one.
  IGCursorPtr GetCursor() const;

  // --- visibility and effects ---
  bool Visible() const { return FVisible; }
  // Stores V and fires OnShow or OnHide, also when nothing changes.
  void SetVisible(bool V);
  // Visible, with the show effect restarted as the running effect (none
  // stops a running one).
  void Show();
  // With a hide effect: restarted, and the widget stays visible until it has
  // finished; without one: invisible at once.
  void Hide();

  // --- size and style ---
  double Width() const { return FWidth; }
  double Height() const { return FHeight; }
  // A changed value is stored and the size updated (Resized, then OnResize).
  void SetWidth(double W);
  void SetHeight(double H);
  void UpdateSize();
  void SetSize(double W, double H);
  TGWidgetStyle* Style() const { return FStyle; }
  // A new style: StyleChanged, the size updated, the style's sounds taken.
  void SetStyle(TGWidgetStyle* NewStyle);
  void SetSounds(const std::string& Click, const std::string& Enter, const std::string& Leave);

  // Draws the widget and its subtree; the running effect draws in its place.
  void Draw();

  // --- fields, in the order the game has always kept them ---
  std::string ClickSound, EnterSound, LeaveSound;

 protected:
  // At least the minimum size of the style's visual Visual; none without a style.
  TGSizeLimits MinSizeOf(const char* Visual) const;

 private:
  double FWidth = 0;
  double FHeight = 0;
  TGWidgetStyle* FStyle = nullptr;  // owned by the style manager

 public:
  TGAppData* AppData;  // not owned
  bool Pressed = false;
  bool MouseOver = false;
  int32_t DragX = 0;
  int32_t DragY = 0;
  IGEffectPtr CurrentEffect;

 private:
  bool FVisible = false;
  std::vector<std::unique_ptr<TGWidget>> FChildren;
  TGWidget* FParent = nullptr;

 public:
  std::string Name;
  double X = 0;
  double Y = 0;
  TGMouseMoveEvent OnMouseMove;
  TGMouseButtonEvent OnMouseDown, OnMouseUp;
  TGNotifyEvent OnMouseEnter, OnMouseLeave, OnDblClick, OnClick, OnResize, OnBeforeDraw, OnDraw, OnAfterDraw,
      OnEffectFinished, OnShow, OnHide;
  IGEffectPtr ShowEffect, HideEffect;
  IGCursorPtr Cursor;
  int32_t Tag = 0;

 private:
  void PlayWidgetSound(const std::string& Sound) const;
  // X, Y summed over the ancestors, in full precision.
  void AbsolutePos(double& AX, double& AY) const;
};

// A picture of a widget, so that an effect can draw it as one sprite with
// its own alpha or cut it into bands. The sprite is sized to the widget when
// the snapshot is made and stays that size; Render draws the widget (with
// its children) into it anew.
class IGWidgetSnapshot {
 public:
  virtual ~IGWidgetSnapshot() = default;
  virtual TGSprite& GetSprite() = 0;
  virtual void Render() = 0;
};
using IGWidgetSnapshotPtr = std::shared_ptr<IGWidgetSnapshot>;

class TGWidgetSnapshot : public IGWidgetSnapshot {
 public:
  static constexpr int32_t kPageSize = 512;
  // A sprite of Round(Width) x Round(Height) pixels over render-target pages
  // of 512 x 512 on the device of Widget's root (which must have one). The
  // widget is not owned and must outlive the snapshot.
  explicit TGWidgetSnapshot(TGWidget& Widget);
  ~TGWidgetSnapshot() override;

  TGSprite& GetSprite() override { return *FSprite; }
  // Each fragment's page becomes the target, its rectangle the viewport,
  // cleared to transparent black, and the widget is drawn moved so that the
  // fragment's part of it lands there. Only the widget's own X and Y move: a
  // widget under a parent away from (0, 0) comes out shifted by the parent's
  // position. Opens a frame only when none is open, and ends only the one it
  // opened, so drawing inside the frame's scene goes on after it. Position
  // and device state come back also when drawing raises.
  void Render() override;

 private:
  std::unique_ptr<TGSprite> FSprite;
  TGWidget* FWidget;
};

namespace UGWidget {

// The registry of widget classes in registration order (start-up code
// checks it, tests add their own classes).
std::vector<const TGWidgetClass*>& WidgetClasses();

// Parent's child Name as the widget class T its caller uses it as, for every
// screen, dialog and the match alike. A child that is missing or of another
// class raises, naming Where (the caller), the child, the parent and the
// class it should be: a layout that lost or changed a widget says which,
// never a wrong cast.
template <class T>
T& ChildAs(const TGWidget& Parent, const std::string& Name, const std::string& Where) {
  TGWidget* child = Parent.FindChild(Name);
  if (!child) UGUtils::RaiseError(Where, "Child \"" + Name + "\" not found in \"" + Parent.Name + "\"");
  T* typed = dynamic_cast<T*>(child);
  if (!typed)
    UGUtils::RaiseError(Where,
                        "Child \"" + Name + "\" of \"" + Parent.Name + "\" is not a " + T::Class.TypeName);
  return *typed;
}

}  // namespace UGWidget

// A pre-order walk of a subtree, bounded by its start widget. It keeps no
// positions: each step finds the current widget in its parent's list again,
// so handlers that reorder children during the walk break nothing.
class TGWidgetIterator {
 public:
  explicit TGWidgetIterator(TGWidget* Start) : FStart(Start), FCurrent(Start) {}
  // The current widget, nullptr at the end; the start widget at first.
  TGWidget* Current() const { return FCurrent; }
  // Into the current widget's first child, else NextSibling.
  void Next();
  // Past the current widget's subtree.
  void NextSibling();

 private:
  TGWidget* FStart;
  TGWidget* FCurrent;
};

// The widgets as the main form drives them: its input events, the shift
// state widgets read, and the per-frame update and draw. Buttons: 0 left,
// 1 right.
class IGWidgetInput {
 public:
  virtual ~IGWidgetInput() = default;
  virtual void MouseMove(int32_t PX, int32_t PY) = 0;
  virtual void MouseDown(uint8_t B) = 0;
  virtual void MouseUp(uint8_t B) = 0;
  virtual void DblClick() = 0;
  virtual void MouseWheelUp() = 0;
  virtual void MouseWheelDown() = 0;
  virtual void KeyDown(uint16_t K) = 0;
  virtual void KeyUp(uint16_t K) = 0;
  virtual void KeyPress(char Ch) = 0;
  virtual void SetShift(platform::TShiftState S) = 0;
  virtual void Update() = 0;
  virtual void Draw() = 0;
};

class TGWidgetManager final : public IGWidgetInput {
 public:
  // The manager of the tree Root (may be null).
  explicit TGWidgetManager(std::unique_ptr<TGWidget> ARoot);
  ~TGWidgetManager();
  TGWidgetManager(const TGWidgetManager&) = delete;
  TGWidgetManager& operator=(const TGWidgetManager&) = delete;

  // Clears the capture and the hover and frees the old tree (handing in the
  // current root again changes nothing). Inside a handler the old tree is
  // freed once the event has been dispatched.
  void SetRoot(std::unique_ptr<TGWidget> W);
  TGWidget* Root() const { return FRoot.get(); }
  // Goes up by one each time SetRoot replaces the tree: a widget found in
  // the tree is alive for as long as this stays the same.
  uint32_t RootGeneration() const { return FRootGeneration; }

  // The form's events. Buttons: 0 left, 1 right.
  void MouseMove(int32_t PX, int32_t PY) override;
  void MouseDown(uint8_t B) override;
  void MouseUp(uint8_t B) override;
  void DblClick() override;
  void MouseWheelUp() override;
  void MouseWheelDown() override;
  void KeyDown(uint16_t K) override;
  void KeyUp(uint16_t K) override;
  void KeyPress(char Ch) override;
  void SetShift(platform::TShiftState S) override { Shift = S; }
  // Once a frame: every widget no blocking effect holds, visible or not.
  void Update() override;
  // Once a frame inside the scene: the previous screen while the top one is
  // locked, the top screen, then the cursor of the widget under the mouse.
  void Draw() override;

  // The widget under the last move point that may take buttons, wheel and
  // double clicks: not locked and inside the modal widget; else nullptr.
  TGWidget* EligibleWidget();

  TGWidget* Captured = nullptr;
  TGWidget* Hovered = nullptr;
  int32_t Counter = 0;
  TGInputState Input;
  int32_t LastX = 0;
  int32_t LastY = 0;
  platform::TShiftState Shift;

 private:
  class Dispatch;
  // A pre-order walk over the tree: Visit may send the widget its event and
  // answers whether the walk goes into the widget's children. The walk ends
  // when a handler has replaced the tree.
  void Walk(const std::function<bool(TGWidget&)>& Visit);

  std::unique_ptr<TGWidget> FRoot;
  // Trees replaced during a dispatch, freed when it ends.
  std::vector<std::unique_ptr<TGWidget>> FRetired;
  int32_t FDispatchDepth = 0;
  uint32_t FRootGeneration = 0;
};
