/*
 * Remembers one tap per finger index and compares that finger's next press with it.
 */
#include "engine/platform/double_tap.h"

namespace velk {

bool DoubleTapDetector::press(int index, Vec2f pos, uint64_t time_ms) {
    if (index < 0) return false;
    if (std::size_t(index) >= _last.size()) _last.resize(std::size_t(index) + 1);
    Tap& last = _last[std::size_t(index)];
    float dx = pos.x - last.pos.x, dy = pos.y - last.pos.y;
    // Times are unsigned, so an earlier time_ms is ruled out before the subtraction.
    bool dbl = last.valid && time_ms >= last.time_ms && time_ms - last.time_ms <= WINDOW_MS &&
               dx * dx + dy * dy <= RADIUS_PX * RADIUS_PX;
    // A double tap empties the slot: presses in place at 0, 100 and 200 ms give false, true,
    // false.
    last = dbl ? Tap{} : Tap{true, pos, time_ms};
    return dbl;
}

}  // namespace velk
