/*
 * Holds the main thread's view of one sound and turns each change into a command for a slot in the
 * mixer. The slot is taken in the constructor and given back in the destructor; in between,
 * position and end come back through _on_status when the mixer syncs. Start, seek and stop each
 * raise _gen, by which the mixer tells current reports from old ones. Without a mixer the setters
 * still store their values but send nothing.
 */
#include "engine/audio/audio_player.h"

#include <algorithm>
#include <cmath>

#include "engine/audio/audio_server.h"
#include "engine/audio/mixer.h"

namespace velk {

AudioPlayer::AudioPlayer(std::string name, Mixer* mixer)
    : Node(std::move(name)), _mixer(mixer ? mixer : &AudioServer::mixer()) {
    _slot = _mixer->_open_player(this);
    if (_slot < 0) _mixer = nullptr;  // every slot taken: this player stays silent
}

AudioPlayer::~AudioPlayer() {
    if (_mixer) _mixer->_close_player(_slot);
}

void AudioPlayer::_mixer_gone() {
    _mixer = nullptr;
    _playing = false;
}

int AudioPlayer::_bus_index() const {
    // A missing bus maps to Master's index 0, while _bus keeps the wanted name for a later lookup.
    const int i = _mixer ? _mixer->bus_index(_bus) : -1;
    return i < 0 ? 0 : i;
}

void AudioPlayer::set_clip(std::shared_ptr<const AudioClip> clip) {
    if (clip == _clip) return;
    stop();
    _clip = std::move(clip);
    _position = 0.0;
}

void AudioPlayer::set_bus(std::string_view bus) {
    _bus = std::string(bus);
    if (_mixer) _mixer->_player_bus(_slot, _bus_index());
}

void AudioPlayer::set_volume_db(double db) {
    if (std::isnan(db)) return;
    _volume_db = db;
    if (_mixer) _mixer->_player_gain(_slot, db);
}

void AudioPlayer::set_pitch_scale(double pitch) {
    if (std::isnan(pitch)) return;
    _pitch = std::clamp(pitch, Mixer::MIN_PITCH, Mixer::MAX_PITCH);
    if (_mixer) _mixer->_player_rate(_slot, _pitch);
}

void AudioPlayer::set_loop(bool loop) {
    _loop = loop;
    if (_mixer) _mixer->_player_loop(_slot, loop);
}

void AudioPlayer::play(double from) {
    if (!_clip || !is_inside_tree()) return;
    const double at = std::clamp(std::isfinite(from) ? from : 0.0, 0.0, _clip->length());
    _playing = true;
    _position = at;
    if (!_mixer) return;
    // The route is sent again in case the bus was made after this player.
    _mixer->_player_bus(_slot, _bus_index());
    // The position is sent in frames of the clip's own rate: 1.5 s at 44100 Hz is frame 66150. The
    // new generation makes sync drop reports still queued from the sound before.
    _mixer->_player_start(_slot, ++_gen, _clip, at * _clip->rate);
    _update_hold();
}

void AudioPlayer::seek(double seconds) {
    if (!_clip) return;
    _position = std::clamp(std::isfinite(seconds) ? seconds : 0.0, 0.0, _clip->length());
    if (_mixer && _playing) _mixer->_player_seek(_slot, ++_gen, _position * _clip->rate);
}

void AudioPlayer::stop() {
    const bool was = _playing;
    _playing = false;
    _position = 0.0;
    if (_mixer && was) _mixer->_player_stop(_slot, ++_gen);
}

void AudioPlayer::set_stream_paused(bool paused) {
    _paused = paused;
    _update_hold();
}

void AudioPlayer::_update_hold() {
    // Either the player's own pause or a tree that stops it from processing holds the sound. The
    // mixer calls this in every sync, so only a change is sent.
    const bool hold = _paused || (is_inside_tree() && !can_process());
    if (!_mixer || hold == _hold_sent) return;
    _hold_sent = hold;
    _mixer->_player_hold(_slot, hold);
}

void AudioPlayer::_on_status(double position, bool playing) {
    // A sound that has ended reads as position 0, the same as after stop().
    _position = playing ? position : 0.0;
    if (!playing) _playing = false;
}

void AudioPlayer::_enter_tree() {
    if (!_mixer) return;
    // The settings of a player made before its mixer knew the bus go out again.
    _mixer->_player_gain(_slot, _volume_db);
    _mixer->_player_rate(_slot, _pitch);
    _mixer->_player_loop(_slot, _loop);
    _mixer->_player_bus(_slot, _bus_index());
    _update_hold();
}

void AudioPlayer::_exit_tree() { stop(); }

}  // namespace velk
