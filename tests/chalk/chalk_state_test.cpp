/*
 * Pins the chalk rules: a cue-tip offset, taken as a fraction of C::R, is compared with a limit
 * set by chalk level, cue elevation and difficulty. A stroke goes through evaluate, which computes
 * the outcome from the seed, the shot counter and the player's level; commit then wears the chalk
 * and advances the counter. Expected values are written out by hand, so a change to a constant or
 * to the mixing arithmetic shows up here.
 */
#include "game/chalk/chalk_state.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "physics/physics_constants.h"

using velk::ChalkState;
namespace C = velk::C;
using velk::Vec2;

namespace {
// Multiply by it to get radians, divide by it to get back to degrees.
constexpr double DEG = std::numbers::pi / 180.0;
constexpr int EASY = 0, MEDIUM = 1, HARD = 2;
}  // namespace

TEST(ChalkState, MixMatchesTheWrappingSignedDefinition) {
    EXPECT_EQ(ChalkState::_mix(1, 0), 9001630811224019708LL);
    EXPECT_EQ(ChalkState::_mix(0, 0), 5320241350740994489LL);
    EXPECT_EQ(ChalkState::_mix(0, -1), 0);
}

TEST(ChalkState, LimitTable) {
    struct Case {
        double level, elevation_deg;
        int difficulty;
        double expected;
    } cases[] = {
        {1.0, 0.0, MEDIUM, 0.5},  {1.0, 0.0, EASY, 0.58},     {1.0, 0.0, HARD, 0.45},
        {0.0, 30.0, HARD, 0.20},  {0.5, 25.0, MEDIUM, 0.375}, {2.0, 0.0, MEDIUM, 0.5},
        {-1.0, 40.0, HARD, 0.20},
    };
    // Levels are held to 0..1 before use: 2.0 gives the same 0.5 as 1.0. Likewise -1.0 at 40
    // degrees gives the 0.20 of level 0 at 30 degrees, so the extra tilt costs nothing more
    // either.
    for (const Case& c : cases) {
        EXPECT_NEAR(ChalkState::limit(c.level, c.elevation_deg * DEG, c.difficulty), c.expected, 1e-12)
            << c.level << " " << c.elevation_deg << " " << c.difficulty;
    }
    // Never below the floor, even far past the largest elevation.
    EXPECT_GE(ChalkState::limit(0.0, 90.0 * DEG, HARD), 0.05);
}

TEST(ChalkState, MiscueOnlyBeyondTheLimit) {
    ChalkState s;
    s.new_match(77);
    // The limit is a ratio while offsets are lengths, hence the factor C::R. An offset exactly on
    // the limit still counts as a clean hit.
    const double lim = 0.5 * C::R;
    const auto on = s.evaluate(0, {1, 0}, 3.0, {0, lim}, 0.0, MEDIUM);
    EXPECT_FALSE(on.miscue);
    EXPECT_EQ(on.v0, 3.0);
    EXPECT_EQ(on.overshoot, 0.0);
    EXPECT_DOUBLE_EQ(on.meta.chalk_limit, 0.5);

    // Just 2e-8 past the ratio is enough to miscue, so any tolerance must stay smaller than that.
    // The offset that comes back is pulled in to the limit.
    const auto beyond = s.evaluate(0, {1, 0}, 3.0, {0, (0.5 + 2e-8) * C::R}, 0.0, MEDIUM);
    EXPECT_TRUE(beyond.miscue);
    EXPECT_NEAR(std::hypot(beyond.offset.x, beyond.offset.y), lim, 1e-15);
    EXPECT_TRUE(beyond.meta.miscue);
    EXPECT_EQ(beyond.meta.seed, 77);
    EXPECT_EQ(beyond.meta.shot_index, 0);

    // A centre-ball stroke never miscues, whatever the chalk.
    s.levels = {0.0f, 0.0f};
    EXPECT_FALSE(s.evaluate(0, {0, 1}, 6.0, {0, 0}, 30 * DEG, HARD).miscue);
}

TEST(ChalkState, LargestOffsetMiscueHasTheSeverityOfItsOvershoot) {
    ChalkState s;
    s.new_match(12345);
    for (int shot = 0; shot < 40; ++shot) {
        // A different counter gives another draw, so the bounds below are tried on 40 draws.
        s.shot_counter = shot;
        const Vec2 offset{0.6 * C::R, 0.0};
        const auto a = s.evaluate(1, {1, 0}, 4.0, offset, 0.0, MEDIUM);
        ASSERT_TRUE(a.miscue);
        EXPECT_NEAR(a.overshoot, 0.1, 1e-12);
        // Severity 0.4: error 2.1 degrees times m in [0.6, 1], loss 0.09 times k in [0.7, 1].
        const double m = std::abs(a.meta.dir_error_deg) / 2.1;
        // With k in [0.7, 1) the loss is 0.063 to 0.09, so a stroke of 4.0 leaves at between 3.64
        // and 3.748.
        const double k = a.meta.speed_loss / 0.09;
        EXPECT_GE(m, 0.6);
        EXPECT_LT(m, 1.0);
        EXPECT_GE(k, 0.7);
        EXPECT_LT(k, 1.0);
        EXPECT_NEAR(a.v0, 4.0 * (1 - a.meta.speed_loss), 1e-12);
        // The aim is along +x, so the angle of the resulting direction is the signed error itself.
        EXPECT_NEAR(std::atan2(a.dir.y, a.dir.x) / DEG, a.meta.dir_error_deg, 1e-9);
        // The same seed, counter and stroke give the same miscue.
        const auto b = s.evaluate(1, {1, 0}, 4.0, offset, 0.0, MEDIUM);
        EXPECT_EQ(a.meta.dir_error_deg, b.meta.dir_error_deg);
        EXPECT_EQ(a.v0, b.v0);
    }
}

TEST(ChalkState, WearAndCommit) {
    // Centre hits cost 0.06. At 0.5 R and 1.0 the extra is 0.05 * 0.8333 * 2 = 0.0833, about
    // 0.1433 in all.
    EXPECT_DOUBLE_EQ(ChalkState::wear_for({0, 0}, 1.0), 0.06);
    EXPECT_NEAR(ChalkState::wear_for({0, 0.6 * C::R}, 1.0), 0.16, 1e-12);
    EXPECT_NEAR(ChalkState::wear_for({0, 0.5 * C::R}, 1.0), 0.06 + 0.05 * 0.5 / 0.6 * 2, 1e-12);

    ChalkState s;
    s.commit(0, {0, 0}, 0.3, MEDIUM);
    EXPECT_NEAR(s.level(0), 0.9399999976, 1e-10);  // stored in 32 bits
    EXPECT_EQ(s.level(1), 1.0);
    // Twelve more centre hits make 13, and 1 - 13 * 0.06 = 0.22. The looser tolerance leaves room
    // for 32-bit rounding adding up.
    for (int i = 1; i < 13; ++i) s.commit(0, {0, 0}, 0.3, MEDIUM);
    EXPECT_NEAR(s.level(0), 0.22, 1e-6);
    EXPECT_EQ(s.shot_counter, 13);

    ChalkState fresh;
    fresh.commit(1, {0.5 * C::R, 0}, 1.0, MEDIUM);
    // Wear of 0.1433 leaves a level of 0.8567, which brings the medium limit down from 0.5 by
    // about 0.0287.
    EXPECT_NEAR(fresh.safe_ratio(1, 0.0, MEDIUM), 0.4713, 1e-4);

    // On easy the chalk never wears below the floor, and a lower level is raised.
    ChalkState easy;
    easy.levels[0] = 0.3f;
    easy.commit(0, {0, 0}, 0.0, EASY);
    EXPECT_NEAR(easy.level(0), 0.6, 1e-7);

    easy.chalk(0);
    EXPECT_EQ(easy.level(0), 1.0);
    easy.new_match(9);
    EXPECT_EQ(easy.shot_counter, 0);
    EXPECT_EQ(easy.match_seed, 9);
}
