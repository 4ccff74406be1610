/*
 * Real time comes from the standard chrono clocks and simulated time from integer microsecond
 * counters, and one atomic pointer picks which the process reads.
 */
#include "engine/core/clock.h"

#include <atomic>
#include <chrono>
#include <cmath>

namespace velk {

uint64_t SystemClock::monotonic_usec() const {
    using namespace std::chrono;
    static const steady_clock::time_point start = steady_clock::now();
    return static_cast<uint64_t>(duration_cast<microseconds>(steady_clock::now() - start).count());
}

int64_t SystemClock::unix_msec() const {
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

void ManualClock::advance_seconds(double seconds) {
    // The negated test also turns away NaN.
    if (!(seconds > 0.0)) return;
    // At 1/60 s a first step of 16666.67 us adds 16666 and carries the rest, so two steps give
    // 33333.
    const double us = seconds * 1e6 + _rest;
    const double whole = std::floor(us);
    _rest = us - whole;
    advance_usec(static_cast<uint64_t>(whole));
}

void ManualClock::advance_usec(uint64_t usec) {
    _mono += usec;
    _unix_us += static_cast<int64_t>(usec);
}

namespace {
const SystemClock system_clock_instance;
std::atomic<const Clock*> installed{nullptr};
}  // namespace

const Clock& current_clock() {
    // Pairs with the release in set_clock(), so the clock is seen fully built.
    const Clock* c = installed.load(std::memory_order_acquire);
    return c ? *c : system_clock_instance;
}

void set_clock(const Clock* clock) { installed.store(clock, std::memory_order_release); }

}  // namespace velk
