#pragma once
// The background music on the "Music" bus. Silent until the player's first
// press; then it follows the music settings, fades out whenever the game is
// paused or the window loses focus (pausing the track at its position) and
// fades back in when the conditions return. It also eases the "Music" bus
// toward the level the settings ask for. One instance runs outside every screen.
#include <array>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/audio/audio_clip.h"
#include "engine/core/node.h"

namespace velk {

class AudioPlayer;

class MusicManager : public Node {
public:
    static constexpr std::array<const char*, 1> TRACK_PATHS = {"assets/music/menu_music_midnight_break_loop.ogg"};
    static constexpr double SETTINGS_REREAD_SEC = 0.5;

    explicit MusicManager(std::string name = "MusicManager");
    ~MusicManager() override;

    void unlock();
    bool unlocked() const { return _unlocked; }
    int tracks() const { return static_cast<int>(_tracks.size()); }
    // The player exists, plays and is not paused.
    bool is_playing() const;
    bool audible() const;
    void on_track_finished();

    AudioPlayer* player() const { return _player; }
    double bus_target_db() const { return _target_db; }
    bool wish() const { return _wish; }
    bool fading() const { return _fade_duration > 0.0; }
    std::map<std::string, int> stats{{"play", 0}, {"finished", 0}};

protected:
    void _enter_tree() override;
    void _process(double delta) override;
    void _input(const InputEvent& event) override;
    void _window_request(WindowRequest request) override;

private:
    void _read_settings();
    bool _compute_wish() const;
    void _evaluate();
    void _start_or_resume();
    void _fade_to(double end_db, double duration);
    void _fade_out();
    void _advance_fade(double delta);
    void _on_setting(const std::string& key);

    AudioPlayer* _player = nullptr;
    std::vector<std::shared_ptr<const AudioClip>> _tracks;
    int _index = 0;
    bool _unlocked = false;
    bool _started = false;
    double _fade_start = 0.0, _fade_end = 0.0, _fade_elapsed = 0.0, _fade_duration = 0.0;
    double _target_db = -80.0;
    bool _wish = false;
    bool _was_paused = false;
    bool _focus_lost = false;
    double _percent = 10.0;
    bool _music_on = true;
    double _reread = 0.0;
    bool _connected = false;
};

}  // namespace velk
