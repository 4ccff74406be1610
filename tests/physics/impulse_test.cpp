/*
 * Checks the impulse formulas for cue, ball and cushion contacts on balls built by hand, with no
 * simulation stepping in between. A Motion holds vx, vy, wx, wy, wz in the order set_motion takes
 * them, so a computed result can be fed straight into a ball. Fixed cases compare against
 * reference numbers; seeded random hits then check what must hold for any contact, chiefly that
 * kinetic energy does not grow. The resolve calls change the balls in place, so the state before a
 * hit has to be saved first.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <numbers>

#include "physics/ball_collision.h"
#include "physics/cue_strike.h"
#include "physics/cushion_collision.h"
#include "physics/physics_constants.h"
#include "physics/sim_ball.h"

using namespace velk;

namespace {

constexpr double PI = std::numbers::pi;

// Counts spin as well as travel, since friction at a contact trades one for the other and neither
// part alone is bounded.
double ke(const SimBall& b) {
    return 0.5 * C::M_BALL * (b.vx * b.vx + b.vy * b.vy) +
           0.5 * C::I_BALL * (b.wx * b.wx + b.wy * b.wy + b.wz * b.wz);
}

// Deterministic uniform numbers in [0, 1).
struct Lcg {
    std::uint64_t s;
    double next() {
        // Unsigned overflow is well defined and serves as the modulus 2^64.
        s = s * 6364136223846793005ULL + 1442695040888963407ULL;
        // Dropping 11 bits leaves 53, which a double holds exactly, so the result can't round up
        // to 1.
        return static_cast<double>(s >> 11) * 0x1.0p-53;
    }
    double range(double lo, double hi) { return lo + (hi - lo) * next(); }
};

}  // namespace

// The three offsets of length 0.6 R, sideways, below and diagonal, share one ratio: speed depends
// on how far off centre the tip hits, not on which side. At 0.4 R above centre a uniform solid
// ball, with inertia 0.4 m R², leaves with spin v / R and so rolls at once.
TEST(CueStrike, SpeedRatiosAndStates) {
    struct Case {
        Vec2 offset;
        double ratio;
        SimBall::State state;
    } cases[] = {
        {{0, 0}, 1.5386703, SimBall::SLIDING},
        {{0, 0.4 * C::R}, 1.1765927, SimBall::ROLLING},
        {{0.6 * C::R, 0}, 0.9091638, SimBall::SLIDING},
        {{0, -0.6 * C::R}, 0.9091638, SimBall::SLIDING},
        {{0.6 * C::R * 0.6, 0.6 * C::R * 0.8}, 0.9091638, SimBall::SLIDING},
    };
    for (const Case& c : cases) {
        const Motion m = CueStrike::compute({0.6, 0.8}, 2.0, c.offset);
        EXPECT_NEAR(std::hypot(m[0], m[1]) / 2.0, c.ratio, 5e-8);
        SimBall b(0, 0, 0);
        b.set_motion(m[0], m[1], m[2], m[3], m[4]);
        EXPECT_EQ(b.state, c.state);
    }
    // Top spin is rolling spin; side spin to the right is counter-clockwise.
    const Motion top = CueStrike::compute({1, 0}, 1.0, {0, 0.2 * C::R});
    // Index 3 is wy, positive when a ball rolls toward +x.
    EXPECT_GT(top[3], 0.0);
    const Motion side = CueStrike::compute({1, 0}, 1.0, {0.2 * C::R, 0});
    EXPECT_GT(side[4], 0.0);
    // Elevation splits the side spin and shortens the speed; follow stays.
    const double th = PI / 6;
    // At 30 degrees the side spin splits into 0.866 about the vertical and 0.5 about the travel
    // axis; the squares add to 1, so its size is kept.
    const Motion el = CueStrike::compute({1, 0}, 1.0, {0.2 * C::R, 0.2 * C::R}, th);
    const Motion fl = CueStrike::compute({1, 0}, 1.0, {0.2 * C::R, 0.2 * C::R}, 0.0);
    EXPECT_NEAR(el[0], fl[0] * std::cos(th), 1e-12);
    EXPECT_NEAR(el[4], fl[4] * std::cos(th), 1e-12);
    EXPECT_NEAR(el[3], fl[3], 1e-12);
    EXPECT_NEAR(el[2], fl[4] * std::sin(th), 1e-12);
    // v0 = 0 leaves the ball at rest.
    const Motion zero = CueStrike::compute({1, 0}, 0.0, {0.1 * C::R, 0});
    for (double v : zero) EXPECT_EQ(v, 0.0);
}

// Rows with several bad inputs fix the order: speed, direction, offset, elevation. The second row
// breaks all four rules and must report the speed. NaN needs its own rows because it fails every
// ordered comparison, so a plain out-of-range test would let it through.
TEST(CueStrike, ValidationOrderAndLimits) {
    const std::string V0 = "v0 must be finite and >= 0";
    const std::string DIR = "direction must be a unit vector";
    const std::string OFF = "|offset| must be <= 0.6 R";
    const std::string ELEV = "elevation must be in [0, 30 degrees] (radians)";
    struct Case {
        Vec2 dir;
        double v0;
        Vec2 off;
        double elev;
        std::string text;
    } cases[] = {
        {{1, 0}, 1, {0, 0}, 0, ""},
        {{2, 0}, -1, {1, 0}, 1, V0},
        {{1, 0}, NAN, {0, 0}, 0, V0},
        {{1, 0}, INFINITY, {0, 0}, 0, V0},
        {{1.1, 0}, 1, {1, 0}, 1, DIR},
        {{1 + 0.9e-6, 0}, 1, {0, 0}, 0, ""},
        {{1, 0}, 1, {0.6 * C::R * 1.0000011, 0}, 1, OFF},
        {{1, 0}, 1, {0, 0.6 * C::R}, 0, ""},
        {{1, 0}, 1, {0, 0}, PI / 6, ""},
        {{1, 0}, 1, {0, 0}, PI / 6 + 1e-9, ELEV},
        {{1, 0}, 1, {0, 0}, -1e-9, ELEV},
        {{1, 0}, 1, {0, 0}, NAN, ELEV},
        {{1, 0}, 0, {0, 0}, 0, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CueStrike::validate(c.dir, c.v0, c.off, c.elev), c.text) << c.v0 << " " << c.elev;
}

TEST(BallCollision, HeadOnAndCut) {
    // The centres are exactly 2 R apart, just touching. With restitution 0.95 and equal masses, a
    // keeps (1 - 0.95) / 2 = 0.025 and b takes (1 + 0.95) / 2 = 0.975.
    SimBall a(0, 0, 0), b(1, 2 * C::R, 0);
    a.set_motion(1, 0, 0, 0, 0);
    ASSERT_TRUE(BallCollision::resolve(a, b, C::E_BALL, -1, C::E_RAMP_SPEED));
    EXPECT_NEAR(a.vx, 0.025, 1e-12);
    EXPECT_NEAR(b.vx, 0.975, 1e-12);
    EXPECT_EQ(a.wz, 0.0);
    EXPECT_EQ(b.wx, 0.0);
    EXPECT_EQ(b.wy, 0.0);
    // Separating now: nothing changes.
    const auto piece = a.piece;
    EXPECT_FALSE(BallCollision::resolve(a, b, C::E_BALL));
    EXPECT_EQ(a.piece, piece);

    // 30 degree cut, stun: the object ball is thrown off the line of centres.
    const double phi = PI / 6;
    SimBall c(0, 0, 0), o(1, 2 * C::R * std::cos(phi), 2 * C::R * std::sin(phi));
    c.set_motion(1, 0, 0, 0, 0);
    ASSERT_TRUE(BallCollision::resolve(c, o, C::E_BALL, -1, C::E_RAMP_SPEED));
    EXPECT_NEAR(o.vx, 0.761916, 5e-7);
    EXPECT_NEAR(o.vy, 0.369072, 5e-7);
    // Without friction the object ball would leave along the line of centres at 30 degrees; it
    // leaves at about 25.85, and the difference is the throw.
    const double throw_deg = (phi - std::atan2(o.vy, o.vx)) * 180 / PI;
    EXPECT_NEAR(throw_deg, 4.1545, 5e-5);
}

TEST(BallCollision, RestitutionRampAndFriction) {
    EXPECT_NEAR(BallCollision::friction_mu(0.0), 0.009951 + 0.108, 1e-15);
    SimBall a(0, 0, 0), b(1, 2 * C::R, 0);
    a.set_motion(0.025, 0, 0, 0, 0);
    ASSERT_TRUE(BallCollision::resolve(a, b, C::E_BALL, -1, C::E_RAMP_SPEED));
    // e_eff = 0.95 * 0.5^2 * 2 = 0.475: b gets (1 + 0.475) / 2 of 0.025.
    EXPECT_NEAR(b.vx, 0.025 * 1.475 / 2, 1e-15);
}

TEST(BallCollision, CoincidentCentresUseFallbackNormal) {
    // With equal centres the line between them has no length, and normalising it would divide by
    // zero and spread NaN into both balls.
    SimBall a(0, 0.3, 0.1), b(1, 0.3, 0.1);
    a.set_motion(1, 0.5, 0, 0, 0);
    ASSERT_TRUE(BallCollision::resolve(a, b, C::E_BALL));
    for (double v : {a.vx, a.vy, a.wx, a.wy, a.wz, b.vx, b.vy, b.wx, b.wy, b.wz})
        EXPECT_TRUE(std::isfinite(v));
    EXPECT_GT(b.vx, 0.0);
}

TEST(BallCollision, MomentumKeptEnergyNeverRises) {
    Lcg rng{12345};
    for (int k = 0; k < 2000; ++k) {
        const double ang = rng.range(0, 2 * PI);
        SimBall a(0, 0, 0), b(1, 2 * C::R * std::cos(ang), 2 * C::R * std::sin(ang));
        // C++ leaves the order of argument evaluation open, so the same seed may give different
        // hits elsewhere; the checks below must not depend on particular values.
        a.set_motion(rng.range(-3, 3), rng.range(-3, 3), rng.range(-80, 80), rng.range(-80, 80),
                     rng.range(-80, 80));
        b.set_motion(rng.range(-3, 3), rng.range(-3, 3), rng.range(-80, 80), rng.range(-80, 80),
                     rng.range(-80, 80));
        // Equal masses let the sum of velocities stand for momentum.
        const double px = a.vx + b.vx, py = a.vy + b.vy;
        const double e0 = ke(a) + ke(b);
        const double e = rng.next() < 0.2 ? 0.0 : C::E_BALL;
        const double fo = rng.next() < 0.2 ? rng.range(0, 0.5) : -1.0;
        // Pairs drawn already separating get no impulse and are skipped.
        if (!BallCollision::resolve(a, b, e, fo, C::E_RAMP_SPEED)) continue;
        EXPECT_NEAR(a.vx + b.vx, px, 1e-12);
        EXPECT_NEAR(a.vy + b.vy, py, 1e-12);
        // The relative term allows for rounding, the absolute one for pairs with almost no energy.
        EXPECT_LE(ke(a) + ke(b), e0 * (1 + 1e-12) + 1e-15);
    }
}

TEST(CushionCollision, Han2005) {
    // The cushion lies toward +x in this frame, so the rebound is negative. The negative wy is
    // spin in the sense of rolling back toward -x.
    const Motion m = CushionCollision::han2005(1, 0, 0, 0, 0, 0.85, 0.2, 0.04805045);
    const Motion want{-0.735964, 0, 0, -5.097321, 0};
    for (int k = 0; k < 5; ++k) EXPECT_NEAR(m[k], want[k], 5e-6) << k;
    // Contact at the ball's equator: a square hit rebounds at e, no spin change.
    const Motion eq = CushionCollision::han2005(1, 0, 0, 0, 0, 0.85, 0.2, C::R);
    EXPECT_NEAR(eq[0], -0.85, 1e-12);
    for (int k = 1; k < 5; ++k) EXPECT_NEAR(eq[k], 0.0, 1e-12);
}

TEST(CushionCollision, ResolveInTableFrame) {
    // Cushion on the right (normal -x): the rebound is the frame result mapped back.
    SimBall b(0, 0, 0);
    b.set_motion(1, 0, 0, 0, 0);
    // The normal points from the cushion to the ball's side, so a ball approaches when its
    // velocity along the normal is negative.
    ASSERT_TRUE(CushionCollision::resolve(b, -1, 0));
    EXPECT_NEAR(b.vx, -0.735964, 5e-6);
    EXPECT_NEAR(b.vy, 0.0, 1e-12);
    EXPECT_NEAR(b.wy, -5.097321, 5e-6);
    // Moving along or away from the cushion: no impulse.
    for (Vec2 v : {Vec2{0, 1}, Vec2{-1, 0.2}}) {
        SimBall c(0, 0, 0);
        c.set_motion(v.x, v.y, 0, 0, 0);
        const auto piece = c.piece;
        EXPECT_FALSE(CushionCollision::resolve(c, -1, 0));
        EXPECT_EQ(c.piece, piece);
    }
    // Energy never rises over random hits.
    Lcg rng{99};
    for (int k = 0; k < 500; ++k) {
        const double ang = rng.range(0, 2 * PI);
        SimBall d(0, 0, 0);
        d.set_motion(rng.range(-3, 3), rng.range(-3, 3), rng.range(-80, 80), rng.range(-80, 80),
                     rng.range(-80, 80));
        const double e0 = ke(d);
        if (!CushionCollision::resolve(d, std::cos(ang), std::sin(ang))) continue;
        EXPECT_LE(ke(d), e0 * (1 + 1e-12));
        // After an impulse the ball must no longer be moving into the cushion.
        EXPECT_GE(d.vx * std::cos(ang) + d.vy * std::sin(ang), 0.0);
    }
}
