/*
 * Runs the controls of one scene tree from a flat list of items. collect() walks the tree into
 * that list in paint order; draw() and record() go through it forwards, and control_at() searches
 * it backwards, so what is painted last is hit first. Input enters at handle_input(): pointer
 * events go through pointer_event() to a target and up its parents with deliver(), while keys and
 * actions go to the focused control and then to focus navigation. Focus, hover and capture are
 * weak references shared by these paths, since handlers may destroy controls. Tooltips need
 * update() to be called with the elapsed time.
 */
#include "engine/ui/gui.h"

#include <algorithm>
#include <cmath>
#include <glm/geometric.hpp>
#include <unordered_map>

namespace velk {

namespace {

// A function-local static is built on first use, so a Gui can register itself whatever the order
// in which other statics are initialised.
std::unordered_map<const SceneTree*, Gui*>& registry() {
    static std::unordered_map<const SceneTree*, Gui*> r;
    return r;
}

// event_position() and localised() list the same five alternatives. A new event with a position
// has to be added to all three, or it would be dispatched with a default or unconverted position.
bool is_pointer(const InputEvent& ev) {
    return std::holds_alternative<MouseButtonEvent>(ev) || std::holds_alternative<MouseMotionEvent>(ev) ||
           std::holds_alternative<MouseWheelEvent>(ev) || std::holds_alternative<TouchEvent>(ev) ||
           std::holds_alternative<TouchDragEvent>(ev);
}

glm::vec2 event_position(const InputEvent& ev) {
    Vec2f p{};
    if (auto* b = std::get_if<MouseButtonEvent>(&ev)) p = b->position;
    if (auto* m = std::get_if<MouseMotionEvent>(&ev)) p = m->position;
    if (auto* w = std::get_if<MouseWheelEvent>(&ev)) p = w->position;
    if (auto* t = std::get_if<TouchEvent>(&ev)) p = t->position;
    if (auto* d = std::get_if<TouchDragEvent>(&ev)) p = d->position;
    return {p.x, p.y};
}

}  // namespace

Gui::Gui(SceneTree& tree, glm::vec2 view_size) : _tree(tree), _view(view_size) {
    // One entry per tree: a second Gui on the same tree takes over the entry and both handlers.
    // The handlers capture this, so they must not outlive the object.
    registry()[&tree] = this;
    tree.set_interface_input([this](const InputEvent& ev) { return handle_input(ev); });
    tree.set_interface_hit_test([this](Vec2f p) { return is_pointer_over_control({p.x, p.y}); });
}

Gui::~Gui() {
    auto& r = registry();
    auto it = r.find(&_tree);
    // A Gui that was replaced by a later one on the same tree must leave that one's entry and
    // handlers alone.
    if (it != r.end() && it->second == this) {
        r.erase(it);
        _tree.set_interface_input(nullptr);
        _tree.set_interface_hit_test(nullptr);
    }
}

Gui* Gui::of(const SceneTree* tree) {
    if (!tree) return nullptr;
    auto& r = registry();
    auto it = r.find(tree);
    return it == r.end() ? nullptr : it->second;
}

std::string Gui::translate(std::string_view key) const {
    if (key.empty()) return {};
    return _translate ? _translate(key) : std::string(key);
}

void Gui::set_view_size(glm::vec2 size) {
    if (size == _view) return;
    // Stored before the anchors are applied, so that code run from apply_anchors() reads the new
    // size.
    _view = size;
    collect(_items);
    // The targets are copied out as weak references because applying anchors can run code that
    // refills _items or destroys a control further down the list.
    std::vector<WeakRef<Control>> tops;
    for (const Item& it : _items)
        if (!it.control->parent_control()) tops.emplace_back(it.control);
    for (auto& t : tops)
        if (Control* c = t.get()) c->apply_anchors();
}

void Gui::notify_language_changed() {
    // Gathered first and notified afterwards, so a handler may change the tree without upsetting
    // the walk. Visibility is not checked: hidden controls are told too, and are up to date when
    // shown.
    std::vector<WeakRef<Control>> all;
    std::vector<const Node*> stack{_tree.root()};
    while (!stack.empty()) {
        const Node* n = stack.back();
        stack.pop_back();
        for (int i = n->child_count() - 1; i >= 0; --i) stack.push_back(n->child(i));
        if (auto* c = dynamic_cast<const Control*>(n)) all.emplace_back(const_cast<Control*>(c));
    }
    for (auto& w : all)
        if (Control* c = w.get()) c->notify(ControlNote::TRANSLATION_CHANGED);
}

// --- draw order -------------------------------------------------------------

void Gui::collect(std::vector<Item>& out) const {
    out.clear();
    // What a node inherits from its parent during the walk: the accumulated transform, the clip in
    // view coordinates and the layer.
    struct Frame {
        const Node* node;
        Transform2D xf;
        bool clipped;
        Rect2 clip;
        int layer;
    };
    std::vector<Frame> stack;
    stack.push_back({_tree.root(), {}, false, {}, 0});
    while (!stack.empty()) {
        Frame f = stack.back();
        stack.pop_back();
        const Node* n = f.node;
        Transform2D xf = f.xf;
        bool clipped = f.clipped;
        Rect2 clip = f.clip;
        int layer = f.layer;
        if (auto* l = dynamic_cast<const CanvasLayer*>(n)) {
            // Leaving before the children are pushed drops the whole subtree.
            if (!l->visible) continue;
            // A layer starts afresh: its number replaces that of an enclosing layer instead of
            // adding to it, and neither transform nor clip carries over.
            layer = l->layer;
            xf = {};
            clipped = false;
        }
        auto* c = dynamic_cast<const Control*>(n);
        if (c) {
            if (!c->is_visible()) continue;
            if (!dynamic_cast<const Control*>(n->parent())) xf = {};  // top level: view coordinates
            // The parent's transform stands on the left, so a child's position is scaled by its
            // parent. With a parent at (100, 50) and scale 2, a child at (10, 0) lands at (120,
            // 50).
            xf = xf * Transform2D{c->scale(), c->position()};
            // Stored before the control's own clip is worked out: clip_contents cuts the
            // descendants, not the control itself.
            out.push_back({const_cast<Control*>(c), xf, clipped, clip, layer});
            if (c->clip_contents) {
                Rect2 r = xf.apply(Rect2({0, 0}, c->size()));
                // Nested clips can only shrink. An outer clip spanning x 0 to 100 and an inner one
                // spanning 50 to 150 leave 50 to 100.
                clip = clipped ? clip.intersection(r) : r;
                clipped = true;
            }
        } else if (!dynamic_cast<const CanvasLayer*>(n)) {
            // Plain nodes break the control chain.
            xf = {};
            clipped = false;
        }
        // Pushed last to first, so the first child is popped first and the list comes out parent
        // before child, siblings in order.
        for (int i = n->child_count() - 1; i >= 0; --i) stack.push_back({n->child(i), xf, clipped, clip, layer});
    }
    // The sort must be stable: controls in the same layer keep their tree order, which decides
    // what covers what. Layers 0, 1, 0 become first, third, second.
    std::stable_sort(out.begin(), out.end(), [](const Item& a, const Item& b) { return a.layer < b.layer; });
}

void Gui::draw(CanvasBatch& out) {
    collect(_items);
    CanvasBatcher batcher(out);
    for (const Item& it : _items) batcher.add(it.control->recorded(), it.xf, it.clipped ? &it.clip : nullptr);
    // Added after the items and without a transform or clip, so the tooltip lies over every layer
    // in view coordinates.
    if (!_tooltip_text.empty() && _tooltip_drawer) {
        Canvas tip;
        _tooltip_drawer(tip, _tooltip_text, _tooltip_pos);
        batcher.add(tip);
    }
}

void Gui::record(Canvas& out) {
    collect(_items);
    for (const Item& it : _items) {
        // The clip is already in view coordinates, so it is pushed outside the item's transform;
        // the pops run in the opposite order.
        if (it.clipped) out.push_clip(it.clip);
        out.push_transform(it.xf);
        out.append(it.control->recorded());
        out.pop_transform();
        if (it.clipped) out.pop_clip();
    }
    if (!_tooltip_text.empty() && _tooltip_drawer) _tooltip_drawer(out, _tooltip_text, _tooltip_pos);
}

// --- hit test and dispatch --------------------------------------------------

Control* Gui::control_at(glm::vec2 p) const {
    // Built anew for each query, so the answer follows changes made since the last frame. This
    // overwrites _items, so code looping over that list must not call here.
    collect(_items);
    for (auto it = _items.rbegin(); it != _items.rend(); ++it) {
        Control* c = it->control;
        // Skipping instead of stopping lets the point fall through to whatever lies beneath.
        if (c->mouse_filter == MouseFilter::IGNORE) continue;
        if (it->clipped && !it->clip.has_point(p)) continue;
        Rect2 r = it->xf.apply(Rect2({0, 0}, c->size()));
        if (r.has_point(p)) return c;
    }
    return nullptr;
}

Control* Gui::focus_owner() const { return _focus.get(); }
Control* Gui::hovered() const { return _hover.get(); }

void Gui::set_focus(Control* c) {
    Control* old = _focus.get();
    if (c == old) return;
    // A control that can't take focus is refused without a signal, and the present owner keeps the
    // focus.
    if (c && (!c->is_inside_tree() || c->focus_mode() == FocusMode::NONE)) return;
    // Changed before any notification, so handlers that ask for focus_owner() get the new one.
    _focus = WeakRef<Control>(c);
    if (old) {
        old->notify(ControlNote::FOCUS_EXIT);
        old->focus_exited.emit();
    }
    // Read back from the weak reference, since an exit handler may have destroyed the new control.
    if (Control* now = _focus.get()) {
        now->notify(ControlNote::FOCUS_ENTER);
        now->focus_entered.emit();
    }
}

void Gui::set_hover(Control* c) {
    Control* old = _hover.get();
    if (c == old) return;
    _hover = WeakRef<Control>(c);
    // Text and timer belong to the control being left; the new one has to earn its own delay.
    _tooltip_text.clear();
    _still = 0.0;
    if (old) {
        old->notify(ControlNote::MOUSE_EXIT);
        old->mouse_exited.emit();
    }
    if (Control* now = _hover.get()) {
        now->notify(ControlNote::MOUSE_ENTER);
        now->mouse_entered.emit();
    }
    update_cursor();
}

// Needs a live _capture, which pointer_event() checks first. The nearest willing ancestor wins,
// and as the search starts above the captured control, an outer ancestor can still take over from
// an earlier taker on a later motion.
bool Gui::hand_over_drag(glm::vec2 pos) {
    Control* pressed = _capture.get();
    Control* taker = nullptr;
    for (Control* c = pressed->parent_control(); c && !taker; c = c->parent_control())
        if (c->_takes_drag(_press_pos, pos)) taker = c;
    if (!taker) return false;
    // The pressed control sees its press end away from it; the taker gets the press.
    MouseButtonEvent cancel;
    // A release far outside the control, so that it isn't mistaken for a click on it.
    cancel.position = {-1e6f, -1e6f};
    cancel.button = MouseButton::LEFT;
    cancel.pressed = false;
    WeakRef<Control> keep(taker);
    deliver(pressed, cancel, false);
    // The release handler may have destroyed the taker; the motion then continues on the ordinary
    // path.
    if (!keep.valid()) return false;
    _capture = keep;
    MouseButtonEvent press;
    // The press is replayed where it really happened, not at the present position. For a press at
    // y 200 that is now at y 230, the taker gets 200 here and 230 from the motion that follows, so
    // no travel is lost.
    press.position = {_press_pos.x, _press_pos.y};
    press.button = MouseButton::LEFT;
    press.pressed = true;
    press.button_mask = _buttons;
    deliver(taker, press, false);
    update_cursor();
    return true;
}

void Gui::update_cursor() {
    // While a button is held the captured control decides the cursor, even with the pointer over
    // something else.
    Control* h = _capture.get() ? _capture.get() : _hover.get();
    CursorShape s = h ? h->cursor_shape : CursorShape::ARROW;
    if (s == _cursor) return;
    _cursor = s;
    cursor_changed.emit(s);
}

// The ancestor tests cover a whole branch leaving at once. Focus and hover go through their
// setters, so exit handlers run; capture is dropped without a release event.
void Gui::control_exiting(Control* c) {
    if (_focus.get() == c || (_focus.get() && c->is_ancestor_of(_focus.get()))) set_focus(nullptr);
    if (_hover.get() == c || (_hover.get() && c->is_ancestor_of(_hover.get()))) set_hover(nullptr);
    if (_capture.get() == c || (_capture.get() && c->is_ancestor_of(_capture.get()))) _capture.reset();
}

void Gui::control_focus_mode_changed(Control* c) {
    if (c->focus_mode() == FocusMode::NONE && _focus.get() == c) set_focus(nullptr);
}

void Gui::request_text_input(bool on, const Rect2&) {
    if (on == _text_input) return;
    _text_input = on;
    text_input_changed.emit(on);
}

InputEvent Gui::localised(const InputEvent& ev, Control* c) const {
    Transform2D xf = c->get_global_transform();
    auto local = [&](Vec2f p) {
        // Undoes scale and offset: with offset (100, 50) and scale 2, the view point (120, 70)
        // becomes (10, 10). The lower bound keeps a control scaled to zero from causing a division
        // by zero.
        glm::vec2 q = (glm::vec2(p.x, p.y) - xf.offset) / glm::max(glm::abs(xf.scale), glm::vec2(1e-6f));
        return Vec2f{q.x, q.y};
    };
    InputEvent out = ev;
    std::visit(
        [&](auto& e) {
            using T = std::decay_t<decltype(e)>;
            // Other alternatives pass unchanged. Only the position is converted; relative motion
            // stays in view units.
            if constexpr (std::is_same_v<T, MouseButtonEvent> || std::is_same_v<T, MouseMotionEvent> ||
                          std::is_same_v<T, MouseWheelEvent> || std::is_same_v<T, TouchEvent> ||
                          std::is_same_v<T, TouchDragEvent>)
                e.position = local(e.position);
        },
        out);
    return out;
}

bool Gui::deliver(Control* target, const InputEvent& ev, bool always_bubble) {
    const bool mouse = is_pointer(ev);
    for (Control* c = target; c; c = c->parent_control()) {
        if (!c->is_visible_in_tree()) break;
        // The target gets the event whatever its filter, while ancestors set to IGNORE are passed
        // over without ending the climb.
        if (c->mouse_filter != MouseFilter::IGNORE || c == target) {
            WeakRef<Control> alive(c);
            // Cleared before each handler, so that an earlier acceptance doesn't count for this
            // control.
            _accepted = false;
            c->_gui_input(mouse ? localised(ev, c) : ev);
            if (_accepted) return true;
            // The control destroyed itself in its handler. Its parent can't be read any more, and
            // the event did have an effect, so it counts as used.
            if (!alive.valid()) return true;
            // STOP uses up a pointer event even if the handler did not accept it. Wheel events
            // come with always_bubble, so a list can scroll while the pointer is over a stopping
            // child.
            if (mouse && !always_bubble && c->mouse_filter == MouseFilter::STOP) return true;
        }
    }
    return false;
}

bool Gui::pointer_event(const InputEvent& ev, glm::vec2 pos) {
    if (auto* b = std::get_if<MouseButtonEvent>(&ev)) {
        _pointer = pos;
        Control* hit = control_at(pos);
        set_hover(hit);
        _tooltip_text.clear();
        _still = 0.0;
        if (b->pressed) {
            Control* target = _capture.get() ? _capture.get() : hit;
            // Only the first press sets the capture and the drag's start; a second button pressed
            // meanwhile goes to the same control.
            if (!_capture.get()) {
                _capture = WeakRef<Control>(hit);
                _press_pos = pos;
            }
            // The pressed button is added by hand in case the event's mask doesn't include it yet.
            _buttons = b->button_mask | button_bit(b->button);
            return target ? deliver(target, ev, false) : false;
        }
        // Picked before the capture is reset, so the release reaches the control that got the
        // press wherever the pointer is now.
        Control* target = _capture.get() ? _capture.get() : hit;
        _buttons = b->button_mask;
        // Capture lasts until the last button is up: with left and right held, releasing right
        // leaves left in the mask and the capture in place.
        if (_buttons == 0) _capture.reset();
        update_cursor();
        return target ? deliver(target, ev, false) : false;
    }
    if (std::holds_alternative<MouseMotionEvent>(ev)) {
        // A motion event without movement doesn't restart the tooltip delay.
        if (pos != _pointer) {
            _tooltip_text.clear();
            _still = 0.0;
        }
        _pointer = pos;
        Control* hit = control_at(pos);
        set_hover(hit);
        if (_capture.get() && (_buttons & button_bit(MouseButton::LEFT)) && hand_over_drag(pos)) {
            // The taker has just received its press; this gives it the motion that set off the
            // handover.
            deliver(_capture.get(), ev, false);
            return true;
        }
        Control* target = _capture.get() ? _capture.get() : hit;
        return target ? deliver(target, ev, false) : false;
    }
    if (std::holds_alternative<MouseWheelEvent>(ev)) {
        // The wheel ignores capture and goes to what is under the pointer.
        Control* hit = control_at(pos);
        return hit ? deliver(hit, ev, true) : false;
    }
    // Raw touches go to the control under the finger (or the one it pressed).
    Control* hit = _capture.get() ? _capture.get() : control_at(pos);
    return hit ? deliver(hit, ev, false) : false;
}

bool Gui::handle_input(const InputEvent& ev) {
    if (std::holds_alternative<WindowEvent>(ev)) return false;
    if (is_pointer(ev)) {
        glm::vec2 pos = event_position(ev);
        if (_touch_pointer) {
            // A finger is the pointer: its press, drag and lift as the left button.
            if (auto* t = std::get_if<TouchEvent>(&ev); t && t->index == 0) {
                MouseButtonEvent m;
                m.position = t->position;
                m.button = MouseButton::LEFT;
                // A cancelled touch counts as a lift, so a press never stays held after it.
                m.pressed = t->pressed && !t->canceled;
                m.button_mask = m.pressed ? button_bit(MouseButton::LEFT) : 0;
                // A finger arrives without earlier motion, so one is made up first to bring hover
                // to the new place before the button event.
                bool used = pointer_event(MouseMotionEvent{t->position, {}, _buttons, {}}, pos);
                // The call stands left of the || so that short-circuiting can't skip the button
                // event.
                used = pointer_event(m, pos) || used;
                // A lifted finger points at nothing, so no control may stay hovered.
                if (!m.pressed) set_hover(nullptr);
                return used;
            }
            if (auto* d = std::get_if<TouchDragEvent>(&ev); d && d->index == 0)
                return pointer_event(MouseMotionEvent{d->position, d->relative, button_bit(MouseButton::LEFT), {}},
                                     pos);
        }
        return pointer_event(ev, pos);
    }
    // Keys and actions: the focused control first, then focus navigation.
    Control* f = _focus.get();
    if (f && f->is_visible_in_tree()) {
        _accepted = false;
        f->_gui_input(ev);
        if (_accepted) return true;
    }
    auto pressed = [&](std::string_view a) { return is_action_pressed(ev, a); };
    Control* to = nullptr;
    // Tells a navigation key that found no destination from an event that is no navigation at all.
    bool nav = false;
    if (pressed("ui_focus_next") || is_key_press(ev, Key::TAB)) {
        to = next_focus(f, true);
        nav = true;
    } else if (pressed("ui_focus_prev") || is_key_press(ev, Key::BACKTAB)) {
        to = next_focus(f, false);
        nav = true;
    } else if (f) {
        glm::vec2 dir(0.0f);
        if (pressed("ui_left")) dir = {-1, 0};
        if (pressed("ui_right")) dir = {1, 0};
        if (pressed("ui_up")) dir = {0, -1};
        if (pressed("ui_down")) dir = {0, 1};
        if (dir != glm::vec2(0.0f)) {
            to = focus_neighbor(f, dir);
            nav = true;
        }
    }
    if (!nav) return false;
    if (to) set_focus(to);
    // A navigation key is also used up when focus had nowhere to go; with nothing focused and
    // nothing focusable it is left to others.
    return to != nullptr || f != nullptr;
}

Control* Gui::next_focus(Control* from, bool forward) const {
    collect(_items);
    std::vector<Control*> order;
    // Tree order (the draw list is in layer order; focus follows the tree).
    std::vector<const Node*> stack{_tree.root()};
    while (!stack.empty()) {
        const Node* n = stack.back();
        stack.pop_back();
        for (int i = n->child_count() - 1; i >= 0; --i) stack.push_back(n->child(i));
        auto* c = dynamic_cast<const Control*>(n);
        if (c && c->focus_mode() == FocusMode::ALL && c->is_visible_in_tree()) order.push_back(const_cast<Control*>(c));
    }
    if (order.empty()) return nullptr;
    auto it = std::find(order.begin(), order.end(), from);
    // With no focus, or a focused control that isn't in the list, Tab starts at the first entry
    // and going back starts at the last.
    if (it == order.end()) return forward ? order.front() : order.back();
    std::ptrdiff_t i = it - order.begin(), n = std::ptrdiff_t(order.size());
    // The remainder of a negative number is negative in C++, hence the added n: among 3 controls,
    // going back from index 0 gives (-1 + 3) % 3 = 2.
    return order[std::size_t(((i + (forward ? 1 : -1)) % n + n) % n)];
}

Control* Gui::focus_neighbor(Control* from, glm::vec2 dir) const {
    if (!from) return nullptr;
    Rect2 fr = from->get_global_rect();
    glm::vec2 fc = fr.pos + fr.size * 0.5f;
    Control* best = nullptr;
    float best_score = 1e30f;
    std::vector<const Node*> stack{_tree.root()};
    while (!stack.empty()) {
        const Node* n = stack.back();
        stack.pop_back();
        for (int i = n->child_count() - 1; i >= 0; --i) stack.push_back(n->child(i));
        auto* c = dynamic_cast<const Control*>(n);
        if (!c || c == from || c->focus_mode() != FocusMode::ALL || !c->is_visible_in_tree()) continue;
        Rect2 r = c->get_global_rect();
        glm::vec2 d = r.pos + r.size * 0.5f - fc;
        float along = glm::dot(d, dir);
        // Skips candidates level with or behind the starting centre.
        if (along <= 1e-3f) continue;
        float across = std::fabs(d.x * dir.y - d.y * dir.x);
        // Sideways distance counts double, to favour controls in line. Going right, one at offset
        // (100, 0) scores 100 and beats a closer one at (60, 30), which scores 60 + 60 = 120. On a
        // tie the earlier one in the tree stays.
        float score = along + 2.0f * across;
        if (score < best_score) {
            best_score = score;
            best = const_cast<Control*>(c);
        }
    }
    return best;
}

void Gui::update(double dt) {
    Control* h = _hover.get();
    // The delay counts only while something is hovered and no button is held.
    if (!h || _buttons != 0) {
        _still = 0.0;
        return;
    }
    _still += dt;
    // While the text is empty the control is asked again on each update, so a tooltip it gains
    // later still appears.
    if (_tooltip_text.empty() && _still >= TOOLTIP_DELAY) {
        _tooltip_text = h->get_tooltip();
        // Fixed when the text is fetched, a little below and right of the pointer so the tip
        // doesn't sit under it.
        _tooltip_pos = _pointer + glm::vec2(12.0f, 18.0f);
    }
}

}  // namespace velk
