/*
 * Translates SDL's physical key positions into the one-byte key codes of the vk namespace. Two
 * tables indexed by scancode are built at start-up, one for each NumLock state, and VirtualKeyOf
 * picks a table and reads it. ControlCharOf is separate and uses no table: it gives the control
 * characters of the few keys that have one here. In both functions 0 means that the key has no
 * translation.
 */
#include "KeyMap.h"

#include <array>
#include <utility>

namespace platform {

namespace {

struct KeyPair {
  SDL_Scancode Key;
  uint8_t Code;
};

// Every key the game knows; letters, digits, F1-F12 and the keypad digits
// are added as runs below.
constexpr KeyPair kKeys[] = {
    {SDL_SCANCODE_RETURN, vk::Return},
    {SDL_SCANCODE_ESCAPE, vk::Escape},
    {SDL_SCANCODE_BACKSPACE, vk::Back},
    {SDL_SCANCODE_TAB, vk::Tab},
    {SDL_SCANCODE_SPACE, vk::Space},
    {SDL_SCANCODE_LSHIFT, vk::Shift},
    {SDL_SCANCODE_RSHIFT, vk::Shift},
    {SDL_SCANCODE_LCTRL, vk::Control},
    {SDL_SCANCODE_RCTRL, vk::Control},
    {SDL_SCANCODE_LALT, vk::Menu},
    {SDL_SCANCODE_RALT, vk::Menu},
    {SDL_SCANCODE_LGUI, vk::LWin},
    {SDL_SCANCODE_RGUI, vk::RWin},
    {SDL_SCANCODE_APPLICATION, vk::Apps},
    {SDL_SCANCODE_PAUSE, vk::Pause},
    {SDL_SCANCODE_CAPSLOCK, vk::Capital},
    {SDL_SCANCODE_PRINTSCREEN, vk::Snapshot},
    {SDL_SCANCODE_SCROLLLOCK, vk::Scroll},
    {SDL_SCANCODE_NUMLOCKCLEAR, vk::NumLock},
    {SDL_SCANCODE_INSERT, vk::Insert},
    {SDL_SCANCODE_DELETE, vk::Delete},
    {SDL_SCANCODE_HOME, vk::Home},
    {SDL_SCANCODE_END, vk::End},
    {SDL_SCANCODE_PAGEUP, vk::Prior},
    {SDL_SCANCODE_PAGEDOWN, vk::Next},
    {SDL_SCANCODE_LEFT, vk::Left},
    {SDL_SCANCODE_UP, vk::Up},
    {SDL_SCANCODE_RIGHT, vk::Right},
    {SDL_SCANCODE_DOWN, vk::Down},
    {SDL_SCANCODE_KP_DIVIDE, vk::Divide},
    {SDL_SCANCODE_KP_MULTIPLY, vk::Multiply},
    {SDL_SCANCODE_KP_MINUS, vk::Subtract},
    {SDL_SCANCODE_KP_PLUS, vk::Add},
    {SDL_SCANCODE_KP_ENTER, vk::Return},
    {SDL_SCANCODE_KP_PERIOD, vk::Decimal},
    {SDL_SCANCODE_SEMICOLON, vk::Oem1},
    {SDL_SCANCODE_EQUALS, vk::OemPlus},
    {SDL_SCANCODE_COMMA, vk::OemComma},
    {SDL_SCANCODE_MINUS, vk::OemMinus},
    {SDL_SCANCODE_PERIOD, vk::OemPeriod},
    {SDL_SCANCODE_SLASH, vk::Oem2},
    {SDL_SCANCODE_GRAVE, vk::Oem3},
    {SDL_SCANCODE_LEFTBRACKET, vk::Oem4},
    {SDL_SCANCODE_BACKSLASH, vk::Oem5},
    {SDL_SCANCODE_RIGHTBRACKET, vk::Oem6},
    {SDL_SCANCODE_APOSTROPHE, vk::Oem7},
    {SDL_SCANCODE_NONUSBACKSLASH, vk::Oem102},
};

// The keypad with NumLock off.
constexpr KeyPair kKeypadNavigation[] = {
    {SDL_SCANCODE_KP_0, vk::Insert}, {SDL_SCANCODE_KP_1, vk::End},         {SDL_SCANCODE_KP_2, vk::Down},
    {SDL_SCANCODE_KP_3, vk::Next},   {SDL_SCANCODE_KP_4, vk::Left},        {SDL_SCANCODE_KP_5, 12},
    {SDL_SCANCODE_KP_6, vk::Right},  {SDL_SCANCODE_KP_7, vk::Home},        {SDL_SCANCODE_KP_8, vk::Up},
    {SDL_SCANCODE_KP_9, vk::Prior},  {SDL_SCANCODE_KP_PERIOD, vk::Delete},
};

using KeyTable = std::array<uint8_t, SDL_NUM_SCANCODES>;

// Starts from all zeros, so a key that no step fills stays 0. Later steps overwrite earlier ones,
// which is why the keypad overlay comes last.
KeyTable BuildTable(bool NumLock) {
  KeyTable t{};
  for (const KeyPair& k : kKeys) t[k.Key] = k.Code;
  // Letters and digits use their ASCII codes: i = 2 puts 'C', 67, at the scancode of C.
  for (int i = 0; i < 26; ++i) t[SDL_SCANCODE_A + i] = static_cast<uint8_t>('A' + i);
  // SDL orders the digit row 1..9, 0; so does the keypad.
  for (int i = 0; i < 9; ++i) t[SDL_SCANCODE_1 + i] = static_cast<uint8_t>('1' + i);
  // Needs its own line because its scancode follows that of 9, while its code precedes '1'.
  t[SDL_SCANCODE_0] = '0';
  for (int i = 0; i < 12; ++i) t[SDL_SCANCODE_F1 + i] = static_cast<uint8_t>(vk::F1 + i);
  // With i = 4 this stores Numpad0 + 5 for keypad 5.
  for (int i = 0; i < 9; ++i) t[SDL_SCANCODE_KP_1 + i] = static_cast<uint8_t>(vk::Numpad0 + 1 + i);
  t[SDL_SCANCODE_KP_0] = vk::Numpad0;
  // Replaces the ten keypad digits and the period; the keypad's operators and Enter keep their
  // codes from kKeys.
  if (!NumLock)
    for (const KeyPair& k : kKeypadNavigation) t[k.Key] = k.Code;
  return t;
}

// The source arrays are constexpr and so already set when these are built.
const KeyTable kWithNumLock = BuildTable(true);
const KeyTable kWithoutNumLock = BuildTable(false);

}  // namespace

uint8_t VirtualKeyOf(SDL_Scancode Key, bool NumLock) {
  // Keeps the index inside the table, which has SDL_NUM_SCANCODES entries.
  if (Key < 0 || Key >= SDL_NUM_SCANCODES) return 0;
  return (NumLock ? kWithNumLock : kWithoutNumLock)[Key];
}

char ControlCharOf(SDL_Scancode Key) {
  switch (Key) {
    case SDL_SCANCODE_BACKSPACE:
      return 8;
    case SDL_SCANCODE_TAB:
      return 9;
    case SDL_SCANCODE_RETURN:
    // Both Enter keys give the same carriage return, as both give vk::Return in kKeys.
    case SDL_SCANCODE_KP_ENTER:
      return 13;
    case SDL_SCANCODE_ESCAPE:
      return 27;
    default:
      return 0;
  }
}

}  // namespace platform
