/*
 * Runs one player through two separate volume stages. The settings yield _target_db, which
 * _process eases onto the bus, while _evaluate turns the play conditions into _wish and starts a
 * linear fade on the player itself. Unlocking, focus changes and the music switch call _evaluate
 * directly; _process polls the tree's pause state and compares _wish with a fresh _compute_wish to
 * catch the rest. A fade that ends in silence pauses the stream, so the next wish resumes it in
 * place.
 */
#include "game/audio/music_manager.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "engine/audio/audio_player.h"
#include "engine/audio/audio_server.h"
#include "engine/core/error_log.h"
#include "engine/core/scene_tree.h"
#include "game/app_settings.h"
#include "game/audio/audio_buses.h"
#include "game/audio/sound_library.h"
#include "game/game_constants.h"

namespace velk {

MusicManager::MusicManager(std::string name) : Node(std::move(name)) {}

MusicManager::~MusicManager() = default;

void MusicManager::_enter_tree() {
    // Entering the tree again skips all of this, so tracks and player are not added twice.
    if (_started) return;
    _started = true;
    set_process_mode(ProcessMode::ALWAYS);
    AudioBuses::ensure_buses();
    for (const char* path : TRACK_PATHS) {
        std::string error;
        auto clip = SoundLibrary::load_resource(path, error);
        if (!clip) {
            ErrorLog::print(fmt::format("MusicManager: klip yuklenemedi: {} ({})", path, error));
            // A failed track is skipped; if none loads, _start_or_resume returns early and the
            // music stays silent.
            continue;
        }
        _tracks.push_back(std::move(clip));
    }
    auto p = std::make_unique<AudioPlayer>("MusicPlayer");
    p->set_bus(AudioBuses::MUSIC_BUS);
    p->set_volume_db(GC::MUSIC_SILENCE_DB);
    // The shipped track loops; a list of tracks without loop moves on.
    p->set_loop(true);
    _player = add_child(std::move(p));
    _player->finished.connect(this, [this] { on_track_finished(); });
    if (!_connected) {
        _connected = true;
        AppSettings::bus().changed.connect(this, [this](std::string key) { _on_setting(key); });
    }
    _read_settings();
    // The bus jumps to its level here; later changes are eased in _process.
    AudioServer::mixer().set_bus_volume_db(AudioBuses::MUSIC_BUS, _target_db);
    _was_paused = tree()->is_paused();
    _evaluate();
}

void MusicManager::_read_settings() {
    _percent = std::clamp(AppSettings::get_real(AppSettings::MUSIC), 0.0, 100.0);
    _music_on = AppSettings::get_bool(AppSettings::MUSIC_ON);
    // 50 percent gives 20·log10(0.5), about -6 dB. Zero is caught first because its logarithm is
    // minus infinity.
    _target_db = !_music_on || _percent <= 0.0 ? GC::MUSIC_SILENCE_DB : 20.0 * std::log10(_percent / 100.0);
}

bool MusicManager::_compute_wish() const {
    return _unlocked && _music_on && _percent > 0.0 && tree() && !tree()->is_paused() && !_focus_lost;
}

void MusicManager::_evaluate() {
    _wish = _compute_wish();
    if (_wish)
        _start_or_resume();
    else
        _fade_out();
}

void MusicManager::_start_or_resume() {
    if (_tracks.empty() || !_player) return;
    // A paused stream keeps its clip and position; a stopped player gets the current track from
    // the start, at silence.
    if (_player->is_stream_paused()) {
        _player->set_stream_paused(false);
    } else if (!_player->is_playing()) {
        _player->set_clip(_tracks[static_cast<size_t>(_index) % _tracks.size()]);
        _player->set_volume_db(GC::MUSIC_SILENCE_DB);
        _player->play(0.0);
        ++stats["play"];
    }
    _fade_to(GC::MUSIC_MIX_DB, GC::MUSIC_FADE_IN_SEC);
}

void MusicManager::_fade_to(double end_db, double duration) {
    // Starting from the present volume lets a fade reverse halfway without a jump.
    _fade_start = _player->volume_db();
    _fade_end = end_db;
    _fade_elapsed = 0.0;
    // Zero duration means "no fade", and _advance_fade divides by it, so a tiny positive floor is
    // kept.
    _fade_duration = std::max(duration, 0.0001);
}

void MusicManager::_fade_out() {
    // With nothing sounding, the else branch drops any pending fade.
    if (_player && _player->is_playing() && !_player->is_stream_paused())
        _fade_to(GC::MUSIC_SILENCE_DB, GC::MUSIC_FADE_OUT_SEC);
    else
        _fade_duration = 0.0;
}

void MusicManager::_advance_fade(double delta) {
    _fade_elapsed += delta;
    const double t = std::clamp(_fade_elapsed / _fade_duration, 0.0, 1.0);
    _player->set_volume_db(_fade_start + (_fade_end - _fade_start) * t);
    if (t < 1.0) return;
    _fade_duration = 0.0;
    _player->set_volume_db(_fade_end);
    // The stream is paused only after the fade to silence completes, so no cut is heard.
    if (std::fabs(_fade_end - GC::MUSIC_SILENCE_DB) <= 0.01 && _player->is_playing() && !_player->is_stream_paused())
        _player->set_stream_paused(true);
}

void MusicManager::_process(double delta) {
    // The periodic re-read picks up values stored without an announcement (set_value with emit
    // false).
    _reread += delta;
    if (_reread >= SETTINGS_REREAD_SEC) {
        _reread = 0.0;
        _read_settings();
    }
    if (tree()->is_paused() != _was_paused) {
        _was_paused = tree()->is_paused();
        _evaluate();
    }
    Mixer& mixer = AudioServer::mixer();
    if (const int bus = mixer.bus_index(AudioBuses::MUSIC_BUS); bus >= 0) {
        const double now = mixer.bus_volume_db(bus);
        // Exponential easing covers about 63% of the gap in MUSIC_VOLUME_RAMP seconds at any frame
        // rate; gaps within 0.01 dB are left alone.
        if (std::fabs(now - _target_db) > 0.01)
            mixer.set_bus_volume_db(bus, now + (_target_db - now) * (1.0 - std::exp(-delta / GC::MUSIC_VOLUME_RAMP)));
    }
    if (_player && _fade_duration > 0.0) _advance_fade(delta);
    // Catches the volume reaching or leaving zero, for which _on_setting merely re-reads the
    // settings.
    if (_wish != _compute_wish()) _evaluate();
}

void MusicManager::_on_setting(const std::string& key) {
    if (key == AppSettings::MUSIC) {
        _read_settings();
    } else if (key == AppSettings::MUSIC_ON) {
        _read_settings();
        _evaluate();
    }
}

void MusicManager::_window_request(WindowRequest request) {
    if (request == WindowRequest::FOCUS_OUT) {
        _focus_lost = true;
        _evaluate();
    } else if (request == WindowRequest::FOCUS_IN && _focus_lost) {
        _focus_lost = false;
        _evaluate();
    }
}

void MusicManager::_input(const InputEvent& event) {
    if (_unlocked) return;
    bool press = false;
    // Key repeats do not count as a press.
    if (const auto* k = std::get_if<KeyEvent>(&event)) press = k->pressed && !k->echo;
    else if (const auto* m = std::get_if<MouseButtonEvent>(&event)) press = m->pressed;
    else if (const auto* t = std::get_if<TouchEvent>(&event)) press = t->pressed;
    else if (const auto* a = std::get_if<ActionEvent>(&event)) press = a->pressed;
    if (press) unlock();
}

void MusicManager::unlock() {
    if (_unlocked) return;
    _unlocked = true;
    _evaluate();
}

bool MusicManager::is_playing() const { return _player && _player->is_playing() && !_player->is_stream_paused(); }

bool MusicManager::audible() const { return is_playing() && _player->volume_db() > -79.0; }

void MusicManager::on_track_finished() {
    if (_tracks.empty()) return;
    ++stats["finished"];
    // Wraps to the first track; with a single track, (0 + 1) % 1 replays index 0.
    _index = (_index + 1) % static_cast<int>(_tracks.size());
    _player->set_clip(_tracks[static_cast<size_t>(_index)]);
    _player->play(0.0);
    _player->set_stream_paused(false);
    _fade_to(GC::MUSIC_MIX_DB, GC::MUSIC_FADE_IN_SEC);
}

}  // namespace velk
