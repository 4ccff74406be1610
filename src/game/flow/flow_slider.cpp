/*
 * Maps a pointer position or key steps to a percentage and draws it as a filled track with a knob
 * and a read-out. The track rectangle is the shared geometry: both the hit mapping and the drawing
 * take it from track(), so the knob lands under the pointer. User input goes through
 * set_from_pointer or nudge, which emit only on a real change, while set_value stays silent.
 */
#include "game/flow/flow_slider.h"

#include <algorithm>
#include <cmath>

#include "game/flow/ui_kit.h"
#include "game/ui/ui_theme.h"

namespace velk {

namespace {
const Color FIELD(0.01f, 0.05f, 0.12f, 0.85f);
}



FlowSlider::FlowSlider() {
    set_focus_mode(FocusMode::ALL);
    cursor_shape = CursorShape::POINTING_HAND;
    set_custom_minimum_size({300.0f, 50.0f});
}

void FlowSlider::set_value(double v) {
    _value = std::clamp(v, 0.0, 100.0);
    queue_redraw();
}

void FlowSlider::nudge(double delta) {
    double v = std::clamp(_value + delta, 0.0, 100.0);
    // The test follows the clamp: from 98, a nudge of 5 gives 100 and emits, and the next one
    // changes nothing and stays silent.
    if (v == _value) return;
    _value = v;
    queue_redraw();
    value_changed.emit(_value);
}

Rect2 FlowSlider::track() const {
    const float w = size().x, h = size().y;
    // Room for the read-out on the right. At 300 by 50 it is min(72, 66) = 66, so the track starts
    // at 17.5 and is 199 long.
    float lw = std::min(72.0f, 0.22f * w);
    return Rect2(0.35f * h, h / 2 - 6, w - lw - 0.7f * h, 12);
}

double FlowSlider::value_at(float x) const {
    Rect2 t = track();
    // Pointers beyond either end clamp to 0 or 1, and the floor of 1 on the width avoids dividing
    // by zero in a tiny control. On a track from 17.5 with length 199, x = 117 gives 0.5, so 50.
    double f = std::clamp(double(x - t.pos.x) / std::max(double(t.size.x), 1.0), 0.0, 1.0);
    return std::floor(f * 100.0 + 0.5);
}

void FlowSlider::set_from_pointer(float x) {
    double v = value_at(x);
    if (v == _value) return;
    _value = v;
    queue_redraw();
    value_changed.emit(_value);
}

std::string FlowSlider::readout() const { return std::to_string(int(std::floor(_value + 0.5))) + "%"; }

void FlowSlider::_gui_input(const InputEvent& ev) {
    if (auto* b = std::get_if<MouseButtonEvent>(&ev); b && b->button == MouseButton::LEFT) {
        // A press starts the drag and a release ends it; motion without a drag is left unaccepted.
        _drag = b->pressed;
        if (b->pressed) {
            grab_focus();
            set_from_pointer(b->position.x);
            UIKit::play("click");
        }
        accept_event();
        return;
    }
    if (auto* m = std::get_if<MouseMotionEvent>(&ev)) {
        if (_drag) {
            set_from_pointer(m->position.x);
            accept_event();
        }
        return;
    }
    const auto* k = std::get_if<KeyEvent>(&ev);
    // k is null for events that are not keys, and those use the full step.
    double st = k && k->mods.shift ? 1.0 : step;
    if (is_action_pressed(ev, "ui_left")) {
        nudge(-st);
        accept_event();
    } else if (is_action_pressed(ev, "ui_right")) {
        nudge(st);
        accept_event();
    }
}

void FlowSlider::_draw(Canvas& canvas) {
    const float w = size().x, h = size().y;
    Rect2 t = track();
    canvas.draw_box(t, UITheme::rounded_box(FIELD, 6, UITheme::with_alpha(UITheme::NAVY_LIGHT, 0.8), 2));
    float fw = t.size.x * float(_value) / 100.0f;
    // A fill of one unit or less is skipped, so at 0 only the knob shows.
    if (fw > 1.0f) canvas.draw_box(Rect2(t.pos.x, t.pos.y, fw, 12), UITheme::rounded_box(UITheme::GOLD, 6));
    glm::vec2 knob(t.pos.x + fw, t.pos.y + t.size.y / 2);
    canvas.draw_disc(knob, 0.3f * h, Color(0, 0, 0, 0.35f));
    canvas.draw_disc(knob, 0.27f * h, UITheme::CREAM);
    canvas.draw_circle(knob, 0.27f * h, 32, UITheme::GOLD, 2.5f);
    auto font = UITheme::stack();
    std::string text = readout();
    int fs = int(0.46f * h);
    TextSize m = font->measure(text, fs);
    canvas.draw_text(font, {w - 2 - float(m.width), h / 2 + 0.3f * float(m.height)}, text, float(fs), UITheme::CREAM);
    if (has_focus())
        canvas.draw_box(Rect2(-3, 0, w + 6, h), UITheme::rounded_box(UITheme::TRANSPARENT, 14, UITheme::GOLD, 3));
}

}  // namespace velk
