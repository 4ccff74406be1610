#pragma once
// The planner's monotonic microsecond clock. It is read once per work unit,
// tens of thousands of times in one decision, so it must be cheap: where the
// processor has an invariant time-stamp counter the counter is read and
// scaled by its rate, measured against the steady clock over the first
// PLANNER_CLOCK_CALIBRATION_NS of use on each thread and checked against it
// once a second (calibrated again when they part, as after a suspend);
// elsewhere, and until then, it is the steady clock. Both count from the
// steady clock's epoch.
#include <cstdint>

namespace velk {

inline constexpr std::int64_t PLANNER_CLOCK_CALIBRATION_NS = 20'000'000;

std::int64_t planner_clock_us();

// Whether this thread's clock reads the time-stamp counter by now.
bool planner_clock_uses_counter();

}  // namespace velk
