/*
 * Translates one SDL event at a time into zero or more form events appended to the caller's list.
 * Key events refresh the stored modifiers and button events the stored buttons; Shift combines
 * both into the set stamped on the events. State is therefore updated before an event is built,
 * and losing the focus clears it. Key presses can yield both a key code and a character, while
 * printable characters arrive separately as SDL text input.
 */
#include "FormEvents.h"

#include <string_view>

#include "KeyMap.h"
#include "TextCodec.h"

namespace platform {

// The KMOD masks used here cover the left and right key together, so either one sets the flag.
TShiftState EventTranslator::Shift() const {
  TShiftState s;
  if (FMods & KMOD_SHIFT) s.Include(ssShift);
  if (FMods & KMOD_ALT) s.Include(ssAlt);
  if (FMods & KMOD_CTRL) s.Include(ssCtrl);
  if (FButtons & 1) s.Include(ssLeft);
  if (FButtons & 2) s.Include(ssRight);
  if (FButtons & 4) s.Include(ssMiddle);
  return s;
}

void EventTranslator::SetButton(uint8_t SdlButton, bool Down) {
  uint8_t bit = 0;
  if (SdlButton == SDL_BUTTON_LEFT) bit = 1;
  if (SdlButton == SDL_BUTTON_RIGHT) bit = 2;
  if (SdlButton == SDL_BUTTON_MIDDLE) bit = 4;
  // For a button other than these three, bit stays 0 and the stored state does not change.
  FButtons = Down ? (FButtons | bit) : (FButtons & ~bit);
}

namespace {

// On false Button is left unset, so the caller must not use it.
bool ButtonOf(uint8_t SdlButton, TMouseButton& Button) {
  switch (SdlButton) {
    case SDL_BUTTON_LEFT:
      Button = TMouseButton::mbLeft;
      return true;
    case SDL_BUTTON_RIGHT:
      Button = TMouseButton::mbRight;
      return true;
    case SDL_BUTTON_MIDDLE:
      Button = TMouseButton::mbMiddle;
      return true;
    default:
      return false;
  }
}

FormEvent Make(FormEventKind Kind, TShiftState Shift) {
  FormEvent e;
  e.Kind = Kind;
  e.Shift = Shift;
  return e;
}

}  // namespace

void EventTranslator::Translate(const SDL_Event& E, std::vector<FormEvent>& Out) {
  switch (E.type) {
    case SDL_MOUSEMOTION: {
      FormEvent e = Make(FormEventKind::MouseMove, Shift());
      e.X = E.motion.x;
      e.Y = E.motion.y;
      Out.push_back(e);
      break;
    }
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      TMouseButton button;
      if (!ButtonOf(E.button.button, button)) break;
      const bool down = E.type == SDL_MOUSEBUTTONDOWN;
      // Like the Windows toolkit, the state after the change: a press holds its button.
      SetButton(E.button.button, down);
      FormEvent e = Make(down ? FormEventKind::MouseDown : FormEventKind::MouseUp, Shift());
      e.X = E.button.x;
      e.Y = E.button.y;
      e.Button = button;
      // The second press of a left double click: the double click first,
      // then the press marked Double.
      if (down && button == TMouseButton::mbLeft && E.button.clicks >= 2 && E.button.clicks % 2 == 0) {
        // Takes a fresh shift set, so ssDouble appears only on the MouseDown that follows.
        Out.push_back(Make(FormEventKind::DblClick, Shift()));
        e.Shift.Include(ssDouble);
      }
      Out.push_back(e);
      break;
    }
    case SDL_MOUSEWHEEL: {
      int32_t y = E.wheel.y;
      // SDL reports reversed values for a flipped wheel; negating them restores the usual
      // direction.
      if (E.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) y = -y;
      // Only the sign counts: a y of 3 still gives one event, and a purely horizontal scroll gives
      // none.
      if (y > 0) Out.push_back(Make(FormEventKind::MouseWheelUp, Shift()));
      if (y < 0) Out.push_back(Make(FormEventKind::MouseWheelDown, Shift()));
      break;
    }
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
      // Stored before Shift() is called, so the event for a modifier key already reflects its own
      // change.
      FMods = E.key.keysym.mod;
      const bool down = E.type == SDL_KEYDOWN;
      const SDL_Scancode sc = E.key.keysym.scancode;
      // The Num Lock state is passed along because it takes part in choosing the key code.
      const uint8_t code = VirtualKeyOf(sc, (FMods & KMOD_NUM) != 0);
      if (code != 0) {
        FormEvent e = Make(down ? FormEventKind::KeyDown : FormEventKind::KeyUp, Shift());
        e.Key = code;
        Out.push_back(e);
      }
      // With Alt held the key is a system key (Alt+Enter switches the
      // screen mode) and sends no character.
      if (down && !(FMods & KMOD_ALT)) {
        // The character follows its KeyDown in the list, and the release of a key sends none.
        if (const char c = ControlCharOf(sc); c != 0) {
          FormEvent e = Make(FormEventKind::KeyPress, Shift());
          e.Char = c;
          Out.push_back(e);
        }
      }
      break;
    }
    case SDL_TEXTINPUT: {
      // One SDL text event may hold several characters; each resulting byte becomes its own
      // KeyPress.
      for (const char c : textcodec::Utf8ToCp1251(E.text.text)) {
        // Control characters come from their keys; a typed one is dropped.
        if (static_cast<unsigned char>(c) < 32) continue;
        FormEvent e = Make(FormEventKind::KeyPress, Shift());
        e.Char = c;
        Out.push_back(e);
      }
      break;
    }
    case SDL_WINDOWEVENT:
      switch (E.window.event) {
        case SDL_WINDOWEVENT_FOCUS_GAINED:
          Out.push_back(Make(FormEventKind::Activate, Shift()));
          break;
        case SDL_WINDOWEVENT_FOCUS_LOST:
          // Keys and buttons held are released with the focus.
          FMods = 0;
          FButtons = 0;
          // Built after the state is cleared, so this event carries an empty shift set.
          Out.push_back(Make(FormEventKind::Deactivate, Shift()));
          break;
        case SDL_WINDOWEVENT_RESTORED:
          Out.push_back(Make(FormEventKind::Restore, Shift()));
          break;
        case SDL_WINDOWEVENT_LEAVE:
          Out.push_back(Make(FormEventKind::MouseLeave, Shift()));
          break;
        case SDL_WINDOWEVENT_ENTER:
          Out.push_back(Make(FormEventKind::MouseEnter, Shift()));
          break;
        default:
          break;
      }
      break;
    case SDL_QUIT:
      Out.push_back(Make(FormEventKind::Quit, Shift()));
      break;
    default:
      break;
  }
}

}  // namespace platform
