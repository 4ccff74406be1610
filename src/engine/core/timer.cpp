/*
 * Counts a one-shot timer down, one call per frame, and reports when it is done.
 */
#include "engine/core/timer.h"

namespace velk {

bool SceneTimer::advance(double delta, bool tree_paused) {
    if (_cancelled || _fired) return true;
    if (tree_paused && !_process_always) return false;
    _time_left -= delta;
    if (_time_left > 0.0) return false;
    _time_left = 0.0;
    // Set before emitting, so timeout handlers already see has_fired() as true.
    _fired = true;
    timeout.emit();
    return true;
}

}  // namespace velk
