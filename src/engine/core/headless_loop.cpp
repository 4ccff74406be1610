/*
 * Each frame moves the installed clock, then delivers the queued input, then steps the tree, so
 * input handlers and nodes already read the new time.
 */
#include "engine/core/headless_loop.h"

#include <cmath>

namespace velk {

HeadlessLoop::HeadlessLoop(SceneTree& tree, double dt, int64_t start_unix_msec)
    : _tree(tree), _dt(dt > 0.0 ? dt : DEFAULT_DT), _clock(0, start_unix_msec), _previous(&current_clock()) {
    set_clock(&_clock);
}

HeadlessLoop::~HeadlessLoop() { set_clock(_previous); }

void HeadlessLoop::push_input(InputEvent event) { _pending.push_back(std::move(event)); }

void HeadlessLoop::frame() {
    _clock.advance_seconds(_dt);
    std::vector<InputEvent> events;
    // Events pushed while these are delivered land in the emptied queue and wait for the next
    // frame.
    events.swap(_pending);
    for (const auto& e : events) _tree.push_input(e);
    _tree.step(_dt);
    _time += _dt;
    ++_frames;
}

void HeadlessLoop::step(int frames) {
    for (int i = 0; i < frames && !_tree.is_quit_requested(); ++i) frame();
}

int HeadlessLoop::run_until(const std::function<bool()>& done, int max_frames) {
    int n = 0;
    while (n < max_frames && !done() && !_tree.is_quit_requested()) {
        frame();
        ++n;
    }
    return n;
}

void HeadlessLoop::advance(double seconds) {
    // The small subtraction absorbs rounding: a quotient of 6.0000000001 gives 6 frames, not 7.
    const int n = static_cast<int>(std::ceil(seconds / _dt - 1e-9));
    step(n);
}

}  // namespace velk
