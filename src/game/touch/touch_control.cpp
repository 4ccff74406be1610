/*
 * Binds a control to a single finger: the press comes in through the control's own input, while
 * drags and the lift are picked up from the global input by finger index.
 */
#include "game/touch/touch_control.h"

#include "engine/core/scene_tree.h"

namespace velk {

TouchControl::TouchControl(std::string name) : Control(std::move(name)) { mouse_filter = MouseFilter::STOP; }

glm::vec2 TouchControl::to_local(glm::vec2 p) const {
    Transform2D xf = get_global_transform();
    // With offset 100 and scale 2, a view coordinate of 150 becomes 25. The floor avoids dividing
    // by a zero scale.
    return (p - xf.offset) / glm::max(glm::abs(xf.scale), glm::vec2(1e-6f));
}

void TouchControl::_gui_input(const InputEvent& event) {
    const auto* t = std::get_if<TouchEvent>(&event);
    if (!t || !t->pressed) return;
    // Accepted before the checks below, so a second finger's press is consumed too.
    accept_event();
    if (_finger >= 0 || t->canceled) return;
    if (_touch_pressed({t->position.x, t->position.y})) _finger = t->index;
}

void TouchControl::_input(const InputEvent& event) {
    if (_finger < 0) return;
    if (const auto* d = std::get_if<TouchDragEvent>(&event)) {
        if (d->index != _finger) return;
        tree()->set_input_as_handled();
        _touch_dragged(to_local({d->position.x, d->position.y}));
    } else if (const auto* t = std::get_if<TouchEvent>(&event)) {
        if (t->index != _finger || t->pressed) return;
        tree()->set_input_as_handled();
        // Cleared before the callback, so held() is already false inside it.
        _finger = -1;
        _touch_lifted(to_local({t->position.x, t->position.y}), t->canceled);
    }
}

}  // namespace velk
