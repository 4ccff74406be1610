#pragma once
// A node that plays one clip on a mixer bus: volume in dB, pitch (playback
// rate, 0.5 to 2.06, cubic interpolation), loop, play from a position, seek,
// stop, pause keeping the position. A pausable player holds while the tree
// is paused; one that runs while paused plays on. Leaving the tree stops it.
// `finished` fires (in the mixer's sync) when a clip without loop ends.
#include <memory>
#include <string>
#include <string_view>

#include "engine/audio/audio_clip.h"
#include "engine/core/node.h"
#include "engine/core/signal.h"

namespace velk {

class Mixer;

class AudioPlayer : public Node {
public:
    // With no mixer given, the process-wide one (AudioServer).
    explicit AudioPlayer(std::string name = {}, Mixer* mixer = nullptr);
    ~AudioPlayer() override;

    // A new clip stops the old one.
    void set_clip(std::shared_ptr<const AudioClip> clip);
    const std::shared_ptr<const AudioClip>& clip() const { return _clip; }
    // A bus that does not exist plays on "Master".
    void set_bus(std::string_view bus);
    const std::string& bus() const { return _bus; }
    void set_volume_db(double db);
    double volume_db() const { return _volume_db; }
    void set_pitch_scale(double pitch);
    double pitch_scale() const { return _pitch; }
    void set_loop(bool loop);
    bool loop() const { return _loop; }

    // Starts from `from` seconds (a playing sound is faded out and replaced).
    // Only inside a tree and with a clip.
    void play(double from = 0.0);
    void seek(double seconds);
    void stop();
    void set_stream_paused(bool paused);
    bool is_stream_paused() const { return _paused; }
    // Started and not yet stopped or ended (also while paused).
    bool is_playing() const { return _playing; }
    // Seconds into the clip, as the audio thread last reported.
    double get_playback_position() const { return _position; }
    double length() const { return _clip ? _clip->length() : 0.0; }

    Signal<> finished;

    // For the mixer.
    void _on_status(double position, bool playing);
    void _update_hold();
    void _mixer_gone();

protected:
    void _enter_tree() override;
    void _exit_tree() override;

private:
    int _bus_index() const;

    Mixer* _mixer = nullptr;
    int _slot = -1;
    uint32_t _gen = 0;
    std::shared_ptr<const AudioClip> _clip;
    std::string _bus = "Master";
    double _volume_db = 0.0;
    double _pitch = 1.0;
    bool _loop = false;
    bool _playing = false;
    bool _paused = false;
    bool _hold_sent = false;
    double _position = 0.0;
};

}  // namespace velk
