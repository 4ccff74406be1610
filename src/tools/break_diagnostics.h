#pragma once
// diag_zeno: the opening break on the pool layout, profiled and timed, and
// which balls fly backwards out of the rack, for the game's rack, a rack of
// touching balls and touching racks with random micrometre gaps.
#include <cstdint>
#include <memory>
#include <ostream>
#include <string>

#include "physics/table_layout.h"
#include "physics/table_sim.h"

namespace velk::tools {

class BreakDiagnostics {
public:
    // The game's rack spacing is measured on balls of radius 0.028575.
    static constexpr double GAME_RACK_SCALE = physics_constants::R / 0.028575;
    // A centre hit at this cue speed sends the cue ball off at 5.4 m/s.
    static constexpr double BREAK_CUE_SPEED = 5.4 * 1.3 / 2.0;
    static constexpr double FRAME = 1.0 / 60.0;
    static constexpr int FRAMES = 100;
    static constexpr const char* CLOCK_NAME = "monotonic_usec()";

    enum class Rack { GAME, TOUCHING };

    explicit BreakDiagnostics(const TableLayout& layout) : _layout(layout) {}

    // A new simulation on the layout with collision logging on and the rack
    // in place; the touching rack draws its gaps from the seed (none for 0).
    std::unique_ptr<TableSim> _mk(Rack rack, uint64_t seed = 0) const;
    static void break_shot(TableSim& sim);

    void _profile_break(std::ostream& out) const;
    void _time_break(int repetitions, std::ostream& out) const;
    // Breaks, runs 0.5 s and prints the line of the backward balls.
    void _analyze_backward(TableSim& sim, const std::string& tag, std::ostream& out) const;
    static void _chain_of(const TableSim& sim, int id, std::ostream& out);

    // Every line of the tool.
    void report(std::ostream& out, int repetitions = 100) const;

private:
    const TableLayout& _layout;
};

int diag_zeno_main(int argc, char** argv);

}  // namespace velk::tools
