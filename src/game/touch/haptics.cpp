/*
 * Plays vibrations for strikes, pocketed balls and fouls. Strikes and fouls arrive as signals,
 * while drops are found each frame by comparing the simulation's pocketed list with a cursor. All
 * three go through vibrate, which decides whether one may play.
 */
#include "game/touch/haptics.h"

#include "engine/core/scene_tree.h"
#include "engine/platform/device.h"
#include "game/app_settings.h"
#include "game/game_constants.h"
#include "game/game_host.h"
#include "game/input/shot_input.h"
#include "game/match/match_controller.h"
#include "game/table/table_view.h"

namespace velk {

namespace GC = game_constants;

Haptics::Haptics() { set_name("Haptics"); }

Haptics::~Haptics() { AppSettings::bus().changed.disconnect_receiver(this); }

void Haptics::setup(GameHost* root, TableView* view, MatchController* match) {
    _root = root;
    _view = view;
    _match = match;
    _cursor = 0;
    enabled = AppSettings::get_bool(AppSettings::HAPTICS);
    // Keeps a repeated setup from connecting to the settings twice; _exit_tree clears the flag
    // together with the connection.
    if (!_listening) {
        _listening = true;
        AppSettings::bus().changed.connect(this, [this](const std::string& key) {
            if (key == AppSettings::HAPTICS) enabled = AppSettings::get_bool(AppSettings::HAPTICS);
        });
    }
    if (view) {
        view->shot_fired.connect(this, [this](const ShotRecord&) { vibrate(GC::HAPTIC_STRIKE_MS); });
        // A rebuild brings a new simulation object, so the old count no longer applies.
        view->sim_rebuilt.connect(this, [this]() { _cursor = 0; });
    }
    if (match && match->enabled()) match->result_applied.connect(this, &Haptics::on_result);
}

void Haptics::_exit_tree() {
    AppSettings::bus().changed.disconnect_receiver(this);
    _listening = false;
}

void Haptics::on_result(const ShotResult& result) {
    if (_match && _match->enabled() && !result.fouls.empty()) vibrate(GC::HAPTIC_FOUL_MS);
}

bool Haptics::vibrate(int ms) {
    if (!enabled || !_root) return false;
    ShotInput* input = _root->shot_input();
    if (!input || !input->is_touch_mode()) return false;
    if (tree() && tree()->is_paused()) return false;
    // Comes after the checks, so the hook sees only vibrations that passed.
    if (vibrate_hook) {
        vibrate_hook(ms);
        return true;
    }
    return device::vibrate(ms);
}

void Haptics::_process(double) {
    if (!_view || !_view->sim) return;
    const std::size_t n = _view->sim->pocketed.size();
    if (n < _cursor) _cursor = 0;
    if (n > _cursor) {
        // Jumps to the full count: three balls in one frame give one vibration. It moves even if
        // vibrate refuses, so muted drops are not played later.
        _cursor = n;
        vibrate(GC::HAPTIC_POCKET_MS);
    }
}

}  // namespace velk
