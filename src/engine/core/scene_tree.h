#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

#include "engine/core/input_event.h"
#include "engine/core/node.h"
#include "engine/core/timer.h"
#include "engine/core/tween.h"

namespace velk {

// The scene tree: the root node, the pause flag, deferred calls, the free
// queue, timers, tweens and input dispatch.
//
// One frame (step), in this order:
//   1. _process(delta) of every node that can process, in tree order;
//   2. timers, in the order they were made (pausable ones hold while paused);
//   3. tweens, in the order they were made (bound ones run while their node
//      can process, unbound ones hold while paused);
//   4. deferred calls, in the order made (calls made meanwhile run too);
//   5. queued frees; then 4 and 5 again until both are empty.
// Timers and tweens made during a frame first advance in the next frame.
// Input is dispatched by push_input between frames.
class SceneTree {
public:
    static constexpr const char* ROOT_NAME = "root";

    SceneTree();
    ~SceneTree();
    SceneTree(const SceneTree&) = delete;
    SceneTree& operator=(const SceneTree&) = delete;

    Node* root() const { return _root.get(); }

    void set_paused(bool paused) { _paused = paused; }
    bool is_paused() const { return _paused; }

    // The frame step, shared by the headless and the real-time loops.
    void step(double delta);
    double process_delta() const { return _delta; }
    uint64_t frame_count() const { return _frames; }
    // Frames per second over the last whole second of frame time.
    double frames_per_second() const { return _fps; }

    // Input: window requests (close, back, focus) go to every node's
    // _window_request in tree order. Any other event goes to _input of every
    // node in tree order, then to the interface handler, then to
    // _unhandled_input; it stops where a handler marks it handled.
    void push_input(const InputEvent& event);
    void set_input_as_handled() { _handled = true; }
    bool is_input_handled() const { return _handled; }
    // The interface's share of input (widgets); returns true to consume.
    void set_interface_input(std::function<bool(const InputEvent&)> handler) {
        _interface = std::move(handler);
    }
    // Whether a window point lies over an interface control that takes the
    // pointer (the interface installs the test; without one, never).
    void set_interface_hit_test(std::function<bool(Vec2f)> test) { _hit_test = std::move(test); }
    bool is_pointer_over_interface(Vec2f pos) const { return _hit_test && _hit_test(pos); }

    // Runs fn at the end of this frame (see above), in the order made.
    void call_deferred(std::function<void()> fn) { call_deferred(nullptr, std::move(fn)); }
    // As above, dropped when the receiver is freed first.
    void call_deferred(const Object* receiver, std::function<void()> fn);

    // A one-shot timer; with process_always it runs while paused.
    std::shared_ptr<SceneTimer> create_timer(double seconds, bool process_always);
    // A tween bound to no node: holds while the tree is paused.
    std::shared_ptr<Tween> create_tween();

    // Nodes of a group, in tree order.
    std::vector<Node*> get_nodes_in_group(std::string_view group) const;
    Node* get_first_node_in_group(std::string_view group) const;
    // Calls fn on each node of the group (tree order at the call); a node
    // freed by an earlier call is skipped.
    void call_group(std::string_view group, const std::function<void(Node*)>& fn);

    // The window's back request (the platform's back button or gesture) as a
    // signal, emitted after the nodes heard it as a window request.
    Signal<> go_back_requested;
    // Asks the window to hide the pointer and report only its relative motion
    // (true), or to give it back; the loop that owns the window applies it.
    void capture_mouse(bool on) { mouse_capture_requested.emit(on); }
    Signal<bool> mouse_capture_requested;

    // Asks the loop to end. A close request does it by itself unless turned
    // off with set_auto_accept_quit(false).
    void quit(int exit_code = 0);
    bool is_quit_requested() const { return _quit; }
    int exit_code() const { return _exit_code; }
    void set_auto_accept_quit(bool on) { _auto_accept_quit = on; }
    bool auto_accept_quit() const { return _auto_accept_quit; }

private:
    friend class Node;

    struct Deferred {
        bool bound = false;
        std::shared_ptr<const LifeToken> receiver;
        std::function<void()> fn;
    };

    void queue_free(Node* node);
    std::shared_ptr<Tween> make_tween(const Node* bound);
    // Every node below (and with) the root, in tree order.
    void collect(std::vector<WeakRef<Node>>& out) const;
    void flush_deferred();
    void flush_frees();

    std::unique_ptr<Node> _root;
    bool _paused = false;
    double _delta = 0.0;
    uint64_t _frames = 0;
    double _fps = 0.0;
    double _fps_time = 0.0;
    int _fps_frames = 0;

    bool _handled = false;
    std::function<bool(const InputEvent&)> _interface;
    std::function<bool(Vec2f)> _hit_test;

    std::vector<Deferred> _deferred;
    std::vector<WeakRef<Node>> _free_queue;
    std::vector<std::shared_ptr<SceneTimer>> _timers;
    std::vector<std::shared_ptr<Tween>> _tweens;
    std::vector<WeakRef<Node>> _walk;  // buffers reused by the frame step
    mutable std::vector<const Node*> _stack;

    bool _quit = false;
    int _exit_code = 0;
    bool _auto_accept_quit = true;
};

}  // namespace velk
