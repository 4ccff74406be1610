// A planner reuses one simulation for hundreds of trial shots: after the
// first shot has sized every container, the next ones must not allocate.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "allocation_counter.h"
#include "physics/physics_constants.h"
#include "physics/table_layout.h"
#include "physics/table_sim.h"

using namespace velk;

namespace {

// Cue ball and a frozen 15-ball triangle, broken at 6 m/s, frame-stepped to
// rest; meanwhile ball 20 rolls toward the corner pocket of the fixture.
void break_shot(TableSim& sim, double aim_y) {
    const double d = 2 * C::R;
    sim.add_ball_xy(0, -0.635, aim_y);
    int id = 1;
    for (int row = 0; row < 5; ++row)
        for (int k = 0; k <= row; ++k)
            sim.add_ball_xy(id++, 0.635 + row * d * std::sqrt(3.0) / 2, (k - row / 2.0) * d);
    sim.add_ball_xy(20, 1.0, 0.4);
    sim.strike(20, Vec2{0.23, 0.195} / Vec2{0.23, 0.195}.length(), 1.0, {0, 0});
    sim.strike(0, {1, 0}, 6.0, {0, 0});
    while (sim.balls_moving()) sim.advance(1.0 / 60);
}

}  // namespace

TEST(TableSimReuse, ResetShotDoesNotAllocate) {
    TableLayout table;
    ASSERT_TRUE(table.load_json(std::string(VELK_FIXTURES) + "/physics/corner_pocket.json"));
    const TableLayout* const tables[] = {nullptr, &table};
    for (const TableLayout* t : tables) {
        TableSim sim;
        sim.table = t;
        sim.log_collisions = true;
        break_shot(sim, 0.0);
        ASSERT_GT(sim.collision_count, 10);
        if (t != nullptr) {
            ASSERT_GT(sim.cushion_count, 0);
            ASSERT_FALSE(sim.pocketed.empty());
        }
        const std::size_t collisions = sim.collision_log.size();
        const std::size_t pocketed = sim.pocketed.size();

        sim.reset();
        const long before = g_allocations.load();
        break_shot(sim, 0.0);
        EXPECT_EQ(g_allocations.load() - before, 0) << (t ? "table" : "open plane");
        EXPECT_EQ(sim.collision_log.size(), collisions);
        EXPECT_EQ(sim.pocketed.size(), pocketed);
    }
}

TEST(TableSimReuse, CounterSeesAllocations) {
    // The counter is live: a fresh simulation's first shot allocates.
    const long before = g_allocations.load();
    TableSim sim;
    break_shot(sim, 0.0);
    EXPECT_GT(g_allocations.load() - before, 0);
}
