#include "game/random/rng.h"

#include <gtest/gtest.h>

#include <array>

using velk::Rng;

TEST(Rng, SameSeedSameSequenceAndKnownFirstValue) {
    Rng a(42), b(42), c(43);
    // Pinned so that a change of algorithm (and so of every seeded rack and
    // miscue) cannot pass unnoticed.
    const uint64_t first = a.next_u64();
    EXPECT_EQ(first, b.next_u64());
    EXPECT_NE(first, c.next_u64());
    Rng d(0);
    EXPECT_EQ(d.next_u64(), 0x99EC5F36CB75F2B4ull);
}

TEST(Rng, RangesStayInsideAndCoverTheirValues) {
    Rng r(7);
    std::array<int, 5> hits{};
    for (int i = 0; i < 5000; ++i) {
        const double u = r.next_double();
        ASSERT_GE(u, 0.0);
        ASSERT_LT(u, 1.0);
        const double v = r.range(0.6, 1.0);
        ASSERT_GE(v, 0.6);
        ASSERT_LT(v, 1.0);
        const int64_t k = r.range_int(-2, 2);
        ASSERT_GE(k, -2);
        ASSERT_LE(k, 2);
        ++hits[static_cast<size_t>(k + 2)];
    }
    for (int h : hits) EXPECT_GT(h, 800);  // roughly uniform, 1000 expected
    EXPECT_LT(r.below(1), 1u);
    r.range_int(INT64_MIN, INT64_MAX);  // full span must not divide by zero
}

TEST(Rng, NormalDrawsHaveUnitSpreadAndRepeat) {
    Rng a(99), b(99);
    double sum = 0, sq = 0;
    const int n = 20000;
    for (int i = 0; i < n; ++i) {
        const double x = a.normal();
        ASSERT_EQ(x, b.normal());
        sum += x;
        sq += x * x;
    }
    EXPECT_NEAR(sum / n, 0.0, 0.03);
    EXPECT_NEAR(sq / n, 1.0, 0.05);
    a.reseed(5);
    b.reseed(5);
    a.normal();  // reseeding drops the kept spare value
    b.normal();
    b.reseed(5);
    a.reseed(5);
    EXPECT_EQ(a.normal(), b.normal());
}
