/*
 * Mirrors three values of a ShotInput as a vertical gauge. Each frame update() takes a snapshot
 * and queues a redraw only if it differs from the last one; _draw reads that snapshot, not the
 * input, so it shows exactly what was compared.
 */
#include "game/hud/elevation_bar.h"

#include <algorithm>
#include <cmath>

#include "game/input/shot_input.h"

namespace velk {

namespace {
// Climbs the ancestors and returns the nearest "ShotInput" node found under one of them, or null
// if there is none or it has another type.
ShotInput* find_input(Node* self) {
    for (Node* n = self->parent(); n; n = n->parent())
        if (auto* in = dynamic_cast<ShotInput*>(n->get_node_or_null("ShotInput"))) return in;
    return nullptr;
}
const Color RED{1.0f, 0.25f, 0.2f, 0.95f};
}  // namespace

ElevationBar::ElevationBar() : Control("ElevationBar") { mouse_filter = MouseFilter::IGNORE; }

void ElevationBar::_enter_tree() {
    Control::_enter_tree();
    // An input assigned before the bar enters the tree is kept.
    if (!input) input = find_input(this);
}

void ElevationBar::update() {
    if (!input) return;
    const Shown now{input->cue_elevation_deg(), input->min_elevation_deg, input->rail_limited};
    if (_shown && *_shown == now) return;
    _shown = now;
    queue_redraw();
}

void ElevationBar::_draw(Canvas& canvas) {
    ++draws;
    const glm::vec2 s = size();
    const Shown v = _shown.value_or(Shown{});
    // The full bar stands for 30 degrees: 15 fills half, and anything above 30 stays at the top.
    const float f = float(std::clamp(v.elevation / 30.0, 0.0, 1.0));
    const float fm = float(std::clamp(v.minimum / 30.0, 0.0, 1.0));
    canvas.draw_rect({{0, 0}, s}, Color{0.05f, 0.05f, 0.08f, 0.7f});
    if (f > 0)
        canvas.draw_rect({{0, s.y * (1 - f)}, {s.x, s.y * f}}, Color{0.35f, 0.75f - 0.35f * f, 0.95f - 0.7f * f, 0.95f});
    if (fm > 0) {
        const float top = s.y * (1 - fm);
        canvas.draw_rect({{0, top}, {s.x, s.y * fm}}, Color{0.45f, 0.45f, 0.5f, 0.75f});
        const float step = std::max(4.0f, 0.6f * s.x);
        for (float y = s.y; y > top; y -= step) {
            // Hatch lines rise at 45 degrees and are cut at the zone's top. With width 10 and top
            // 50, the line from y = 56 would end at 46, so it stops at x = 6, y = 50.
            const float y1 = std::max(y - s.x, top);
            const float x1 = y - s.x >= top ? s.x : y - top;
            canvas.draw_line({0, y}, {x1, y1}, Color{0.1f, 0.1f, 0.12f, 0.8f}, 1.0f);
        }
        canvas.draw_line({0, top}, {s.x, top}, Color{1, 1, 1, 0.9f}, 1.5f);
    }
    if (v.limited)
        canvas.draw_rect({{0, 0}, s}, RED, false, 2.0f);
    else
        canvas.draw_rect({{0, 0}, s}, Color{1, 1, 1, 0.6f}, false, 1.5f);
    if (v.limited) {
        const float w = std::max(1.6f * s.x, 14.0f);
        // The triangle's base lies 0.25 w above the bar's top edge, so the sign is drawn wholly
        // outside the control's rectangle.
        const glm::vec2 c{s.x / 2, -0.7f * w};
        canvas.draw_polygon({c + glm::vec2(0, -0.6f * w), c + glm::vec2(0.6f * w, 0.45f * w), c + glm::vec2(-0.6f * w, 0.45f * w)}, RED);
        canvas.draw_line(c + glm::vec2(0, -0.25f * w), c + glm::vec2(0, 0.1f * w), Color{1, 1, 1, 1}, 2.0f);
        canvas.draw_disc(c + glm::vec2(0, 0.28f * w), 1.6f, Color{1, 1, 1, 1});
    }
}

}  // namespace velk
