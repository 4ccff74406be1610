// Balls never end inside each other: a pair closing too slowly for an impulse,
// or pressed together slowly, sinks in no deeper than a touch allows, and
// balls that come to rest overlapping are set apart. Checked frame by frame
// on slow kisses, on seeded openings on the three shipped tables, and on a
// frozen rack nudged at walking pace.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>

#include "fixtures/physics/table_shots.h"
#include "game/random/rng.h"
#include "physics/physics_constants.h"
#include "physics/table_layout.h"
#include "physics/table_sim.h"

using namespace velk;

namespace {

constexpr double R = C::R;
constexpr double REST_LIMIT = 0.00001;   // m
constexpr double MOVING_LIMIT = 0.0001;  // m

double deepest_overlap(const TableSim& sim) {
    double worst = 0.0;
    for (std::size_t i = 0; i < sim.balls.size(); ++i)
        for (std::size_t j = i + 1; j < sim.balls.size(); ++j) {
            const SimBall& a = sim.balls[i];
            const SimBall& b = sim.balls[j];
            if (a.state == SimBall::POCKETED || b.state == SimBall::POCKETED) continue;
            worst = std::max(worst, 2 * R - (a.pos() - b.pos()).length());
        }
    return worst;
}

double energy(const TableSim& sim) {
    double e = 0.0;
    for (const SimBall& b : sim.balls) {
        if (b.state == SimBall::POCKETED) continue;
        e += 0.5 * C::M_BALL * (b.vx * b.vx + b.vy * b.vy) +
             0.5 * C::I_BALL * (b.wx * b.wx + b.wy * b.wy + b.wz * b.wz);
    }
    return e;
}

struct Watch {
    double moving = 0.0;  // deepest overlap seen at any frame
    bool energy_rose = false;
    int frames = 0;
};

// Steps the simulation to rest in frames of dt, watching every frame.
Watch run_watched(TableSim& sim, double dt) {
    Watch w;
    double e = energy(sim);
    while (sim.balls_moving() && w.frames < 200000) {
        sim.advance(dt);
        ++w.frames;
        w.moving = std::max(w.moving, deepest_overlap(sim));
        const double now = energy(sim);
        if (now > e * (1.0 + 1e-12) + 1e-15) w.energy_rose = true;
        e = now;
    }
    return w;
}

// Ball 1 at rest at the origin; ball 0 rolls along +x and meets it at `speed`
// with the line of centres `cut_deg` from its path.
void slow_kiss(TableSim& sim, double speed, double cut_deg) {
    const double cut = cut_deg * std::numbers::pi / 180.0;
    const double run = 0.002;  // m rolled before the meeting
    const double v0 = std::sqrt(speed * speed + 2.0 * C::ROLL_DECEL * run);
    sim.add_ball_xy(1, 0.0, 0.0);
    sim.add_ball_xy(0, -2 * R * std::cos(cut) - run, -2 * R * std::sin(cut));
    sim.get_ball(0)->set_motion(v0, 0, 0, v0 / R, 0);
}

}  // namespace

TEST(BallOverlap, SlowKissesDoNotSinkIn) {
    struct Case {
        double speed, cut_deg;
    } const cases[] = {{0.03, 75}, {0.03, 78}, {0.03, 82}, {0.05, 85}, {0.004, 0}, {0.02, 60}, {0.3, 89}};
    for (const Case& c : cases) {
        for (const bool on_table : {false, true}) {
            TableLayout table;
            ASSERT_TRUE(fixtures::load_table(fixtures::ShippedTable::POOL, table));
            TableSim sim;
            sim.log_collisions = true;
            if (on_table) sim.table = &table;
            slow_kiss(sim, c.speed, c.cut_deg);
            const Watch w = run_watched(sim, 0.0002);
            const std::string what =
                std::to_string(c.speed) + " m/s at " + std::to_string(c.cut_deg) + (on_table ? " on the table" : "");
            EXPECT_LT(w.moving, MOVING_LIMIT) << what;
            EXPECT_LT(deepest_overlap(sim), REST_LIMIT) << what;
            EXPECT_FALSE(w.energy_rose) << what;
            // The ball ahead was moved: the follower did not pass through it.
            EXPECT_NE(sim.get_ball(1)->pos(), (Vec2{0.0, 0.0})) << what;
            // Closing slower than the least approach speed: no impulse to log.
            if (c.speed * std::cos(c.cut_deg * std::numbers::pi / 180.0) < C::EPS_BALL_APPROACH) {
                EXPECT_TRUE(sim.collision_log.empty()) << what;
            }
        }
    }
}

TEST(BallOverlap, SeededOpeningsOnTheShippedTables) {
    TableLayout tables[3];
    ASSERT_TRUE(fixtures::load_table(fixtures::ShippedTable::POOL, tables[0]));
    ASSERT_TRUE(fixtures::load_table(fixtures::ShippedTable::SNOOKER, tables[1]));
    ASSERT_TRUE(fixtures::load_table(fixtures::ShippedTable::CAROM, tables[2]));
    Rng rng(22);
    TableSim sim;
    for (int shot = 0; shot < 36; ++shot) {
        const int table = shot % 3;
        const double v0 = rng.range(3.0, 9.0);
        const double dy = rng.range(-0.01, 0.01);
        sim.reset();
        sim.table = &tables[table];
        sim.log_collisions = true;
        std::string what;
        if (table == 0) {
            if (shot % 2) {
                fixtures::rack_pool_triangle(sim, dy);
                what = "15-ball break";
            } else {
                fixtures::rack_nine_ball(sim, dy);
                what = "9-ball break";
            }
            sim.advance(0.0);
            fixtures::break_shot(sim, v0);
        } else if (table == 1) {
            fixtures::rack_snooker(sim, dy);
            sim.advance(0.0);
            fixtures::snooker_break_off(sim, v0);
            what = "snooker break-off";
        } else {
            fixtures::rack_carom(sim);
            sim.advance(0.0);
            const double a = rng.range(0.0, 2.0 * std::numbers::pi);
            sim.strike(0, {std::cos(a), std::sin(a)}, v0, {rng.range(-0.3, 0.3) * R, rng.range(-0.3, 0.3) * R});
            what = "carom stroke";
        }
        what += " at " + std::to_string(v0) + " m/s, " + std::to_string(dy * 1000) + " mm off";
        const Watch w = run_watched(sim, 1.0 / 240);
        EXPECT_FALSE(sim.balls_moving()) << what;
        EXPECT_LT(w.moving, MOVING_LIMIT) << what;
        EXPECT_LT(deepest_overlap(sim), REST_LIMIT) << what;
        EXPECT_FALSE(w.energy_rose) << what;
        // The validation reports any ball inside a cushion or off the table.
        EXPECT_TRUE(sim.errors.empty()) << what << ": " << (sim.errors.empty() ? "" : sim.errors[0]);
        EXPECT_TRUE(sim.last_error.empty()) << what << ": " << sim.last_error;
    }
}

TEST(BallOverlap, NudgedFrozenRackSettlesWithinTheGuards) {
    for (const bool on_table : {false, true}) {
        TableLayout table;
        ASSERT_TRUE(fixtures::load_table(fixtures::ShippedTable::POOL, table));
        TableSim sim;
        sim.log_collisions = true;
        if (on_table) sim.table = &table;
        fixtures::rack_pool_triangle(sim);
        // The cue ball frozen to the apex pushes the whole rack at walking pace.
        SimBall& cue = *sim.get_ball(0);
        cue.px = sim.get_ball(1)->px - 2 * R;
        cue.py = 0.0;
        cue.set_motion(0.01, 0, 0, 0.01 / R, 0);
        sim.invalidate_cache();
        const Watch w = run_watched(sim, 1.0 / 60);
        EXPECT_FALSE(sim.balls_moving());
        EXPECT_TRUE(sim.last_error.empty()) << sim.last_error;
        EXPECT_TRUE(sim.errors.empty()) << sim.errors[0];
        EXPECT_LT(w.moving, MOVING_LIMIT);
        EXPECT_LT(deepest_overlap(sim), REST_LIMIT);
        EXPECT_FALSE(w.energy_rose);
    }
}
