#pragma once
// The table messages two clients exchange in an online match, written from
// and checked against the local table and rules. The shooter is
// authoritative, but what arrives is still outside input: every number must
// be finite and in range, balls known and listed once, records consistent.
// A message that fails any check is dropped whole, with one console line.
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "game/rules/ruleset.h"
#include "game/rules/shot_result.h"
#include "physics/table_sim.h"
#include "physics/vec2.h"

namespace velk::match_message {

struct Shot {
    Vec2 dir;      // unit, table frame
    Vec2 offset;   // tip offset, metres on the ball face
    double v0 = 0.0;
    double elevation = 0.0;  // radians
};

struct CuePlace {
    Vec2 pos;
};

struct Aim {
    double angle = 0.0;
    double elevation_deg = 0.0;
    double time_left = 0.0;
};

struct BallEntry {
    int id = 0;
    double x = 0.0, y = 0.0;
    int state = 0;
};

struct State {
    std::vector<BallEntry> balls;  // in the message's order, states 1-3 read as 0
    std::unique_ptr<Ruleset> rules;  // the local ruleset's clone with the sent fields
    ShotResult result;               // "respot" emptied: the positions include the respots
};

// Who may send a code: the server (no sender) its own messages, the opponent
// the table messages; nobody anything else.
bool sender_allowed(int code, const std::string& sender, const std::string& opponent);

nlohmann::json write_shot(const Shot& shot);
nlohmann::json write_cue_place(Vec2 pos, bool break_drag);
nlohmann::json write_aim(const Aim& aim);
// Every ball, every rules field with "down", every result field and "turn".
nlohmann::json write_state(const TableSim& sim, const Ruleset& rules, const ShotResult& result,
                           const std::string& turn_user);

// Each read returns nothing, with the reason in `why`, for a message that
// must be dropped.
std::optional<Shot> read_shot(const nlohmann::json& payload, std::string* why = nullptr);
std::optional<CuePlace> read_cue_place(const nlohmann::json& payload, const TableLayout* table,
                                       std::string* why = nullptr);
std::optional<Aim> read_aim(const nlohmann::json& payload, double time_limit, std::string* why = nullptr);
std::optional<State> read_state(const nlohmann::json& payload, const TableSim& sim, const Ruleset& rules,
                                std::string* why = nullptr);

// Puts the balls where the state says, every one at rest (pocketed ones
// pocketed), and makes the ruleset the state's. The result is left to the
// caller to apply.
void apply_state(const State& state, TableSim& sim, Ruleset& rules);

}  // namespace velk::match_message
