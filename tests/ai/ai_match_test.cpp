/*
 * Builds racks and plays whole games of the computer against itself through AiMatch, with no
 * display or player. A call to play returns the tallies of one game, while the runner's own sim
 * and log stay readable afterwards for closer checks. Equal arguments must lead to equal games, so
 * most checks compare exact values.
 */
#include "game/ai/ai_match.h"

#include <gtest/gtest.h>

#include <set>

#include "game/game_constants.h"
#include "physics/physics_constants.h"

using namespace velk;

TEST(AiMatch, EightBallRackIsATightTriangleWithTheEightInTheMiddle) {
    const auto a = AiMatch::eight_ball_rack(1);
    // Rack spacing is given for the model's ball and scaled by s to the physical radius; the eight
    // sits two rows behind the apex.
    const double s = C::R / GC::BALL_MODEL_RADIUS;
    EXPECT_NEAR(a[8].x, GC::FOOT_SPOT.x + 2 * 0.0495 * s, 1e-12);
    EXPECT_NEAR(a[8].y, 0.0, 1e-12);
    EXPECT_EQ(a[0].x, GC::HEAD_SPOT.x);
    std::set<std::pair<double, double>> spots;
    int apex = 0;
    for (int id = 1; id <= 15; ++id) {
        spots.insert({a[static_cast<size_t>(id)].x, a[static_cast<size_t>(id)].y});
        if ((a[static_cast<size_t>(id)] - GC::FOOT_SPOT).length() < 1e-12) ++apex;
        // Compares each pair once (ball 3 against 1 and 2): centres closer than two radii would
        // mean overlapping balls.
        for (int other = 1; other < id; ++other) {
            EXPECT_GE((a[static_cast<size_t>(id)] - a[static_cast<size_t>(other)]).length(), 2 * C::R);
        }
    }
    EXPECT_EQ(spots.size(), 15u);
    EXPECT_EQ(apex, 1);
    const auto b = AiMatch::eight_ball_rack(2);
    EXPECT_EQ(b[8].x, a[8].x);
    // Another seed has to move at least one ball, though the eight stays put.
    int moved = 0;
    for (int id = 1; id <= 15; ++id)
        moved += (a[static_cast<size_t>(id)] - b[static_cast<size_t>(id)]).length() > 0;
    EXPECT_GT(moved, 0);
}

TEST(AiMatch, ZeroShotCapAndTheNineBallRack) {
    AiMatch runner;
    const AiMatchResult r = runner.play({1, 1}, 5, 0, "9ball");
    EXPECT_FALSE(r.ended);
    EXPECT_EQ(r.shots, 0);
    EXPECT_EQ(r.winner, -1);
    // Balls 10 to 15 still exist in the simulation, marked as pocketed, so code may look up all
    // ids.
    for (int id = 1; id <= 15; ++id) {
        EXPECT_EQ(runner.sim.get_ball(id)->state == SimBall::POCKETED, id >= 10) << id;
    }
}

TEST(AiMatch, EqualArgumentsPlayEqualGames) {
    AiMatch one, two;
    ASSERT_EQ(one.layout.pockets.size(), 6u);
    for (const char* mode : {"8ball", "9ball"}) {
        const AiMatchResult a = one.play({2, 0}, 77, 25, mode, {2, 0});
        const AiMatchResult b = two.play({2, 0}, 77, 25, mode, {2, 0});
        EXPECT_EQ(a.shots, b.shots) << mode;
        EXPECT_EQ(a.winner, b.winner);
        EXPECT_EQ(a.reason, b.reason);
        EXPECT_EQ(a.fouls, b.fouls);
        EXPECT_EQ(a.own, b.own);
        EXPECT_EQ(a.visits, b.visits);
        ASSERT_EQ(one.log.size(), two.log.size());
        for (size_t i = 0; i < one.log.size(); ++i) {
            EXPECT_EQ(one.log[i].target, two.log[i].target);
            EXPECT_EQ(one.log[i].v0, two.log[i].v0);
            EXPECT_EQ(one.log[i].scored, two.log[i].scored);
        }
        EXPECT_GT(a.shots, 0);
        // A visit holds at least one shot, so visits can't outnumber shots.
        int visits = a.visits[0] + a.visits[1];
        EXPECT_GE(visits, 1);
        EXPECT_LE(visits, a.shots);
    }
    EXPECT_EQ(one.decision_n[2], two.decision_n[2]);
}

// The computer plans on the table the game is played on: on the snooker table
// its pot estimates hold, and its pots go in about as often as it expects.
TEST(AiMatch, SnookerPotsGoInAsEstimated) {
    AiMatch runner;
    const AiMatchResult r = runner.play({2, 2}, 2, 40, "snooker");
    EXPECT_TRUE(runner.error_msgs.empty());
    int pots = 0, potted = 0;
    double expected = 0;
    for (const AiAttempt& a : r.attempts) {
        if (a.kind != CandidateKind::POT) continue;
        ++pots;
        potted += a.ok;
        // The sum of estimates is the expected number of pots: ten attempts at 0.6 expect 6, and
        // more than 3 must drop.
        expected += a.p_est;
    }
    ASSERT_GE(pots, 10);
    EXPECT_GT(potted, expected / 2) << potted << " of " << pots;
}
