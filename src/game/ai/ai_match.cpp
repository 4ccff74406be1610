/*
 * Plays a whole game between two planners without drawing: it picks the table, racks the balls,
 * then loops over shots until the rules end the game or the cap is reached. In each turn the
 * planner reads the simulation and the rules, the strike is simulated, and a report built from the
 * collision log goes to the rules, whose verdict drives respotting and statistics. The simulation
 * holds where the balls are, while the rules hold whose turn it is and the phase, so both must be
 * brought up to date before the next decision. Timing totals and error messages build up over
 * games; the shot log starts anew with each game played.
 */
#include "game/ai/ai_match.h"

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <numbers>
#include <optional>

#include "game/game_constants.h"
#include "game/random/rng.h"
#include "game/rules/ball_placement.h"
#include "game/rules/eight_ball_rules.h"
#include "game/rules/rules_factory.h"
#include "game/rules/shot_report_builder.h"
#include "game/snooker_geometry.h"
#include "physics/physics_constants.h"

namespace velk {

namespace {
constexpr double DEG = std::numbers::pi / 180.0;
constexpr double SHOT_STEP = 0.1;
// With the step above, a shot gets about 400 advances at most, so balls that never settle cannot
// hang the run.
constexpr double SHOT_LIMIT = 40.0;

bool is_pot_kind(CandidateKind k) {
    return k == CandidateKind::POT || k == CandidateKind::COMBO || k == CandidateKind::BANK;
}
}  // namespace

AiMatch::AiMatch() : layout(TableLayout::load_default()), clearance(CueClearance::load_default()) {}

// Shuffles the fourteen ids other than 8, then deals them row by row. At k = 2, j = 1 the 8 is
// placed without taking an id from the list, so fourteen ids fill fifteen places. Equal seeds give
// equal racks.
std::array<Vec2, 16> AiMatch::eight_ball_rack(int64_t match_seed) {
    std::array<int, 14> ids{};
    for (int i = 0, id = 1; id <= 15; ++id) {
        if (id != 8) ids[static_cast<size_t>(i++)] = id;
    }
    // Unsigned arithmetic, so large or negative seeds wrap in a defined way. Seed 5 gives 162.
    Rng rng(static_cast<uint64_t>(match_seed) * 31u + 7u);
    for (size_t i = ids.size() - 1; i >= 1; --i) {
        std::swap(ids[i], ids[static_cast<size_t>(rng.range_int(0, static_cast<int64_t>(i)))]);
    }
    // Scales the spacings below to the radius the physics uses.
    const double s = C::R / GC::BALL_MODEL_RADIUS;
    std::array<Vec2, 16> rack{};
    rack[0] = GC::HEAD_SPOT;
    size_t next = 0;
    for (int k = 0; k < 5; ++k) {
        for (int j = 0; j <= k; ++j) {
            const int id = (k == 2 && j == 1) ? 8 : ids[next++];
            // Each row is centred on y = 0: row k = 4 runs from +2 to -2 ball spacings, and the 8
            // lands exactly on the axis.
            rack[static_cast<size_t>(id)] = {GC::FOOT_SPOT.x + k * 0.0495 * s, (k / 2.0 - j) * 0.0572 * s};
        }
    }
    return rack;
}

// Also brings a pocketed ball back into play, by clearing its pocket and state. The ball takes the
// simulation's current time, and the cache is dropped because the ball moved outside the
// simulation's own steps.
void AiMatch::_place_at_rest(SimBall& ball, Vec2 pos) {
    ball.px = pos.x;
    ball.py = pos.y;
    ball.set_motion(0, 0, 0, 0, 0);
    ball.state = SimBall::STATIONARY;
    ball.pocket_index = -1;
    ball.time = sim.time;
    sim.invalidate_cache();
}

bool AiMatch::_use_table(std::string_view mode) {
    OwnTable* own = nullptr;
    std::string_view file;
    if (mode == GC::GAME_MODE_SNOOKER) {
        own = &_snooker;
        file = "scripts/game/snooker_layout.json";
    } else if (mode == GC::GAME_MODE_CAROM || mode == GC::GAME_MODE_CAROM3) {
        own = &_carom;
        file = "scripts/game/carom_layout.json";
    }
    if (!own) {
        _table = &layout;
        _clearance = &clearance;
        return !layout.segments.empty();
    }
    // Loaded at the first game that needs it and kept for later ones. After a failure the flag
    // stays false, so the next game tries again.
    if (!own->loaded) {
        const std::string path = std::string(VELK_RES_ROOT) + "/" + std::string(file);
        own->loaded = own->layout.load_json(path);
        own->clearance = CueClearance::load_default(path);
    }
    _table = &own->layout;
    _clearance = &own->clearance;
    return own->loaded;
}

// Starts from a fresh simulation, so nothing of the last game remains. Ids missing from the rack
// are still added, as pocketed, so looking them up finds a ball. Each branch adds ball 0, which
// lets play use the cue ball without a null check.
void AiMatch::_rack(std::string_view mode, int64_t match_seed) {
    sim = TableSim();
    sim.table = _table;
    if (mode == GC::GAME_MODE_8BALL) {
        const std::array<Vec2, 16> rack = eight_ball_rack(match_seed);
        for (int id = 1; id <= 15; ++id) sim.add_ball(id, rack[static_cast<size_t>(id)]);
        sim.add_ball(0, GC::HEAD_SPOT);
    } else if (mode == GC::GAME_MODE_SNOOKER) {
        // All 22 balls, the cue ball in the D where the rack puts it.
        const std::map<int, Vec2> rack = rules->initial_rack(match_seed);
        for (int id = 1; id <= 21; ++id) {
            const auto it = rack.find(id);
            SimBall& b = sim.add_ball(id, it != rack.end() ? it->second : Vec2{});
            if (it == rack.end()) b.state = SimBall::POCKETED;
        }
        const auto cue = rack.find(0);
        sim.add_ball(0, cue != rack.end() ? cue->second : Snooker::HEAD);
    } else {
        // 9-ball and the carom games: the pool ids from the rack, the others
        // pocketed; the carom rack also places the striker's ball.
        const std::map<int, Vec2> rack = rules->initial_rack(match_seed);
        for (int id = 1; id <= 15; ++id) {
            const auto it = rack.find(id);
            SimBall& b = sim.add_ball(id, it != rack.end() ? it->second : GC::FOOT_SPOT);
            if (it == rack.end()) b.state = SimBall::POCKETED;
        }
        const auto cue = rack.find(0);
        const bool carom = mode == GC::GAME_MODE_CAROM || mode == GC::GAME_MODE_CAROM3;
        sim.add_ball(0, carom && cue != rack.end() ? cue->second : GC::HEAD_SPOT);
    }
    sim.invalidate_cache();
}

void AiMatch::_respot(int id, std::string_view mode) {
    SimBall* b = sim.get_ball(id);
    if (!b) return;
    std::vector<Vec2> others;
    for (const SimBall& o : sim.balls) {
        // The ball being respotted must not block its own spot, and pocketed balls take up no
        // room.
        if (o.id != id && o.state != SimBall::POCKETED) others.push_back(o.pos());
    }
    // A snooker colour goes back to its own spot, searching up the table
    // from it when the spot is taken.
    const std::optional<Vec2> own = mode == GC::GAME_MODE_SNOOKER ? Snooker::spot(id) : std::nullopt;
    const Vec2 start = own ? *own : GC::FOOT_SPOT;
    _place_at_rest(*b, Placement::free_spot(start, {1.0, 0.0}, *_table, others));
}

AiMatchResult AiMatch::play(std::array<int, 2> diffs, int64_t match_seed, int shot_cap, std::string_view mode,
                            std::array<int, 2> call_levels) {
    rules = RulesFactory::create(mode);
    // From here on the mode is the one the rules object reports, not the string passed in.
    const std::string game = rules->game_mode();
    const bool eight = game == GC::GAME_MODE_8BALL;
    const bool carom = game == GC::GAME_MODE_CAROM || game == GC::GAME_MODE_CAROM3;
    rules->call_level = eight ? call_levels[0] : 0;
    AiMatchResult out;
    if (!_use_table(game)) {
        // The result then has zero shots, ended false and this reason.
        out.reason = NO_TABLE;
        error_msgs.push_back(fmt::format("{}: {}", game, out.reason));
        return out;
    }
    _rack(game, match_seed);
    rules->new_game(0);
    log.clear();

    const auto* eight_rules = dynamic_cast<const EightBallRules*>(rules.get());
    int64_t counter = 0;
    int last_shooter = -1;
    while (rules->phase != Phase::GAME_OVER && out.shots < shot_cap) {
        const int p = rules->current_player;
        // A visit is an unbroken run of shots by one player, so several pots in a row count as one
        // visit.
        if (p != last_shooter) {
            ++out.visits[static_cast<size_t>(p)];
            last_shooter = p;
        }
        if (eight) rules->call_level = call_levels[static_cast<size_t>(p)];
        // The difficulty also indexes the three-entry timing arrays, so it must stay within 0..2.
        const int diff = std::clamp(diffs[static_cast<size_t>(p)], 0, 2);

        const PlanContext ctx = ShotPlanner::make_ctx(
            sim, *rules, *_table, *_clearance, diff,
            static_cast<int64_t>(static_cast<uint64_t>(match_seed) * 7u + static_cast<uint64_t>(p)), counter);
        const auto t0 = std::chrono::steady_clock::now();
        const Decision d = planner.run_to_completion(ctx);
        // Total time and number of decisions per difficulty; their quotient is the mean time of a
        // decision.
        decision_ms[static_cast<size_t>(diff)] +=
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
        ++decision_n[static_cast<size_t>(diff)];
        worst_slice_us = std::max(worst_slice_us, planner.worst_slice_us);

        SimBall* cue = sim.get_ball(0);
        // The planner's cue position is used only when the ball may or must be placed; otherwise
        // the cue ball plays from where it lies. This comes before the elevation, which is worked
        // out from the ball's position.
        if (rules->ball_in_hand || rules->phase == Phase::BREAK || cue->state == SimBall::POCKETED) {
            _place_at_rest(*cue, d.cue_pos);
        }
        const double elevation =
            _clearance->min_elevation(cue->pos(), d.dir, d.offset, GC::ELEVATION_MAX_DEG * DEG).min;
        sim.log_collisions = true;
        // Taken before the strike, with collision logging already on, so the report can be built
        // from this shot alone.
        const LogSnapshot snap = Builder::snapshot(sim);
        // Read before apply_shot, as is the legality below, because judging the shot can change
        // the phase, the turn and what is legal.
        const bool is_break = rules->phase == Phase::BREAK;
        const bool planned_legal = d.target >= 1 && rules->is_legal_first_contact(d.target, p);
        if (!planned_legal) ++out.planned_illegal;

        sim.strike(0, d.dir, d.v0, d.offset, elevation);
        // Stops as soon as everything rests. At the limit the shot is judged as the table then
        // stands.
        for (double t = 0; sim.balls_moving() && t < SHOT_LIMIT; t += SHOT_STEP) sim.advance(SHOT_STEP);

        ShotReport report = Builder::build(sim, snap, is_break);
        report.called_pocket = rules->call_required(p) ? d.call : std::string();
        if (eight && rules->call_kind(p) == Ruleset::CALL_BALL) report.called_ball = d.target;
        const ShotResult result = rules->apply_shot(report);
        const bool scratch = result.has_foul(Ruleset::FOUL_SCRATCH);

        // Only attempts to pot are recorded here; every shot goes into the log further down.
        if (is_pot_kind(d.kind)) {
            AiAttempt a;
            a.p = p;
            a.diff = diff;
            a.kind = d.kind;
            a.cut = d.feat.cut;
            a.d1 = d.feat.d1;
            a.d2 = d.feat.d2;
            a.sigma = d.sigma_deg;
            a.err = d.err_deg;
            a.p_est = d.p_est;
            a.score = d.score;
            // Tells whether the target went in, even on a foul; legal is kept separately.
            a.ok = std::find(result.scored.begin(), result.scored.end(), d.target) != result.scored.end();
            a.legal = result.legal;
            a.scratch = scratch;
            a.call_status = result.call_status;
            out.attempts.push_back(std::move(a));
        }
        // Records the visit in which a player's group was first cleared; the -1 test keeps later
        // shots from overwriting it. Someone who clears it during a third visit gets 3. Other
        // modes have no EightBallRules, so the pointer is null and this is skipped.
        if (eight_rules && out.cleared_at[static_cast<size_t>(p)] == -1 && rules->phase != Phase::GAME_OVER &&
            eight_rules->group_cleared(p)) {
            out.cleared_at[static_cast<size_t>(p)] = out.visits[static_cast<size_t>(p)];
        }

        // One at a time, so each replaced ball is an obstacle for the next. This also comes before
        // the carom swap, which must exchange final positions.
        for (int id : result.respot) _respot(id, game);
        // The striker always plays ball 0: the two cue balls change places
        // when the turn passes.
        if (carom && rules->current_player != p && rules->phase != Phase::GAME_OVER) {
            SimBall* a = sim.get_ball(0);
            SimBall* b = sim.get_ball(1);
            if (a && b) {
                // Both positions are copied first, since placing the first ball overwrites its
                // own.
                const Vec2 pa = a->pos(), pb = b->pos();
                _place_at_rest(*a, pb);
                _place_at_rest(*b, pa);
            }
        }

        int counted = 0;
        for (int id : result.scored) {
            // A ball that returns to the table does not count as cleared.
            if (std::find(result.respot.begin(), result.respot.end(), id) != result.respot.end()) continue;
            const bool counts =
                !eight || rules->group_of(p) == 0 || id == 8 || rules->scoring_class(id, p) > 0;
            if (counts) ++counted;
        }
        if (result.legal) {
            out.own[static_cast<size_t>(p)] += counted;
            out.balls_by[static_cast<size_t>(p)] += counted;
        } else {
            ++out.fouls[static_cast<size_t>(p)];
            // The planned first contact was legal, yet the shot as played was not.
            if (planned_legal) ++out.noise_fouls;
        }

        AiShotLogEntry e;
        e.p = result.shooter;
        e.kind = d.kind;
        e.target = d.target;
        e.pocket = d.pocket;
        e.legal = result.legal;
        e.scored = result.scored;
        e.fouls = result.fouls;
        e.planned_legal = planned_legal;
        e.err_deg = d.err_deg;
        e.sigma_deg = d.sigma_deg;
        e.v0 = d.v0;
        e.call = d.call;
        e.feat = d.feat;
        e.p_est = d.p_est;
        e.continues = result.continues;
        e.scratch = scratch;
        log.push_back(std::move(e));

        for (const std::string& text : sim.errors) {
            // Counts messages, not shots, so one shot can add several. The Turkish words in the
            // text mean shot, player and target, and the shot number starts at 0.
            ++out.illegal_states;
            error_msgs.push_back(fmt::format("vurus {} (oyuncu {}, {}, hedef {}): {}", out.shots, p,
                                             kind_name(d.kind), d.target, text));
        }
        // Emptied so that the next shot does not report these again.
        sim.errors.clear();
        ++counter;
        ++out.shots;
    }
    // False when the shot cap stopped the game, which tells an unfinished game from a decided one.
    out.ended = rules->phase == Phase::GAME_OVER;
    out.winner = rules->winner;
    out.reason = rules->game_over_reason;
    return out;
}

}  // namespace velk
