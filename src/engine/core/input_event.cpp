/*
 * Answers questions about an InputEvent by checking which alternative the variant holds; an event
 * of another kind gives false or 0. Both action queries use one fixed key table for keyboard
 * events and compare names directly for an ActionEvent, so a caller can treat the two sources
 * alike.
 */
#include "engine/core/input_event.h"

namespace velk {

namespace {

bool key_matches(const KeyEvent& k, std::string_view action) {
    const Key c = k.keycode;
    if (action == "ui_accept") return c == Key::ENTER || c == Key::KP_ENTER || c == Key::SPACE;
    if (action == "ui_cancel") return c == Key::ESCAPE;
    if (action == "ui_up") return c == Key::UP;
    if (action == "ui_down") return c == Key::DOWN;
    if (action == "ui_left") return c == Key::LEFT;
    if (action == "ui_right") return c == Key::RIGHT;
    // The shift test here and on the next line keeps one press of Tab from matching both focus
    // directions.
    if (action == "ui_focus_next") return c == Key::TAB && !k.mods.shift;
    if (action == "ui_focus_prev") return (c == Key::TAB && k.mods.shift) || c == Key::BACKTAB;
    // A name outside the table matches no key, though an ActionEvent can still carry it.
    return false;
}

}  // namespace

bool is_key_press(const InputEvent& ev, Key key) {
    const auto* k = std::get_if<KeyEvent>(&ev);
    // Key::NONE is the wildcard, so the default argument accepts whichever key went down.
    return k && k->pressed && !k->echo && (key == Key::NONE || k->keycode == key);
}

bool is_mouse_press(const InputEvent& ev, MouseButton button) {
    const auto* m = std::get_if<MouseButtonEvent>(&ev);
    return m && m->pressed && (button == MouseButton::NONE || m->button == button);
}

int wheel_notch(const InputEvent& ev) {
    const auto* w = std::get_if<MouseWheelEvent>(&ev);
    if (!w) return 0;
    // Only the sign of delta.y counts: (0, 0.5) gives 1 and (1, 0) gives 0.
    return w->delta.y > 0 ? 1 : w->delta.y < 0 ? -1 : 0;
}

bool is_action(const InputEvent& ev, std::string_view action) {
    if (const auto* k = std::get_if<KeyEvent>(&ev)) return key_matches(*k, action);
    if (const auto* a = std::get_if<ActionEvent>(&ev)) return a->action == action;
    return false;
}

bool is_action_pressed(const InputEvent& ev, std::string_view action) {
    if (const auto* k = std::get_if<KeyEvent>(&ev)) return k->pressed && key_matches(*k, action);
    if (const auto* a = std::get_if<ActionEvent>(&ev)) return a->pressed && a->action == action;
    return false;
}

}  // namespace velk
