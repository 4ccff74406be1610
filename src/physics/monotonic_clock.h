#pragma once
// Microseconds of the monotonic clock, for profiling and time budgets.
#include <chrono>
#include <cstdint>

namespace velk {

inline std::int64_t monotonic_us() {
    return std::chrono::duration_cast<std::chrono::microseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

}  // namespace velk
