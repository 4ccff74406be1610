// One hard computer decision, evaluated whole and sliced as in a live match at
// the low preset's budget of 2500 us a frame.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <new>
#include <vector>

#include "allocation_counter.h"
#include "game/ai/ai_match.h"
#include "game/ai/shot_planner.h"
#include "game/cue_clearance.h"
#include "game/game_constants.h"
#include "game/random/rng.h"
#include "game/rules/ball_placement.h"
#include "game/rules/rules_factory.h"
#include "physics/table_layout.h"
#include "physics/table_sim.h"

namespace {

using namespace velk;

constexpr int64_t BUDGET_US = 2500;
constexpr double FPS = 60.0;

// The sim keeps a pointer to the layout beside it, so a Scene is built on the heap and stays
// there; a copy's sim would still point at the first one's layout.
struct Scene {
    TableLayout layout;
    CueClearance clearance;
    std::unique_ptr<Ruleset> rules;
    TableSim sim;
};

// Fifteen object balls strewn over the table at seeded free spots, the table
// open, in play: a full table for the computer to read.
std::unique_ptr<Scene> eight_ball_open_table() {
    auto s = std::make_unique<Scene>();
    s->layout = TableLayout::load_default();
    s->clearance = CueClearance::load_default();
    s->rules = RulesFactory::create("8ball");
    s->rules->new_game(0);
    s->rules->phase = Phase::PLAYING;
    s->rules->ball_in_hand = false;
    s->sim.table = &s->layout;
    Rng rng(2024);
    // The cue ball's spot is entered before any draw, so the check sees it as taken and the cue
    // ball can go there after the loop.
    std::vector<Vec2> placed{GC::HEAD_SPOT};
    for (int id = 1; id <= 15; ++id) {
        Vec2 p;
        // Draws again until the spot is accepted. There is no limit on tries, so larger balls or a
        // smaller range could keep this from ending.
        do {
            p = {rng.range(-1.2, 1.2), rng.range(-0.57, 0.57)};
        } while (!Placement::is_valid(p, s->layout, placed, false));
        placed.push_back(p);
        s->sim.add_ball(id, p);
    }
    s->sim.add_ball(0, GC::HEAD_SPOT);
    return s;
}

std::unique_ptr<Scene> three_cushion() {
    auto s = std::make_unique<Scene>();
    s->layout.load_json(std::string(VELK_RES_ROOT) + "/scripts/game/carom_layout.json");
    s->clearance = CueClearance::load_default(std::string(VELK_RES_ROOT) + "/scripts/game/carom_layout.json");
    s->rules = RulesFactory::create("carom3");
    s->rules->new_game(0);
    s->sim.table = &s->layout;
    const auto rack = s->rules->initial_rack(0);
    // All sixteen ids are added, in order. A ball the carom rack lacks gets a dummy position at
    // the origin and is marked pocketed to keep it out of play.
    for (int id = 0; id < 16; ++id) {
        const auto it = rack.find(id);
        SimBall& b = s->sim.add_ball(id, it != rack.end() ? it->second : Vec2{0, 0});
        if (it == rack.end()) b.state = SimBall::POCKETED;
    }
    return s;
}

// Argument 0 runs each decision in one call, any other value in budgeted steps. The context and
// the warm-up run come before the loop, so neither enters the time or the allocation count.
void run_decision(benchmark::State& state, const Scene& s) {
    const PlanContext ctx = ShotPlanner::make_ctx(s.sim, *s.rules, s.layout, s.clearance, 2, 17, 1);
    ShotPlanner planner;
    planner.run_to_completion(ctx);  // a warm planner, as in a match: its storage has grown
    long frames = 0, sims = 0, candidates = 0, allocs = 0;
    int64_t worst = 0;
    for (auto _ : state) {
        const long a0 = g_allocations.load();
        if (state.range(0) == 0) {
            planner.run_to_completion(ctx);
        } else {
            planner.begin(ctx);
            while (!planner.step(BUDGET_US)) ++frames;
            // The step that finishes returns true and skips the loop's count, so it is added here:
            // false, false, true makes 3 frames.
            ++frames;
        }
        allocs += g_allocations.load() - a0;
        sims += planner.sims_run;
        candidates = static_cast<long>(planner.candidates.size());
        // The longest slice over all iterations, not a mean; one slow slice sets the reported
        // value.
        worst = std::max(worst, planner.worst_slice_us);
        benchmark::DoNotOptimize(planner.decision.aim_angle);
    }
    state.counters["candidates"] = static_cast<double>(candidates);
    state.counters["trials"] = static_cast<double>(sims) / static_cast<double>(state.iterations());
    state.counters["allocs_per_trial"] =
        static_cast<double>(allocs) / static_cast<double>(std::max(sims, 1L));
    if (state.range(0) != 0) {
        // Mean frames per decision. No frame is really waited for; 30 frames would be reported as
        // 30 / 60 = 0.5 s of thinking.
        const double per = static_cast<double>(frames) / static_cast<double>(state.iterations());
        state.counters["frames"] = per;
        state.counters["think_s_at_60fps"] = per / FPS;
        state.counters["worst_slice_us"] = static_cast<double>(worst);
    }
}

void BM_HardDecision8Ball(benchmark::State& state) {
    // Static, because the library calls this function several times while it settles the iteration
    // count; the table is built once and both cases read the same one.
    static const std::unique_ptr<Scene> scene = eight_ball_open_table();
    run_decision(state, *scene);
}
BENCHMARK(BM_HardDecision8Ball)->Arg(0)->Arg(1)->ArgName("sliced")->Unit(benchmark::kMillisecond);

void BM_HardDecisionThreeCushion(benchmark::State& state) {
    static const std::unique_ptr<Scene> scene = three_cushion();
    run_decision(state, *scene);
}
BENCHMARK(BM_HardDecisionThreeCushion)->Arg(0)->Arg(1)->ArgName("sliced")->Unit(benchmark::kMillisecond);

}  // namespace
