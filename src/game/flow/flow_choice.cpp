/*
 * Keeps an index into a list of option strings and draws the chosen one between two arrows. Clicks
 * and the left, right and accept actions all end in step, which wraps the index, plays the sound
 * and emits changed. set_options and set_index move the index silently, so a caller can load a
 * stored choice without hearing it back. Drawing reads the index through current_text.
 */
#include "game/flow/flow_choice.h"

#include <algorithm>
#include <cmath>

#include "game/flow/ui_kit.h"
#include "game/ui/ui_theme.h"

namespace velk {

namespace {
const Color FIELD(0.01f, 0.05f, 0.12f, 0.85f);
}

// --- FlowChoice --------------------------------------------------------------

FlowChoice::FlowChoice() {
    set_focus_mode(FocusMode::ALL);
    cursor_shape = CursorShape::POINTING_HAND;
    set_custom_minimum_size({300.0f, 50.0f});
}

void FlowChoice::set_options(std::vector<std::string> opts, bool raw_text) {
    _options = std::move(opts);
    _raw = raw_text;
    // Clamps the old index to the new list: index 4 with three new options becomes 2, and an empty
    // list gives 0.
    set_index(_index);
    queue_redraw();
}

void FlowChoice::set_index(int i) {
    _index = std::clamp(i, 0, std::max(int(_options.size()) - 1, 0));
    queue_redraw();
}

std::string FlowChoice::current_text() const {
    if (_options.empty()) return {};
    const std::string& o = _options[std::size_t(_index)];
    return _raw ? o : tr(o);
}

void FlowChoice::step(int delta) {
    int n = int(_options.size());
    if (n < 2) return;
    // C++ keeps the sign of the dividend, so n is added before the second remainder: with n = 3,
    // index 0 and delta -1, -1 % 3 is -1 and (-1 + 3) % 3 is 2.
    _index = ((_index + delta) % n + n) % n;
    queue_redraw();
    UIKit::play("click");
    changed.emit(_index);
}

void FlowChoice::_gui_input(const InputEvent& ev) {
    if (auto* b = std::get_if<MouseButtonEvent>(&ev); b && b->button == MouseButton::LEFT && b->pressed) {
        grab_focus();
        step(b->position.x < size().x / 3.0f ? -1 : 1);
        accept_event();
        return;
    }
    const auto* k = std::get_if<KeyEvent>(&ev);
    if (is_action_pressed(ev, "ui_left")) {
        step(-1);
        accept_event();
    } else if (is_action_pressed(ev, "ui_right")) {
        step(1);
        accept_event();
    } else if (is_action_pressed(ev, "ui_accept") && !(k && k->echo)) {
        // Echoes of a held accept key are skipped, so holding it steps once.
        step(1);
        accept_event();
    }
}

void FlowChoice::_draw(Canvas& canvas) {
    const float w = size().x, h = size().y;
    canvas.draw_box(Rect2(0, 0, w, h), UITheme::rounded_box(FIELD, 0.3 * h, UITheme::with_alpha(UITheme::NAVY_LIGHT, 0.9), 2));
    Color arrows = _options.size() >= 2 ? Color(UITheme::GOLD) : Color(UITheme::with_alpha(UITheme::CREAM, 0.3));
    UIKit::draw_glyph(canvas, "back", {h / 2, h / 2}, h / 2, arrows);
    float rx = w - h / 2;
    canvas.draw_polyline({{rx + 0.07f * h, 0.33f * h}, {rx + 0.24f * h, 0.5f * h}, {rx + 0.07f * h, 0.67f * h}}, arrows,
                         std::max(2.0f, 0.06f * h));
    std::string text = current_text();
    auto font = UITheme::stack();
    // Each side keeps h / 2 + 0.3 h for its arrow: at 300 by 50 that is 40 a side, which leaves
    // 220 for the text.
    float avail = w - 2 * (h / 2 + 0.3f * h);
    int fs = UIKit::fitted_size(*font, text, avail, font_size);
    TextSize m = font->measure(text, fs);
    canvas.draw_text(font, {(w - float(m.width)) * 0.5f, h / 2 + 0.3f * float(m.height)}, text, float(fs),
                     UITheme::CREAM);
    if (has_focus())
        canvas.draw_box(Rect2(-3, -3, w + 6, h + 6),
                        UITheme::rounded_box(UITheme::TRANSPARENT, 0.3 * h + 3, UITheme::GOLD, 3));
}

}  // namespace velk
