/*
 * Holds one content control and rescales it whenever the screen's size, its parent or the language
 * changes. Entering the tree builds the content once and queues a refit; a resize refits directly.
 * A refit picks wide or narrow, lets the subclass rearrange itself, then scales the result into
 * the safe area.
 */
#include "game/flow/flow_screen.h"

#include "engine/ui/gui.h"
#include "game/flow/ui_kit.h"

namespace velk {

FlowScreen::FlowScreen() {
    set_anchors_and_offsets_preset(LayoutPreset::FULL_RECT);
    mouse_filter = MouseFilter::STOP;
    resized.connect(this, [this] { refit(); });
}

Control* FlowScreen::set_content(std::unique_ptr<Control> c) {
    if (Control* old = _content.get()) {
        if (old->is_inside_tree())
            old->queue_free();
        else
            old->free();
    }
    _content.reset();
    if (!c) return nullptr;
    Control* added = add_child(std::move(c));
    _content = WeakRef<Control>(added);
    return added;
}

void FlowScreen::_enter_tree() {
    Control::_enter_tree();
    // A screen moved to another parent refits, but builds its content once.
    if (!_built) {
        _built = true;
        _build();
    }
    schedule_refit();
}

void FlowScreen::schedule_refit() {
    if (_refit_pending || !tree()) return;
    // The flag folds repeated requests into one deferred refit. It is cleared before refit runs,
    // so a request made during the layout can queue another.
    _refit_pending = true;
    call_deferred([this] {
        _refit_pending = false;
        refit();
    });
}

void FlowScreen::refit() {
    Control* c = _content.get();
    if (!c || !is_inside_tree()) return;
    glm::vec2 ref = size();
    // A width under 2 counts as not laid out yet, so the whole view's size stands in.
    if (ref.x < 2.0f)
        if (Gui* g = gui()) ref = g->view_size();
    // 1280 by 720 gives 1.78 and is wide; 1024 by 768 gives 1.33 and is not.
    wide = double(ref.x) / std::max(double(ref.y), 1.0) >= WIDE_ASPECT;
    // Must come before the fit, which has to measure the arrangement chosen for the new `wide`.
    _on_layout();
    fit_scale = UIKit::fit(*c, UIKit::safe_area(glm::dvec2(ref), insets_override), max_scale, 0.96);
}

void FlowScreen::focus_default() {
    Control* c = default_focus.get();
    if (c && c->is_inside_tree() && c->is_focusable()) c->grab_focus();
}

void FlowScreen::set_bg_alpha(double a) {
    _bg_alpha = a;
    queue_redraw();
}

void FlowScreen::_draw(Canvas& canvas) {
    if (_bg_alpha > 0.0) canvas.draw_rect(Rect2({0, 0}, size()), Color(0.01f, 0.04f, 0.1f, float(_bg_alpha)));
}

void FlowScreen::_notification(ControlNote what) {
    if (what == ControlNote::TRANSLATION_CHANGED) schedule_refit();
}

}  // namespace velk
