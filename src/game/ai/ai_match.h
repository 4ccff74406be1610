#pragma once
// Headless computer-versus-computer games: the planner
// decides every shot as in a match, the shot is simulated to rest and judged,
// and the game's statistics are returned. Used to measure the computer.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "game/ai/shot_planner.h"
#include "game/cue_clearance.h"
#include "game/rules/ruleset.h"
#include "physics/table_layout.h"
#include "physics/table_sim.h"

namespace velk {

struct AiShotLogEntry {
    int p = 0;
    CandidateKind kind = CandidateKind::POT;
    int target = -1;
    std::string pocket;
    bool legal = false;
    std::vector<int> scored;
    std::vector<std::string> fouls;
    bool planned_legal = false;
    double err_deg = 0, sigma_deg = 0, v0 = 0;
    std::string call;
    ShotFeatures feat;
    double p_est = -1;
    bool continues = false;
    bool scratch = false;
};

struct AiAttempt {
    int p = 0;
    int diff = 0;
    CandidateKind kind = CandidateKind::POT;
    double cut = 0, d1 = 0, d2 = 0;
    double sigma = 0, err = 0, p_est = 0, score = 0;
    bool ok = false;
    bool legal = false;
    bool scratch = false;
    std::string call_status;
};

struct AiMatchResult {
    bool ended = false;
    int winner = -1;
    std::string reason;
    int shots = 0;
    std::array<int, 2> visits{0, 0};
    std::array<int, 2> own{0, 0};
    std::array<int, 2> fouls{0, 0};
    int illegal_states = 0;
    int planned_illegal = 0;
    int noise_fouls = 0;
    std::array<int, 2> cleared_at{-1, -1};
    std::array<int, 2> balls_by{0, 0};
    std::vector<AiAttempt> attempts;
};

class AiMatch {
public:
    TableLayout layout;
    CueClearance clearance;
    TableSim sim;
    std::unique_ptr<Ruleset> rules;
    ShotPlanner planner;
    std::vector<AiShotLogEntry> log;
    // Kept over every game of this runner.
    std::array<double, 3> decision_ms{0, 0, 0};
    std::array<int32_t, 3> decision_n{0, 0, 0};
    int64_t worst_slice_us = 0;
    std::vector<std::string> error_msgs;

    // The reason of a game that could not start: its table did not load.
    static constexpr std::string_view NO_TABLE = "the table layout could not be loaded";

    // Loads the default pool layout and its cue-clearance model.
    AiMatch();

    // diffs: difficulty of player 0 and 1; call_levels: 8-ball called-shot
    // level per player (ignored in other modes).
    AiMatchResult play(std::array<int, 2> diffs, int64_t match_seed, int shot_cap = 80,
                       std::string_view mode = "8ball", std::array<int, 2> call_levels = {0, 0});

    // The 8-ball triangle of the runner: the 8 in the middle of the third
    // row, the other fourteen ids shuffled by the seed. Index = ball id.
    static std::array<Vec2, 16> eight_ball_rack(int64_t match_seed);

    // The table the current game is played on: the pool table for 8-ball and
    // 9-ball, the snooker and carom tables for their games.
    const TableLayout& table() const { return *_table; }

private:
    struct OwnTable {
        TableLayout layout;
        CueClearance clearance;
        bool loaded = false;
    };
    // Points the runner at the mode's table; false when its layout could not be loaded.
    bool _use_table(std::string_view mode);
    void _rack(std::string_view mode, int64_t match_seed);
    void _respot(int id, std::string_view mode);
    void _place_at_rest(SimBall& ball, Vec2 pos);

    OwnTable _snooker, _carom;
    const TableLayout* _table = &layout;
    const CueClearance* _clearance = &clearance;
};

}  // namespace velk
