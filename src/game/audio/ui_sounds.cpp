/*
 * Plays named interface and result sounds, each on its own player under the scene tree's root. One
 * process-wide state holds the tree, the switch, the jitter generator and weak references to the
 * players. set_tree must come first; the first permitted play then loads the clips and creates all
 * players, and later calls only set pitch and volume and start them.
 */
#include "game/audio/ui_sounds.h"

#include <fmt/format.h>

#include <map>
#include <string>

#include "engine/audio/audio_player.h"
#include "engine/core/error_log.h"
#include "engine/core/scene_tree.h"
#include "game/audio/audio_buses.h"
#include "game/audio/sound_library.h"
#include "game/game_constants.h"
#include "game/random/rng.h"

namespace velk::UiSounds {

namespace {

struct State {
    bool enabled = true;
    SceneTree* tree = nullptr;
    bool made = false;
    // Weak because the tree owns the players: when it frees them, the entries read as null instead
    // of dangling.
    std::map<std::string, WeakRef<AudioPlayer>, std::less<>> players;
    Rng rng{JITTER_SEED};
};

State& state() {
    // Built on first use, so it does not depend on the initialisation order of other globals.
    static State s;
    return s;
}

// The pointer leads into the static table and stays valid for the whole run; nullptr for an
// unknown kind.
const Sound* find(std::string_view kind) {
    for (const Sound& s : sounds())
        if (s.kind == kind) return &s;
    return nullptr;
}

void make_players(SceneTree& tree) {
    State& s = state();
    // Set before loading, so a missing clip is reported once and not tried again on every play
    // until _reset.
    s.made = true;
    AudioBuses::ensure_buses();
    s.rng.reseed(JITTER_SEED);
    for (const Sound& sound : sounds()) {
        const std::string path = fmt::format("{}{}", GC::SFX_UI_DIR, sound.clip);
        std::string error;
        auto clip = SoundLibrary::load_resource(path, error);
        if (!clip) {
            ErrorLog::print(fmt::format("UiSounds: klip yok, bu ses susacak: {} ({})", path, error));
            // No entry is stored for a failed clip, which makes play return false for that kind.
            continue;
        }
        auto player = std::make_unique<AudioPlayer>(fmt::format("UiSound_{}", sound.kind));
        player->set_bus(AudioBuses::SFX_BUS);
        player->set_volume_db(sound.gain_db);
        player->set_clip(std::move(clip));
        // The result sounds play over the pause screen.
        player->set_process_mode(ProcessMode::ALWAYS);
        s.players[std::string(sound.kind)] = tree.root()->add_child(std::move(player));
    }
}

}  // namespace

const std::vector<Sound>& sounds() {
    static const std::vector<Sound> table = {
        {"foul", "white_ball_foul.ogg", GC::SFXUI_FOUL_GAIN_DB, 0.0, false},
        {"tick", "timer_tick.ogg", GC::SFXUI_TICK_GAIN_DB, GC::SFXUI_TICK_PITCH_JITTER, false},
        {"buzzer", "time_up_buzzer.ogg", GC::SFXUI_BUZZER_GAIN_DB, 0.0, false},
        {"win", "victory_fanfare.ogg", GC::SFXUI_WIN_GAIN_DB, 0.0, true},
        {"lose", "defeat_sting.ogg", GC::SFXUI_LOSE_GAIN_DB, 0.0, true},
        {"pocket_select", "pocket_select_confirm.ogg", GC::SFXUI_POCKET_SELECT_GAIN_DB, 0.0, false},
        {"ball_select", "ball_select.ogg", GC::SFXUI_BALL_SELECT_GAIN_DB, 0.0, false},
        {"ball_place", "ball_place.ogg", GC::SFXUI_BALL_PLACE_GAIN_DB, 0.0, false},
        {"applause", "audience_applause.ogg", GC::SFXUI_APPLAUSE_GAIN_DB, 0.0, false},
        {"ui_click", "ui_click.ogg", -6.0, 0.02, true},
    };
    return table;
}

// Returns true only if a player was started. An unknown kind, a disabled state, no tree, a pause
// the sound may not cross, or a missing clip all give false.
bool play(std::string_view kind) {
    State& s = state();
    const Sound* sound = find(kind);
    if (!s.enabled || !sound) return false;
    if (!s.tree || !s.tree->root()) return false;
    if (s.tree->is_paused() && !sound->paused_ok) return false;
    if (!s.made) make_players(*s.tree);
    const auto it = s.players.find(kind);
    if (it == s.players.end()) return false;
    AudioPlayer* player = it->second.get();
    if (!player || !player->clip()) return false;
    // A jitter of 0.02 gives a pitch from 0.98 to 1.02; sounds without jitter draw nothing from
    // the generator.
    const double pitch = sound->jitter > 0.0 ? 1.0 + s.rng.range(-sound->jitter, sound->jitter) : 1.0;
    player->set_pitch_scale(pitch);
    player->set_volume_db(sound->gain_db);
    player->play(0.0);
    return true;
}

// The 0.0 for an unknown kind cannot be told apart from a real gain of 0 dB.
double gain_of(std::string_view kind) {
    const Sound* s = find(kind);
    return s ? s->gain_db : 0.0;
}

double jitter_of(std::string_view kind) {
    const Sound* s = find(kind);
    return s ? s->jitter : 0.0;
}

bool paused_ok(std::string_view kind) {
    const Sound* s = find(kind);
    return s && s->paused_ok;
}

// Returns a reference, so callers switch the sounds by assigning to it.
bool& enabled() { return state().enabled; }

// Only stores the pointer; players made under an earlier tree are not moved. The tree must outlive
// its use here or be replaced by nullptr.
void set_tree(SceneTree* tree) { state().tree = tree; }

AudioPlayer* player_of(std::string_view kind) {
    const auto it = state().players.find(kind);
    return it == state().players.end() ? nullptr : it->second.get();
}

// Makes the next play load the clips and build the players anew, with the jitter sequence
// restarted. Only the weak references are dropped; the tree and the enabled switch stay as set.
void _reset() {
    State& s = state();
    s.made = false;
    s.players.clear();
    s.rng.reseed(JITTER_SEED);
}

}  // namespace velk::UiSounds
