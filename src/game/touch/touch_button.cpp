/*
 * Turns one finger's press, drag and lift into a click, and paints the square button with its
 * icon. A press marks the finger as inside, drags keep that mark current, and the lift reads it to
 * decide between firing and doing nothing. The touches arrive through the base class, which has
 * already let the finger go when the lift comes in.
 */
#include "game/touch/touch_button.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "game/flow/ui_kit.h"
#include "game/hud/camera_button.h"
#include "game/touch/touch_paint.h"

namespace velk {

TouchButton::TouchButton(std::string name, std::string icon)
    : TouchControl(std::move(name)), accent(UITheme::NAVY_LIGHT), _icon(std::move(icon)) {}

void TouchButton::set_icon(const std::string& name) {
    // Callers may set the icon every frame, as an unchanged name costs no redraw.
    if (name == _icon) return;
    _icon = name;
    queue_redraw();
}

bool TouchButton::_touch_pressed(glm::vec2) {
    _inside = true;
    queue_redraw();
    return true;
}

void TouchButton::_touch_dragged(glm::vec2 local) {
    bool in = inside(local);
    if (in != _inside) {
        _inside = in;
        queue_redraw();
    }
}

void TouchButton::_touch_lifted(glm::vec2 local, bool canceled) {
    // Read before the flag is cleared below. Both the last tracked position and the lift point
    // must be inside, so a finger that slid off has to come back first.
    const bool fire = _inside && !canceled && inside(local);
    // Reset ahead of the signal, so a listener finds the button already at rest.
    _inside = false;
    queue_redraw();
    if (!fire) return;
    UIKit::play("click");
    pressed.emit();
}

void TouchButton::_notification(ControlNote what) {
    if (what == ControlNote::TRANSLATION_CHANGED) queue_redraw();
}

void TouchButton::draw_reset_icon(Canvas& canvas, glm::vec2 c, float s, Color color) {
    constexpr float DEG = std::numbers::pi_v<float> / 180.0f;
    const float r = 0.46f * s;
    // The arc spans 300 degrees and leaves a 60 degree gap centred on the top, with the arrowhead
    // at its right end. For a 64 pixel button s is 32, giving a radius of 14.72 and a stroke of
    // 3.84.
    canvas.draw_arc(c, r, -60.0f * DEG, 240.0f * DEG, 28, color, std::max(2.5f, 0.12f * s));
    const glm::vec2 tip = c + r * glm::vec2(std::cos(-60.0f * DEG), std::sin(-60.0f * DEG));
    canvas.draw_polygon({tip + glm::vec2(-0.05f * s, -0.28f * s), tip + glm::vec2(0.3f * s, 0.12f * s),
                         tip + glm::vec2(-0.2f * s, 0.1f * s)},
                        color);
}

void TouchButton::_draw(Canvas& canvas) {
    const glm::vec2 sz = size();
    const float side = std::min(sz.x, sz.y);
    if (side <= 0.0f) return;
    Color fill = Color(UITheme::PANEL_BG).with_alpha(0.92f);
    if (is_down()) fill = touch_paint::lightened(fill, 0.18f);
    canvas.draw_box(Rect2({0.0f, 0.0f}, sz),
                    touch_paint::box(fill, 0.24 * side, accent.with_alpha(0.9f), std::max(2.0f, 0.04f * side)));
    const glm::vec2 c = sz * 0.5f;
    const float s = side / 2.0f;
    const Color cream(UITheme::CREAM);
    if (_icon == "reset")
        draw_reset_icon(canvas, c, s, cream);
    else
        CameraButton::draw_icon(canvas, _icon, c, s, cream);
}

}  // namespace velk
