/*
 * Simulates the opening break and writes measurements of it as text. _mk() racks a fresh
 * simulation, break_shot() strikes it, and the callers then either time its frames or read
 * velocities and the collision log after half a second. A break changes the simulation, so each
 * measurement starts from a new one; report() holds on to the game-rack simulation because its
 * later sections read the same log. Timing runs switch collision logging off, while the analysis
 * runs depend on it.
 */
#include "tools/break_diagnostics.h"

#include <fmt/format.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <iostream>
#include <vector>

#include "engine/core/clock.h"
#include "game/random/rng.h"

namespace velk::tools {

namespace {

double speed(double vx, double vy) { return std::sqrt(vx * vx + vy * vy); }

// Times `FRAMES` frames of the running break, in milliseconds each.
std::vector<double> timed_frames(TableSim& sim) {
    std::vector<double> ms;
    ms.reserve(BreakDiagnostics::FRAMES);
    for (int f = 0; f < BreakDiagnostics::FRAMES; ++f) {
        // The clock is read right around advance(), so storing the result is not counted;
        // microseconds become milliseconds.
        const uint64_t t0 = monotonic_usec();
        sim.advance(BreakDiagnostics::FRAME);
        ms.push_back(static_cast<double>(monotonic_usec() - t0) / 1000.0);
    }
    return ms;
}

}  // namespace

std::unique_ptr<TableSim> BreakDiagnostics::_mk(Rack rack, uint64_t seed) const {
    auto sim = std::make_unique<TableSim>();
    // The simulation points at the layout given to the constructor, which must outlive it.
    sim->table = &_layout;
    sim->log_collisions = true;
    sim->add_ball(0, {-0.635, 0.0});
    const double R = physics_constants::R;
    Rng rng(seed);
    int id = 1;
    for (int k = 0; k < 5; ++k) {
        for (int j = 0; j <= k; ++j, ++id) {
            // Centres row k on y = 0: for k = 2 the three balls get 1, 0 and -1.
            const double across = k / 2.0 - j;
            if (rack == Rack::GAME) {
                // Across a row, 0.0572 against a ball diameter of 0.05715 leaves 0.05 mm between
                // neighbours before scaling to R.
                sim->add_ball(id, {0.635 + k * 0.0495 * GAME_RACK_SCALE, across * 0.0572 * GAME_RACK_SCALE});
            } else {
                // With g = 0 neighbouring balls just touch: rows sqrt(3) R apart and offset by R
                // put the centres sqrt(3 R^2 + R^2) = 2 R apart. A drawn gap is multiplied by the
                // row number, so 20 um moves a ball in row 4 by 80 um along x.
                const double g = seed == 0 ? 0.0 : rng.range(0.0, 0.00002);
                sim->add_ball(id, {0.635 + k * (std::sqrt(3.0) * R + g), across * (2.0 * R + g)});
            }
        }
    }
    return sim;
}

void BreakDiagnostics::break_shot(TableSim& sim) {
    // The cue ball starts at x = -0.635 on y = 0 and is sent along +x, straight at ball 1 at x =
    // 0.635.
    sim.strike(0, {1.0, 0.0}, BREAK_CUE_SPEED, {0.0, 0.0}, 0.0);
}

void BreakDiagnostics::_profile_break(std::ostream& out) const {
    auto sim = _mk(Rack::GAME);
    sim->log_collisions = false;
    sim->profile = true;
    break_shot(*sim);
    const std::vector<double> ms = timed_frames(*sim);
    const auto longest = std::max_element(ms.begin(), ms.end());
    out << fmt::format(
        "PROFIL (100 kare): en uzun kare={:.2f} ms (kare {}); cift cozumu {} cagri {:.2f} ms; masa olayi {} "
        "cagri "
        "{:.2f} ms; dogrulama {:.2f} ms; cache yeniden hesap={}, top-top={}, bant={}\n",
        *longest, longest - ms.begin(), sim->prof_pair_calls, sim->prof_pair_us / 1000.0,
        sim->prof_table_calls, sim->prof_table_us / 1000.0, sim->prof_validate_us / 1000.0,
        sim->stats_cache_recomputes, sim->collision_count, sim->cushion_count);
}

void BreakDiagnostics::_time_break(int repetitions, std::ostream& out) const {
    double sum = 0.0, worst = 0.0, sum_rep_worst = 0.0, worst_rep_mean = 0.0;
    int frames = 0;
    for (int r = 0; r < repetitions; ++r) {
        auto sim = _mk(Rack::GAME);
        sim->log_collisions = false;
        break_shot(*sim);
        const std::vector<double> ms = timed_frames(*sim);
        double rep_sum = 0.0, rep_worst = 0.0;
        for (double m : ms) {
            rep_sum += m;
            rep_worst = std::max(rep_worst, m);
        }
        sum += rep_sum;
        frames += static_cast<int>(ms.size());
        // Two views of the slow frames: if two repetitions peak at 2 and 4 ms, worst is 4 and the
        // mean of the peaks is 3.
        worst = std::max(worst, rep_worst);
        sum_rep_worst += rep_worst;
        worst_rep_mean = std::max(worst_rep_mean, rep_sum / static_cast<double>(ms.size()));
    }
    // With no repetitions the sums are 0, and dividing by 1 prints 0 instead of NaN.
    const double reps = std::max(1, repetitions);
    out << "KIRIS SURESI (" << CLOCK_NAME
        << fmt::format(
               " duvar saati, {} tekrar x 100 kare advance(1/60), kiris 5.4 m/s, bant+cep acik, log kapali): "
               "ortalama={:.3f} ms/kare, en kotu tek kare={:.3f} ms, kiris karesi (tekrar basina en kotu) "
               "ortalamasi={:.3f} ms, en kotu tekrar ortalamasi={:.3f} ms\n",
               repetitions, frames ? sum / frames : 0.0, worst, sum_rep_worst / reps, worst_rep_mean);
}

void BreakDiagnostics::_analyze_backward(TableSim& sim, const std::string& tag, std::ostream& out) const {
    break_shot(sim);
    sim.advance(0.5);
    const double first = sim.collision_log.empty() ? 0.0 : sim.collision_log.front().t;
    std::string list;
    for (int id = 0; id <= 15; ++id) {
        const SimBall* b = sim.get_ball(id);
        // Skips absent balls and those not moving back faster than 0.05 m/s; written as a
        // negation, the test also skips a NaN velocity.
        if (!b || !(b->vx < -0.05)) continue;
        if (!list.empty()) list += ", ";
        list += fmt::format("{}(v=({:.2f},{:.2f}) |v|={:.2f})", id, b->vx, b->vy, speed(b->vx, b->vy));
    }
    out << fmt::format(
        "[{}] ilk carpisma t={:.4f}, 0.5 s sonra geriye (vx < -0.05) giden toplar: [{}]; toplam "
        "carpisma={}\n",
        tag, first, list, sim.collision_count);
}

void BreakDiagnostics::_chain_of(const TableSim& sim, int id, std::ostream& out) {
    out << fmt::format("    top {} carpisma dizisi:\n", id);
    int shown = 0;
    for (const CollisionEntry& c : sim.collision_log) {
        if (shown == 12) break;
        if (c.a != id && c.b != id) continue;
        ++shown;
        const auto& p = c.pre;
        const auto& q = c.post;
        // Closing speed along the normal: slots 0 and 1 hold the velocity of a, 5 and 6 that of b.
        // If a moves at 5.4 m/s along the normal and b is at rest, this is 5.4.
        const double approach = (p[0] - p[5]) * c.nx + (p[1] - p[6]) * c.ny;
        out << fmt::format(
            "      t={:.6f} {}-{}  yaklasma={:.4f} m/s | onceki |v|: {:.3f} / {:.3f} -> sonraki: {:.3f} / "
            "{:.3f} (vx "
            "{:.3f} / {:.3f})\n",
            c.t, c.a, c.b, approach, speed(p[0], p[1]), speed(p[5], p[6]), speed(q[0], q[1]),
            speed(q[5], q[6]), q[0], q[5]);
    }
}

void BreakDiagnostics::report(std::ostream& out, int repetitions) const {
    _profile_break(out);
    _time_break(repetitions, out);
    out << "--- Kirista geriye ucan top analizi (oyundaki rack, 5.4 m/s) ---\n";
    auto game = _mk(Rack::GAME);
    _analyze_backward(*game, "oyun rack (glb konumlari, 15 um araliklar)", out);
    for (int id = 0; id <= 15; ++id) {
        const SimBall* b = game->get_ball(id);
        // Ten times the listing threshold, so just the fast ones among the balls listed above get
        // a collision chain.
        if (b && b->vx < -0.5) _chain_of(*game, id, out);
    }
    auto touching = _mk(Rack::TOUCHING, 0);
    _analyze_backward(*touching, "tam temasli rack (aralik yok)", out);
    for (uint64_t seed = 1; seed <= 6; ++seed) {
        auto sim = _mk(Rack::TOUCHING, seed);
        _analyze_backward(*sim, fmt::format("rack, 0-20 um rastgele aralik, tohum {}", seed), out);
    }
    out << "--- Ilk carpisma aninda islenen carpisma sirasi (oyun rack) ---\n";
    std::string order = "    ";
    if (!game->collision_log.empty()) {
        const double first = game->collision_log.front().t;
        for (const CollisionEntry& c : game->collision_log) {
            // Collisions within a nanosecond of the first count as the same instant and are
            // printed in log order.
            if (std::abs(c.t - first) <= 1e-9) order += fmt::format("{}-{} ", c.a, c.b);
        }
    }
    out << order << "\n";
}

int diag_zeno_main(int argc, char** argv) {
    CLI::App app{"Profiles and times the opening break and lists the balls that fly backwards."};
    std::string res = VELK_RES_ROOT;
    app.add_option("--res", res, "resource root holding the pool layout")->capture_default_str();
    CLI11_PARSE(app, argc, argv);
    const TableLayout layout = TableLayout::load_default(res);
    BreakDiagnostics(layout).report(std::cout);
    return 0;
}

}  // namespace velk::tools
