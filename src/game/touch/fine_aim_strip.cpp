/*
 * Turns the aim at a steady rate while a finger is held away from where it pressed the strip. A
 * press sets the zero point and drags set the deflection. The frame step turns that into rotation
 * commands for the shot input, so a finger resting off zero keeps the aim turning without further
 * events. Drawing reads the same deflection.
 */
#include "game/touch/fine_aim_strip.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "game/input/shot_input.h"
#include "game/touch/touch_paint.h"

namespace velk {

using touch_paint::rgba;

FineAimStrip::FineAimStrip(std::string name, double sens) : TouchControl(std::move(name)), sensitivity(sens) {}

double FineAimStrip::travel() const {
    double len = vertical ? size().y : size().x, thick = vertical ? size().x : size().y;
    // A 40 by 240 strip gives (240 - 40) / 2 = 100 pixels. The floor of 1 keeps the division in
    // _touch_dragged valid for a strip without size.
    return std::max((len - thick) / 2.0, 1.0);
}

double FineAimStrip::draw_alpha() const { return input && input->aim_adjustable() ? 1.0 : 0.4; }

bool FineAimStrip::_touch_pressed(glm::vec2 local) {
    if (!input || !input->aim_adjustable()) return false;
    _press = along(local);
    deflection = 0.0;
    queue_redraw();
    return true;
}

void FineAimStrip::_touch_dragged(glm::vec2 local) {
    // Measured from the press point, not the strip's centre, so touching off-centre does not turn
    // anything by itself.
    deflection = std::clamp((along(local) - _press) / travel(), -1.0, 1.0);
    queue_redraw();
}

void FineAimStrip::_touch_lifted(glm::vec2, bool) {
    deflection = 0.0;
    queue_redraw();
}

void FineAimStrip::release() {
    let_go();
    deflection = 0.0;
    queue_redraw();
}

void FineAimStrip::_process(double delta) {
    if (!held()) return;
    // Aiming can end under a resting finger, so permission is checked again each frame.
    if (!is_visible_in_tree() || !input || !input->aim_adjustable()) {
        release();
        return;
    }
    // Screen points are floats: a deflection within a millionth of the dead zone is inside it.
    if (std::abs(deflection) > DEAD_ZONE + 1e-6) {
        double rate = DEG_PER_SEC * sensitivity * std::numbers::pi / 180.0;
        // Only the sign of the deflection counts. Screen y grows downward, hence the minus: moving
        // up gives a positive angle. At sensitivity 1 the rate is about 0.052 rad per second.
        input->cmd_rotate_aim(-std::copysign(1.0, deflection) * rate * delta);
    }
}

void FineAimStrip::_draw(Canvas& canvas) {
    const float w = size().x, h = size().y;
    if (w <= 0.0f || h <= 0.0f) return;
    const float a = float(draw_alpha());
    const float thick = vertical ? w : h, len = vertical ? h : w;
    canvas.draw_box(Rect2(0, 0, w, h), touch_paint::box(rgba(0.03, 0.05, 0.09, 0.85 * a), 0.25 * thick,
                                                        rgba(1, 1, 1, 0.45 * a), 2.0));
    // Everything below is laid along the strip: p(t, s) with t along, s across.
    auto p = [&](float t, float s) { return vertical ? glm::vec2(s, t) : glm::vec2(t, s); };
    const Color line = rgba(1, 1, 1, 0.4 * a);
    const float mid = thick / 2.0f;
    canvas.draw_line(p(12.0f, mid), p(len - 12.0f, mid), line, 3.0f);
    for (int i = 1; i <= 7; ++i) {
        float t = len * float(i) / 8.0f;
        canvas.draw_line(p(t, mid - 0.18f * thick), p(t, mid + 0.18f * thick), line, 1.0f);
    }
    const glm::vec2 c = p(len / 2.0f + float(deflection * travel()), mid);
    canvas.draw_disc(c, 0.3f * thick, Color(UITheme::GOLD).times_alpha(a));
    // Double-headed arrow along the strip
    const Color ink = rgba(0.05, 0.08, 0.12, a);
    const float hl = 0.18f * thick, hd = 0.08f * thick, hs = 0.07f * thick;
    const float sw = std::max(2.0f, 0.04f * thick);
    auto q = [&](float t, float s) { return c + (vertical ? glm::vec2(s, t) : glm::vec2(t, s)); };
    canvas.draw_line(q(-hl, 0), q(hl, 0), ink, sw);
    canvas.draw_polygon({q(-hl - 0.01f, 0), q(-hl + hd, -hs), q(-hl + hd, hs)}, ink);
    canvas.draw_polygon({q(hl + 0.01f, 0), q(hl - hd, hs), q(hl - hd, -hs)}, ink);
}

}  // namespace velk
