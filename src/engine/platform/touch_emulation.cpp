/*
 * Passes each input event on unchanged and, while enabled, adds a finger 0 touch event after it
 * for left-button presses, drags and releases. The finger's state and last position carry over
 * between calls. The static request is separate, process-wide state: feed obeys set_enabled alone.
 */
#include "engine/platform/touch_emulation.h"

#include "engine/core/clock.h"

namespace velk {

namespace {
bool g_requested = false;
std::uint64_t g_requests = 0;
}  // namespace

void TouchEmulation::request(bool on) {
    g_requested = on;
    // Counts repeats of the same value too.
    ++g_requests;
}
std::uint64_t TouchEmulation::request_count() { return g_requests; }
bool TouchEmulation::requested() { return g_requested; }

void TouchEmulation::set_enabled(bool on) {
    _enabled = on;
    if (!on) {
        _down = false;
        _taps.clear();
    }
}

void TouchEmulation::feed(const InputEvent& ev, std::vector<InputEvent>& out) {
    out.push_back(ev);
    if (!_enabled) return;
    if (auto* b = std::get_if<MouseButtonEvent>(&ev)) {
        // A repeated press, or a release with no press seen, makes no touch event.
        if (b->button != MouseButton::LEFT || b->pressed == _down) return;
        _down = b->pressed;
        _last = b->position;
        TouchEvent t{0, b->position, b->pressed, false};
        if (t.pressed) t.double_tap = _taps.press(0, t.position, monotonic_msec());
        out.push_back(t);
    } else if (auto* m = std::get_if<MouseMotionEvent>(&ev)) {
        if (!_down) return;
        _last = m->position;
        out.push_back(TouchDragEvent{0, m->position, m->relative});
    } else if (auto* w = std::get_if<WindowEvent>(&ev)) {
        // A press that loses the window is lifted, so no finger stays down.
        if (w->request == WindowRequest::FOCUS_OUT && _down) {
            // The focus event has no pointer position here, so the last known one is used.
            _down = false;
            out.push_back(TouchEvent{0, _last, false, true});
        }
    }
}

}  // namespace velk
