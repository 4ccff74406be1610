/*
 * Ties the chalk on each player's cue tip to the shots, the turn and the display. setup comes
 * first; it seeds the state and, unless chalk is switched off, connects the signals. At a strike
 * adjust_shot lets the state change the shot and then records it, while start_chalking opens a
 * timed action that advance carries on and finish ends with a refill. Each advance also feeds the
 * spin selector and the chalk button. ShotInput's chalk_locked is held for the length of the
 * action.
 */
#include "game/chalk/chalk_controller.h"

#include <algorithm>
#include <cmath>

#include "engine/core/clock.h"
#include "engine/core/scene_tree.h"
#include "engine/core/switches.h"
#include "engine/core/timer.h"
#include "engine/render/material.h"
#include "engine/scene/node_3d.h"
#include "game/audio/sound_manager.h"
#include "game/chalk/chalk_overlay.h"
#include "game/game_constants.h"
#include "game/input/shot_input.h"
#include "game/rules/ruleset.h"
#include "game/rules/shot_result.h"
#include "game/scene/game_scene.h"
#include "game/table/cue_view.h"
#include "game/table/table_view.h"
#include "game/ui/spin_selector.h"

namespace velk {

namespace {
const glm::dvec4 TIP_WORN{0.2, 0.14, 0.1, 1.0};
const glm::dvec4 TIP_CHALKED{0.2478, 0.4236, 0.7674, 1.0};
}  // namespace

ChalkController::ChalkController() : Node("ChalkController") {}

ChalkController::~ChalkController() {
    // The reminder must not outlive the controller.
    if (_reminder) _reminder->cancel();
}

// Mixes wall-clock milliseconds with a microsecond counter, so matches started within the same
// millisecond can still get different seeds.
int64_t ChalkController::new_seed() {
    return static_cast<int64_t>(static_cast<uint64_t>(unix_msec()) ^ monotonic_usec());
}

void ChalkController::setup(GameScene* root, TableView* view, ShotInput* input, SpinSelector* spin, CueView* cue) {
    _root = root;
    _view = view;
    _input = input;
    _spin = spin;
    _cue = cue;
    enabled = !Switches::has("chalk_disabled");
    // Done before the early return for disabled chalk, so the state is set up in either case.
    state.new_match(new_seed());
    if (_cue) {
        if (auto* mesh = _cue->get_node_or_null<MeshInstance3D>("CueModel/Cue"); mesh && mesh->surface_count() >= 4) {
            auto std_mat = std::dynamic_pointer_cast<StandardMaterial>(mesh->active_material(3));
            // The tip gets its own copy of the material, so tinting it doesn't recolour other
            // users of the original. If surface 3 has no standard material, a fresh one is used.
            _tip = std_mat ? std_mat->copy() : std::make_shared<StandardMaterial>();
            mesh->set_surface_override_material(3, _tip);
        }
    }
    if (!enabled) return;
    if (_view) {
        _view->sim_rebuilt.connect(this, [this] { on_new_match(); });
        // Chalking is possible only while aiming, so any other table state ends it.
        _view->state_changed.connect(this, [this](int s) {
            if (s != static_cast<int>(TableView::State::AIMING)) cancel_chalking();
        });
    }
    if (_root)
        if (auto* sig = _root->result_applied_signal()) sig->connect(this, [this](const ShotResult& r) { on_result(r); });
    tint(true);
}

// Always 0 or 1, usable as an index; no ruleset, or any player number but 1, gives 0.
int ChalkController::player() const {
    Ruleset* rules = _root ? _root->match_rules() : nullptr;
    return rules ? (rules->current_player == 1 ? 1 : 0) : 0;
}

int ChalkController::difficulty() const {
    if (_root)
        if (auto clock = _root->turn_clock()) return std::clamp(clock->difficulty, 0, 2);
    return GC::TURN_DIFFICULTY_DEFAULT;
}

double ChalkController::duration() const { return overlay ? ChalkOverlay::total_duration() : GC::CHALKING_DURATION; }

// False without a clock, or when it is disabled or stopped, so chalking then takes its full time.
bool ChalkController::in_last_seconds() const {
    if (!_root) return false;
    auto clock = _root->turn_clock();
    return clock && clock->enabled && clock->running && clock->time_left <= GC::TURN_WARNING_SECONDS;
}

glm::dvec4 ChalkController::tip_color_for(double level) {
    const double k = std::clamp(level, 0.0, 1.0);
    return TIP_WORN + (TIP_CHALKED - TIP_WORN) * k;
}

ShotAdjustment ChalkController::adjust_shot(Vec2 dir, double v0, Vec2 offset, double elevation, double power) {
    if (!enabled) {
        ShotAdjustment r;
        r.dir = dir;
        r.v0 = v0;
        r.offset = offset;
        r.limit = 1.0;
        r.overshoot = 0.0;
        return r;
    }
    const int p = player(), d = difficulty();
    // Automatic chalking happens before the shot is evaluated, so this shot already benefits from
    // it, and only at medium difficulty.
    if (state.auto_chalk && d == GC::DIFFICULTY_MEDIUM && state.level(p) < GC::CHALK_LOW_LEVEL) state.chalk(p);
    ShotAdjustment r = state.evaluate(p, dir, v0, offset, elevation, d);
    // Evaluation comes first so the shot is judged on the chalk it was struck with; the offset
    // recorded is the adjusted one, not the one asked for.
    state.commit(p, r.offset, power, d);
    last_result = r;
    if (r.miscue && _root) {
        if (SoundManager* s = _root->sound()) s->play_miscue();
        _root->show_message("MSG_MISCUE", "foul");
    }
    tint(false);
    return r;
}

bool ChalkController::can_chalk() const {
    if (!enabled || chalking || !_view || _view->state != TableView::State::AIMING) return false;
    if (_input && (_input->ai_locked || (_input->locked && _input->aim_free_pulling))) return false;
    if (_root && _root->intro_active()) return false;
    if (_root)
        if (Ruleset* rules = _root->match_rules(); rules && rules->phase == Phase::GAME_OVER) return false;
    return true;
}

bool ChalkController::start_chalking() {
    if (!can_chalk()) return false;
    // Fixed at the start so that the refill goes to the player who began, even if the turn passes
    // on meanwhile.
    _chalking_player = player();
    // With the turn clock nearly out, the chalk is filled at once, without the animation or the
    // input lock.
    if (in_last_seconds()) {
        refill();
        return true;
    }
    chalking = true;
    chalk_time = 0.0;
    _puff_given = false;
    _refill_given = false;
    if (_input) {
        _input->cancel_for_chalk();
        // Must be released by finish. While it is set, PocketCall also refuses picks.
        _input->chalk_locked = true;
    }
    if (overlay) overlay->begin();
    return true;
}

void ChalkController::refill() {
    state.chalk(_chalking_player);
    // A full tip makes the player eligible for the low-chalk reminder again.
    _low_hint[_chalking_player == 1 ? 1 : 0] = false;
    tint(false);
}

void ChalkController::finish(bool) {
    // Every action that began leaves the chalk full, completed or not.
    if (!chalking) return;
    // Guards the refill so that one action gives it only once.
    if (!_refill_given) {
        _refill_given = true;
        refill();
    }
    chalking = false;
    if (_input) _input->chalk_locked = false;
    if (_cue) _cue->chalk_blend = 0.0;
    if (overlay) overlay->end();
}

void ChalkController::set_overlay(ChalkOverlay* card) {
    overlay = card;
    if (card) card->skipped.connect(this, [this] { skip_chalking(); });
}

void ChalkController::tint(bool forced) {
    if (!_tip) return;
    const double level = state.level(player());
    // Skips the material update for changes too small to see; forced updates ignore this, as
    // _last_tint may not describe the tip yet.
    if (!forced && std::abs(level - _last_tint) <= 0.001) return;
    _tip->albedo = glm::vec4(tip_color_for(level));
    _last_tint = level;
}

void ChalkController::on_new_match() {
    // Ends a running action before the state is reset, so its refill can't land in the new match.
    cancel_chalking();
    state.new_match(new_seed());
    _low_hint = {false, false};
    tint(true);
}

void ChalkController::on_result(const ShotResult&) {
    const int p = player();
    const size_t slot = p == 1 ? 1 : 0;
    // The reminder is given once per player until the next refill, and only when the level is
    // below CHALK_LOW_LEVEL.
    if (state.level(p) >= GC::CHALK_LOW_LEVEL || _low_hint[slot] || !tree()) return;
    _low_hint[slot] = true;
    if (_reminder) _reminder->cancel();
    _reminder = tree()->create_timer(REMINDER_DELAY, true);
    _reminder->timeout.connect(this, [this, p] {
        // Checked again when the timer fires, because during the delay the turn may have passed on
        // or chalking may have begun.
        if (!_root || !_root->match_rules() || player() != p || chalking) return;
        _root->show_message("MSG_CHALK_LOW", "info");
    });
}

void ChalkController::advance(double delta) {
    if (!enabled) return;
    const int p = player();
    const double elev = _input ? _input->physics_elevation_rad() : 0.0;
    const int d = difficulty();
    // The spin limit and the button are refreshed every frame, chalking or not, since elevation,
    // player and level can change at any time.
    if (_spin) _spin->set_safe_ratio(state.safe_ratio(p, elev, d));
    if (_root) _root->set_chalk_button_state(state.level(p), can_chalk(), chalking);
    if (!chalking) return;
    chalk_time += delta;
    const double t = chalk_time;
    // If the clock reaches its last seconds during the action, it is cut short; finish still fills
    // the chalk.
    if (in_last_seconds()) {
        finish(false);
        return;
    }
    if (overlay) overlay->set_time(t);
    // The flag makes the sound play once, on the first frame at or after the rub begins, whatever
    // the frame rate.
    if (!_puff_given && t >= ChalkOverlay::rub_start_time()) {
        _puff_given = true;
        if (_root)
            if (SoundManager* s = _root->sound()) s->play_chalk();
    }
    if (t >= duration()) finish(true);
}

void ChalkController::_unhandled_input(const InputEvent& event) {
    if (enabled && is_key_press(event, Key::C)) start_chalking();
}

}  // namespace velk
