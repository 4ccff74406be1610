#pragma once
// The aiming probe: where the cue ball, struck along the aim without spin,
// first meets a ball, a cushion or a pocket, found on throw-away copies of
// the table simulation; and the short lines after a ball contact. Plain
// code over the simulation: the two probe simulations are kept and emptied
// with reset() between probes, so probing allocates nothing once warm.
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "game/game_host.h"
#include "physics/table_sim.h"
#include "physics/vec2.h"

namespace velk {

struct TableLayout;

// AimEvent (game/game_host.h): the cue ball's centre just before the event
// (the ghost ball), its distance, and the normal, ball or pocket of its kind.

using Segment = std::pair<Vec2, Vec2>;

struct PostContact {
    std::optional<Segment> target;  // the object ball's path
    std::optional<Segment> cue;     // the cue ball's path; none on a full-ball hit
};

class AimPath {
public:
    static constexpr double PROBE_SPEED = 6.0;
    static constexpr double SCAN_STEP = 0.02;
    static constexpr double EPS_BEFORE = 1e-9;
    static constexpr double DEFAULT_MAX_DIST = 4.0;

    using Others = std::vector<std::pair<int, Vec2>>;

    AimEvent first_event(const TableLayout& layout, Vec2 start, Vec2 dir, const Others& others,
                         double reach = DEFAULT_MAX_DIST);
    PostContact post_contact_lines(const TableLayout& layout, Vec2 ghost, Vec2 aim_dir, int target_id, Vec2 target_pos,
                                   const Others& others, double target_len, double cue_len);
    static Vec2 reflect(Vec2 d, Vec2 n);
    // The probe's reach on a table: at least 4 m, and across the cushion noses and back.
    static double reach_for(const TableLayout& layout);

    // Probe simulations run so far (each probe runs two).
    int sims_run = 0;

private:
    std::optional<Segment> secondary(const TableLayout& layout, Vec2 s, Vec2 u, double len);
    void prepare(TableSim& sim, const TableLayout& layout, Vec2 start, Vec2 dir, const Others& others, bool log);

    TableSim _scan;
    TableSim _exact;
};

}  // namespace velk
