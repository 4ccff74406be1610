#include "physics/table_sim.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include "physics/error_log.h"
#include "physics/physics_constants.h"
#include "physics/table_layout.h"

using namespace velk;

namespace {

constexpr double R = C::R;

// A triangle rack of `rows` rows with its apex at (x0, 0), balls 1.., with
// a small gap between neighbours.
void rack(TableSim& sim, int rows, double x0, double gap) {
    int id = 1;
    const double d = 2 * R + gap;
    for (int row = 0; row < rows; ++row)
        for (int k = 0; k <= row; ++k)
            sim.add_ball_xy(id++, x0 + row * d * std::sqrt(3.0) / 2, (k - row / 2.0) * d);
}

struct SinkCapture {
    std::vector<std::string> texts;
    ErrorSink old;
    SinkCapture() {
        old = set_error_sink([this](std::string_view t) { texts.emplace_back(t); });
    }
    ~SinkCapture() { set_error_sink(old); }
};

// Exact equality of everything a shot leaves behind: balls, clock, logs,
// counters and errors.
void expect_same_run(const TableSim& x, const TableSim& y) {
    EXPECT_EQ(x.time, y.time);
    ASSERT_EQ(x.balls.size(), y.balls.size());
    for (std::size_t k = 0; k < x.balls.size(); ++k) {
        const SimBall& p = x.balls[k];
        const SimBall& q = y.balls[k];
        EXPECT_EQ(p.id, q.id);
        EXPECT_EQ(p.state, q.state) << p.id;
        EXPECT_EQ(p.piece, q.piece) << p.id;
        EXPECT_EQ(p.pocket_index, q.pocket_index) << p.id;
        for (auto f : {&SimBall::px, &SimBall::py, &SimBall::vx, &SimBall::vy, &SimBall::wx, &SimBall::wy,
                       &SimBall::wz, &SimBall::time, &SimBall::last_transition_time, &SimBall::pocket_time})
            EXPECT_EQ(p.*f, q.*f) << p.id;
    }
    ASSERT_EQ(x.collision_log.size(), y.collision_log.size());
    for (std::size_t k = 0; k < x.collision_log.size(); ++k) {
        const CollisionEntry& p = x.collision_log[k];
        const CollisionEntry& q = y.collision_log[k];
        EXPECT_EQ(p.t, q.t) << k;
        EXPECT_EQ(p.a, q.a) << k;
        EXPECT_EQ(p.b, q.b) << k;
        EXPECT_EQ(p.nx, q.nx) << k;
        EXPECT_EQ(p.ny, q.ny) << k;
        EXPECT_EQ(p.pre, q.pre) << k;
        EXPECT_EQ(p.post, q.post) << k;
    }
    ASSERT_EQ(x.cushion_log.size(), y.cushion_log.size());
    for (std::size_t k = 0; k < x.cushion_log.size(); ++k) {
        const CushionEntry& p = x.cushion_log[k];
        const CushionEntry& q = y.cushion_log[k];
        EXPECT_EQ(p.t, q.t) << k;
        EXPECT_EQ(p.id, q.id) << k;
        EXPECT_EQ(p.kind, q.kind) << k;
        EXPECT_EQ(p.idx, q.idx) << k;
        EXPECT_EQ(p.nx, q.nx) << k;
        EXPECT_EQ(p.ny, q.ny) << k;
        EXPECT_EQ(p.pre, q.pre) << k;
        EXPECT_EQ(p.post, q.post) << k;
    }
    ASSERT_EQ(x.pocketed.size(), y.pocketed.size());
    for (std::size_t k = 0; k < x.pocketed.size(); ++k) {
        EXPECT_EQ(x.pocketed[k].id, y.pocketed[k].id);
        EXPECT_EQ(x.pocketed[k].t, y.pocketed[k].t);
        EXPECT_EQ(x.pocketed[k].pocket, y.pocketed[k].pocket);
    }
    EXPECT_EQ(x.collision_count, y.collision_count);
    EXPECT_EQ(x.cushion_count, y.cushion_count);
    EXPECT_EQ(x.stats_cache_recomputes, y.stats_cache_recomputes);
    EXPECT_EQ(x.errors, y.errors);
    EXPECT_EQ(x.last_error, y.last_error);
}

}  // namespace

TEST(TableSim, StunShotContactTime) {
    TableSim sim;
    sim.log_collisions = true;
    sim.add_ball_xy(0, -0.5, 0);
    sim.add_ball_xy(1, 0, 0);
    ASSERT_EQ(sim.strike(0, {1, 0}, 2.0, {0, -0.0036170357}), SimError::OK);
    sim.advance(1.0);
    ASSERT_EQ(sim.collision_log.size(), 1u);
    const CollisionEntry& e = sim.collision_log[0];
    EXPECT_NEAR(e.t, 0.147356, 5e-7);
    EXPECT_EQ(e.a, 0);
    EXPECT_EQ(e.b, 1);
    EXPECT_NEAR(e.nx, 1.0, 1e-12);
    // The draw was spent on the way: a stun hit leaves the cue ball nearly still.
    EXPECT_NEAR(e.pre[3], 0.0, 0.05);
    EXPECT_LT(std::fabs(e.post[0]), 0.05 * e.pre[0]);
    EXPECT_EQ(sim.collision_count, 1);
}

TEST(TableSim, StrikeErrors) {
    TableSim sim;
    sim.add_ball_xy(0, 0, 0);
    struct Case {
        int id;
        Vec2 dir;
        double v0;
        Vec2 off;
        double elev;
        const char* text;
    } cases[] = {
        {7, {1, 0}, 1, {0, 0}, 0, "unknown ball id"},
        {0, {2, 0}, -1, {0, 0}, 0, "v0 must be finite and >= 0"},
        {0, {2, 0}, 1, {0, 0}, 0, "direction must be a unit vector"},
        {0, {1, 0}, 1, {0, R}, 0, "|offset| must be <= 0.6 R"},
        {0, {1, 0}, 1, {0, 0}, 1.0, "elevation must be in [0, 30 degrees] (radians)"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(sim.strike(c.id, c.dir, c.v0, c.off, c.elev), SimError::INVALID_PARAMETER);
        EXPECT_EQ(sim.last_error, c.text);
        EXPECT_EQ(sim.get_ball(0)->state, SimBall::STATIONARY);
        EXPECT_EQ(sim.get_ball(0)->piece, 0);
    }
    EXPECT_EQ(sim.strike(0, {1, 0}, 1, {0, 0}), SimError::OK);
    EXPECT_EQ(sim.last_error, "");

    // A pocketed ball cannot be struck.
    sim.get_ball(0)->pocket(2, sim.time);
    EXPECT_EQ(sim.strike(0, {1, 0}, 1, {0, 0}), SimError::INVALID_PARAMETER);
    EXPECT_EQ(sim.last_error, "ball 0 is pocketed and cannot be struck");
    EXPECT_EQ(sim.get_ball(0)->state, SimBall::POCKETED);

    // Negative dt: only the text.
    sim.advance(-1);
    EXPECT_EQ(sim.last_error, "dt must be >= 0");
    EXPECT_EQ(sim.time, 0.0);
    // advance does not clear last_error.
    sim.advance(0.1);
    EXPECT_EQ(sim.last_error, "dt must be >= 0");
}

TEST(TableSim, RegistryOrderAndReplacement) {
    TableSim sim;
    sim.add_ball_xy(5, 0, 0);
    sim.add_ball_xy(2, 1, 0);
    sim.advance(0.5);
    SimBall& b = sim.add_ball_xy(9, 0, 1);
    EXPECT_EQ(b.time, 0.5);
    EXPECT_EQ(sim._ids, (std::vector<int>{2, 5, 9}));
    std::vector<int> order;
    for (const SimBall& x : sim.balls) order.push_back(x.id);
    EXPECT_EQ(order, (std::vector<int>{5, 2, 9}));
    const auto piece = sim.get_ball(2)->piece;
    SimBall& r = sim.add_ball_xy(2, -1, 0);
    EXPECT_EQ(&r, sim.get_ball(2));
    EXPECT_EQ(r.px, -1.0);
    EXPECT_GT(r.piece, piece);
    EXPECT_EQ(sim.balls.size(), 3u);
    EXPECT_EQ(sim._n, -1);
    EXPECT_EQ(sim.get_ball(4), nullptr);
}

TEST(TableSim, MotionMatchesBallAlone) {
    TableSim sim;
    sim.add_ball_xy(0, 0, 0);
    sim.get_ball(0)->set_motion(2, 0, 0, 0, 0);
    EXPECT_TRUE(sim.balls_moving());
    sim.advance(20);
    const SimBall& b = *sim.get_ball(0);
    EXPECT_EQ(b.state, SimBall::STATIONARY);
    EXPECT_NEAR(b.px, 10.900996, 5e-7);
    EXPECT_NEAR(b.last_transition_time, 14.853648, 5e-7);
    EXPECT_EQ(b.time, sim.time);
    EXPECT_FALSE(sim.balls_moving());
    // A spinning ball does not count as moving.
    sim.get_ball(0)->set_motion(0, 0, 0, 0, 3);
    EXPECT_FALSE(sim.balls_moving());
}

TEST(TableSim, RestingContactRules) {
    struct Case {
        double speed;
        bool collides;
    } cases[] = {{0.008, true}, {0.004, false}};
    for (const Case& c : cases) {
        TableSim sim;
        sim.log_collisions = true;
        sim.add_ball_xy(0, 0, 0);
        sim.add_ball_xy(1, 2 * R, 0);
        sim.get_ball(0)->set_motion(c.speed, 0, 0, c.speed / R, 0);
        sim.advance(0.0);
        EXPECT_TRUE(sim.collision_log.empty());  // advance(0) performs no step
        sim.advance(1.0);
        EXPECT_EQ(!sim.collision_log.empty(), c.collides) << c.speed;
        if (c.collides) {
            EXPECT_EQ(sim.collision_log[0].t, 0.0);
        } else {
            // Too slow for an impulse: the rolling ball sinks in no deeper
            // than BALL_PRESS_DEPTH, where a touch shares the speed and the
            // other moves off.
            EXPECT_EQ(sim.collision_count, 0);
            EXPECT_GT(sim.get_ball(1)->px, 2 * R);
            sim.advance(5.0);
            const double overlap = 2 * R - sim.get_ball(1)->px + sim.get_ball(0)->px;
            EXPECT_LT(overlap, 1e-8);
        }
    }
}

TEST(TableSim, SlowTouchKeepsRollingBallsRolling) {
    // A rolling ball frozen to a resting one at 4 mm/s sinks 50 um in (at
    // about 15 ms), then the touch: both roll on at one speed (until about
    // 28 ms) and neither slides.
    TableSim sim;
    sim.add_ball_xy(0, 0, 0);
    sim.add_ball_xy(1, 2 * R, 0);
    sim.get_ball(0)->set_motion(0.004, 0, 0, 0.004 / R, 0);
    sim.advance(0.02);
    const SimBall& a = *sim.get_ball(0);
    const SimBall& b = *sim.get_ball(1);
    EXPECT_EQ(a.state, SimBall::ROLLING);
    EXPECT_EQ(b.state, SimBall::ROLLING);
    EXPECT_NEAR(a.vx, b.vx, 1e-15);
    EXPECT_GT(b.px, 2 * R);
    EXPECT_LE(2 * R - (b.px - a.px), C::BALL_PRESS_DEPTH + 1e-12);
    EXPECT_EQ(sim.collision_count, 0);
}

TEST(TableSim, NearContactWaitsForClosingSpeed) {
    // 2 um apart; ball 0 slides toward ball 1 from rest (top spin makes it
    // accelerate forward): contact when the closing speed reaches 0.01 m/s.
    TableSim sim;
    sim.log_collisions = true;
    sim.add_ball_xy(0, 0, 0);
    sim.add_ball_xy(1, 2 * R + 2e-6, 0);
    sim.get_ball(0)->set_motion(0.0, 0, 0, 20.0, 0);
    sim.advance(0.1);
    ASSERT_FALSE(sim.collision_log.empty());
    EXPECT_NEAR(sim.collision_log[0].t, 0.01 / C::SLIDE_DECEL, 1e-12);
    EXPECT_NEAR(sim.collision_log[0].pre[0], 0.01, 1e-12);
}

TEST(TableSim, SeparatingContactIsNotFoundAgain) {
    // Overlapping balls moving apart: the push-apart moves them and the pair
    // event repeats neither now nor later.
    TableSim sim;
    sim.log_collisions = true;
    sim.add_ball_xy(0, 0, 0);
    sim.add_ball_xy(1, 2 * R - 1e-5, 0);
    sim.add_ball_xy(2, -0.5, 0.0);
    sim.get_ball(1)->set_motion(0.5, 0, 0, 0.5 / R, 0);
    sim.advance(0.0);
    const auto p0 = sim.get_ball(0)->piece;
    const auto p1 = sim.get_ball(1)->piece;
    EXPECT_FALSE(sim._resolve(0, 1));
    EXPECT_NEAR(sim.get_ball(1)->px - sim.get_ball(0)->px, 2 * R, 1e-15);
    // The positions changed, so every prediction built on them is stale.
    EXPECT_GT(sim.get_ball(0)->piece, p0);
    EXPECT_GT(sim.get_ball(1)->piece, p1);
    sim.advance(1.0);
    EXPECT_TRUE(sim.collision_log.empty());
}

TEST(TableSim, CoincidentBallsNeverNaN) {
    TableSim sim;
    sim.log_collisions = true;
    sim.add_ball_xy(0, 0.2, 0.1);
    sim.add_ball_xy(1, 0.2, 0.1);
    sim.get_ball(0)->set_motion(0.3, 0.2, 0, 0, 0);
    sim.advance(5.0);
    ASSERT_FALSE(sim.collision_log.empty());
    EXPECT_EQ(sim.collision_log[0].nx, 1.0);
    EXPECT_EQ(sim.collision_log[0].ny, 0.0);
    for (const SimBall& b : sim.balls)
        for (double v : {b.px, b.py, b.vx, b.vy, b.wx, b.wy, b.wz}) EXPECT_TRUE(std::isfinite(v));
    const double d =
        std::hypot(sim.get_ball(1)->px - sim.get_ball(0)->px, sim.get_ball(1)->py - sim.get_ball(0)->py);
    EXPECT_GE(d, 2 * R - 1e-12);
}

TEST(TableSim, ClocksFollowTheSimulation) {
    TableSim sim;
    sim.add_ball_xy(0, 0, 0);
    sim.add_ball_xy(1, 0.5, 0.3);
    sim.strike(0, {0.6, 0.8}, 1.7, {0.1 * R, -0.2 * R});
    for (int k = 0; k < 37; ++k) {
        sim.advance(0.0173);
        for (const SimBall& b : sim.balls) ASSERT_EQ(b.time, sim.time);
    }
    // Pocketed, its clock stops; revived by an owner, it rejoins the clock.
    SimBall& b = *sim.get_ball(1);
    b.pocket(-1, sim.time);
    sim.advance(1.0);
    EXPECT_LT(b.time, sim.time);
    b.state = SimBall::STATIONARY;
    b.px = 0.9;
    b.set_motion(0, 0, 0, 0, 0);
    sim.advance(0.0);
    EXPECT_EQ(b.time, sim.time);
    EXPECT_EQ(b.last_transition_time, sim.time);
    ASSERT_EQ(sim.strike(1, {1, 0}, 0.5, {0, 0}), SimError::OK);
    sim.advance(30);
    EXPECT_EQ(b.state, SimBall::STATIONARY);
    EXPECT_EQ(b.time, sim.time);
}

TEST(TableSim, RackBreakIsRepeatableAndStepInvariant) {
    auto setup = [](TableSim& sim) {
        sim.log_collisions = true;
        sim.add_ball_xy(0, -0.7, 0.0);
        rack(sim, 5, 0.3, 0.0);
        sim.strike(0, {1, 0}, 6.0, {0.05 * R, 0.1 * R});
    };
    TableSim a, b, c;
    setup(a);
    setup(b);
    setup(c);
    a.advance(20);
    b.advance(20);
    for (int k = 0; k < 400; ++k) c.advance(0.05);
    ASSERT_GT(a.collision_log.size(), 15u);
    ASSERT_EQ(a.collision_log.size(), b.collision_log.size());
    ASSERT_EQ(a.collision_log.size(), c.collision_log.size());
    EXPECT_LT(a.collision_count, C::MAX_COLLISIONS_PER_ADVANCE);
    EXPECT_TRUE(a.errors.empty());
    expect_same_run(a, b);
    for (std::size_t k = 0; k < a.collision_log.size(); ++k) {
        const CollisionEntry& x = a.collision_log[k];
        const CollisionEntry& z = c.collision_log[k];
        EXPECT_EQ(x.a, z.a);
        EXPECT_EQ(x.b, z.b);
        EXPECT_NEAR(x.t, z.t, 1e-9);
        EXPECT_NEAR(x.nx, z.nx, 1e-9);
        EXPECT_NEAR(x.ny, z.ny, 1e-9);
        for (int m = 0; m < 10; ++m) {
            EXPECT_NEAR(x.pre[m], z.pre[m], 1e-9);
            EXPECT_NEAR(x.post[m], z.post[m], 1e-9);
        }
    }
    for (std::size_t k = 0; k < a.balls.size(); ++k) {
        EXPECT_NEAR(a.balls[k].px, c.balls[k].px, 1e-9);
        EXPECT_NEAR(a.balls[k].py, c.balls[k].py, 1e-9);
    }
}

TEST(TableSim, ImpulsesKeepMomentumAndNeverAddEnergy) {
    // A frozen rack hit hard: simultaneous contacts are resolved one at a time.
    TableSim sim;
    sim.log_collisions = true;
    sim.add_ball_xy(0, -0.5, 0.0);
    rack(sim, 5, 0.0, 0.0);
    sim.strike(0, {1, 0}, 6.0, {0, 0});
    sim.advance(20);
    ASSERT_GT(sim.collision_log.size(), 20u);
    bool zero_step = false;
    for (std::size_t k = 0; k < sim.collision_log.size(); ++k) {
        const CollisionEntry& e = sim.collision_log[k];
        if (k > 0 && e.t == sim.collision_log[k - 1].t) zero_step = true;
        EXPECT_NEAR(e.pre[0] + e.pre[5], e.post[0] + e.post[5], 1e-12);
        EXPECT_NEAR(e.pre[1] + e.pre[6], e.post[1] + e.post[6], 1e-12);
        auto ke = [](const std::array<double, 10>& m) {
            double s = 0;
            for (int b = 0; b < 2; ++b)
                s += 0.5 * C::M_BALL * (m[5 * b] * m[5 * b] + m[5 * b + 1] * m[5 * b + 1]) +
                     0.5 * C::I_BALL *
                         (m[5 * b + 2] * m[5 * b + 2] + m[5 * b + 3] * m[5 * b + 3] +
                          m[5 * b + 4] * m[5 * b + 4]);
            return s;
        };
        EXPECT_LE(ke(e.post), ke(e.pre) * (1 + 1e-12));
    }
    EXPECT_TRUE(zero_step);
    for (std::size_t i = 0; i < sim.balls.size(); ++i)
        for (std::size_t j = i + 1; j < sim.balls.size(); ++j) {
            const double d = std::hypot(sim.balls[i].px - sim.balls[j].px, sim.balls[i].py - sim.balls[j].py);
            EXPECT_GT(d, 2 * R - 1e-4);
        }
}

TEST(TableSim, ZenoGuards) {
    SinkCapture cap;
    TableSim sim;
    sim.add_ball_xy(0, 0, 0);
    sim.add_ball_xy(1, 2 * R, 0);
    sim.advance(0.0);
    // The same pair hit again and again at one instant: from the 10th hit of
    // the streak on, restitution 0 (both balls leave at the common speed).
    for (int hit = 1; hit <= 12; ++hit) {
        sim.get_ball(0)->set_motion(1, 0, 0, 0, 0);
        sim.get_ball(1)->set_motion(0, 0, 0, 0, 0);
        ASSERT_TRUE(sim._resolve(0, 1));
        const double vb = sim.get_ball(1)->vx;
        if (hit < C::ZENO_STREAK)
            EXPECT_NEAR(vb, 0.975, 1e-12) << hit;
        else
            EXPECT_NEAR(vb, 0.5, 1e-12) << hit;
    }
    EXPECT_TRUE(sim.errors.empty());
    // More than 500 pair events in one call: one Zeno text for the call.
    for (int hit = 13; hit <= 600; ++hit) {
        sim.get_ball(0)->set_motion(1, 0, 0, 0, 0);
        sim.get_ball(1)->set_motion(0, 0, 0, 0, 0);
        sim._resolve(0, 1);
        if (hit == 500) {
            EXPECT_TRUE(sim.errors.empty());
        }
    }
    ASSERT_EQ(sim.errors.size(), 1u);
    EXPECT_EQ(sim.errors[0],
              "Zeno: more than 500 ball collisions in one advance() at t=0.000000, e=0 fallback");
    // With the guard off the restitution stays.
    sim.zeno_guard = false;
    sim.get_ball(0)->set_motion(1, 0, 0, 0, 0);
    sim.get_ball(1)->set_motion(0, 0, 0, 0, 0);
    sim._resolve(0, 1);
    EXPECT_NEAR(sim.get_ball(1)->vx, 0.975, 1e-12);
}

TEST(TableSim, ErrorCapOfFifty) {
    SinkCapture cap;
    TableSim sim;
    for (int k = 0; k < 60; ++k) sim._report_error("text " + std::to_string(k));
    ASSERT_EQ(sim.errors.size(), 50u);
    EXPECT_EQ(sim.errors.back(), "text 49");
    EXPECT_EQ(cap.texts.size(), 50u);
    sim.errors.clear();
    sim._report_error("again");
    EXPECT_EQ(sim.errors.size(), 1u);
}

TEST(TableSim, ResetGivesAFreshSimulation) {
    TableLayout table;
    ASSERT_TRUE(table.load_json(std::string(VELK_FIXTURES) + "/physics/corner_pocket.json"));
    SinkCapture cap;
    auto shot = [](TableSim& sim, double spin) {
        sim.add_ball_xy(0, -0.7, 0.1);
        rack(sim, 4, 0.4, 0.0);
        sim.strike(0, {1, 0}, 5.0, {0.3 * R, spin * R});
        while (sim.balls_moving()) sim.advance(1.0 / 60);
    };
    const TableLayout* const tables[] = {nullptr, &table};
    for (const TableLayout* t : tables) {
        TableSim fresh, reused;
        for (TableSim* s : {&fresh, &reused}) {
            s->table = t;
            s->log_collisions = true;
        }
        // Leave plenty behind: balls, logs, errors, a refused call, caches.
        shot(reused, -0.4);
        reused.add_ball_xy(30, 0.1, -0.3);
        reused.strike(99, {1, 0}, 1.0, {0, 0});
        reused._report_error("stale");
        reused.profile = true;
        reused.advance(0.5);
        reused.profile = false;
        ASSERT_FALSE(reused.collision_log.empty());

        reused.reset();
        EXPECT_TRUE(reused.balls.empty());
        EXPECT_EQ(reused.time, 0.0);
        EXPECT_EQ(reused.get_ball(30), nullptr);
        EXPECT_EQ(reused.prof_pair_calls, 0);
        EXPECT_EQ(reused.table, t);  // the owner's set-up stays
        EXPECT_TRUE(reused.log_collisions);
        expect_same_run(fresh, reused);

        shot(fresh, 0.2);
        shot(reused, 0.2);
        EXPECT_GT(fresh.collision_log.size(), 5u);
        if (t != nullptr) {
            EXPECT_FALSE(fresh.cushion_log.empty());
        }
        expect_same_run(fresh, reused);
    }
}

TEST(TableSim, EventGuardStopsARunawayCall) {
    // A restitution of -1 gives no normal impulse: the touching pair stays in
    // contact now, event after event, at one instant.
    SinkCapture cap;
    TableSim sim;
    sim.zeno_guard = false;
    sim.restitution = -1.0;
    sim.add_ball_xy(0, 0, 0);
    sim.add_ball_xy(1, 2 * R, 0);
    sim.get_ball(0)->set_motion(1, 0, 0, 0, 0);
    sim.advance(1.0);
    EXPECT_EQ(sim.last_error, "too many events in one advance()");
    EXPECT_EQ(sim.collision_count, C::MAX_EVENTS_PER_ADVANCE);
    EXPECT_EQ(sim.time, 0.0);  // the call stopped where its last step left it
    EXPECT_TRUE(sim.errors.empty());
    EXPECT_EQ(cap.texts, (std::vector<std::string>{"too many events in one advance()"}));
}

TEST(TableSim, PairPredictionIsKeptUntilAMotionChanges) {
    TableSim sim;
    sim.profile = true;
    sim.add_ball_xy(0, 0, 0);
    sim.add_ball_xy(1, 0, 0.5);
    sim.get_ball(0)->set_motion(0.5, 0, 0, 0.5 / R, 0);
    for (int k = 0; k < 100; ++k) sim.advance(0.01);
    EXPECT_EQ(sim.stats_cache_recomputes, 1);
    EXPECT_EQ(sim.prof_pair_calls, 1);
    sim.advance(10.0);  // rolls to rest: two resting balls are never examined
    EXPECT_EQ(sim.stats_cache_recomputes, 1);
    sim.get_ball(1)->set_motion(0, -1, 1 / R, 0, 0);
    sim.advance(0.01);
    EXPECT_EQ(sim.stats_cache_recomputes, 2);
    sim.profile = false;
    sim.invalidate_cache();
    sim.advance(0.01);
    EXPECT_EQ(sim.stats_cache_recomputes, 3);
    EXPECT_EQ(sim.prof_pair_calls, 2);
}

TEST(TableSim, CopyRunsOnItsOwnBalls) {
    // A probe copies the live table mid-shot: the copy must move only its own
    // balls and go on exactly as the original would.
    TableSim live;
    live.log_collisions = true;
    live.add_ball_xy(0, -0.7, 0.02);
    rack(live, 4, 0.3, 0.02);
    live.strike(0, {1, 0}, 6.0, {0, 0.2 * R});
    live.advance(0.11);
    ASSERT_FALSE(live.collision_log.empty());
    const TableSim before = live;
    TableSim built = live;
    TableSim assigned;
    assigned.add_ball_xy(40, 0, 0);
    assigned.advance(1.0);
    assigned = live;
    built.advance(20);
    assigned.advance(20);
    expect_same_run(live, before);  // untouched by its copies
    live.advance(20);
    EXPECT_GT(live.collision_log.size(), before.collision_log.size());
    expect_same_run(live, built);
    expect_same_run(live, assigned);
}

// An unsolved pair is solved only once the step could reach its bound: a
// bound past the contact its quartic gives would let the pair pass through
// each other. Pairs near contact in every kind of relative motion (closing,
// drawing apart, side by side, curving back), sliding and rolling.
TEST(TableSim, PairBoundNeverPassesItsContact) {
    TableSim sim;
    std::mt19937_64 rng(11);
    std::uniform_real_distribution<double> unit(-1.0, 1.0), gap(0.0, 1.0);
    int solved = 0, contacts = 0, ruled_out = 0;
    for (int n = 0; n < 20000; ++n) {
        SimBall a(1, 0.0, 0.0), b(2, 0.0, 0.0);
        const double ang = std::numbers::pi * unit(rng);
        // Gaps from touching to a few centimetres, most of them small.
        const double d = 2 * R + std::pow(gap(rng), 3) * 0.05;
        b.px = d * std::cos(ang);
        b.py = d * std::sin(ang);
        const double va = n % 4 == 0 ? 0.0 : 3.0 * unit(rng), vb = 3.0 * unit(rng);
        const double sa = n % 3 == 0 ? 0.0 : 40.0 * unit(rng), sb = 40.0 * unit(rng);
        a.set_motion(va, 3.0 * unit(rng), sa, 40.0 * unit(rng), 10.0 * unit(rng));
        b.set_motion(vb, 3.0 * unit(rng), n % 2 == 0 ? -b.vy / R : sb, n % 2 == 0 ? b.vx / R : sb, 0.0);
        double ax, ay, bx, by;
        a.accel(ax, ay);
        b.accel(bx, by);
        const double L = std::min({a.time_to_event(), b.time_to_event(), C::EVENT_WINDOW_CAP});
        bool slow = false;
        TableSim::PairQuartic q;
        const double t = sim._pair_prepare(a, b, {ax, ay}, {bx, by}, L, slow, q);
        if (!std::isnan(t)) {
            ++ruled_out;
            continue;
        }
        ++solved;
        const double root = sim._pair_roots(q, slow);
        if (std::isinf(root)) continue;
        ++contacts;
        ASSERT_LE(q.bound, root) << "case " << n;
    }
    // The cases reach every branch.
    EXPECT_GT(contacts, 1000);
    EXPECT_GT(solved - contacts, 1000);
    EXPECT_GT(ruled_out, 1000);
}
