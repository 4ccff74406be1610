// The computer judges hundreds of trial shots for one decision: once its
// simulation, judge and report have grown, a trial must not allocate.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "allocation_counter.h"
#include "game/ai/shot_planner.h"
#include "game/cue_clearance.h"
#include "game/rules/rules_factory.h"
#include "physics/table_layout.h"
#include "physics/table_sim.h"

using namespace velk;

TEST(PlannerAllocations, WarmThreeCushionTrialsDoNotAllocate) {
    const std::string path = std::string(VELK_RES_ROOT) + "/scripts/game/carom_layout.json";
    TableLayout layout;
    ASSERT_TRUE(layout.load_json(path));
    const CueClearance clearance = CueClearance::load_default(path);
    const std::unique_ptr<Ruleset> rules = RulesFactory::create("carom3");
    rules->new_game(0);
    TableSim sim;
    sim.table = &layout;
    const auto rack = rules->initial_rack(0);
    for (int id = 0; id < 16; ++id) {
        const auto it = rack.find(id);
        SimBall& b = sim.add_ball(id, it != rack.end() ? it->second : Vec2{0, 0});
        if (it == rack.end()) b.state = SimBall::POCKETED;
    }
    const PlanContext ctx = ShotPlanner::make_ctx(sim, *rules, layout, clearance, 2, 17, 1);
    ShotPlanner planner;
    planner.run_to_completion(ctx);  // grows every container
    const long before = g_allocations.load();
    planner.run_to_completion(ctx);
    const long allocations = g_allocations.load() - before;
    ASSERT_GT(planner.sims_run, 100);
    // What is left is the decision's own set-up, whatever the number of trials.
    EXPECT_LT(allocations, 32) << planner.sims_run << " trials";
}

TEST(PlannerAllocations, CounterSeesAllocations) {
    const long before = g_allocations.load();
    auto p = std::make_unique<int>(3);
    EXPECT_GT(g_allocations.load(), before);
    EXPECT_EQ(*p, 3);
}
