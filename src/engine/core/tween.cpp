/*
 * Shapes tween progress with easing curves and advances a tween's timeline. The frame step honours
 * pause and then goes through custom_step, which updates the current step's tweeners and moves on
 * once the longest of them has ended.
 */
#include "engine/core/tween.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/core/error_log.h"

namespace velk {

namespace {

double ease_in(Trans trans, double t) {
    switch (trans) {
        case Trans::LINEAR:
            return t;
        case Trans::SINE:
            return 1.0 - std::cos(t * std::numbers::pi / 2.0);
        case Trans::BACK: {
            constexpr double c1 = 1.70158;
            constexpr double c3 = c1 + 1.0;
            // Dips below zero early on (about -0.088 at t = 0.5), so the value first backs away
            // from its target.
            return c3 * t * t * t - c1 * t * t;
        }
    }
    return t;
}

}  // namespace

double ease_value(Trans trans, Ease ease, double t) {
    t = std::clamp(t, 0.0, 1.0);
    if (trans == Trans::LINEAR) return t;
    switch (ease) {
        case Ease::IN:
            return ease_in(trans, t);
        case Ease::OUT:
            return 1.0 - ease_in(trans, 1.0 - t);
        case Ease::IN_OUT:
            // Two half-size curves, the second mirrored; both give 0.5 at the middle.
            return t < 0.5 ? 0.5 * ease_in(trans, 2.0 * t) : 1.0 - 0.5 * ease_in(trans, 2.0 - 2.0 * t);
    }
    return t;
}

bool Tween::frame_step(double delta) {
    if (!is_valid()) return false;
    if (_paused) return true;
    return custom_step(delta);
}

bool Tween::custom_step(double delta) {
    if (!is_valid()) return false;
    if (_in_step) return true;  // stepped again from one of its own callbacks
    if (_bound && !(_bound_life && _bound_life->alive)) {
        _killed = true;
        return false;
    }
    if (_steps.empty()) {
        ErrorLog::error("tween started without any tweener");
        _killed = true;
        return false;
    }
    if (delta < 0.0) delta = 0.0;
    _in_step = true;
    _elapsed += delta;
    _step_time += delta;
    while (!_killed && _current < _steps.size()) {
        double span = 0.0;
        // Callbacks may append tweeners or kill the tween, so size and _killed are read again each
        // round.
        for (size_t i = 0; i < _steps[_current].size() && !_killed; ++i) {
            Tweener& w = *_steps[_current][i];
            w.update(_step_time);
            span = std::max(span, w.span());
        }
        if (_killed || _step_time < span) break;
        // With spans 0.5 and 1.0, a first delta of 0.7 ends step one and updates step two at about
        // 0.2.
        _step_time -= span;
        ++_current;
    }
    _in_step = false;
    if (_killed) return false;
    if (_current < _steps.size()) return true;
    // Set before emitting, so a handler sees the tween as no longer valid.
    _finished = true;
    finished.emit();
    return false;
}

}  // namespace velk
