#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

namespace velk {

// Input events as the engine delivers them to nodes. The window layer only
// translates its platform's events into these.

struct Vec2f {
    float x = 0.0f;
    float y = 0.0f;
    bool operator==(const Vec2f&) const = default;
};

// Key codes: printable keys are their upper-case ASCII code ('A', '1', ' '),
// others sit above SPECIAL.
enum class Key : uint32_t {
    NONE = 0,
    SPACE = ' ',
    APOSTROPHE = '\'',
    COMMA = ',',
    MINUS = '-',
    PERIOD = '.',
    SLASH = '/',
    KEY_0 = '0',
    KEY_1,
    KEY_2,
    KEY_3,
    KEY_4,
    KEY_5,
    KEY_6,
    KEY_7,
    KEY_8,
    KEY_9,
    SEMICOLON = ';',
    EQUAL = '=',
    A = 'A',
    B,
    C,
    D,
    E,
    F,
    G,
    H,
    I,
    J,
    K,
    L,
    M,
    N,
    O,
    P,
    Q,
    R,
    S,
    T,
    U,
    V,
    W,
    X,
    Y,
    Z,
    BRACKET_LEFT = '[',
    BACKSLASH = '\\',
    BRACKET_RIGHT = ']',
    GRAVE = '`',
    SPECIAL = 0x400000,
    ESCAPE,
    TAB,
    BACKTAB,
    BACKSPACE,
    ENTER,
    KP_ENTER,
    INSERT,
    DELETE,
    PAUSE,
    PRINT,
    HOME,
    END,
    LEFT,
    UP,
    RIGHT,
    DOWN,
    PAGE_UP,
    PAGE_DOWN,
    SHIFT,
    CTRL,
    ALT,
    META,
    CAPS_LOCK,
    NUM_LOCK,
    SCROLL_LOCK,
    F1,
    F2,
    F3,
    F4,
    F5,
    F6,
    F7,
    F8,
    F9,
    F10,
    F11,
    F12,
    KP_0,
    KP_1,
    KP_2,
    KP_3,
    KP_4,
    KP_5,
    KP_6,
    KP_7,
    KP_8,
    KP_9,
    KP_MULTIPLY,
    KP_DIVIDE,
    KP_SUBTRACT,
    KP_ADD,
    KP_PERIOD,
    MENU,
    BACK,
    UNKNOWN = 0xFFFFFF,
};

struct Modifiers {
    bool shift = false;
    bool ctrl = false;
    bool alt = false;
    bool meta = false;
    bool operator==(const Modifiers&) const = default;
};

enum class MouseButton { NONE, LEFT, RIGHT, MIDDLE, X1, X2 };

// Bits of the held buttons in the mouse events' button_mask.
constexpr uint32_t button_bit(MouseButton b) {
    return b == MouseButton::NONE ? 0u : 1u << (static_cast<int>(b) - 1);
}

struct MouseButtonEvent {
    Vec2f position;  // window pixels
    MouseButton button = MouseButton::NONE;
    bool pressed = false;
    bool double_click = false;
    uint32_t button_mask = 0;  // held after this event
    Modifiers mods;
};

struct MouseMotionEvent {
    Vec2f position;
    Vec2f relative;  // movement since the last motion event
    uint32_t button_mask = 0;
    Modifiers mods;
};

// One whole notch of the wheel: delta is (0, +1) away from the user (up),
// (0, -1) toward the user, or (+-1, 0) sideways. Smooth wheels and touch pads
// report fractions; the window layer sums them into whole notches, so every
// event means one step.
struct MouseWheelEvent {
    Vec2f position;
    Vec2f delta;
    Modifiers mods;
};


struct KeyEvent {
    Key keycode = Key::NONE;           // the key as the keyboard layout names it
    Key physical_keycode = Key::NONE;  // the key's place on a US keyboard
    bool pressed = false;
    bool echo = false;     // a repeat while held
    uint32_t unicode = 0;  // the character typed, 0 for none
    Modifiers mods;
};

struct TouchEvent {
    int index = 0;  // finger, stable while it touches
    Vec2f position;
    bool pressed = false;     // false: lifted (or cancelled)
    bool canceled = false;    // the touch was taken away (only we synthesise that; SDL never does)
    bool double_tap = false;  // a press of the same finger within 300 ms and 20 px of its last tap
};

struct TouchDragEvent {
    int index = 0;
    Vec2f position;
    Vec2f relative;
};

// A named interface action ("ui_accept", "ui_cancel", ...) from a source
// other than the keyboard (a game pad, the on-screen keyboard).
struct ActionEvent {
    std::string action;
    bool pressed = false;
};

enum class WindowRequest {
    CLOSE,    // the window's close button or the system's quit
    GO_BACK,  // the platform's back button or gesture
    FOCUS_IN,
    FOCUS_OUT,
};

struct WindowEvent {
    WindowRequest request = WindowRequest::CLOSE;
};

using InputEvent = std::variant<MouseButtonEvent, MouseMotionEvent, MouseWheelEvent, KeyEvent, TouchEvent,
                                TouchDragEvent, ActionEvent, WindowEvent>;

// A fresh key press (not a release, not a repeat), optionally of one key.
bool is_key_press(const InputEvent& ev, Key key = Key::NONE);
bool is_mouse_press(const InputEvent& ev, MouseButton button = MouseButton::NONE);
// +1 for a wheel notch up, -1 for one down, 0 for a sideways notch or another event.
int wheel_notch(const InputEvent& ev);

// The interface actions and their keys:
//   ui_accept: Enter, keypad Enter, Space    ui_cancel: Escape
//   ui_up / ui_down / ui_left / ui_right: the arrow keys
//   ui_focus_next: Tab    ui_focus_prev: Shift+Tab (or Backtab)
// An ActionEvent matches by its name.
bool is_action(const InputEvent& ev, std::string_view action);
// As is_action, for presses only (key repeats included).
bool is_action_pressed(const InputEvent& ev, std::string_view action);

}  // namespace velk
