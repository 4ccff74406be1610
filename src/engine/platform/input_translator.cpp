/*
 * Maps each SDL event to zero or more engine events appended to the caller's list, with
 * translate() as the single entry. Small lookup helpers convert buttons, keys, modifiers and UTF-8
 * text, while the members carry what one event must hand to a later one: modifiers, held buttons,
 * the mouse position, finger slots and part-turned wheel notches. Mouse coordinates are multiplied
 * by the pixel scale and touch fractions by the window size, so both must be set before positions
 * come out in pixels. Text is joined to the key press before it, which works only while that press
 * is still last in the list.
 */
#include "engine/platform/input_translator.h"

#include <SDL2/SDL_gamecontroller.h>

#include <cmath>

namespace velk {
namespace {

// A button SDL numbers beyond these five becomes NONE, and its event is still delivered.
MouseButton button_from_sdl(std::uint8_t b) {
    switch (b) {
        case SDL_BUTTON_LEFT:
            return MouseButton::LEFT;
        case SDL_BUTTON_RIGHT:
            return MouseButton::RIGHT;
        case SDL_BUTTON_MIDDLE:
            return MouseButton::MIDDLE;
        case SDL_BUTTON_X1:
            return MouseButton::X1;
        case SDL_BUTTON_X2:
            return MouseButton::X2;
        default:
            return MouseButton::NONE;
    }
}

// SDL's held-button bits (left, middle, right, x1, x2) to ours.
uint32_t mask_from_sdl(std::uint32_t state) {
    uint32_t m = 0;
    if (state & SDL_BUTTON_LMASK) m |= button_bit(MouseButton::LEFT);
    if (state & SDL_BUTTON_RMASK) m |= button_bit(MouseButton::RIGHT);
    if (state & SDL_BUTTON_MMASK) m |= button_bit(MouseButton::MIDDLE);
    if (state & SDL_BUTTON_X1MASK) m |= button_bit(MouseButton::X1);
    if (state & SDL_BUTTON_X2MASK) m |= button_bit(MouseButton::X2);
    return m;
}

// First code point of UTF-8 text; 0 when there is none or it is malformed.
uint32_t decode_utf8(const char* s, int& used) {
    auto u = [&](int i) { return static_cast<unsigned char>(s[i]); };
    // On return, used is the number of bytes to skip, also after malformed input, so the caller
    // can go on behind the bad part. It stays 0 only for null or empty text.
    used = 0;
    if (!s || !s[0]) return 0;
    unsigned c = u(0);
    // The lead byte's high bits give the sequence length: 0xxxxxxx is 1, 110xxxxx is 2, 1110xxxx
    // is 3, 11110xxx is 4. Anything else, such as a stray continuation byte, gives 0 and is
    // skipped alone.
    int n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    if (n == 0) {
        used = 1;
        return 0;
    }
    // Keeps the payload bits of the lead byte. For E2 82 AC, n is 3 and the mask 0x0F leaves 2;
    // adding 6 bits from each following byte gives 0x82 and then 0x20AC, the euro sign.
    uint32_t cp = n == 1 ? c : c & (0x7F >> n);
    for (int i = 1; i < n; ++i) {
        // The terminating zero also fails this test, so a sequence cut short is never read past
        // the end of the string. The offending byte is not counted in used and is decoded afresh.
        if ((u(i) & 0xC0) != 0x80) {
            used = i;
            return 0;
        }
        cp = (cp << 6) | (u(i) & 0x3F);
    }
    used = n;
    return cp;
}

// Gives the interface action for a controller button, or null for a button without one, which
// translate() then drops. B and Back share ui_cancel.
const char* action_of_button(std::uint8_t b) {
    switch (b) {
        case SDL_CONTROLLER_BUTTON_A:
            return "ui_accept";
        case SDL_CONTROLLER_BUTTON_B:
            return "ui_cancel";
        case SDL_CONTROLLER_BUTTON_BACK:
            return "ui_cancel";
        case SDL_CONTROLLER_BUTTON_DPAD_UP:
            return "ui_up";
        case SDL_CONTROLLER_BUTTON_DPAD_DOWN:
            return "ui_down";
        case SDL_CONTROLLER_BUTTON_DPAD_LEFT:
            return "ui_left";
        case SDL_CONTROLLER_BUTTON_DPAD_RIGHT:
            return "ui_right";
        case SDL_CONTROLLER_BUTTON_RIGHTSHOULDER:
            return "ui_focus_next";
        case SDL_CONTROLLER_BUTTON_LEFTSHOULDER:
            return "ui_focus_prev";
        default:
            return nullptr;
    }
}

}  // namespace

// Goes by the key's place on the keyboard, not the letter printed on it. The range tests rely on
// both enums running in the same order: SDL_SCANCODE_D is 3 past SDL_SCANCODE_A, so it becomes the
// key 3 past Key::A.
Key key_from_scancode(SDL_Scancode code) {
    if (code >= SDL_SCANCODE_A && code <= SDL_SCANCODE_Z)
        return Key(uint32_t(Key::A) + (code - SDL_SCANCODE_A));
    // SDL places 0 after 9, on the main row and on the keypad, so both zeros are left to the
    // switch below.
    if (code >= SDL_SCANCODE_1 && code <= SDL_SCANCODE_9)
        return Key(uint32_t(Key::KEY_1) + (code - SDL_SCANCODE_1));
    if (code >= SDL_SCANCODE_F1 && code <= SDL_SCANCODE_F12)
        return Key(uint32_t(Key::F1) + (code - SDL_SCANCODE_F1));
    if (code >= SDL_SCANCODE_KP_1 && code <= SDL_SCANCODE_KP_9)
        return Key(uint32_t(Key::KP_1) + (code - SDL_SCANCODE_KP_1));
    switch (code) {
        case SDL_SCANCODE_0:
            return Key::KEY_0;
        case SDL_SCANCODE_SPACE:
            return Key::SPACE;
        case SDL_SCANCODE_APOSTROPHE:
            return Key::APOSTROPHE;
        case SDL_SCANCODE_COMMA:
            return Key::COMMA;
        case SDL_SCANCODE_MINUS:
            return Key::MINUS;
        case SDL_SCANCODE_PERIOD:
            return Key::PERIOD;
        case SDL_SCANCODE_SLASH:
            return Key::SLASH;
        case SDL_SCANCODE_SEMICOLON:
            return Key::SEMICOLON;
        case SDL_SCANCODE_EQUALS:
            return Key::EQUAL;
        case SDL_SCANCODE_LEFTBRACKET:
            return Key::BRACKET_LEFT;
        case SDL_SCANCODE_BACKSLASH:
            return Key::BACKSLASH;
        case SDL_SCANCODE_RIGHTBRACKET:
            return Key::BRACKET_RIGHT;
        case SDL_SCANCODE_GRAVE:
            return Key::GRAVE;
        case SDL_SCANCODE_ESCAPE:
            return Key::ESCAPE;
        case SDL_SCANCODE_TAB:
            return Key::TAB;
        case SDL_SCANCODE_BACKSPACE:
            return Key::BACKSPACE;
        case SDL_SCANCODE_RETURN:
            return Key::ENTER;
        case SDL_SCANCODE_RETURN2:
            return Key::ENTER;
        case SDL_SCANCODE_KP_ENTER:
            return Key::KP_ENTER;
        case SDL_SCANCODE_INSERT:
            return Key::INSERT;
        case SDL_SCANCODE_DELETE:
            return Key::DELETE;
        case SDL_SCANCODE_PAUSE:
            return Key::PAUSE;
        case SDL_SCANCODE_PRINTSCREEN:
            return Key::PRINT;
        case SDL_SCANCODE_HOME:
            return Key::HOME;
        case SDL_SCANCODE_END:
            return Key::END;
        case SDL_SCANCODE_LEFT:
            return Key::LEFT;
        case SDL_SCANCODE_UP:
            return Key::UP;
        case SDL_SCANCODE_RIGHT:
            return Key::RIGHT;
        case SDL_SCANCODE_DOWN:
            return Key::DOWN;
        case SDL_SCANCODE_PAGEUP:
            return Key::PAGE_UP;
        case SDL_SCANCODE_PAGEDOWN:
            return Key::PAGE_DOWN;
        case SDL_SCANCODE_LSHIFT:
        // Left and right modifier keys are merged, so the engine's key code does not tell which
        // side was pressed.
        case SDL_SCANCODE_RSHIFT:
            return Key::SHIFT;
        case SDL_SCANCODE_LCTRL:
        case SDL_SCANCODE_RCTRL:
            return Key::CTRL;
        case SDL_SCANCODE_LALT:
        case SDL_SCANCODE_RALT:
            return Key::ALT;
        case SDL_SCANCODE_LGUI:
        case SDL_SCANCODE_RGUI:
            return Key::META;
        case SDL_SCANCODE_CAPSLOCK:
            return Key::CAPS_LOCK;
        case SDL_SCANCODE_NUMLOCKCLEAR:
            return Key::NUM_LOCK;
        case SDL_SCANCODE_SCROLLLOCK:
            return Key::SCROLL_LOCK;
        case SDL_SCANCODE_KP_0:
            return Key::KP_0;
        case SDL_SCANCODE_KP_MULTIPLY:
            return Key::KP_MULTIPLY;
        case SDL_SCANCODE_KP_DIVIDE:
            return Key::KP_DIVIDE;
        case SDL_SCANCODE_KP_MINUS:
            return Key::KP_SUBTRACT;
        case SDL_SCANCODE_KP_PLUS:
            return Key::KP_ADD;
        case SDL_SCANCODE_KP_PERIOD:
            return Key::KP_PERIOD;
        case SDL_SCANCODE_MENU:
        case SDL_SCANCODE_APPLICATION:
            return Key::MENU;
        case SDL_SCANCODE_AC_BACK:
            return Key::BACK;
        // NONE means SDL named no key at all; UNKNOWN below means a real key that has no
        // counterpart here.
        case SDL_SCANCODE_UNKNOWN:
            return Key::NONE;
        default:
            return Key::UNKNOWN;
    }
}

// Goes by the keyboard layout: the code is what the key means, wherever it sits.
Key key_from_keycode(SDL_Keycode code) {
    if (code == SDLK_UNKNOWN) return Key::NONE;
    // SDL marks keys without a character, such as F1 or the arrows, by setting this bit on their
    // scancode; clearing it lets the scancode table do the work.
    if (code & SDLK_SCANCODE_MASK) return key_from_scancode(SDL_Scancode(code & ~SDLK_SCANCODE_MASK));
    // SDL names letter keys by their lower-case character and the engine by the upper-case one:
    // 'q' is 113, and 113 - 97 + 65 = 81, which is 'Q'.
    if (code >= 'a' && code <= 'z') return Key(uint32_t(code - 'a' + 'A'));
    // These must come before the range test below: Escape, Tab, Backspace and Return lie under
    // 0x20 and would end as UNKNOWN, while Delete (0x7F) would pass as a printable character.
    switch (code) {
        case SDLK_ESCAPE:
            return Key::ESCAPE;
        case SDLK_TAB:
            return Key::TAB;
        case SDLK_BACKSPACE:
            return Key::BACKSPACE;
        case SDLK_RETURN:
            return Key::ENTER;
        case SDLK_DELETE:
            return Key::DELETE;
        default:
            break;
    }
    // Other printable keys, also the letters of other layouts, are their
    // character's code.
    if (code >= 0x20 && uint32_t(code) < uint32_t(Key::SPECIAL)) return Key(uint32_t(code));
    return Key::UNKNOWN;
}

// Each KMOD mask covers the left and right key together. Lock states such as Caps Lock are not
// carried over.
Modifiers modifiers_from_sdl(std::uint16_t kmod) {
    Modifiers m;
    m.shift = kmod & KMOD_SHIFT;
    m.ctrl = kmod & KMOD_CTRL;
    m.alt = kmod & KMOD_ALT;
    m.meta = kmod & KMOD_GUI;
    return m;
}

// Sizes of zero or less become 1, so the factors for touch positions are always positive.
void InputTranslator::set_window_size(int width_px, int height_px) {
    _width = width_px > 0 ? width_px : 1;
    _height = height_px > 0 ? height_px : 1;
}

// Turns window fractions into pixels: (0.5, 0.25) in an 800 by 600 window is (400, 150). It serves
// for movements as well as positions.
Vec2f InputTranslator::finger_position(float fx, float fy) const {
    return {fx * float(_width), fy * float(_height)};
}

// Maps SDL's arbitrary finger id to a small stable index. With add false an unknown finger gives
// -1. With add true it takes a slot: if fingers 0 and 1 are down and 0 lifts, the next finger gets
// 0 while the other keeps 1.
int InputTranslator::finger_index(SDL_FingerID id, bool add) {
    // A freed slot keeps its old id, so the used flag, not the id, decides whether an entry
    // counts.
    for (std::size_t i = 0; i < _fingers.size(); ++i)
        if (_finger_used[i] && _fingers[i] == id) return int(i);
    if (!add) return -1;
    // The lowest free index, as a phone numbers its fingers.
    for (std::size_t i = 0; i < _fingers.size(); ++i)
        if (!_finger_used[i]) {
            _fingers[i] = id;
            _finger_used[i] = true;
            return int(i);
        }
    // Both vectors grow together; each index must be valid in the two of them.
    _fingers.push_back(id);
    _finger_used.push_back(true);
    return int(_fingers.size() - 1);
}

// Only clears the flag. The slot is never erased, because that would shift the indices of fingers
// still down.
void InputTranslator::release_finger(SDL_FingerID id) {
    int i = finger_index(id, false);
    if (i >= 0) _finger_used[std::size_t(i)] = false;
}

// Returns a value only for SDL_WINDOWEVENT_SIZE_CHANGED; events without a meaning here append
// nothing.
std::optional<Vec2f> InputTranslator::translate(const SDL_Event& ev, std::vector<InputEvent>& out) {
    // The flag is taken and cleared for every event, so text is joined to a press only when it is
    // the very next event translated. A mouse move in between breaks the link.
    const bool text_was_awaited = _key_waiting_for_text;
    _key_waiting_for_text = false;
    switch (ev.type) {
        case SDL_QUIT:
            out.push_back(WindowEvent{WindowRequest::CLOSE});
            break;
        case SDL_WINDOWEVENT:
            switch (ev.window.event) {
                case SDL_WINDOWEVENT_FOCUS_GAINED:
                    out.push_back(WindowEvent{WindowRequest::FOCUS_IN});
                    break;
                case SDL_WINDOWEVENT_FOCUS_LOST:
                    out.push_back(WindowEvent{WindowRequest::FOCUS_OUT});
                    break;
                case SDL_WINDOWEVENT_SIZE_CHANGED:
                    // SDL reports window coordinates: 800 by 600 at scale 2 returns 1600 by 1200.
                    // The size used for touches is not changed here; that takes a call to
                    // set_window_size().
                    return Vec2f{float(ev.window.data1) * _scale, float(ev.window.data2) * _scale};
                default:
                    break;
            }
            break;
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            const SDL_Keysym& ks = ev.key.keysym;
            // SDL's mouse, wheel and text events carry no modifiers, so the latest ones from the
            // keyboard are kept for them.
            _mods = modifiers_from_sdl(ks.mod);
            if (ks.scancode == SDL_SCANCODE_AC_BACK) {
                // The phone's back button is a window request, not a key.
                if (ev.type == SDL_KEYDOWN && !ev.key.repeat)
                    out.push_back(WindowEvent{WindowRequest::GO_BACK});
                break;
            }
            KeyEvent k;
            // keycode follows the layout and physical_keycode the position, so they differ on a
            // non-US layout.
            k.keycode = key_from_keycode(ks.sym);
            k.physical_keycode = key_from_scancode(ks.scancode);
            k.pressed = ev.type == SDL_KEYDOWN;
            k.echo = ev.key.repeat != 0;
            k.mods = _mods;
            // Shift+Tab is the backwards tab, as the interface expects it.
            if (k.keycode == Key::TAB && k.mods.shift) k.keycode = Key::BACKTAB;
            out.push_back(k);
            // Set after a press only, held-key repeats included, since a release brings no text.
            _key_waiting_for_text = k.pressed;
            break;
        }
        case SDL_TEXTINPUT: {
            // The text of a key press follows it; give its first character to
            // that press, and any further characters (input methods) their own.
            const char* s = ev.text.text;
            bool first = true;
            while (*s) {
                int used = 0;
                uint32_t cp = decode_utf8(s, used);
                // Moves on by at least one byte even for malformed text, so the loop ends.
                s += used > 0 ? used : 1;
                if (cp == 0) continue;
                KeyEvent* prev = out.empty() ? nullptr : std::get_if<KeyEvent>(&out.back());
                // Only the first character may join the press, and only if that press has none
                // yet. After a key press, the text "ab" puts 'a' into the press and sends 'b' as
                // an event of its own.
                if (first && text_was_awaited && prev && prev->pressed && prev->unicode == 0) {
                    prev->unicode = cp;
                } else {
                    // Carries only a character: the key codes keep their defaults and no release
                    // follows.
                    KeyEvent k;
                    k.pressed = true;
                    k.unicode = cp;
                    k.mods = _mods;
                    out.push_back(k);
                }
                first = false;
            }
            break;
        }
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            if (ev.button.which == SDL_TOUCH_MOUSEID) break;  // touches arrive as touches
            MouseButtonEvent m;
            m.position = {float(ev.button.x) * _scale, float(ev.button.y) * _scale};
            m.button = button_from_sdl(ev.button.button);
            m.pressed = ev.type == SDL_MOUSEBUTTONDOWN;
            // Exactly 2, so the third click of a quick series is not another double click.
            m.double_click = m.pressed && ev.button.clicks == 2;
            // The held set is updated before it is copied into the event: a press already includes
            // its own button, a release no longer does.
            if (m.pressed)
                _buttons |= button_bit(m.button);
            else
                _buttons &= ~button_bit(m.button);
            m.button_mask = _buttons;
            m.mods = _mods;
            _mouse = m.position;
            out.push_back(m);
            break;
        }
        case SDL_MOUSEMOTION: {
            if (ev.motion.which == SDL_TOUCH_MOUSEID) break;
            MouseMotionEvent m;
            m.position = {float(ev.motion.x) * _scale, float(ev.motion.y) * _scale};
            m.relative = {float(ev.motion.xrel) * _scale, float(ev.motion.yrel) * _scale};
            // Replaces the whole held set with SDL's own state, so a press or release that never
            // arrived here is corrected by the next motion.
            _buttons = mask_from_sdl(ev.motion.state);
            m.button_mask = _buttons;
            m.mods = _mods;
            _mouse = m.position;
            out.push_back(m);
            break;
        }
        case SDL_MOUSEWHEEL: {
            if (ev.wheel.which == SDL_TOUCH_MOUSEID) break;
            // With flipped ("natural") scrolling SDL reports the opposite sign; this turns it
            // back.
            float sign = ev.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -1.0f : 1.0f;
            _wheel_sum.x += ev.wheel.preciseX * sign;
            _wheel_sum.y += ev.wheel.preciseY * sign;
            // One event per whole notch; the rest waits for the next delta.
            auto notches = [&](float& sum, bool vertical) {
                // Smooth wheels send fractions: three deltas of 0.4 sum to 1.2, which sends one
                // notch and leaves 0.2, and -2.5 sends two notches of -1 and leaves -0.5. The
                // small tolerance lets fractions that should add up to 1 count despite rounding.
                while (std::fabs(sum) >= 1.0f - 1e-4f) {
                    float step = sum > 0 ? 1.0f : -1.0f;
                    sum -= step;
                    // Clears a rounding remainder, so it does not creep into later notches.
                    if (std::fabs(sum) < 1e-4f) sum = 0.0f;
                    MouseWheelEvent w;
                    w.position = _mouse;
                    w.delta = vertical ? Vec2f{0.0f, step} : Vec2f{step, 0.0f};
                    w.mods = _mods;
                    out.push_back(w);
                }
            };
            notches(_wheel_sum.y, true);
            notches(_wheel_sum.x, false);
            break;
        }
        case SDL_FINGERDOWN: {
            TouchEvent t;
            // Only a finger going down may claim a slot; lifts and moves of a finger not seen
            // going down are ignored.
            t.index = finger_index(ev.tfinger.fingerId, true);
            t.position = finger_position(ev.tfinger.x, ev.tfinger.y);
            t.pressed = true;
            // Runs on the slot index and on pixels, as the detector's radius is in pixels. A lone
            // finger that lifts and returns under a new SDL id gets the same lowest slot, so its
            // second tap is still compared with its first.
            t.double_tap = _taps.press(t.index, t.position, ev.tfinger.timestamp);
            out.push_back(t);
            break;
        }
        case SDL_FINGERUP: {
            int i = finger_index(ev.tfinger.fingerId, false);
            if (i < 0) break;
            TouchEvent t;
            t.index = i;
            t.position = finger_position(ev.tfinger.x, ev.tfinger.y);
            t.pressed = false;
            // The index had to be read before this, because a released finger is no longer found.
            release_finger(ev.tfinger.fingerId);
            out.push_back(t);
            break;
        }
        case SDL_FINGERMOTION: {
            int i = finger_index(ev.tfinger.fingerId, false);
            if (i < 0) break;
            TouchDragEvent d;
            d.index = i;
            d.position = finger_position(ev.tfinger.x, ev.tfinger.y);
            // SDL gives the movement as window fractions too, so the same scaling applies.
            d.relative = finger_position(ev.tfinger.dx, ev.tfinger.dy);
            out.push_back(d);
            break;
        }
        case SDL_CONTROLLERBUTTONDOWN:
        case SDL_CONTROLLERBUTTONUP: {
            const char* action = action_of_button(ev.cbutton.button);
            if (action) out.push_back(ActionEvent{action, ev.type == SDL_CONTROLLERBUTTONDOWN});
            break;
        }
        // Handled like a window close, as the system is about to end the app.
        case SDL_APP_TERMINATING:
            out.push_back(WindowEvent{WindowRequest::CLOSE});
            break;
        default:
            break;
    }
    return std::nullopt;
}

}  // namespace velk
