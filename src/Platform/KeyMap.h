// The one translation from the window system's keys to the Windows
// virtual-key codes the game works with. Keys are taken by their physical
// position (scan code), as virtual keys are on a Russian layout too: the key
// labelled "Ф" is VK 'A', punctuation keys are the US-layout OEM codes.
#pragma once
#include <SDL_scancode.h>

#include <cstdint>

namespace platform {

namespace vk {
constexpr uint8_t Back = 8, Tab = 9, Return = 13, Shift = 16, Control = 17, Menu = 18, Pause = 19,
                  Capital = 20, Escape = 27, Space = 32, Prior = 33, Next = 34, End = 35, Home = 36,
                  Left = 37, Up = 38, Right = 39, Down = 40, Snapshot = 44, Insert = 45, Delete = 46,
                  LWin = 91, RWin = 92, Apps = 93, Numpad0 = 96, Multiply = 106, Add = 107, Subtract = 109,
                  Decimal = 110, Divide = 111, F1 = 112, F5 = 116, F12 = 123, NumLock = 144, Scroll = 145,
                  Oem1 = 186, OemPlus = 187, OemComma = 188, OemMinus = 189, OemPeriod = 190, Oem2 = 191,
                  Oem3 = 192, Oem4 = 219, Oem5 = 220, Oem6 = 221, Oem7 = 222, Oem102 = 226;
}  // namespace vk

// The virtual-key code of a physical key, 0 for keys the game has no code
// for. With NumLock off the keypad gives the navigation keys (keypad 7 is
// Home, keypad "." is Delete), as on Windows.
uint8_t VirtualKeyOf(SDL_Scancode Key, bool NumLock = true);

// The character a key sends besides its key code (Backspace 8, Tab 9,
// Enter 13, Esc 27), or 0: the other characters come as typed text.
char ControlCharOf(SDL_Scancode Key);

}  // namespace platform
