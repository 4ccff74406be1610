// The planner's clock times every work unit: it must keep step with the
// steady clock (durations, not readings, are compared) and never go back,
// before and after it switches to the processor's counter.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <thread>

#include "game/ai/planner_clock.h"

using namespace velk;

namespace {

int64_t steady_us() {
    return std::chrono::duration_cast<std::chrono::microseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Reads the clock for `ms` milliseconds; false at the first reading below the one before.
bool reads_in_order(int ms) {
    const int64_t until = steady_us() + ms * 1000;
    int64_t last = planner_clock_us();
    while (steady_us() < until) {
        const int64_t now = planner_clock_us();
        if (now < last) return false;
        last = now;
    }
    return true;
}

// The clock's duration over an interval that holds a steady one, and the
// other way round: each bounds the other up to truncation and the rate's error.
void expect_durations_agree(int ms) {
    const int64_t p1 = planner_clock_us();
    const int64_t s1 = steady_us();
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    const int64_t s2 = steady_us();
    const int64_t p2 = planner_clock_us();
    const int64_t s3 = steady_us();
    const int64_t p3 = planner_clock_us();
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    const int64_t p4 = planner_clock_us();
    const int64_t s4 = steady_us();
    const int64_t slack = 20 + (s4 - s1) / 1000;
    EXPECT_GE(p2 - p1, s2 - s1 - slack);
    EXPECT_LE(p4 - p3, s4 - s3 + slack);
}

}  // namespace

TEST(PlannerClock, KeepsStepWithTheSteadyClock) {
    // A thread of its own: its clock calibrates while the test watches.
    std::thread([] {
        const bool counter_at_start = planner_clock_uses_counter();
        expect_durations_agree(5);  // while calibrating: the steady clock itself
        EXPECT_TRUE(reads_in_order(PLANNER_CLOCK_CALIBRATION_NS / 1'000'000 + 10));
        expect_durations_agree(30);  // on the counter, where the processor has an invariant one
        EXPECT_TRUE(reads_in_order(20));
        EXPECT_FALSE(counter_at_start);
    }).join();
}
