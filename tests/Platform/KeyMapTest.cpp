// The key table and the translation of SDL events into form events.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "FormEvents.h"
#include "KeyMap.h"
#include "TextCodec.h"

using namespace platform;

// The expected numbers are Windows virtual-key codes. Letters and digits equal their ASCII
// capitals, left and right modifiers share one code, and keypad digits run from 96, so keypad 9 is
// 105. Keys with no entry give 0.
TEST(KeyMap, VirtualKeyCodesByPhysicalKey) {
  const struct {
    SDL_Scancode Key;
    uint8_t Code;
  } cases[] = {
      {SDL_SCANCODE_A, 'A'},           {SDL_SCANCODE_Z, 'Z'},         {SDL_SCANCODE_1, '1'},
      {SDL_SCANCODE_9, '9'},           {SDL_SCANCODE_0, '0'},         {SDL_SCANCODE_F1, 112},
      {SDL_SCANCODE_F5, 116},          {SDL_SCANCODE_F12, 123},       {SDL_SCANCODE_LEFT, 37},
      {SDL_SCANCODE_UP, 38},           {SDL_SCANCODE_RIGHT, 39},      {SDL_SCANCODE_DOWN, 40},
      {SDL_SCANCODE_RETURN, 13},       {SDL_SCANCODE_KP_ENTER, 13},   {SDL_SCANCODE_ESCAPE, 27},
      {SDL_SCANCODE_SPACE, 32},        {SDL_SCANCODE_BACKSPACE, 8},   {SDL_SCANCODE_TAB, 9},
      {SDL_SCANCODE_LSHIFT, 16},       {SDL_SCANCODE_RSHIFT, 16},     {SDL_SCANCODE_LCTRL, 17},
      {SDL_SCANCODE_RCTRL, 17},        {SDL_SCANCODE_LALT, 18},       {SDL_SCANCODE_RALT, 18},
      {SDL_SCANCODE_INSERT, 45},       {SDL_SCANCODE_DELETE, 46},     {SDL_SCANCODE_HOME, 36},
      {SDL_SCANCODE_END, 35},          {SDL_SCANCODE_PAGEUP, 33},     {SDL_SCANCODE_PAGEDOWN, 34},
      {SDL_SCANCODE_KP_0, 96},         {SDL_SCANCODE_KP_1, 97},       {SDL_SCANCODE_KP_9, 105},
      {SDL_SCANCODE_KP_MULTIPLY, 106}, {SDL_SCANCODE_KP_PLUS, 107},   {SDL_SCANCODE_KP_MINUS, 109},
      {SDL_SCANCODE_KP_PERIOD, 110},   {SDL_SCANCODE_KP_DIVIDE, 111}, {SDL_SCANCODE_SEMICOLON, 186},
      {SDL_SCANCODE_EQUALS, 187},      {SDL_SCANCODE_COMMA, 188},     {SDL_SCANCODE_MINUS, 189},
      {SDL_SCANCODE_PERIOD, 190},      {SDL_SCANCODE_SLASH, 191},     {SDL_SCANCODE_GRAVE, 192},
      {SDL_SCANCODE_LEFTBRACKET, 219}, {SDL_SCANCODE_BACKSLASH, 220}, {SDL_SCANCODE_RIGHTBRACKET, 221},
      {SDL_SCANCODE_APOSTROPHE, 222},  {SDL_SCANCODE_UNKNOWN, 0},     {SDL_SCANCODE_MUTE, 0},
  };
  for (const auto& c : cases) EXPECT_EQ(VirtualKeyOf(c.Key), c.Code) << SDL_GetScancodeName(c.Key);
  // One scancode below the table and one just past its end must give 0 and not read outside it.
  EXPECT_EQ(VirtualKeyOf(static_cast<SDL_Scancode>(-1)), 0);
  EXPECT_EQ(VirtualKeyOf(static_cast<SDL_Scancode>(SDL_NUM_SCANCODES)), 0);
}

// The second argument is the Num Lock state. With it off, keypad 7 is Home (36), 2 is Down (40)
// and the period is Delete (46), while plus and the letters keep their codes.
TEST(KeyMap, KeypadWithoutNumLockGivesNavigationKeys) {
  EXPECT_EQ(VirtualKeyOf(SDL_SCANCODE_KP_7, false), 36);
  EXPECT_EQ(VirtualKeyOf(SDL_SCANCODE_KP_2, false), 40);
  EXPECT_EQ(VirtualKeyOf(SDL_SCANCODE_KP_PERIOD, false), 46);
  EXPECT_EQ(VirtualKeyOf(SDL_SCANCODE_KP_PLUS, false), 107);
  EXPECT_EQ(VirtualKeyOf(SDL_SCANCODE_A, false), 'A');
}

namespace {

// Num Lock is on unless a test says otherwise. Clearing the event first leaves the fields not set
// here at zero.
SDL_Event Key(bool Down, SDL_Scancode Sc, uint16_t Mod = KMOD_NUM) {
  SDL_Event e{};
  e.type = Down ? SDL_KEYDOWN : SDL_KEYUP;
  e.key.keysym.scancode = Sc;
  e.key.keysym.mod = Mod;
  return e;
}

// Copying at most one byte less than the field into a zeroed event keeps the final zero, which
// strncpy alone does not promise for long text.
SDL_Event Text(const char* Utf8) {
  SDL_Event e{};
  e.type = SDL_TEXTINPUT;
  std::strncpy(e.text.text, Utf8, sizeof e.text.text - 1);
  return e;
}

// Clicks is SDL's count of quick clicks in a row: 1 for a single click, 2 for the second of a
// double.
SDL_Event Button(bool Down, uint8_t B, int X, int Y, uint8_t Clicks = 1) {
  SDL_Event e{};
  e.type = Down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
  e.button.button = B;
  e.button.x = X;
  e.button.y = Y;
  e.button.clicks = Clicks;
  return e;
}

SDL_Event Window(uint8_t What) {
  SDL_Event e{};
  e.type = SDL_WINDOWEVENT;
  e.window.event = What;
  return e;
}

// Returns just the events that this one input caused. Held modifiers and buttons stay in T between
// calls, so the order of the Feed calls inside a test is part of what it checks.
std::vector<FormEvent> Feed(EventTranslator& T, const SDL_Event& E) {
  std::vector<FormEvent> out;
  T.Translate(E, out);
  return out;
}

}  // namespace

TEST(FormEvents, KeysSendTheirCodeAndControlCharacters) {
  EventTranslator t;
  // Enter, Esc, Tab and Backspace also press their character, after the key down.
  const struct {
    SDL_Scancode Key;
    uint16_t Code;
    char Char;
  } cases[] = {{SDL_SCANCODE_RETURN, 13, 13}, {SDL_SCANCODE_KP_ENTER, 13, 13}, {SDL_SCANCODE_ESCAPE, 27, 27},
               {SDL_SCANCODE_TAB, 9, 9},      {SDL_SCANCODE_BACKSPACE, 8, 8},  {SDL_SCANCODE_A, 'A', 0},
               {SDL_SCANCODE_F5, 116, 0}};
  for (const auto& c : cases) {
    auto down = Feed(t, Key(true, c.Key));
    // A zero Char means that no KeyPress may follow. The A key gives only its key down here,
    // because typed letters arrive through SDL's text events and would otherwise be entered twice.
    ASSERT_EQ(down.size(), c.Char ? 2u : 1u);
    EXPECT_EQ(down[0].Kind, FormEventKind::KeyDown);
    EXPECT_EQ(down[0].Key, c.Code);
    if (c.Char) {
      EXPECT_EQ(down[1].Kind, FormEventKind::KeyPress);
      EXPECT_EQ(down[1].Char, c.Char);
    }
    // The release is one KeyUp, also for the keys whose press gave two events.
    auto up = Feed(t, Key(false, c.Key));
    ASSERT_EQ(up.size(), 1u);
    EXPECT_EQ(up[0].Kind, FormEventKind::KeyUp);
    EXPECT_EQ(up[0].Key, c.Code);
  }
  // This key has virtual code 0, and such a key sends nothing at all.
  EXPECT_TRUE(Feed(t, Key(true, SDL_SCANCODE_MUTE)).empty());
  // Alt+Enter is a system key: its key down, but no Enter for the widgets.
  auto altEnter = Feed(t, Key(true, SDL_SCANCODE_RETURN, KMOD_LALT));
  ASSERT_EQ(altEnter.size(), 1u);
  EXPECT_EQ(altEnter[0].Kind, FormEventKind::KeyDown);
  EXPECT_EQ(altEnter[0].Key, 13);
  EXPECT_TRUE(altEnter[0].Shift.Contains(ssAlt));
}

// Each character that has a Windows-1251 byte becomes one KeyPress. "Aб" therefore gives two
// events, 'A' and 0xE1, and a character without such a byte gives none.
TEST(FormEvents, TypedTextBecomesSingleByteCharacters) {
  EventTranslator t;
  const struct {
    const char* Utf8;
    std::string Chars;
  } cases[] = {
      {"a", "a"},      {"Ж", "\xC6"}, {"ё", "\xB8"},
      {"№", "\xB9"},   {"€", "\x88"}, {"日", ""},  // no single-byte form: dropped
      {"\t", ""},                                  // control characters come from their keys only
      {"Aб", "A\xE1"},
  };
  for (const auto& c : cases) {
    // Joining the characters checks their number and order in one comparison, including the cases
    // where nothing may come out.
    std::string got;
    for (const FormEvent& e : Feed(t, Text(c.Utf8))) {
      EXPECT_EQ(e.Kind, FormEventKind::KeyPress);
      got += e.Char;
    }
    EXPECT_EQ(got, c.Chars) << c.Utf8;
  }
}

TEST(FormEvents, ShiftSetFollowsModifiersAndButtons) {
  EventTranslator t;
  // The Num Lock bit is set as well but must not add anything to the shift set.
  auto e = Feed(t, Key(true, SDL_SCANCODE_LSHIFT, KMOD_LSHIFT | KMOD_NUM));
  EXPECT_EQ(e[0].Shift, (TShiftState{ssShift}));
  // The result is dropped: this call only puts Shift and Ctrl into the translator. SDL's mouse
  // events carry no modifiers, so the button press below can know them only from the last key
  // event.
  Feed(t, Key(true, SDL_SCANCODE_RCTRL, KMOD_LSHIFT | KMOD_RCTRL));
  e = Feed(t, Button(true, SDL_BUTTON_RIGHT, 5, 6));
  ASSERT_EQ(e.size(), 1u);
  EXPECT_EQ(e[0].Kind, FormEventKind::MouseDown);
  EXPECT_EQ(e[0].Button, TMouseButton::mbRight);
  EXPECT_EQ(e[0].Shift, (TShiftState{ssShift, ssCtrl, ssRight}));
  // A button is already in the set of its own press, but no longer in the set of its own release.
  e = Feed(t, Button(false, SDL_BUTTON_RIGHT, 5, 6));
  EXPECT_EQ(e[0].Shift, (TShiftState{ssShift, ssCtrl}));
  // The new modifier state replaces the old one as a whole, so Shift and Ctrl are gone from here
  // on without a key up for either.
  Feed(t, Key(true, SDL_SCANCODE_LALT, KMOD_LALT));
  Feed(t, Button(true, SDL_BUTTON_MIDDLE, 0, 0));
  SDL_Event move{};
  move.type = SDL_MOUSEMOTION;
  move.motion.x = 17;
  move.motion.y = 42;
  e = Feed(t, move);
  ASSERT_EQ(e.size(), 1u);
  EXPECT_EQ(e[0].Kind, FormEventKind::MouseMove);
  EXPECT_EQ(e[0].X, 17);
  EXPECT_EQ(e[0].Y, 42);
  EXPECT_EQ(e[0].Shift, (TShiftState{ssAlt, ssMiddle}));
  // Losing the focus releases everything held.
  e = Feed(t, Window(SDL_WINDOWEVENT_FOCUS_LOST));
  EXPECT_EQ(e[0].Kind, FormEventKind::Deactivate);
  // Alt and the middle button were still held in the move just before.
  EXPECT_EQ(e[0].Shift, TShiftState{});
}

TEST(FormEvents, DoubleClickComesBeforeThePressMarkedDouble) {
  EventTranslator t;
  Feed(t, Button(true, SDL_BUTTON_LEFT, 1, 2, 1));
  Feed(t, Button(false, SDL_BUTTON_LEFT, 1, 2, 1));
  // The third argument from the end of the story is the click count 2: one SDL press becomes two
  // form events, and the ssDouble mark is on the second, the MouseDown.
  auto e = Feed(t, Button(true, SDL_BUTTON_LEFT, 1, 2, 2));
  ASSERT_EQ(e.size(), 2u);
  EXPECT_EQ(e[0].Kind, FormEventKind::DblClick);
  EXPECT_EQ(e[1].Kind, FormEventKind::MouseDown);
  EXPECT_EQ(e[1].X, 1);
  EXPECT_EQ(e[1].Y, 2);
  EXPECT_EQ(e[1].Shift, (TShiftState{ssLeft, ssDouble}));
  // A third click in a row is a single one again.
  Feed(t, Button(false, SDL_BUTTON_LEFT, 1, 2, 2));
  EXPECT_EQ(Feed(t, Button(true, SDL_BUTTON_LEFT, 1, 2, 3)).size(), 1u);
  // Other buttons (X1, X2) are not the form's.
  EXPECT_TRUE(Feed(t, Button(true, SDL_BUTTON_X1, 1, 2)).empty());
}

TEST(FormEvents, WheelWindowAndQuit) {
  EventTranslator t;
  SDL_Event w{};
  w.type = SDL_MOUSEWHEEL;
  // One SDL wheel event gives one form event whatever its distance, so -2 is a single step down. A
  // flipped direction reverses the sign, so 1 then means down.
  const struct {
    int32_t Y;
    uint32_t Direction;
    FormEventKind Kind;
  } wheel[] = {{1, SDL_MOUSEWHEEL_NORMAL, FormEventKind::MouseWheelUp},
               {-2, SDL_MOUSEWHEEL_NORMAL, FormEventKind::MouseWheelDown},
               {1, SDL_MOUSEWHEEL_FLIPPED, FormEventKind::MouseWheelDown}};
  for (const auto& c : wheel) {
    w.wheel.y = c.Y;
    w.wheel.direction = c.Direction;
    auto e = Feed(t, w);
    ASSERT_EQ(e.size(), 1u);
    EXPECT_EQ(e[0].Kind, c.Kind);
  }
  // Without vertical movement, as in sideways scrolling, there is no event.
  w.wheel.y = 0;
  EXPECT_TRUE(Feed(t, w).empty());

  const struct {
    uint8_t What;
    FormEventKind Kind;
  } window[] = {{SDL_WINDOWEVENT_FOCUS_GAINED, FormEventKind::Activate},
                {SDL_WINDOWEVENT_FOCUS_LOST, FormEventKind::Deactivate},
                {SDL_WINDOWEVENT_RESTORED, FormEventKind::Restore},
                {SDL_WINDOWEVENT_LEAVE, FormEventKind::MouseLeave},
                {SDL_WINDOWEVENT_ENTER, FormEventKind::MouseEnter}};
  for (const auto& c : window) {
    auto e = Feed(t, Window(c.What));
    ASSERT_EQ(e.size(), 1u);
    EXPECT_EQ(e[0].Kind, c.Kind);
  }
  // A window event that has no form event is dropped without a trace.
  EXPECT_TRUE(Feed(t, Window(SDL_WINDOWEVENT_MOVED)).empty());
  SDL_Event q{};
  q.type = SDL_QUIT;
  auto e = Feed(t, q);
  ASSERT_EQ(e.size(), 1u);
  EXPECT_EQ(e[0].Kind, FormEventKind::Quit);
}
