/*
 * Checks the motion of a single ball against worked values, then the polynomial root finder.
 * set_motion gives a ball its velocity and spin and picks its state from them; time_to_event tells
 * how long that state lasts, and advance moves the ball on and makes the state changes that fall
 * due on the way. Pocketing takes the ball out of this cycle.
 */
#include "physics/sim_ball.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "physics/physics_constants.h"
#include "physics/poly_roots.h"

using namespace velk;

namespace {

// Runs a ball through its state changes one by one.
struct Trace {
    SimBall b{0, 0.0, 0.0};
    double step() {
        const double t = b.time_to_event();
        b.advance(t);
        return t;
    }
};

}  // namespace

// Without spin the slide ends at 5/7 of the starting speed: 2 falls to 1.4285714 in 0.2912480 s,
// and the mean speed of 1.7142857 gives 0.4992823 m. The roll then loses 0.0981 m/s each second,
// so it lasts another 14.5624 s and adds 10.401714 m.
TEST(SimBall, SlideRollStopWorkedExample) {
    Trace tr;
    tr.b.set_motion(2, 0, 0, 0, 0);
    EXPECT_EQ(tr.b.state, SimBall::SLIDING);
    EXPECT_NEAR(tr.b.time_to_event(), 0.2912480, 5e-8);
    tr.step();
    EXPECT_EQ(tr.b.state, SimBall::ROLLING);
    EXPECT_NEAR(tr.b.vx, 1.4285714, 5e-8);
    EXPECT_NEAR(tr.b.px, 0.4992823, 5e-8);
    EXPECT_DOUBLE_EQ(tr.b.wy, tr.b.vx / C::R);
    EXPECT_EQ(tr.b.wx, 0.0);
    tr.step();
    EXPECT_EQ(tr.b.state, SimBall::STATIONARY);
    EXPECT_NEAR(tr.b.time, 14.853648, 5e-7);
    EXPECT_NEAR(tr.b.px, 10.900996, 5e-7);
    EXPECT_EQ(tr.b.vx, 0.0);
    EXPECT_EQ(tr.b.wy, 0.0);
}

TEST(SimBall, Classification) {
    struct Case {
        double vx, vy, wx, wy, wz;
        SimBall::State state;
    } cases[] = {
        {0.5, 0.2, -0.2 / C::R + 1e-6, 0.5 / C::R, 0.0, SimBall::ROLLING},
        {0, 0, 0, 0, 0.5, SimBall::SPINNING},
        {0, 0, 0, 0, 1e-10, SimBall::STATIONARY},
        {1e-10, 0, 0, 0, 0, SimBall::STATIONARY},
        {0, 0, 0, 1.0, 0, SimBall::SLIDING},  // spin in place with no speed: slides off
        {1.0, 0, 0, 0, 0, SimBall::SLIDING},
    };
    for (const Case& c : cases) {
        SimBall b(1, 0, 0);
        const auto piece = b.piece;
        b.set_motion(c.vx, c.vy, c.wx, c.wy, c.wz);
        EXPECT_EQ(b.state, c.state) << c.vx << " " << c.wy << " " << c.wz;
        EXPECT_EQ(b.piece, piece + 1);
        // The first case is 1e-6 off in wx and still counts as rolling. set_motion then replaces
        // the spin with the exact rolling value, hence the comparison without a tolerance.
        if (c.state == SimBall::ROLLING) {
            EXPECT_EQ(b.wy, b.vx / C::R);
            EXPECT_EQ(b.wx, -b.vy / C::R);
        }
        if (c.state == SimBall::STATIONARY) {
            EXPECT_EQ(b.vx, 0.0);
            EXPECT_EQ(b.wz, 0.0);
        }
    }
}

TEST(SimBall, SpinAndRollDecay) {
    SimBall s(1, 0, 0);
    s.set_motion(0, 0, 0, 0, 10.9);
    EXPECT_NEAR(s.time_to_event(), 1.0, 1e-12);
    s.advance(0.5);
    EXPECT_NEAR(s.wz, 5.45, 1e-12);
    // Only 0.5 s of spin is left, so this step runs past the stop. The clock of a resting ball
    // still moves on, to 2.5.
    s.advance(2.0);
    EXPECT_EQ(s.state, SimBall::STATIONARY);
    EXPECT_NEAR(s.time, 2.5, 1e-12);

    SimBall r(2, 0, 0);
    r.set_motion(0.0981, 0, 0, 0.0981 / C::R, -8.0);
    EXPECT_EQ(r.state, SimBall::ROLLING);
    EXPECT_NEAR(r.time_to_event(), 1.0, 1e-12);
    r.advance(0.5);
    EXPECT_NEAR(r.wz, -8.0 + 0.5 * C::SPIN_DECAY, 1e-12);
    // The roll ends at 1.0 s, inside this step; the side spin was used up earlier, after 8.0 /
    // 10.9 = 0.734 s.
    r.advance(0.6);
    EXPECT_NEAR(r.px, 0.04905, 1e-12);
    EXPECT_EQ(r.state, SimBall::STATIONARY);  // wz reached 0 (never past it) before the roll ended
    EXPECT_EQ(r.wz, 0.0);
}

TEST(SimBall, PocketedBallIsFrozen) {
    SimBall b(3, 0.1, 0.2);
    b.set_motion(1, 0, 0, 0, 0);
    b.advance(0.1);
    const SimBall before = b;
    b.pocket(2, 0.1);
    EXPECT_EQ(b.state, SimBall::POCKETED);
    EXPECT_EQ(b.piece, before.piece + 1);
    // Unlike a resting ball, a pocketed one has a clock that stands still, and it keeps the
    // velocity it had on entry.
    b.advance(1.0);
    EXPECT_EQ(b.px, before.px);
    EXPECT_EQ(b.vx, before.vx);
    EXPECT_EQ(b.time, before.time);
    EXPECT_EQ(b.pocket_index, 2);
    EXPECT_TRUE(std::isinf(b.time_to_event()));
}

TEST(SimBall, AdvanceZeroPerformsDueChange) {
    SimBall b(1, 0, 0);
    // Set directly, since set_motion would classify a ball without speed as stationary and leave
    // no change to perform.
    b.state = SimBall::ROLLING;  // speed 0: the stop is due now
    b.advance(0.0);
    EXPECT_EQ(b.state, SimBall::STATIONARY);
}

// Coefficients run from the constant term up, so {-0.5, 1.0} is x - 0.5. Both ends of the interval
// count as inside, and lo above hi gives no roots.
TEST(PolyRoots, Roots) {
    struct Case {
        std::vector<double> c;
        double lo, hi;
        std::vector<double> roots;
    } cases[] = {
        {{0.25, -1.0, 1.0}, 0, 1, {0.5}},                  // double root, found once
        {{-1.0, 0.0, 1.0}, 0, 1, {1.0}},                   // root at the interval's end
        {{-1.0, 0.0, 1.0, 0.0, 0.0}, -2, 2, {-1.0, 1.0}},  // trailing zeros: a quadratic
        {{-0.5, 1.0}, 0, 1, {0.5}},
        {{2.0, 1.0}, 0, 1, {}},
        {{5.0}, 0, 1, {}},
        {{1.0, 0.0, 1.0}, -3, 3, {}},
        {{0.0, 1.0}, 0, 1, {0.0}},
        {{24.0, -50.0, 35.0, -10.0, 1.0}, 0, 5, {1.0, 2.0, 3.0, 4.0}},
        {{24.0, -50.0, 35.0, -10.0, 1.0}, 1.5, 3.5, {2.0, 3.0}},
        {{-1.0, 0.0, 1.0}, 1, 0, {}},
    };
    for (const Case& c : cases) {
        const auto r = PolyRoots::real_roots(c.c, c.lo, c.hi);
        ASSERT_EQ(r.size(), c.roots.size()) << c.c.size() << " " << c.lo;
        for (std::size_t k = 0; k < r.size(); ++k) EXPECT_NEAR(r[k], c.roots[k], 1e-9);
    }
    EXPECT_DOUBLE_EQ(PolyRoots::eval(std::vector<double>{1, 2, 3}, 2.0), 17.0);
    EXPECT_EQ(PolyRoots::derivative(std::vector<double>{1, 2, 3}), (std::vector<double>{2, 6}));
}

TEST(PolyRoots, QuinticUsesListForm) {
    // (x-1)(x-2)(x-3)(x-4)(x-5)
    const std::vector<double> c{-120, 274, -225, 85, -15, 1};
    const auto r = PolyRoots::real_roots(c, 0, 6);
    ASSERT_EQ(r.size(), 5u);
    // Compared by position, so the roots must come back in ascending order.
    for (int k = 0; k < 5; ++k) EXPECT_NEAR(r[k], k + 1.0, 1e-9);
}
