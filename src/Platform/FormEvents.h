// The main window's events in the form's own terms, translated from SDL's:
// mouse positions in client pixels, left/right buttons, wheel, double click,
// Windows virtual-key codes, single-byte characters and the shift set.
#pragma once
#include <SDL_events.h>

#include <cstdint>
#include <vector>

namespace platform {

// The shift set of an input event: modifier keys and mouse buttons held,
// and whether the event is the second click of a double click.
enum TShiftFlag : uint8_t { ssShift, ssAlt, ssCtrl, ssLeft, ssRight, ssMiddle, ssDouble };

class TShiftState {
 public:
  constexpr TShiftState() = default;
  constexpr TShiftState(std::initializer_list<TShiftFlag> Flags) {
    for (TShiftFlag f : Flags) FBits |= Bit(f);
  }
  constexpr bool Contains(TShiftFlag F) const { return (FBits & Bit(F)) != 0; }
  constexpr void Include(TShiftFlag F) { FBits |= Bit(F); }
  constexpr void Exclude(TShiftFlag F) { FBits &= static_cast<uint8_t>(~Bit(F)); }
  constexpr uint8_t Bits() const { return FBits; }
  constexpr bool operator==(const TShiftState&) const = default;

 private:
  static constexpr uint8_t Bit(TShiftFlag F) { return static_cast<uint8_t>(1u << F); }
  uint8_t FBits = 0;
};

enum class TMouseButton : uint8_t { mbLeft, mbRight, mbMiddle };

enum class FormEventKind : uint8_t {
  MouseMove,
  MouseDown,
  MouseUp,
  MouseWheelDown,
  MouseWheelUp,
  DblClick,
  KeyDown,
  KeyUp,
  KeyPress,
  Activate,    // the window gained the keyboard focus
  Deactivate,  // the window lost it
  Restore,     // the window came back from being minimised
  MouseLeave,
  MouseEnter,
  Quit,  // the window was closed
};

struct FormEvent {
  FormEventKind Kind = FormEventKind::MouseMove;
  int32_t X = 0, Y = 0;                        // MouseMove, MouseDown, MouseUp
  TMouseButton Button = TMouseButton::mbLeft;  // MouseDown, MouseUp
  uint16_t Key = 0;                            // KeyDown, KeyUp: virtual-key code
  char Char = 0;                               // KeyPress: a Windows-1251 character
  TShiftState Shift;
};

// Turns SDL events into form events. It keeps the modifier keys and mouse
// buttons held, so that every event carries the whole shift set.
class EventTranslator {
 public:
  // Appends the form events of E to Out (none for events the form ignores).
  void Translate(const SDL_Event& E, std::vector<FormEvent>& Out);
  TShiftState Shift() const;

 private:
  void SetButton(uint8_t SdlButton, bool Down);
  uint16_t FMods = 0;    // SDL modifier bits after the last key event
  uint8_t FButtons = 0;  // bit 0 left, 1 right, 2 middle
};

}  // namespace platform
