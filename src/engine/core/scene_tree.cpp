/*
 * Drives the nodes below one root: step runs a frame and push_input dispatches one event. A frame
 * processes the nodes, then timers, then tweens, and finally drains deferred calls and queued
 * frees, so destruction asked for with queue_free waits until the walks are over. Callbacks may
 * change the tree at nearly any point, so the dispatch loops go over weak snapshots and check each
 * node again just before calling it.
 */
#include "engine/core/scene_tree.h"

#include <utility>

#include "engine/core/error_log.h"

namespace velk {

SceneTree::SceneTree() : _root(std::make_unique<Node>(ROOT_NAME)) {
    _root->propagate_enter(this);
    _root->propagate_ready();
}

SceneTree::~SceneTree() {
    // Everything leaves the tree (exit callbacks run) before anything is destroyed.
    _root->propagate_exit();
    // Pending deferred calls, including those made by exit handlers, are dropped without running.
    _deferred.clear();
    _root.reset();
}

void SceneTree::collect(std::vector<WeakRef<Node>>& out) const {
    out.clear();
    // Iterative pre-order walk: parent, then its children in order.
    std::vector<const Node*> stack;
    // Borrows the member's buffer to save an allocation per walk; it is swapped back at the end.
    stack.swap(_stack);
    stack.clear();
    stack.push_back(_root.get());
    while (!stack.empty()) {
        const Node* n = stack.back();
        stack.pop_back();
        out.emplace_back(const_cast<Node*>(n));
        // Pushed in reverse so that the first child is popped first: a root with A (child A1) and
        // B comes out as root, A, A1, B.
        for (auto it = n->_children.rbegin(); it != n->_children.rend(); ++it) stack.push_back(it->get());
    }
    stack.swap(_stack);
}

void SceneTree::step(double delta) {
    if (delta < 0.0) delta = 0.0;
    _delta = delta;
    ++_frames;
    _fps_time += delta;
    ++_fps_frames;
    if (_fps_time >= 1.0) {
        // The rate is averaged over at least one second: four steps of 0.25 give 4 / 1.0 = 4.
        _fps = _fps_frames / _fps_time;
        _fps_time = 0.0;
        _fps_frames = 0;
    }

    // Counted before any callback runs, so timers and tweens created during this frame first
    // advance in the next one.
    const size_t timer_count = _timers.size();
    const size_t tween_count = _tweens.size();

    std::vector<WeakRef<Node>> walk;
    walk.swap(_walk);  // reuse the buffer unless a nested step holds it
    collect(walk);
    for (auto& ref : walk) {
        Node* n = ref.get();
        // Checked per node at its turn, because an earlier _process may have removed it or paused
        // the tree.
        if (n && n->_tree == this && n->_process_on && n->can_process()) n->_process(delta);
    }
    walk.swap(_walk);

    for (size_t i = 0; i < timer_count && i < _timers.size(); ++i) {
        // The copy keeps the timer alive, and indexing stays valid, if a callback appends to
        // _timers and it reallocates.
        std::shared_ptr<SceneTimer> t = _timers[i];
        if (t) t->advance(delta, _paused);
    }
    std::erase_if(_timers, [](const auto& t) { return t->has_fired() || t->is_cancelled(); });

    for (size_t i = 0; i < tween_count && i < _tweens.size(); ++i) {
        std::shared_ptr<Tween> tw = _tweens[i];
        if (!tw->is_valid()) continue;
        bool runs;
        if (tw->_bound) {
            // The life token must be checked before _bound_node is used, as that raw pointer
            // dangles once the node is freed.
            if (!(tw->_bound_life && tw->_bound_life->alive)) {
                tw->kill();
                continue;
            }
            runs = tw->_bound_node->can_process();
        } else {
            runs = !_paused;
        }
        if (runs) tw->frame_step(delta);
    }
    std::erase_if(_tweens, [](const auto& tw) { return !tw->is_valid(); });

    // A free can run exit handlers that defer more calls, and a deferred call can queue more
    // frees, so both are repeated until neither has work left.
    while (!_deferred.empty() || !_free_queue.empty()) {
        flush_deferred();
        flush_frees();
    }
}

void SceneTree::push_input(const InputEvent& event) {
    std::vector<WeakRef<Node>> walk;
    collect(walk);
    if (const auto* w = std::get_if<WindowEvent>(&event)) {
        // Window requests skip the can_process test, so paused nodes receive them too, and
        // _handled does not stop them.
        for (auto& ref : walk)
            if (Node* n = ref.get(); n && n->_tree == this) n->_window_request(w->request);
        if (w->request == WindowRequest::CLOSE && _auto_accept_quit) quit(0);
        if (w->request == WindowRequest::GO_BACK) go_back_requested.emit();
        return;
    }
    const bool outer_handled = _handled;  // an event pushed from inside another's dispatch
    _handled = false;
    for (auto& ref : walk) {
        if (_handled) break;
        Node* n = ref.get();
        if (n && n->_tree == this && n->_input_on && n->can_process()) n->_input(event);
    }
    // The interface hook sits between the two passes: it sees what no _input handler took, and
    // what it takes never reaches _unhandled_input.
    if (!_handled && _interface && _interface(event)) _handled = true;
    for (auto& ref : walk) {
        if (_handled) break;
        Node* n = ref.get();
        if (n && n->_tree == this && n->_unhandled_on && n->can_process()) n->_unhandled_input(event);
    }
    // Restores the outer event's state, so a nested event that was handled does not end the outer
    // dispatch.
    _handled = outer_handled;
}

void SceneTree::call_deferred(const Object* receiver, std::function<void()> fn) {
    Deferred d;
    // Records whether there was a receiver at all: a call without one always runs, while one with
    // a dead receiver is skipped.
    d.bound = receiver != nullptr;
    if (receiver) d.receiver = receiver->life();
    d.fn = std::move(fn);
    _deferred.push_back(std::move(d));
}

void SceneTree::flush_deferred() {
    while (!_deferred.empty()) {
        std::vector<Deferred> batch;
        // Swapped out because a call may defer another and grow _deferred. New calls run after
        // this batch but still in the same flush.
        batch.swap(_deferred);
        for (auto& d : batch) {
            if (d.bound && !d.receiver->alive) continue;
            d.fn();
        }
    }
}

void SceneTree::queue_free(Node* node) { _free_queue.emplace_back(node); }

void SceneTree::flush_frees() {
    while (!_free_queue.empty()) {
        std::vector<WeakRef<Node>> batch;
        batch.swap(_free_queue);
        for (auto& ref : batch) {
            Node* n = ref.get();
            if (!n) continue;  // already gone with an ancestor
            // The root has no parent, so it is not freed this way either. Clearing the flag lets
            // the node be queued again later.
            if (n->_tree != this || !n->_parent) {
                n->_queued_free = false;  // taken out of the tree meanwhile: its new owner decides
                continue;
            }
            n->free();
        }
    }
}

std::shared_ptr<SceneTimer> SceneTree::create_timer(double seconds, bool process_always) {
    auto t = std::make_shared<SceneTimer>(seconds, process_always);
    // The tree holds its own reference, so the timer runs even if the caller drops the returned
    // one.
    _timers.push_back(t);
    return t;
}

std::shared_ptr<Tween> SceneTree::create_tween() { return make_tween(nullptr); }

std::shared_ptr<Tween> SceneTree::make_tween(const Node* bound) {
    auto tw = std::make_shared<Tween>();
    if (bound) {
        tw->_bound = true;
        tw->_bound_life = bound->life();
        tw->_bound_node = bound;
    }
    _tweens.push_back(tw);
    return tw;
}

std::vector<Node*> SceneTree::get_nodes_in_group(std::string_view group) const {
    std::vector<WeakRef<Node>> walk;
    collect(walk);
    std::vector<Node*> out;
    for (auto& ref : walk)
        if (Node* n = ref.get(); n->is_in_group(group)) out.push_back(n);
    return out;
}

Node* SceneTree::get_first_node_in_group(std::string_view group) const {
    auto nodes = get_nodes_in_group(group);
    return nodes.empty() ? nullptr : nodes.front();
}

void SceneTree::call_group(std::string_view group, const std::function<void(Node*)>& fn) {
    std::vector<WeakRef<Node>> members;
    // Held weakly because fn may free members or change their groups before their turn comes.
    for (Node* n : get_nodes_in_group(group)) members.emplace_back(n);
    for (auto& ref : members)
        if (Node* n = ref.get(); n && n->_tree == this && n->is_in_group(group)) fn(n);
}

void SceneTree::quit(int exit_code) {
    // Only records the request; a step in progress still runs to its end.
    _quit = true;
    _exit_code = exit_code;
}

}  // namespace velk
