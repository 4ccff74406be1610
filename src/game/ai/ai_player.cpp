/*
 * Drives one computer-controlled seat through a turn as a state machine that moves on once per
 * frame. From IDLE, a turn starts when the table accepts it, then passes through THINKING, an
 * optional PLACING, AIMING, HOLD and PULL to WAIT, where the applied result or a refused release
 * brings it back to IDLE. The planner's decision is copied once and feeds the later steps, which
 * share one step timer that is zeroed at each hand-over. Pretend aims and small corrections are a
 * list of timed segments whose last entry is the real aim. Random choices come from generators
 * reseeded from the match seed and shot counter, so the same pair gives the same choices.
 */
#include "game/ai/ai_player.h"

#include <algorithm>
#include <cmath>
#include <fmt/format.h>
#include <numbers>

#include "engine/core/clock.h"
#include "engine/core/error_log.h"
#include "engine/core/switches.h"
#include "game/aim/aim_helper.h"
#include "game/ai/ai_skill.h"
#include "game/call/pocket_call.h"
#include "game/chalk/chalk_controller.h"
#include "game/chalk/chalk_state.h"
#include "game/game_constants.h"
#include "game/input/shot_input.h"
#include "game/match/match_controller.h"
#include "game/quality/quality_manager.h"
#include "game/rules/ruleset.h"
#include "game/rules/snooker_rules.h"
#include "game/scene/game_scene.h"
#include "game/table/table_view.h"
#include "game/ui/spin_selector.h"

namespace velk {

namespace {

constexpr double PI = std::numbers::pi;
constexpr double DEG = PI / 180.0;

double lerp(double a, double b, double t) { return a + (b - a) * t; }
Vec2 lerp(Vec2 a, Vec2 b, double t) { return a + (b - a) * t; }

// Seed offsets of the driver's four generators.
constexpr int K_THINK = 977, K_HOVER = 4243, K_THEATRE = 6151, K_NINE = 7919;

}  // namespace

// --- pretend-aim targets ---------------------------------------------------

std::vector<FakeTargets::Entry> FakeTargets::pool(Vec2 cue, const Balls& balls, int real_target,
                                                  const std::vector<int>& legal, const std::vector<Vec2>& pockets) {
    // An empty legal list means every ball counts as legal, so the second pass below then adds
    // nothing.
    auto is_legal = [&](int id) { return legal.empty() || std::find(legal.begin(), legal.end(), id) != legal.end(); };
    std::vector<Entry> out;
    // Two passes put the legal balls ahead of the others while keeping the input order inside each
    // group. This order feeds the seeded shuffle in pick, so changing it changes which angles a
    // given seed yields.
    for (int pass = 0; pass < 2; ++pass)
        for (const auto& [id, p] : balls) {
            // A ball sitting on the cue position has no usable direction, so it is left out along
            // with the real target.
            if (id == real_target || (p - cue).length() < 0.001) continue;
            if (is_legal(id) != (pass == 0)) continue;
            out.push_back({std::atan2(p.y - cue.y, p.x - cue.x), "ball", id});
        }
    for (size_t i = 0; i < pockets.size(); ++i) {
        const Vec2 d = pockets[i] - cue;
        // For a pocket the id is its index in the given list. It can equal a ball id, so readers
        // must check kind first.
        if (d.length() > 0.001) out.push_back({std::atan2(d.y, d.x), "pocket", int(i)});
    }
    return out;
}

bool FakeTargets::shaft_overlaps(Vec2 cue, double angle, const Balls& balls) {
    // The shaft lies behind the cue ball, opposite to the aim, so an angle is rejected for balls
    // near the player's side of the shot and not for balls in front.
    const Vec2 back{-std::cos(angle), -std::sin(angle)};
    const Vec2 tip = cue + back * (C::R + GC::AI_FAKE_TIP_GAP);
    for (const auto& [id, q] : balls) {
        // Projects the ball onto the shaft axis and clamps to its ends, which gives the nearest
        // point of the shaft. A ball ahead of the tip gets s = 0 and is measured against the tip
        // itself.
        const double s = std::clamp((q - tip).dot(back), 0.0, GC::AI_FAKE_SHAFT_LEN);
        const Vec2 at = tip + back * s;
        // The shaft is a taper: the radius runs linearly from the tip value at s = 0 to the butt
        // value at full length.
        const double r = GC::AI_FAKE_SHAFT_R_TIP + (GC::AI_FAKE_SHAFT_R_BUTT - GC::AI_FAKE_SHAFT_R_TIP) * s / GC::AI_FAKE_SHAFT_LEN;
        if ((q - at).length() < C::R + r + GC::AI_FAKE_SHAFT_MARGIN) return true;
    }
    return false;
}

// Filters the pool by angular distance from the real aim and by shaft clearance, then takes angles
// greedily from the shuffled preferred tier before the other one. It may return fewer than n
// angles, or none, when the table offers too few that are far enough apart.
std::vector<double> FakeTargets::pick(Vec2 cue, double real_angle, const Balls& balls, int real_target,
                                      const std::vector<int>& legal, const std::vector<Vec2>& pockets, int n, Rng& rng) {
    auto is_legal = [&](int id) { return legal.empty() || std::find(legal.begin(), legal.end(), id) != legal.end(); };
    std::vector<double> first, second;
    for (const Entry& e : pool(cue, balls, real_target, legal, pockets)) {
        const double off = std::abs(AIPlayer::wrap(e.angle - real_angle));
        // Too close to the real angle would not read as another aim, and too far would need a wide
        // swing, so only the band between the two limits is kept.
        if (off < GC::AI_FAKE_MIN_DEG * DEG || off > GC::AI_FAKE_MAX_DEG * DEG) continue;
        if (shaft_overlaps(cue, e.angle, balls)) continue;
        (e.kind == "pocket" || is_legal(e.id) ? first : second).push_back(e.angle);
    }
    auto shuffle = [&rng](std::vector<double>& v) {
        // Fisher-Yates from the back: with three entries, i takes 2 and then 1, swapping with a
        // slot in 0..2 and then 0..1. The test happens before the decrement, so an empty vector
        // ends at once.
        for (size_t i = v.size(); i-- > 1;) std::swap(v[i], v[rng.next_u32() % (i + 1)]);
    };
    shuffle(first);
    shuffle(second);
    std::vector<double> taken;
    for (const auto* tier : {&first, &second})
        for (double a : *tier) {
            // This leaves only the inner loop, but the same test stops the second tier at its
            // first entry.
            if (int(taken.size()) >= n) break;
            const bool apart = std::all_of(taken.begin(), taken.end(), [a](double t) {
                return std::abs(AIPlayer::wrap(a - t)) >= GC::AI_FAKE_SEP_DEG * DEG;
            });
            if (apart) taken.push_back(a);
        }
    return taken;
}

// --- the driver ------------------------------------------------------------

double AIPlayer::smoothstep(double f) {
    // The clamp lets callers pass elapsed / duration beyond 1 and still get exactly the end value.
    // For f = 0.25 the result is 0.0625 * 2.5 = 0.15625.
    f = std::clamp(f, 0.0, 1.0);
    return f * f * (3 - 2 * f);
}

// Maps an angle to [-PI, PI). For example 1.5 PI becomes 2.5 PI after the shift, 0.5 PI after fmod
// and -0.5 PI at the end; an input of exactly PI comes out as -PI.
double AIPlayer::wrap(double a) {
    a = std::fmod(a + PI, 2 * PI);
    // fmod keeps the sign of its first argument, so negative remainders need one more turn.
    if (a < 0) a += 2 * PI;
    return a - PI;
}

Vec2 AIPlayer::hover_at(double h) {
    const double P = GC::AI_BIH_HOVER_PERIOD;
    // Bends the clock with a slow sine so that the motion does not run at an even pace.
    const double u = h + 0.35 * std::sin(2 * PI * h / (1.7 * P));
    // The weights 0.6 and 0.4 add up to 1, so each axis stays within plus or minus the amplitude.
    // The differing periods and phases keep x and y from moving in step.
    const double x = 0.6 * std::sin(2 * PI * u / P) + 0.4 * std::sin(2 * PI * u / (0.37 * P) + 1.3);
    const double y = 0.6 * std::sin(2 * PI * u / (1.3 * P) + 0.8) + 0.4 * std::sin(2 * PI * u / (0.45 * P) + 2.1);
    return Vec2{x, y} * GC::AI_BIH_HOVER_AMP;
}

AIPlayer::AIPlayer() : Node("AIPlayer") {
    enabled = GC::AI_ENABLED_DEFAULT;
    slot = GC::AI_SLOT;
    difficulty = GC::AI_DIFFICULTY_DEFAULT;
    // One switch turns off both the pretend aiming and the visible hand, whatever the constants
    // say.
    const bool off = Switches::has("ai_theatre_off");
    theatre_enabled = GC::AI_AIM_THEATRE && !off;
    hand_enabled = GC::AI_HAND_VISIBLE && !off;
    planner = std::make_unique<ShotPlanner>();
}

AIPlayer::~AIPlayer() = default;

int64_t AIPlayer::draw_seed() { return static_cast<int64_t>(static_cast<uint64_t>(unix_msec()) ^ monotonic_usec()); }

int64_t AIPlayer::now_us() const { return clock_us ? clock_us() : static_cast<int64_t>(monotonic_usec()); }

void AIPlayer::reseed(Rng& rng, int k) const {
    // The offset k separates the generators: on shot 5 the think stream mixes 982 and the hover
    // stream 4248. The closest two offsets are 1768 apart, so no two streams share an input until
    // a match has run that many shots.
    rng.reseed(static_cast<uint64_t>(ChalkState::_mix(match_seed, shot_counter + k)));
}

void AIPlayer::setup(GameScene* game, TableView* view, ShotInput* input, SpinSelector* spin, MatchController* ctl,
                     ChalkController* chalk) {
    _game = game;
    _view = view;
    _input = input;
    _spin = spin;
    _ctl = ctl;
    _chalk = chalk;
    match_seed = draw_seed();
    // Without an enabled controller no signal is connected, and advance returns early on the same
    // condition.
    if (!_ctl || !_ctl->enabled()) return;
    _ctl->result_applied.connect(this, [this](const ShotResult& r) { on_result(r); });
    _ctl->new_game_started.connect(this, [this] { on_new_game(); });
    // Only this signal proves that a release became a shot; check_refused reads the flag on a
    // later frame.
    if (_view) _view->shot_fired.connect(this, [this](const ShotRecord&) { _fired = true; });
    apply_config();
}

void AIPlayer::apply_config() {
    if (_game) _game->set_player_human(slot, !enabled);
    config_changed.emit();
}

void AIPlayer::set_enabled(bool v) {
    if (v == enabled) return;
    enabled = v;
    // The turn is abandoned before the seat goes back to human control, so no half-finished aim or
    // hand is left behind.
    if (!v) cancel();
    apply_config();
}

void AIPlayer::set_difficulty(int d) {
    // The difficulty indexes three-element arrays throughout the driver, so it must stay within
    // 0..2.
    difficulty = std::clamp(d, 0, 2);
    apply_config();
}

bool AIPlayer::is_ai_turn() const {
    if (!enabled || !_ctl || !_ctl->enabled() || !_ctl->rules) return false;
    return _ctl->rules->phase != Phase::GAME_OVER && _ctl->rules->current_player == slot;
}

bool AIPlayer::online() const {
    const Node* root = dynamic_cast<const Node*>(_game);
    return root && root->get_node_or_null("OnlineGame") != nullptr;
}

void AIPlayer::set_thinking(bool on) {
    // Listeners hear about changes only, which lets cancel and on_result call this without
    // checking the state.
    if (on == _thinking_sent) return;
    _thinking_sent = on;
    thinking_changed.emit(on);
}

void AIPlayer::aim_line(bool on, double alpha) {
    if (auto* g = _game ? dynamic_cast<AimHelper*>(_game->aim_helper()) : nullptr) {
        g->theatre_on = on;
        g->theatre_alpha = alpha;
    }
}

// Clears what the placing and aiming steps leave behind: flags, segment list, aim line, hand and
// pending release. It leaves the state, planner and refusal count alone, so callers handle those
// themselves.
void AIPlayer::end_sequences() {
    break_slide = bih_turn = aim_direct = nine_direct = false;
    bih_phase.clear();
    theatre_active = false;
    theatre_plan.clear();
    theatre_locked = false;
    aim_line(false, 1.0);
    // The controller's own flag is tested too, because during ball-in-hand thinking the hand is
    // shown while hand_phase is still 0.
    if (hand_phase != 0 || (_ctl && _ctl->ai_hand_active)) {
        hand_phase = 0;
        if (_ctl) {
            _ctl->ai_hand_hover = {};
            _ctl->set_ai_hand(false, false);
        }
    }
    _released = false;
}

// Drops the turn from whichever state it is in and hands the input back. It deliberately leaves
// the refusal count alone, since check_refused cancels between attempts and still needs the tally.
void AIPlayer::cancel() {
    // Must be read before the state is reset below, since it decides whether the shot input has a
    // stroke to cancel.
    const bool was_aiming = state == S::AIMING || state == S::HOLD || state == S::PULL;
    state = S::IDLE;
    end_sequences();
    planner = std::make_unique<ShotPlanner>();
    set_thinking(false);
    // Only a call that the computer opened is cleared; one owned by someone else stays.
    if (_game)
        if (auto* aid = dynamic_cast<PocketCall*>(_game->pocket_call()); aid && aid->bot_owned) aid->clear();
    if (_input) {
        if (was_aiming) _input->cancel_for_chalk();
        _input->set_ai_turn(false);
    }
}

void AIPlayer::on_result(const ShotResult&) {
    state = S::IDLE;
    end_sequences();
    planner = std::make_unique<ShotPlanner>();
    set_thinking(false);
    refusals = 0;
    if (_ctl && _ctl->rules && _ctl->rules->phase == Phase::GAME_OVER) {
        cancel();
        return;
    }
    // The input learns at once whether the computer plays next, before the following frame starts
    // the turn.
    if (_input) _input->set_ai_turn(is_ai_turn());
}

void AIPlayer::on_new_game() {
    cancel();
    // A new seed together with a zeroed counter gives the new match its own random streams.
    match_seed = draw_seed();
    shot_counter = 0;
    refusals = 0;
}

bool AIPlayer::can_start() const {
    if (!is_ai_turn() || !_view || !_input) return false;
    if (_game && _game->intro_active()) return false;
    if (_chalk && _chalk->chalking) return false;
    // PLACING counts as ready because thinking also runs while the cue ball is still in hand.
    return _view->state == TableView::State::AIMING || _view->state == TableView::State::PLACING;
}

void AIPlayer::advance(double dt) {
    if (!enabled || !_ctl || !_ctl->enabled()) return;
    switch (state) {
        case S::IDLE:
            if (can_start()) start_turn();
            break;
        case S::THINKING:
            think(dt);
            break;
        case S::PLACING:
            if (break_slide)
                slide(dt);
            else
                place(dt);
            break;
        case S::AIMING:
            aim(dt);
            break;
        case S::HOLD:
            _t += dt;
            if (_t >= GC::AI_HOLD_TIME) {
                // The input is locked before the pull starts, so the angle reached in AIMING is
                // the one the stroke uses.
                _input->locked = true;
                _t = 0.0;
                state = S::PULL;
            }
            break;
        case S::PULL:
            pull(dt);
            break;
        case S::WAIT:
            check_refused();
            break;
    }
}

// Prepares a whole turn: a fresh planner with a context built from the current table and rules,
// reseeded generators, and cleared timers and statistics. The view and input pointers are used
// unchecked because can_start has already tested them.
void AIPlayer::start_turn() {
    _input->set_ai_turn(true);
    if (_chalk) _chalk->state.chalk(slot);
    planner = std::make_unique<ShotPlanner>();
    if (clock_us) planner->clock_us = clock_us;
    planner->begin(ShotPlanner::make_ctx(*_view->sim, *_ctl->rules, _view->layout, _clearance, difficulty,
                                         match_seed + slot, shot_counter));
    reseed(_think_rng, K_THINK);
    // A provisional time only: think replaces it once the plan shows how hard the shot is.
    // Ball-in-hand turns overwrite it below with a fixed time instead.
    think_target = _think_rng.range(THINK_MIN[size_t(difficulty)], THINK_MAX[size_t(difficulty)]);
    _call_timer = 0.0;
    _call_count = 0;
    reseed(_hover_rng, K_HOVER);
    auto* aid = dynamic_cast<PocketCall*>(_game ? _game->pocket_call() : nullptr);
    if (aid && _ctl->rules->call_required(slot)) aid->bot_begin();
    think_elapsed = 0.0;
    frames_thinking = 0;
    think_frame_us_sum = think_frame_us_worst = 0;
    slices_over_budget = 0;
    _largest_unit = 0.0;
    _plan_timed = false;
    state = S::THINKING;
    set_thinking(true);
    // Remembered for the whole turn, because the table has left PLACING by the time aim_start
    // picks the aiming style.
    bih_turn = GC::AI_BIH_SEQUENCE && hand_enabled && _view->state == TableView::State::PLACING;
    _hover_t = 0.0;
    if (bih_turn) {
        think_target = GC::AI_BIH_THINK_TIME[size_t(difficulty)];
        bih_phase = "think";
        _ctl->set_ai_hand(true, false);
    }
}

void AIPlayer::think(double dt) {
    auto* aid = dynamic_cast<PocketCall*>(_game ? _game->pocket_call() : nullptr);
    if (aid && _ctl->rules->call_required(slot)) {
        _call_timer += dt;
        // Shows a few candidate choices while thinking, limited in number. They draw from the
        // hover generator, so the think generator's sequence does not depend on how many were
        // shown.
        if (_call_timer >= GC::CALL_BOT_HOVER_STEP && _call_count < GC::CALL_BOT_HOVER_MAX) {
            _call_timer = 0.0;
            ++_call_count;
            if (aid->kind() == "ball") {
                const std::vector<int> c = aid->candidates();
                if (!c.empty()) aid->set_bot_ball(c[_hover_rng.next_u32() % c.size()]);
            } else {
                const std::vector<std::string> names = aid->pocket_names();
                if (!names.empty()) aid->set_bot_hover(names[_hover_rng.next_u32() % names.size()]);
            }
        }
    }
    think_elapsed += dt;
    if (bih_turn) {
        _hover_t += dt;
        _ctl->ai_hand_hover = hover_at(_hover_t);
    }
    // Runs one slice of planning per frame and records its cost. A slice counts as over budget
    // only beyond the budget plus the largest unit estimate so far, since a unit of work that has
    // begun may run past the limit.
    if (!planner->is_done()) {
        const int64_t budget = QualityManager::ai_budget_usec();
        const int64_t t0 = now_us();
        planner->step(budget);
        const int64_t cost = now_us() - t0;
        ++frames_thinking;
        think_frame_us_sum += cost;
        think_frame_us_worst = std::max(think_frame_us_worst, cost);
        _largest_unit = std::max(_largest_unit, planner->unit_estimate_us());
        if (double(cost) > double(budget) + _largest_unit) ++slices_over_budget;
        // The cap counts frame time, not planner time. The check that follows sees a forced finish
        // in the same frame.
        if (think_elapsed >= GC::AI_PLAN_HARD_CAP_SEC && !planner->is_done()) planner->force_finish();
    }
    // Runs once per turn, or the random factor would be drawn again each frame and the target
    // would keep moving.
    if (planner->is_done() && !_plan_timed) {
        _plan_timed = true;
        if (!bih_turn) {
            const double lo = THINK_MIN[size_t(difficulty)], hi = THINK_MAX[size_t(difficulty)];
            const double u = _think_rng.range(0.92, 1.08);
            // At difficulty 1 a hardness of 0.5 gives 1.85 s, varied to between about 1.70 and
            // 2.00 s. A hardness of 1 with factor 1.08 would give 2.7 s and is clamped to 2.5 s.
            think_target = std::clamp(lerp(lo, hi, planner->decision.hard) * u, lo, hi);
        }
    }
    // Both conditions must hold: a quick plan still waits for its thinking time, and a slow one
    // stretches it.
    if (planner->is_done() && think_elapsed >= think_target) {
        last_think_seconds = think_elapsed;
        plan_ready();
    }
}

void AIPlayer::plan_ready() {
    // Copied because later steps read it long after the planner may have been replaced.
    decision = planner->decision;
    Ruleset& rules = *_ctl->rules;
    if (_ctl->game_mode == "snooker")
        if (auto* sr = dynamic_cast<SnookerRules*>(&rules); sr && sr->needs_color()) {
            // The colour must be named before the aim is built, since the pretend aims ask the
            // rules for the legal first contacts.
            sr->nominate_color(decision.target);
            if (_game) _game->refresh_targets();
        }
    set_thinking(false);
    auto* aid = dynamic_cast<PocketCall*>(_game ? _game->pocket_call() : nullptr);
    if (aid && rules.call_required(slot)) {
        if (aid->kind() == "ball")
            aid->bot_call_ball(decision.target);
        else
            aid->bot_call(decision.call);
    }
    _t = 0.0;
    const SimBall* cue = _view->sim ? _view->sim->get_ball(0) : nullptr;
    const bool pool_break = rules.is_break_shot() && (_ctl->game_mode == "9ball" || _ctl->game_mode == "8ball");
    // Three ways on: carry the ball in hand, slide the cue ball to the planned break spot, or aim
    // at once. A break already within 0.0001 of its spot takes the last one.
    if (_view->state == TableView::State::PLACING) {
        state = S::PLACING;
        _place_from = _ctl->ghost_pos();
        _place_to = decision.cue_pos;
        bih_phase = "place";
        hand_move_time = GC::AI_HAND_MOVE_TIME;
        if (hand_enabled) {
            hand_phase = 1;
            _ctl->set_ai_hand(true, true);
        }
    } else if (pool_break && cue && (cue->pos() - decision.cue_pos).length() > 0.0001) {
        // The 8-ball break is planned from a spot of its own too: slide there as in 9-ball.
        state = S::PLACING;
        break_slide = true;
        _place_from = cue->pos();
        _place_to = decision.cue_pos;
    } else {
        aim_start();
    }
}

void AIPlayer::place(double dt) {
    _t += dt;
    // Fades the hover offset independently of frame rate: after 0.25 s about a tenth of it is
    // left, so the hand settles onto its path without a jump.
    _ctl->ai_hand_hover = _ctl->ai_hand_hover * std::exp(-9.0 * dt);
    if (!hand_enabled || hand_phase == 0) {
        _ctl->ghost = lerp(_place_from, _place_to, smoothstep(_t / GC::AI_PLACE_TIME));
        _ctl->_refresh_ghost();
        // Without the hand there is no drop phase, so a fixed time ends the placement.
        if (_t >= 0.75) finish_placement();
    } else if (hand_phase == 1) {
        _ctl->ghost = lerp(_place_from, _place_to, smoothstep(_t / GC::AI_HAND_MOVE_TIME));
        _ctl->_refresh_ghost();
        // Phase 1 carries the ball and phase 2 lets go of it. The timer restarts here so that the
        // drop gets its full time.
        if (_t >= GC::AI_HAND_MOVE_TIME) {
            _ctl->ghost = _place_to;
            hand_phase = 2;
            _ctl->set_ai_hand(true, false);
            _t = 0.0;
        }
    } else if (_t >= GC::AI_HAND_DROP_TIME) {
        finish_placement();
    }
}

void AIPlayer::finish_placement() {
    _ctl->ghost = _place_to;
    hand_phase = 0;
    _ctl->ai_hand_hover = {};
    _ctl->set_ai_hand(false, false);
    // If the controller rejects the planned spot, it places the ball itself, so the turn can go
    // on.
    if (!_ctl->confirm_placement()) _ctl->auto_place();
    aim_start();
}

void AIPlayer::slide(double dt) {
    _t += dt;
    const double T = _ctl->game_mode == "9ball" ? GC::AI_PLACE_TIME : BREAK_SLIDE_TIME;
    if (_t >= T) {
        // The last step uses the exact planned spot, because the aim angle was worked out from
        // there and not from an interpolated point.
        _view->revive_ball(0, _place_to);
        break_slide = false;
        aim_start();
        return;
    }
    _view->revive_ball(0, lerp(_place_from, _place_to, smoothstep(_t / T)));
}

void AIPlayer::aim_start() {
    _a0 = _input->aim_angle;
    _delta = wrap(decision.aim_angle - _a0);
    // Kept unwrapped so that the turn takes the short way. From 3.0 to -3.0 the delta is about
    // +0.283 and the end 3.283, instead of a swing back through 6 radians.
    _a1 = _a0 + _delta;
    const SkillParams& sp = AiSkill::params(difficulty);
    const double pace = lerp(sp.pace_min, sp.pace_max, decision.hard);
    const double turn = std::abs(_delta) / PI;
    if (_spin) _spin->set_spin_offset(decision.offset);
    _input->elevation_deg = 0.0;
    state = S::AIMING;
    aim_direct = bih_turn;
    nine_direct = false;
    _t = 0.0;
    // Nine-ball takes precedence over the ball-in-hand style, and both skip the pretend aims. Each
    // branch sets its own timing: segments for two of them, one duration for the others.
    if (_ctl->game_mode == "9ball" && GC::AI_NINE_DIRECT_AIM && theatre_enabled) {
        nine_plan_build();
    } else if (bih_turn) {
        _duration = lerp(GC::AI_BIH_AIM_SETTLE_MIN, GC::AI_BIH_AIM_SETTLE_MAX, turn);
        bih_phase = "aim";
        aim_line(true, 1.0);
    } else if (theatre_enabled) {
        theatre_plan_build(pace);
    } else {
        _duration = lerp(GC::AI_AIM_TIME_MIN, GC::AI_AIM_TIME_MAX, turn) * pace;
    }
}

void AIPlayer::theatre_plan_build(double pace) {
    reseed(_theatre_rng, K_THEATRE);
    const size_t d = size_t(difficulty);
    const double total = GC::AI_THEATRE_TIME[d] * pace;
    const int lo = GC::AI_THEATRE_FAKES_MIN[d], hi = GC::AI_THEATRE_FAKES_MAX[d];
    // Picks a count from lo to hi inclusive: with 1 and 3 the remainder is 0..2 and the result
    // 1..3.
    const int n = hi <= lo ? lo : lo + int(_theatre_rng.next_u32() % uint32_t(hi - lo + 1));
    FakeTargets::Balls balls;
    const TableSim& sim = *_view->sim;
    const int count = int(sim.balls.size());
    // Starts at 1 to leave out the cue ball, which shaft_overlaps would otherwise test against its
    // own shaft.
    for (int id = 1; id < count; ++id)
        if (const SimBall* b = sim.get_ball(id); b && b->state != SimBall::POCKETED) balls.push_back({id, b->pos()});
    const std::vector<int> legal = _ctl->rules->legal_first_contacts(_ctl->rules->current_player);
    const SimBall* cue = sim.get_ball(0);
    const std::vector<double> fakes = FakeTargets::pick(cue ? cue->pos() : Vec2{}, _a1, balls, decision.target, legal,
                                                        _view->_pocket_centers(), n, _theatre_rng);
    theatre_plan.clear();
    double holds = 0.0;
    for (double a : fakes) {
        const double h = _theatre_rng.range(GC::AI_THEATRE_HOLD_MIN, GC::AI_THEATRE_HOLD_MAX);
        theatre_plan.push_back({a, 0.0, h, false, true});
        holds += h;
    }
    // The real aim must come last, because aim leaves the segment list only on a real segment.
    // With no pretend aims found it is the only entry.
    theatre_plan.push_back({_a1, 0.0, GC::AI_THEATRE_LOCK_HOLD, true, true});
    holds += GC::AI_THEATRE_LOCK_HOLD;
    // What the holds leave of the total is shared equally by the moves. With 3.0 s in all and 1.2
    // s of holds over three segments each move gets 0.6 s; the floor can push the sum past the
    // planned total.
    const double move = std::max((total - holds) / double(theatre_plan.size()), GC::AI_THEATRE_MOVE_MIN);
    theatre_total = 0.0;
    for (Segment& s : theatre_plan) {
        s.move = move;
        theatre_total += s.move + s.hold;
    }
    theatre_fakes = int(fakes.size());
    theatre_active = true;
    theatre_seg = 0;
    theatre_locked = false;
    _seg_t = 0.0;
    _seg_start = _a0;
    _tremor = _theatre_rng.next_double() * 2 * PI;
    aim_line(true, GC::AI_THEATRE_LINE_ALPHA);
}

void AIPlayer::nine_plan_build() {
    reseed(_nine_rng, K_NINE);
    const TableSim& sim = *_view->sim;
    int target = decision.target;
    // A plan without an object ball falls back to the first legal contact, used only to estimate
    // the cut.
    if (target < 1) {
        const std::vector<int> legal = _ctl->rules->legal_first_contacts(_ctl->rules->current_player);
        target = legal.empty() ? -1 : legal.front();
    }
    double cut = 0.0;
    const SimBall* cue = sim.get_ball(0);
    if (const SimBall* t = target >= 1 ? sim.get_ball(target) : nullptr; t && cue) {
        const Vec2 d = t->pos() - cue->pos();
        // The cut is the angle between the aim and the line through both ball centres; zero means
        // a full hit.
        if (d.length() > 0.000001) cut = std::abs(wrap(_a1 - std::atan2(d.y, d.x)));
    }
    // Harder cuts weigh 65 percent and the size of the turn 35, so a thin cut with a long swing
    // gets the longest settling time.
    const double k = std::clamp(0.65 * std::clamp(cut / (GC::AI_NINE_CUT_FULL_DEG * DEG), 0.0, 1.0) +
                                    0.35 * std::abs(_delta) / PI,
                                0.0, 1.0);
    const double settle = lerp(GC::AI_NINE_AIM_SETTLE_MIN, GC::AI_NINE_AIM_SETTLE_MAX, k);
    const int m = 1 + int(_nine_rng.next_u32() % 2);
    const double sigma = _nine_rng.next_double() < 0.5 ? 1.0 : -1.0;
    // One or two small misses come first, the second on the opposite side and 0.3 to 0.8 degrees
    // wide, before the closing zero offset lands on the real angle.
    std::vector<double> offsets{sigma * _nine_rng.range(GC::AI_NINE_MICRO_MIN_DEG, GC::AI_NINE_MICRO_MAX_DEG) * DEG};
    if (m == 2) offsets.push_back(-sigma * _nine_rng.range(0.3, 0.8) * DEG);
    offsets.push_back(0.0);
    // Each set of weights adds up to 1 and matches the number of offsets, m plus the final one, so
    // the moves together take exactly M.
    const std::vector<double> weights = m == 1 ? std::vector<double>{0.7, 0.3} : std::vector<double>{0.55, 0.25, 0.2};
    double holds = GC::AI_NINE_MICRO_HOLD * m + GC::AI_NINE_LOCK_HOLD;
    const double M = std::max(settle - holds, 0.1);
    theatre_plan.clear();
    theatre_total = 0.0;
    for (size_t i = 0; i < offsets.size(); ++i) {
        const bool real = i + 1 == offsets.size();
        Segment s{_a1 + offsets[i], M * weights[i], real ? GC::AI_NINE_LOCK_HOLD : GC::AI_NINE_MICRO_HOLD, real, false};
        theatre_total += s.move + s.hold;
        theatre_plan.push_back(s);
    }
    nine_settle = theatre_total;
    theatre_fakes = 0;
    nine_direct = true;
    if (bih_turn) bih_phase = "aim";
    theatre_active = true;
    theatre_seg = 0;
    theatre_locked = false;
    _seg_t = 0.0;
    _seg_start = _a0;
    _tremor = 0.0;
    aim_line(true, GC::AI_THEATRE_LINE_ALPHA);
}

void AIPlayer::aim(double dt) {
    // Time does not advance here either, so the whole aim is still shown once the table is ready.
    if (_view->state != TableView::State::AIMING) return;  // wait for the table
    if (theatre_active) {
        const Segment& s = theatre_plan[size_t(theatre_seg)];
        _seg_t += dt;
        // Taking the wrapped difference from the current start makes each segment turn the short
        // way, even when its stored angle is a full turn off.
        const double d = wrap(s.angle - _seg_start);
        if (_seg_t < s.move) {
            // Only reached while the elapsed time is below the move time, so the division never
            // sees a zero move.
            const double e = smoothstep(_seg_t / s.move);
            _input->aim_angle = _seg_start + d * e;
            if (s.real) aim_line(true, lerp(GC::AI_THEATRE_LINE_ALPHA, 1.0, e));
        } else {
            const double tau = _seg_t - s.move;
            if (s.real) {
                _input->aim_angle = _a1;
                if (!theatre_locked) {
                    theatre_locked = true;
                    aim_line(true, 1.0);
                }
            } else if (s.jit) {
                // A 7 Hz wobble that dies away: after 0.5 s only about 5 percent is left. The
                // random phase keeps the stops from looking identical from shot to shot.
                _input->aim_angle = _seg_start + d +
                                    GC::AI_THEATRE_JITTER_DEG * DEG * std::exp(-6 * tau) * std::sin(2 * PI * 7 * tau + _tremor);
            } else {
                _input->aim_angle = _seg_start + d;
            }
        }
        if (_seg_t >= s.move + s.hold) {
            if (s.real) {
                _input->aim_angle = _a1;
                theatre_active = false;
                if (nine_direct && aim_direct) bih_phase = "shoot";
                state = S::HOLD;
                _t = 0.0;
            } else {
                // Starts the next segment from the clean target angle, without the wobble left in
                // the input.
                _seg_start = _seg_start + d;
                ++theatre_seg;
                _seg_t = 0.0;
            }
        }
        return;
    }
    _t += dt;
    if (_t >= _duration) {
        _input->aim_angle = _a0 + _delta;
        if (aim_direct) bih_phase = "shoot";
        state = S::HOLD;
        _t = 0.0;
        return;
    }
    _input->aim_angle = _a0 + _delta * smoothstep(_t / _duration);
}

void AIPlayer::pull(double dt) {
    // If the table leaves its aiming state during the pull, the stroke is dropped rather than
    // released into another state.
    if (_view->state != TableView::State::AIMING) {
        cancel();
        return;
    }
    _t += dt;
    const double target = std::max(decision.power, GC::MIN_POWER + 0.01);
    if (_t < GC::AI_PULL_TIME) {
        _input->power = target * smoothstep(_t / GC::AI_PULL_TIME);
        return;
    }
    _input->power = target;
    // Counted before the outcome is known, so a plan made after a refusal draws from new random
    // streams instead of repeating the same choices.
    ++shot_counter;
    aim_line(false, 1.0);
    state = S::WAIT;
    shot_started.emit(decision);
    _released = true;
    // Both flags must be set before the release, or a shot signalled during that call would be
    // wiped out and taken for a refusal.
    _fired = false;
    _input->_release();
}

void AIPlayer::check_refused() {
    // The frame after a release: a shot that was not fired (a required call
    // refused it, the strike failed) would leave the driver waiting forever.
    if (!_released) return;
    _released = false;
    // A fired shot stays in WAIT until on_result ends the turn.
    if (_fired || !_view || _view->state != TableView::State::AIMING) return;
    ++refusals;
    ErrorLog::print(fmt::format("AIPlayer: release refused ({} of {}), planning again", refusals, MAX_REFUSALS));
    // The first two refusals lead to a new plan and the third passes the turn. Cancelling first
    // frees the input and the call before the controller changes the turn.
    if (refusals >= MAX_REFUSALS) {
        ErrorLog::print("AIPlayer: the turn passes after repeated refusals");
        cancel();
        _ctl->apply_timeout(false);
        return;
    }
    // Back to IDLE with the tally kept, so the next frame that can start begins a new attempt.
    cancel();
}

void AIPlayer::_unhandled_input(const InputEvent& event) {
    if (online()) return;  // the peers share one computer setting
    if (is_key_press(event, Key::F8))
        set_enabled(!enabled);
    else if (is_key_press(event, Key::F9))
        set_difficulty((difficulty + 1) % 3);
}

}  // namespace velk
