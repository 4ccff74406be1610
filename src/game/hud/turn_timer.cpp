/*
 * Counts down the current human player's turn and acts when it runs out. Each frame step() asks
 * is_running() whether time may pass, takes the frame off time_left, announces the last seconds
 * and calls time_out() at zero. setup() hooks the clock to the match: an applied result or a new
 * game refills it, and a fired shot clears the shooter's count of time-outs.
 */
#include "game/hud/turn_timer.h"

#include <cmath>

#include "engine/core/scene_tree.h"
#include "game/audio/ui_sounds.h"
#include "game/game_constants.h"
#include "game/game_host.h"
#include "game/input/shot_input.h"
#include "game/match/match_controller.h"
#include "game/table/table_view.h"

namespace velk {

TurnTimer::TurnTimer() : Node("TurnTimer") {
    limit = GC::TURN_TIME_LIMIT;
    time_left = limit;
    difficulty = GC::TURN_DIFFICULTY_DEFAULT;
}

void TurnTimer::setup(GameHost* game, TableView* view, ShotInput* input, MatchController* ctl, SoundManager* sound) {
    _game = game;
    _view = view;
    _input = input;
    _ctl = ctl;
    _sound = sound;
    // Without an enabled controller no signal is connected and is_running() stays false.
    enabled = ctl && ctl->enabled();
    if (!enabled) return;
    ctl->result_applied.connect(this, [this](const ShotResult&) { reset_turn(); });
    ctl->new_game_started.connect(this, [this] {
        timeouts = {0, 0};
        last_kind.clear();
        reset_turn();
    });
    if (view)
        view->shot_fired.connect(this, [this](const ShotRecord&) {
            if (!_ctl || !_ctl->rules) return;
            // Read as the shot is fired, so the count cleared is the shooter's; this is what makes
            // only time-outs without a shot between them add up.
            const int p = _ctl->rules->current_player;
            if (p == 0 || p == 1) timeouts[p] = 0;
        });
    reset_turn();
}

void TurnTimer::set_human(int player, bool human) {
    if (player == 0 || player == 1) _human[player] = human ? 1 : 0;
}

bool TurnTimer::is_human(int player) const { return (player == 0 || player == 1) && _human[player]; }

void TurnTimer::reset_turn() {
    time_left = limit;
    // Starting at the full second keeps the first frame quiet: 29.98 left still rounds up to 30.
    _last_second = int(std::ceil(limit));
}

// False freezes time_left where it is; nothing here refills it, so the turn resumes with the same
// time.
bool TurnTimer::is_running() const {
    if (!enabled || !_ctl || !_ctl->rules) return false;
    if (_ctl->rules->phase == Phase::GAME_OVER) return false;
    if (!_view || (_view->state != TableView::State::AIMING && _view->state != TableView::State::PLACING)) return false;
    if (_view->drops.active_count() != 0) return false;
    if (_game && _game->intro() && _game->intro()->is_playing()) return false;
    if (!is_human(_ctl->rules->current_player)) return false;
    if (_focus_lost) return false;
    return !(tree() && tree()->is_paused());
}

void TurnTimer::_process(double delta) { step(delta); }

void TurnTimer::step(double dt) {
    if (!is_running()) return;
    time_left -= dt;
    // Rounding up makes 5.01 count as 6 and 5.0 as 5, so a tick falls as each whole second is
    // reached. A long frame that skips seconds ticks once, for the second it lands in.
    const int c = int(std::ceil(time_left));
    if (c != _last_second) {
        _last_second = c;
        if (c >= 1 && c <= GC::TURN_WARNING_SECONDS) {
            UiSounds::play("tick");
            countdown_tick.emit(c);
        }
    }
    if (time_left <= 0.0) {
        time_left = 0.0;
        time_out();
    }
}

void TurnTimer::time_out() {
    // Reached only after is_running() has checked _ctl and its rules. The player is kept because
    // the calls below may change whose turn it is.
    const int p = _ctl->rules->current_player;
    if (p != 0 && p != 1) return;
    timeouts[p] += 1;
    if (_input) _input->abort_aim();
    if (_game)
        if (auto* chalk = _game->chalk_ctl()) chalk->cancel_chalking();
    if (timeouts[p] >= GC::TURN_FORFEIT_TIMEOUTS) {
        last_kind = "forfeit";
        _ctl->forfeit(p);
    } else if (difficulty == GC::DIFFICULTY_HARD) {
        last_kind = "foul";
        _ctl->apply_timeout(true);
    } else {
        last_kind = "pass";
        _ctl->apply_timeout(false);
    }
    UiSounds::play("buzzer");
    // A copy, since the signal passes a reference and a listener that starts a new game would
    // clear last_kind.
    const std::string kind = last_kind;
    timed_out.emit(p, kind);
    reset_turn();
}

void TurnTimer::_unhandled_input(const InputEvent& ev) {
    if (!enabled) return;
    if (is_key_press(ev, Key::F5)) {
        limit = limit == GC::TURN_TIME_LIMIT ? GC::TURN_DEBUG_SHORT : GC::TURN_TIME_LIMIT;
        reset_turn();
    } else if (is_key_press(ev, Key::F6)) {
        difficulty = (difficulty + 1) % 3;
    }
}

void TurnTimer::_window_request(WindowRequest r) {
    if (r == WindowRequest::FOCUS_OUT) _focus_lost = true;
    if (r == WindowRequest::FOCUS_IN) _focus_lost = false;
}

}  // namespace velk
