#pragma once
// The table sound engine: turns the simulation's event logs and the cue
// strike into sample playback on a pool of 16 panned voices, under these
// rules: one ball-ball and one pocket sound per frame (the loudest), least
// intervals per kind, cushion sounds one by one with a per-ball cooldown and
// a loudness budget per shot, stealing only for a louder sound, and no clip
// twice in a row. It also carries the chalk rub, the rack sound (behind a
// switch that is off), the synthesised tones and the rolling layer.
//
// The game scene makes one with the table view; the application makes one
// without a view ("UISound") that serves only the interface tones.
#include <array>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/audio/audio_clip.h"
#include "engine/core/node.h"
#include "game/audio/rolling_sound.h"
#include "game/random/rng.h"

namespace velk {

class AudioPlayer;
class PannerEffect;
class TableSim;
class TableView;

class SoundManager : public Node {
public:
    enum Kind { BALL, CUSHION, POCKET, CUE, KIND_COUNT };
    static constexpr std::array<const char*, KIND_COUNT> KIND_NAMES = {"ball_ball", "cushion", "pocket_drop", "cue_hit"};

    static constexpr int MAX_VOICES = 16;
    static constexpr int SPEED_SLOTS = RollingSound::SPEED_SLOTS;
    static constexpr double SPEED_MIN = 0.08;
    static constexpr double BALL_SOFT_MAX = 0.6, BALL_MED_MAX = 2.0, BALL_HARD_MIN = 3.5;
    static constexpr double SPEED_FULL = 5.0;
    static constexpr double GAIN_FLOOR_DB = -16.0;
    static constexpr double CUE_SOFT_MAX = 0.35, CUE_MED_MAX = 0.6, CUE_HARD_MAX = 0.8;
    static constexpr double BREAK_POWER_MIN = 0.85;
    static constexpr std::array<double, KIND_COUNT> MIN_INTERVAL = {0.03, 0.04, 0.05, 0.0};
    static constexpr double PAN_MAX = 0.35, PAN_HALF_LENGTH = 1.27;
    static constexpr double PITCH_JITTER = 0.03, GAIN_JITTER_DB = 1.0;
    static constexpr double PITCH_SOFT = 0.9, PITCH_FULL = 1.12;
    static constexpr double CUE_POWER_SOFT = 0.93, CUE_POWER_FULL = 1.1;
    static constexpr double CUSHION_PITCH_SOFT = 0.94, CUSHION_PITCH_FULL = 1.02;
    static constexpr double POCKET_GAIN_DB = -6.0;
    static inline bool RACK_SOUND_ENABLED = false;  // process-wide; nothing turns it on
    static constexpr int RACK_LAYERS = 3;
    static constexpr double RACK_OFFSET_MIN = 0.04, RACK_OFFSET_MAX = 0.09;
    static constexpr double RACK_GAIN_DB = -7.0, RACK_LAYER_STEP_DB = 0.8;
    static constexpr double RACK_PITCH_VAR = 0.04, RACK_PAN_VAR = 0.08;
    static constexpr double MISCUE_GAIN_DB = -3.0;
    static constexpr double UI_CLICK_GAIN_DB = -6.0, UI_TONE_GAIN_DB = -4.0;

    explicit SoundManager(std::string name = "SoundManager");
    ~SoundManager() override;

    // The view's simulation as the frame step finds it: each frame a
    // different object is bound. Without one, no table sounds.
    void setup(std::function<TableSim*()> view_sim);
    // The game scene's wiring: the view's live simulation, and the cue on its shot_fired.
    void setup(TableView& view);
    // Handler of the view's shot_fired: the stroke's cue speed.
    void _on_shot_fired(double v0);

    void bind_sim(TableSim* sim);
    void process_events(double delta);
    void play_cue(double power, double x = 0.0);
    void play_break(double power = 1.0);
    void play_chalk();
    void play_rack();
    void bind_rack_trigger(Signal<>& intro_finished);

    void play_miscue();
    void play_ui(std::string_view kind);
    const std::vector<int16_t>& ui_stream(std::string_view kind);
    const std::vector<int16_t>& miscue_stream() const { return _miscue_pcm; }

    // Sets the process-wide rolling switch; on, makes this instance's voices.
    void set_rolling_enabled(bool on);
    int rolling_playing() const { return _rolling.playing(); }
    const RollingSound& rolling() const { return _rolling; }

    // Reseeds the variation generator (it starts from the platform's entropy).
    void reseed(uint64_t seed) { _rng.reseed(seed); }

    bool enabled = true;

    // Curves (before jitter).
    static double _speed_gain(double v);
    static double _speed_pitch(double v);
    static double _power_pitch(double p);
    static double _cushion_gain(double v);
    static double _cushion_pitch(double v);
    static double pan(double x);

    // State the tests and the display read.
    AudioPlayer* voice(int i) const { return _voices[static_cast<size_t>(i)]; }
    PannerEffect* voice_panner(int i) const { return _panners[static_cast<size_t>(i)]; }
    double voice_start_gain(int i) const { return _start_gain[static_cast<size_t>(i)]; }
    AudioPlayer* miscue_player() const { return _miscue_player; }
    AudioPlayer* ui_player() const { return _ui_player; }
    TableSim* bound_sim() const { return _sim; }
    double now() const { return _now; }
    double cushion_sum() const { return _cushion_sum; }
    const std::array<double, SPEED_SLOTS>& speed_table() const { return _speeds; }
    int voices_in_use = 0;
    int peak_voices = 0;
    int cushion_events_seen = 0;
    int cushion_triggers = 0;
    int rack_events = 0;
    int voice_starts = 0;  // sounds started on the pool
    std::map<std::string, int> plays;  // started sounds by KIND_NAMES

protected:
    void _enter_tree() override;
    void _exit_tree() override;
    void _process(double delta) override;

private:
    struct Offer {
        double gain = -999.0;
        int bucket = 0;
        double pan = 0.0;
        double pitch = 1.0;
    };

    void _offer(Kind kind, int bucket, double gain, double x, double pitch);
    void _play(Kind kind, int bucket, double gain, double pan, double pitch);
    int _pick_index(const std::string& name, int n);
    int _start_voice(const std::shared_ptr<const AudioClip>& clip, double gain, double pan, double pitch);
    void _play_cushion(int id, double vn, double x);
    bool _start_cushion_voice(double g, double pan, double pitch);
    void _reset_cushion_budget();
    void _rack_layer(int k);
    void _advance_rack(double delta);
    double _ball_x(int id) const;

    std::function<TableSim*()> _view_sim;
    TableSim* _sim = nullptr;
    size_t _col_cursor = 0, _cush_cursor = 0, _pocket_cursor = 0;
    bool _started = false;
    Rng _rng;
    double _now = 0.0;
    std::array<Offer, KIND_COUNT> _offers{};
    std::array<double, KIND_COUNT> _last_play{-1.0, -1.0, -1.0, -1.0};
    std::map<std::string, int> _last_index;
    std::array<double, SPEED_SLOTS> _speeds{};

    std::array<AudioPlayer*, MAX_VOICES> _voices{};
    std::array<PannerEffect*, MAX_VOICES> _panners{};
    std::array<double, MAX_VOICES> _start_gain{};

    std::array<double, SPEED_SLOTS> _cushion_last{};
    std::array<double, MAX_VOICES> _cushion_share{};
    double _cushion_sum = 0.0;

    std::vector<double> _rack_times;
    size_t _rack_next = 0;
    double _rack_clock = 0.0;
    bool _rack_played = false;

    std::vector<int16_t> _miscue_pcm;
    std::shared_ptr<const AudioClip> _miscue_clip;
    AudioPlayer* _miscue_player = nullptr;
    AudioPlayer* _ui_player = nullptr;
    std::map<std::string, std::vector<int16_t>, std::less<>> _ui_pcm;
    std::map<std::string, std::shared_ptr<const AudioClip>, std::less<>> _ui_clips;

    RollingSound _rolling;
};

}  // namespace velk
