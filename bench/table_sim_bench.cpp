// The break of a full rack is the simulation's heaviest load: a cue ball and
// 15 balls frozen in a triangle, broken at 6 m/s and run to rest.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <new>

#include "allocation_counter.h"
#include "physics/physics_constants.h"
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

// Args: logs off/on; 0 runs to rest in one call, else the frame rate at
// which the table view would step it (dt = 1 / rate); the 15-ball triangle or
// the 9-ball diamond; the gap between rack balls in um. Each shot gets
// a fresh simulation, built and warmed (caches, log capacity) untimed.
void BM_BreakToRest(benchmark::State& state) {
    const bool logging = state.range(0) != 0;
    const double dt = state.range(1) > 0 ? 1.0 / static_cast<double>(state.range(1)) : 100.0;
    const bool nine = state.range(2) != 0;
    const int gap_um = static_cast<int>(state.range(3));
    double events = 0;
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
        while (sim->balls_moving()) sim->advance(dt);
        state.PauseTiming();
        allocs += g_allocations.load() - a0;
        // Every event changes some ball's motion piece: a collision changes two.
        events += static_cast<double>(piece_sum(*sim) - p0 - 1 - sim->collision_count);
        sim.reset();
        state.ResumeTiming();
    }
    state.counters["events_per_shot"] = benchmark::Counter(events, benchmark::Counter::kAvgIterations);
    state.counters["events_per_s"] = benchmark::Counter(events, benchmark::Counter::kIsRate);
    state.counters["allocs_per_shot"] =
        benchmark::Counter(static_cast<double>(allocs), benchmark::Counter::kAvgIterations);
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
    double events = 0;
    long allocs = 0;
    for (auto _ : state) {
        const long a0 = g_allocations.load();
        shot();
        allocs += g_allocations.load() - a0;
        events += static_cast<double>(piece_sum(sim) - 1 - sim.collision_count);
    }
    state.counters["events_per_shot"] = benchmark::Counter(events, benchmark::Counter::kAvgIterations);
    state.counters["events_per_s"] = benchmark::Counter(events, benchmark::Counter::kIsRate);
    state.counters["allocs_per_shot"] =
        benchmark::Counter(static_cast<double>(allocs), benchmark::Counter::kAvgIterations);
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
