// The computer judges hundreds of trial shots for one decision: once its
// simulation, judge and report have grown, a trial must not allocate.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

#include "allocation_counter.h"
#include "game/ai/shot_planner.h"
#include "game/cue_clearance.h"
#include "game/game_constants.h"
#include "game/random/rng.h"
#include "game/rules/ball_placement.h"
#include "game/rules/rules_factory.h"
#include "physics/table_layout.h"
#include "physics/table_sim.h"

using namespace velk;

namespace {

// Balls 1 to last at seeded free spots within |x| <= hx, |y| <= hy, clear of
// the balls already placed.
void strew(TableSim& sim, const TableLayout& layout, std::uint64_t seed, int last, double hx, double hy,
           std::vector<Vec2> placed) {
    Rng rng(seed);
    for (int id = 1; id <= last; ++id) {
        Vec2 p;
        do {
            p = {rng.range(-hx, hx), rng.range(-hy, hy)};
        } while (!Placement::is_valid(p, layout, placed, false));
        placed.push_back(p);
        sim.add_ball(id, p);
    }
}

}  // namespace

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

// Every slice after the first (the generation) and before the last (the
// choice) is one work unit: a trial's set-up, one chunk of it, or its
// judgement. On a warm planner none of them allocates, whatever the rules
// find (fouls, pots, calls).
TEST(PlannerAllocations, WarmTrialUnitsDoNotAllocate) {
    struct Case {
        const char* mode;
        const char* layout;  // empty: the pool table
    };
    for (const Case c : {Case{"8ball", ""}, Case{"9ball", ""}, Case{"carom3", "/scripts/game/carom_layout.json"}}) {
        SCOPED_TRACE(c.mode);
        const std::string path = std::string(c.layout).empty() ? std::string()
                                                               : std::string(VELK_RES_ROOT) + c.layout;
        TableLayout layout = path.empty() ? TableLayout::load_default() : TableLayout{};
        if (!path.empty()) {
            ASSERT_TRUE(layout.load_json(path));
        }
        const CueClearance clearance = path.empty() ? CueClearance::load_default() : CueClearance::load_default(path);
        const std::unique_ptr<Ruleset> rules = RulesFactory::create(c.mode);
        rules->new_game(0);
        TableSim sim;
        sim.table = &layout;
        if (path.empty()) {
            // Object balls strewn at seeded free spots, the table open, in play.
            rules->phase = Phase::PLAYING;
            rules->ball_in_hand = false;
            strew(sim, layout, 2024, std::string(c.mode) == "9ball" ? 9 : 15, 1.2, 0.57, {GC::HEAD_SPOT});
            sim.add_ball(0, GC::HEAD_SPOT);
        } else {
            for (const auto& [id, p] : rules->initial_rack(0)) sim.add_ball(id, p);
        }
        const PlanContext ctx = ShotPlanner::make_ctx(sim, *rules, layout, clearance, 2, 17, 1);
        ShotPlanner planner;
        planner.run_to_completion(ctx);  // grows every container
        planner.begin(ctx);
        planner.step(1);  // the generation and the first unit
        long unit_allocations = 0;
        int units = 0;
        for (;;) {
            const long before = g_allocations.load();
            if (planner.step(1)) break;  // the last slice makes the choice
            unit_allocations += g_allocations.load() - before;
            ++units;
        }
        ASSERT_GT(planner.sims_run, 10);
        EXPECT_EQ(unit_allocations, 0) << units << " units, " << planner.sims_run << " trials";
    }
}

// A whole decision on a warm planner: the generation (candidate lists, their
// sorting, ball-in-hand placements), every trial and the choice.
TEST(PlannerAllocations, WarmDecisionsDoNotAllocate) {
    struct Case {
        const char* mode;
        int difficulty;
        bool in_hand;
    };
    for (const Case c : {Case{"8ball", 2, false}, Case{"8ball", 2, true}, Case{"8ball", 0, true},
                         Case{"9ball", 2, false}, Case{"9ball", 1, true}, Case{"carom3", 2, false},
                         Case{"carom", 1, false}, Case{"snooker", 2, false}, Case{"snooker", 0, false}}) {
        SCOPED_TRACE(std::string(c.mode) + " difficulty " + std::to_string(c.difficulty) +
                     (c.in_hand ? " ball in hand" : ""));
        // Carom and snooker play their opening on their own tables.
        const std::string mode = c.mode;
        const std::string own_path =
            mode.starts_with("carom")  ? std::string(VELK_RES_ROOT) + "/scripts/game/carom_layout.json"
            : mode == "snooker"        ? std::string(VELK_RES_ROOT) + "/scripts/game/snooker_layout.json"
                                       : std::string();
        const bool own_table = !own_path.empty();
        TableLayout layout = own_table ? TableLayout{} : TableLayout::load_default();
        if (own_table) {
            ASSERT_TRUE(layout.load_json(own_path));
        }
        const CueClearance clearance = own_table ? CueClearance::load_default(own_path) : CueClearance::load_default();
        const std::unique_ptr<Ruleset> rules = RulesFactory::create(c.mode);
        rules->new_game(0);
        TableSim sim;
        sim.table = &layout;
        if (mode == "snooker") {
            // Past the break-off: the colours on their spots, the reds strewn.
            rules->phase = Phase::PLAYING;
            rules->ball_in_hand = false;
            const std::map<int, Vec2> rack = rules->initial_rack(0);
            std::vector<Vec2> placed;
            for (const auto& [id, p] : rack)
                if (id == 0 || id > 15) {
                    sim.add_ball(id, p);
                    placed.push_back(p);
                }
            strew(sim, layout, 91, 15, 1.6, 0.8, placed);
        } else if (own_table) {
            for (const auto& [id, p] : rules->initial_rack(0)) sim.add_ball(id, p);
        } else {
            rules->phase = Phase::PLAYING;
            rules->ball_in_hand = c.in_hand;
            rules->ball_in_hand_behind_head_string = false;
            strew(sim, layout, 77, std::string(c.mode) == "9ball" ? 9 : 15, 1.2, 0.57, {GC::HEAD_SPOT});
            sim.add_ball(0, GC::HEAD_SPOT);
        }
        ShotPlanner planner;
        for (int64_t counter = 1; counter <= 3; ++counter) {
            const PlanContext ctx = ShotPlanner::make_ctx(sim, *rules, layout, clearance, c.difficulty, 5, counter);
            planner.run_to_completion(ctx);  // grows every container
            const long before = g_allocations.load();
            planner.run_to_completion(ctx);
            const long allocations = g_allocations.load() - before;
            ASSERT_GT(planner.sims_run, 5);
            EXPECT_EQ(allocations, 0) << planner.sims_run << " trials, counter " << counter;
        }
    }
}

TEST(PlannerAllocations, CounterSeesAllocations) {
    const long before = g_allocations.load();
    auto p = std::make_unique<int>(3);
    EXPECT_GT(g_allocations.load(), before);
    EXPECT_EQ(*p, 3);
}
