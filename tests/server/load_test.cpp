// A hundred matches at once: every relay arrives once and in order, no
// socket closes. (The timings are the benchmark's; nothing here is timed.)

#include "tests/server/load_driver.h"

#include <gtest/gtest.h>

namespace velk::server::load {
namespace {

TEST(Load, HundredMatchesDeliverEveryRelayOnceInOrder) {
    const LoadOptions options;  // 100 matches, 30 shots, AIMs between
    const LoadReport r = run_load(options);
    ASSERT_TRUE(r.error.empty()) << r.error;
    EXPECT_EQ(r.matches_finished, 100u);
    EXPECT_EQ(r.relays_sent, 100u * 30u * 4u);
    EXPECT_EQ(r.relays_received, r.relays_sent);
    EXPECT_EQ(r.out_of_order, 0u);
    EXPECT_EQ(r.repeats, 0u);
    EXPECT_EQ(r.closed_sockets, 0u);
}

}  // namespace
}  // namespace velk::server::load
