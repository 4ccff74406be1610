/*
 * Paints the current shot power as a bar that update shows or hides from the state of the shot
 * input.
 */
#include "game/hud/power_bar.h"

#include "game/input/shot_input.h"

namespace velk {

namespace {
// Looks for a child of that name under each ancestor in turn, so the nearest match wins; a node of
// another type is passed over.
ShotInput* find_input(Node* self) {
    for (Node* n = self->parent(); n; n = n->parent())
        if (auto* in = dynamic_cast<ShotInput*>(n->get_node_or_null("ShotInput"))) return in;
    return nullptr;
}
}  // namespace

PowerBar::PowerBar() : Control("PowerBar") {
    mouse_filter = MouseFilter::IGNORE;
    hide();
}

void PowerBar::_enter_tree() {
    Control::_enter_tree();
    // An input assigned beforehand is kept.
    if (!input) input = find_input(this);
}

void PowerBar::update() {
    const bool show = input && input->locked && !input->is_touch_mode();
    set_visible(show);
    if (show) queue_redraw();
}

void PowerBar::_draw(Canvas& canvas) {
    const glm::vec2 s = size();
    // The clamp keeps the fill inside the frame.
    const float p = input ? float(std::clamp(input->power, 0.0, 1.0)) : 0.0f;
    canvas.draw_rect({{0, 0}, s}, Color{0.05f, 0.05f, 0.08f, 0.7f});
    if (p > 0) canvas.draw_rect({{0, 0}, {s.x * p, s.y}}, Color{0.2f + 0.75f * p, 0.85f - 0.6f * p, 0.15f, 0.95f});
    canvas.draw_rect({{0, 0}, s}, Color{1, 1, 1, 0.6f}, false, 1.5f);
}

}  // namespace velk
