#pragma once
// A seat of an online table played by the computer planner's strokes through
// the shot input, and the table's bits to compare two tables with.
#include <fmt/format.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "game/ai/ai_player.h"
#include "game/ai/shot_planner.h"
#include "game/coords.h"
#include "game/game_constants.h"
#include "game/input/shot_input.h"
#include "game/match/match_controller.h"
#include "game/rules/ruleset.h"
#include "game/scene/game_table.h"
#include "game/table/table_view.h"
#include "online/match_message.h"

namespace velk::testing {

// Every ball's position bits and the rules' fields of one table.
struct TableShot {
    std::vector<double> xy;
    std::vector<int> states;
    nlohmann::json rules;
};

inline TableShot snapshot(GameTable* g) {
    TableShot s;
    const TableSim& sim = *g->view->sim;
    for (const SimBall& b : sim.balls) {
        s.xy.push_back(b.px);
        s.xy.push_back(b.py);
        s.states.push_back(int(b.state));
    }
    MatchController* ctl = g->parts.match_ctl;
    s.rules = match_message::write_state(sim, *ctl->rules, ctl->last_result.value_or(ShotResult{}), "")["rules"];
    return s;
}

inline bool same_bits(const TableShot& a, const TableShot& b) {
    return a.xy.size() == b.xy.size() && std::memcmp(a.xy.data(), b.xy.data(), a.xy.size() * sizeof(double)) == 0 &&
           a.states == b.states;
}

// One text line of the table: each position's bits in hex, each ball down
// (P) or on the table (T) and the rules' fields; two tables print the same
// line only when bit-equal. The state carries no motion: a ball still
// spinning in place on the shooter's table stands still on the other.
inline std::string digest(const TableShot& s) {
    std::string out;
    for (double v : s.xy) {
        uint64_t bits = 0;
        std::memcpy(&bits, &v, sizeof bits);
        out += fmt::format("{:016x}", bits);
    }
    out += " ";
    for (int st : s.states) out += st == SimBall::POCKETED ? 'P' : 'T';
    return out + " " + s.rules.dump();
}

// The computer planner's stroke for the turn in hand (difficulty 2), played
// through the shot input; `reset` after each result.
struct PlannerSeat {
    std::optional<Decision> plan;
    int64_t counter = 0;
    bool fired = false;

    void reset() {
        plan.reset();
        fired = false;
    }
    // Places the cue ball or fires the stroke when the table waits for it.
    void play(GameTable* game) {
        if (fired || game->input->ai_locked) return;
        MatchController* ctl = game->parts.match_ctl;
        TableView* view = game->view;
        if (!ctl || ctl->rules->phase == Phase::GAME_OVER) return;
        const bool placing = view->state == TableView::State::PLACING && ctl->placing;
        if (!placing && !view->is_aiming()) return;
        if (!plan) {
            ShotPlanner planner;
            plan = planner.run_to_completion(ShotPlanner::make_ctx(*view->sim, *ctl->rules, view->layout,
                                                                   game->parts.ai->_clearance, 2, 17, ++counter));
        }
        if (placing) {
            ctl->set_ghost_pos(plan->cue_pos);
            if (!ctl->confirm_placement()) ctl->auto_place();
            return;
        }
        ShotInput* in = game->input;
        game->spin->set_spin_offset(plan->offset);
        in->aim_angle = plan->aim_angle;
        in->power = std::max(plan->power, GC::MIN_POWER);
        in->_release();
        // Refused (a call the planner did not make): strike as the planner said.
        if (view->state != TableView::State::STRIKING)
            view->strike_cue(Coords::vec_to_scene(plan->dir), plan->v0, plan->offset);
        fired = true;
    }
};

}  // namespace velk::testing
