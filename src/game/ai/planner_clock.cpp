#include "game/ai/planner_clock.h"

#include <algorithm>
#include <chrono>

#include "physics/monotonic_clock.h"

#if defined(__x86_64__)
#include <cpuid.h>
#include <x86intrin.h>
#define VELK_PLANNER_TSC 1
#endif

namespace velk {

#if VELK_PLANNER_TSC
namespace {

std::int64_t steady_ns() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// The counter runs at one rate whatever the core's clock and power state.
bool invariant_counter() {
    unsigned a = 0, b = 0, c = 0, d = 0;
    if (__get_cpuid(0x80000000, &a, &b, &c, &d) == 0 || a < 0x80000007) return false;
    if (__get_cpuid(0x80000007, &a, &b, &c, &d) == 0) return false;
    return ((d >> 8) & 1u) != 0;
}

// A counter reading between two steady readings pairs with their mean when
// they are at most PAIR_NS apart (a thread switch in between would skew it).
constexpr std::int64_t PAIR_NS = 5000;
// Once a second the counter is checked against the steady clock; further
// apart than DRIFT_NS (a suspended machine, a counter reset) it calibrates again.
constexpr std::int64_t CHECK_NS = 1'000'000'000;
constexpr std::int64_t DRIFT_NS = 100'000;

enum class Mode : std::uint8_t { UNKNOWN, STEADY, CALIBRATING, COUNTER };

// Per thread, so that no reading waits for another thread; constant
// initialisers keep each access a plain load.
struct CounterClock {
    Mode mode = Mode::UNKNOWN;
    bool anchored = false;
    std::uint64_t tsc0 = 0;  // the anchor pair
    std::int64_t ns0 = 0;
    double ns_per_tick = 0.0;
    std::int64_t check_ns = 0;  // the counter's time of the next check
    // The last answer: no answer is below it, though a check or a move to
    // another core may land a microsecond or two back.
    std::int64_t last_us = 0;
};
thread_local CounterClock t_clock;

std::int64_t answer(CounterClock& c, std::int64_t ns) {
    c.last_us = std::max(c.last_us, ns / 1000);
    return c.last_us;
}

std::int64_t counter_ns(const CounterClock& c, std::uint64_t tsc) {
    // Signed: another core's counter may stand a little behind the anchor's.
    const double ticks = static_cast<double>(static_cast<std::int64_t>(tsc - c.tsc0));
    return c.ns0 + static_cast<std::int64_t>(ticks * c.ns_per_tick);
}

std::int64_t slow_path(CounterClock& c) {
    if (c.mode == Mode::UNKNOWN) c.mode = invariant_counter() ? Mode::CALIBRATING : Mode::STEADY;
    if (c.mode == Mode::STEADY) return monotonic_us();
    const std::int64_t before = steady_ns();
    const std::uint64_t tsc = __rdtsc();
    const std::int64_t after = steady_ns();
    const std::int64_t ns = before + (after - before) / 2;
    const bool paired = after - before <= PAIR_NS;
    if (c.mode == Mode::COUNTER) {  // the check
        if (!paired) return answer(c, counter_ns(c, tsc));  // at the next reading
        const std::int64_t drift = counter_ns(c, tsc) - ns;
        if (drift <= DRIFT_NS && drift >= -DRIFT_NS && tsc > c.tsc0) {
            // The longer baseline refines the rate.
            c.ns_per_tick = static_cast<double>(ns - c.ns0) / static_cast<double>(tsc - c.tsc0);
            c.check_ns = ns + CHECK_NS;
            return answer(c, ns);
        }
        c.mode = Mode::CALIBRATING;
        c.anchored = false;
    }
    if (paired) {
        if (!c.anchored) {
            c.anchored = true;
            c.tsc0 = tsc;
            c.ns0 = ns;
        } else if (ns - c.ns0 >= PLANNER_CLOCK_CALIBRATION_NS && tsc > c.tsc0) {
            c.ns_per_tick = static_cast<double>(ns - c.ns0) / static_cast<double>(tsc - c.tsc0);
            c.check_ns = ns + CHECK_NS;
            c.mode = Mode::COUNTER;
        }
    }
    return answer(c, after);
}

}  // namespace

std::int64_t planner_clock_us() {
    CounterClock& c = t_clock;
    if (c.mode == Mode::COUNTER) {
        const std::uint64_t tsc = __rdtsc();
        const std::int64_t ns = counter_ns(c, tsc);
        if (ns < c.check_ns && tsc >= c.tsc0) return answer(c, ns);
    }
    return slow_path(c);
}

bool planner_clock_uses_counter() { return t_clock.mode == Mode::COUNTER; }

#else

std::int64_t planner_clock_us() { return monotonic_us(); }

bool planner_clock_uses_counter() { return false; }

#endif

}  // namespace velk
