#pragma once
// Builds the ShotReport of a shot from the simulation's logs: at the strike
// the owner takes a snapshot of the log sizes, once the balls rest it builds
// the report from the entries appended since.
#include <cstddef>

#include "game/rules/shot_report.h"
#include "physics/table_sim.h"

namespace velk {

// Sizes of the simulation's four logs at one moment. All zero: read the
// whole logs.
struct LogSnapshot {
    size_t coll = 0;  // collision log
    size_t cush = 0;  // cushion log
    size_t pock = 0;  // pocketed list
    size_t err = 0;   // error texts

    bool operator==(const LogSnapshot&) const = default;
};

namespace shot_report_builder {

// A cushion touch this much before the first contact still counts as after it.
inline constexpr double CUSHION_TIME_TOLERANCE = 1e-12;

LogSnapshot snapshot(const TableSim& sim);
// The report of the entries after `snap`; called_pocket and called_ball stay
// at their defaults for the owner to fill.
ShotReport build(const TableSim& sim, const LogSnapshot& snap, bool is_break);
// The same into `rep`, whose lists keep their storage (a planner builds one
// report per trial shot); every field is set anew.
void build_into(const TableSim& sim, const LogSnapshot& snap, bool is_break, ShotReport& rep);

// The ball id of a "ball <id> left the table: ..." text, -1 for any other text.
int ball_off_table(const std::string& error_text);

}  // namespace shot_report_builder

namespace Builder = shot_report_builder;

}  // namespace velk
