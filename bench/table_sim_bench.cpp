// The break of a full rack is the simulation's heaviest load: a cue ball and
// 15 balls frozen in a triangle, broken at 6 m/s and run to rest, on the open
// plane and on the shipped tables, with the other openings of the games.
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <new>

#include "allocation_counter.h"
#include "fixtures/physics/table_shots.h"
#include "physics/physics_constants.h"
#include "physics/table_layout.h"
#include "physics/table_sim.h"

namespace {

using namespace velk;

// Rows of the rack: the 15-ball triangle or the 9-ball diamond; gap is the
// space between neighbours in micrometres (0: frozen).
void place_rack(TableSim& sim, bool nine, int gap_um) {
    const double d = 2 * C::R + gap_um * 1e-6;
    sim.add_ball_xy(0, -0.635, 0.0);
    const int triangle[] = {1, 2, 3, 4, 5};
    const int diamond[] = {1, 2, 3, 2, 1};
    int id = 1;
    for (int row = 0; row < 5; ++row) {
        const int count = nine ? diamond[row] : triangle[row];
        for (int k = 0; k < count; ++k)
            sim.add_ball_xy(id++, 0.635 + row * d * std::sqrt(3.0) / 2, (k - (count - 1) / 2.0) * d);
    }
}

std::int64_t piece_sum(const TableSim& sim) {
    std::int64_t s = 0;
    for (const SimBall& b : sim.balls) s += b.piece;
    return s;
}

double now_ns() {
    return static_cast<double>(
        std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count());
}

void set_counters(benchmark::State& state, double events, double run_ns, long allocs) {
    state.counters["events_per_shot"] = benchmark::Counter(events, benchmark::Counter::kAvgIterations);
    state.counters["ns_per_event"] = events > 0 ? run_ns / events : 0.0;
    state.counters["allocs_per_shot"] =
        benchmark::Counter(static_cast<double>(allocs), benchmark::Counter::kAvgIterations);
}

// Args: logs off/on; 0 runs to rest in one call, else the frame rate at
// which the table view would step it (dt = 1 / rate); the 15-ball triangle or
// the 9-ball diamond; the gap between rack balls in um. Each shot gets
// a fresh simulation, built and warmed (caches, log capacity) untimed.
void BM_BreakToRest(benchmark::State& state) {
    const bool logging = state.range(0) != 0;
    const double dt = state.range(1) > 0 ? 1.0 / static_cast<double>(state.range(1)) : 100.0;
    const bool nine = state.range(2) != 0;
    const int gap_um = static_cast<int>(state.range(3));
    double events = 0, run_ns = 0;
    long allocs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto sim = std::make_unique<TableSim>();
        sim->log_collisions = logging;
        sim->collision_log.reserve(256);
        place_rack(*sim, nine, gap_um);
        sim->advance(0.0);
        const std::int64_t p0 = piece_sum(*sim);
        sim->strike(0, {1, 0}, 6.0, {0, 0});
        const long a0 = g_allocations.load();
        state.ResumeTiming();
        const double t0 = now_ns();
        while (sim->balls_moving()) sim->advance(dt);
        run_ns += now_ns() - t0;
        state.PauseTiming();
        allocs += g_allocations.load() - a0;
        // Every event changes some ball's motion piece: a collision changes two.
        events += static_cast<double>(piece_sum(*sim) - p0 - 1 - sim->collision_count);
        sim.reset();
        state.ResumeTiming();
    }
    set_counters(state, events, run_ns, allocs);
}

// The planner's pattern: one simulation reused through reset() for every
// trial shot (the first, untimed, sizes its containers); set-up and the run
// to rest are both timed.
void BM_BreakReused(benchmark::State& state) {
    TableSim sim;
    sim.log_collisions = true;
    auto shot = [&sim] {
        sim.reset();
        place_rack(sim, false, 0);
        sim.strike(0, {1, 0}, 6.0, {0, 0});
        while (sim.balls_moving()) sim.advance(100.0);
    };
    shot();
    double events = 0, run_ns = 0;
    long allocs = 0;
    for (auto _ : state) {
        const long a0 = g_allocations.load();
        const double t0 = now_ns();
        shot();
        run_ns += now_ns() - t0;
        allocs += g_allocations.load() - a0;
        events += static_cast<double>(piece_sum(sim) - 1 - sim.collision_count);
    }
    set_counters(state, events, run_ns, allocs);
}

// The openings on the shipped tables, as the live table runs them (logs and
// validation on): the 16-ball break at 6 m/s on the pool table, the 9-ball
// break, the snooker break-off, and a three-cushion shot round the carom
// table. Fresh simulation per shot, warmed untimed.
enum Opening : int { POOL_BREAK, NINE_BREAK, SNOOKER_BREAK_OFF, CAROM_ROUND };

void BM_TableShot(benchmark::State& state) {
    const auto opening = static_cast<Opening>(state.range(0));
    TableLayout layout;
    const fixtures::ShippedTable which = opening == SNOOKER_BREAK_OFF ? fixtures::ShippedTable::SNOOKER
                                         : opening == CAROM_ROUND     ? fixtures::ShippedTable::CAROM
                                                                      : fixtures::ShippedTable::POOL;
    if (!fixtures::load_table(which, layout)) {
        state.SkipWithError("the table layout could not be read");
        return;
    }
    double events = 0, run_ns = 0;
    long allocs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto sim = std::make_unique<TableSim>();
        sim->table = &layout;
        sim->log_collisions = true;
        sim->collision_log.reserve(512);
        sim->cushion_log.reserve(512);
        sim->pocketed.reserve(32);
        switch (opening) {
            case POOL_BREAK: fixtures::rack_pool_triangle(*sim); break;
            case NINE_BREAK: fixtures::rack_nine_ball(*sim); break;
            case SNOOKER_BREAK_OFF: fixtures::rack_snooker(*sim); break;
            case CAROM_ROUND: fixtures::rack_carom(*sim); break;
        }
        sim->advance(0.0);
        const std::int64_t p0 = piece_sum(*sim);
        if (opening == SNOOKER_BREAK_OFF)
            fixtures::snooker_break_off(*sim);
        else if (opening == CAROM_ROUND)
            fixtures::carom_round_the_table(*sim);
        else
            fixtures::break_shot(*sim, 6.0);
        const long a0 = g_allocations.load();
        state.ResumeTiming();
        const double t0 = now_ns();
        while (sim->balls_moving()) sim->advance(100.0);
        run_ns += now_ns() - t0;
        state.PauseTiming();
        allocs += g_allocations.load() - a0;
        events += static_cast<double>(piece_sum(*sim) - p0 - 1 - sim->collision_count);
        sim.reset();
        state.ResumeTiming();
    }
    set_counters(state, events, run_ns, allocs);
}

}  // namespace

BENCHMARK(BM_BreakReused)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BreakToRest)
    ->ArgNames({"log", "fps", "nine", "gap_um"})
    ->Args({0, 0, 0, 0})
    ->Args({1, 0, 0, 0})
    ->Args({1, 60, 0, 0})
    ->Args({1, 0, 0, 20})
    ->Args({1, 0, 1, 0})
    ->Args({1, 0, 1, 20})
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TableShot)
    ->ArgName("opening")
    ->Arg(POOL_BREAK)
    ->Arg(NINE_BREAK)
    ->Arg(SNOOKER_BREAK_OFF)
    ->Arg(CAROM_ROUND)
    ->Unit(benchmark::kMicrosecond);
