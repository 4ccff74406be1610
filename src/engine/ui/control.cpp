/*
 * Keeps a control's rectangle, minimum size, visibility and cached drawing, and passes changes on
 * to its parent, its children and the Gui. Anchors turn the parent's size into a rectangle, unless
 * the parent places its children itself. Sizes flow down through set_size and size_changed, while
 * minimum sizes flow up through update_minimum_size and child_minimum_size_changed. Focus, hover
 * and accepted events live in the Gui, so those methods do nothing or return false without one.
 */
#include "engine/ui/control.h"

#include <algorithm>

#include "engine/ui/gui.h"

namespace velk {

Control::Control(std::string name) : Node(std::move(name)) {}

Control::~Control() = default;

Gui* Control::gui() const { return Gui::of(tree()); }

std::string Control::tr(std::string_view key) const {
    if (Gui* g = gui()) return g->translate(key);
    return std::string(key);
}

Control* Control::parent_control() const { return dynamic_cast<Control*>(parent()); }

void Control::set_position(glm::vec2 p) {
    if (p == _pos) return;
    _pos = p;
}

void Control::set_size(glm::vec2 s) {
    // Raised before the comparison, so asking for less than the minimum again and again changes
    // nothing and sends no further RESIZED.
    s = glm::max(s, get_combined_minimum_size());
    if (s == _size) return;
    glm::vec2 old = _size;
    _size = s;
    size_changed(old);
}

void Control::set_rect(const Rect2& r) {
    set_position(r.pos);
    set_size(r.size);
}

void Control::size_changed(glm::vec2) {
    queue_redraw();
    // Children placed by anchors follow the new size.
    for (Node* n : children())
        if (auto* c = dynamic_cast<Control*>(n)) c->apply_anchors();
    // Containers lay out their children in response to this, so handlers of the resized signal
    // below see them already placed.
    notify(ControlNote::RESIZED);
    resized.emit();
}

void Control::set_anchor(Side s, float v) {
    _anchor[int(s)] = v;
    apply_anchors();
}

void Control::set_offset(Side s, float v) {
    _offset[int(s)] = v;
    apply_anchors();
}

void Control::set_anchors_and_offsets_preset(LayoutPreset p) {
    switch (p) {
        case LayoutPreset::TOP_LEFT:
            // Offsets are kept, so they now count from the parent's top left corner.
            std::fill(_anchor, _anchor + 4, 0.0f);
            break;
        case LayoutPreset::FULL_RECT:
            _anchor[0] = _anchor[1] = 0.0f;
            _anchor[2] = _anchor[3] = 1.0f;
            std::fill(_offset, _offset + 4, 0.0f);
            break;
        case LayoutPreset::CENTER: {
            std::fill(_anchor, _anchor + 4, 0.5f);
            // Uses the minimum size at this moment: 80 by 20 gives offsets of -40, -10, 40 and 10.
            // A later change of the minimum doesn't recompute them.
            glm::vec2 m = get_combined_minimum_size();
            _offset[0] = -m.x / 2;
            _offset[1] = -m.y / 2;
            _offset[2] = m.x / 2;
            _offset[3] = m.y / 2;
            break;
        }
    }
    apply_anchors();
}

void Control::apply_anchors() {
    // Children of a container are placed by it.
    Control* pc = parent_control();
    if (pc && pc->places_children()) return;
    glm::vec2 parent_size;
    if (pc)
        parent_size = pc->size();
    else if (Gui* g = gui())
        parent_size = g->view_size();
    else
        return;
    if (_anchor[0] == 0 && _anchor[1] == 0 && _anchor[2] == 0 && _anchor[3] == 0 && _offset[0] == 0 &&
        _offset[1] == 0 && _offset[2] == 0 && _offset[3] == 0)
        return;  // placed by hand
    // Opposite corners of the rectangle. In a parent 300 wide, a left anchor of 0 with offset 10
    // and a right anchor of 1 with offset -10 run from 10 to 290. If the result is below the
    // minimum size, set_size extends it to the right and down.
    glm::vec2 a(_anchor[0] * parent_size.x + _offset[0], _anchor[1] * parent_size.y + _offset[1]);
    glm::vec2 b(_anchor[2] * parent_size.x + _offset[2], _anchor[3] * parent_size.y + _offset[3]);
    set_position(a);
    set_size(b - a);
}

void Control::set_scale(glm::vec2 s) {
    if (s == _scale) return;
    _scale = s;
    queue_redraw();
}

void Control::set_custom_minimum_size(glm::vec2 s) {
    if (s == _custom_min) return;
    _custom_min = s;
    update_minimum_size();
}

glm::vec2 Control::get_combined_minimum_size() const { return glm::max(_custom_min, _get_minimum_size()); }

void Control::update_minimum_size() {
    glm::vec2 m = get_combined_minimum_size();
    // Grows the control when needed but never shrinks it; giving room back is left to whoever
    // places it.
    if (_size.x < m.x || _size.y < m.y) set_size(glm::max(_size, m));
    minimum_size_changed.emit();
    // A container answers by calling its own update_minimum_size, so the news climbs until it
    // meets a parent that isn't a container.
    if (Control* pc = parent_control()) pc->child_minimum_size_changed();
}

Transform2D Control::get_global_transform() const {
    Transform2D t{_scale, _pos};
    // Each ancestor goes on the left, so its scale and position apply to everything gathered below
    // it. The walk ends at the first parent that isn't a control.
    for (Control* p = parent_control(); p; p = p->parent_control()) t = Transform2D{p->_scale, p->_pos} * t;
    return t;
}

Rect2 Control::get_global_rect() const {
    Transform2D t = get_global_transform();
    return {t.offset, _size * t.scale};
}

void Control::set_visible(bool v) {
    if (v == _visible) return;
    _visible = v;
    if (!v) {
        // The Gui is told in the same way as when the control leaves the tree, and before the
        // control's own handlers run.
        if (Gui* g = gui()) g->control_exiting(this);
    }
    notify(ControlNote::VISIBILITY_CHANGED);
    visibility_changed.emit();
    // Containers skip hidden children, so showing or hiding one changes both their minimum size
    // and their layout.
    if (Control* pc = parent_control()) pc->child_minimum_size_changed();
}

bool Control::is_visible_in_tree() const {
    if (!is_inside_tree()) return false;
    // Goes through all ancestors, not just controls: a hidden layer hides what is below it, and
    // other nodes are passed over.
    for (const Node* n = this; n; n = n->parent()) {
        if (auto* c = dynamic_cast<const Control*>(n)) {
            if (!c->_visible) return false;
        } else if (auto* l = dynamic_cast<const CanvasLayer*>(n)) {
            if (!l->visible) return false;
        }
    }
    return true;
}

void Control::set_focus_mode(FocusMode m) {
    _focus_mode = m;
    if (m == FocusMode::NONE && has_focus()) release_focus();
}

std::string Control::get_tooltip() const { return _tooltip.empty() ? std::string() : tr(_tooltip); }

bool Control::has_focus() const {
    Gui* g = gui();
    return g && g->focus_owner() == this;
}

void Control::grab_focus() {
    if (_focus_mode == FocusMode::NONE) return;
    if (Gui* g = gui()) g->set_focus(this);
}

void Control::release_focus() {
    if (Gui* g = gui(); g && g->focus_owner() == this) g->set_focus(nullptr);
}

bool Control::is_focusable() const { return _focus_mode != FocusMode::NONE && is_visible_in_tree(); }

bool Control::is_hovered() const {
    Gui* g = gui();
    return g && g->hovered() == this;
}

void Control::accept_event() {
    if (Gui* g = gui()) g->_accepted = true;
}

const Canvas& Control::recorded() {
    if (_dirty) {
        _recorded.clear();
        _draw(_recorded);
        // Cleared after drawing, so a queue_redraw made from within _draw doesn't cause another
        // recording.
        _dirty = false;
    }
    return _recorded;
}

void Control::notify(ControlNote what) {
    // These notes can change the text or look without any setter being called. Mouse enter and
    // exit don't redraw by themselves; a control that looks different under the pointer must queue
    // it.
    if (what == ControlNote::TRANSLATION_CHANGED || what == ControlNote::FOCUS_ENTER ||
        what == ControlNote::FOCUS_EXIT)
        queue_redraw();
    _notification(what);
}

void Control::_enter_tree() {
    queue_redraw();
    // Before the ENTER_TREE note, so a container lays out its children with its anchored size.
    apply_anchors();
    notify(ControlNote::ENTER_TREE);
    if (Control* pc = parent_control()) pc->child_minimum_size_changed();
}

void Control::_exit_tree() {
    if (Gui* g = gui()) g->control_exiting(this);
    // The container lays out again once the child is gone.
    if (Control* pc = parent_control(); pc && pc->places_children() && tree()) {
        // The call runs later, when the container may itself be gone, so it holds a weak reference
        // and checks it first.
        WeakRef<Control> ref(pc);
        tree()->call_deferred(pc, [ref] {
            if (Control* c = ref.get()) c->child_minimum_size_changed();
        });
    }
}

}  // namespace velk
