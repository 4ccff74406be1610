#pragma once
// The mixer: float stereo at 48 kHz, rendered in blocks of 256 frames.
//
// Named buses ("Master" first, then in the order appended), each with a
// volume in dB, mute, a send to another bus and a chain of effects; players
// (AudioPlayer nodes) feed a bus each. "Master" ends in a peak limiter.
//
// Two threads meet here. The main thread owns the buses, effects and players
// and sends every change through a single-producer single-consumer queue;
// the audio thread (the device's callback, or the main thread itself for the
// null device) applies the queued changes at the start of a block, renders
// it, and sends player positions and ends back through a second queue, which
// sync() reads on the main thread. The audio thread never locks nor allocates.
#include <array>
#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_effects.h"
#include "engine/audio/bus_volumes.h"
#include "engine/audio/spsc_queue.h"

namespace velk {

class AudioPlayer;

class Mixer : public BusVolumes {
public:
    static constexpr int RATE = 48000;
    static constexpr int BLOCK = 256;
    static constexpr int MAX_BUSES = 64;
    static constexpr int MAX_EFFECTS = 4;
    static constexpr int MAX_PLAYERS = 256;
    static constexpr int FADE_FRAMES = 64;  // a stopped or replaced sound fades over this
    static constexpr double SILENCE_DB = -80.0;
    static constexpr double LIMIT_DB = -1.0;
    static constexpr double LIMIT_RELEASE_SEC = 0.05;
    static constexpr double MIN_PITCH = 0.5;
    static constexpr double MAX_PITCH = 2.06;
    static constexpr const char* MASTER = "Master";

    // 10^(dB/20); -80 dB and below is exact silence.
    static double db_to_gain(double db);
    static float limit_ceiling();

    Mixer();
    ~Mixer() override;
    Mixer(const Mixer&) = delete;
    Mixer& operator=(const Mixer&) = delete;

    // --- buses (main thread) ---
    int bus_count() const { return static_cast<int>(_buses.size()); }
    int bus_index(std::string_view name) const;  // -1 when there is none
    const std::string& bus_name(int bus) const;
    // Appends a bus sending to "Master"; -1 for an empty or taken name or a full mixer.
    int add_bus(std::string_view name);
    void set_bus_volume_db(int bus, double db);
    double bus_volume_db(int bus) const;
    void set_bus_mute(int bus, bool mute);
    bool is_bus_mute(int bus) const;
    // Refused (false) for "Master", an unknown target, or a send that would loop.
    bool set_bus_send(int bus, std::string_view target);
    const std::string& bus_send(int bus) const;
    // Inserts an effect at `at` (-1: the end) of the bus's chain; the mixer keeps
    // it. nullptr when the chain is full or the bus unknown.
    AudioEffect* add_bus_effect(int bus, std::unique_ptr<AudioEffect> effect, int at = -1);
    int bus_effect_count(int bus) const;
    AudioEffect* bus_effect(int bus, int index) const;

    // BusVolumes, for the settings.
    bool has_bus(std::string_view name) const override { return bus_index(name) >= 0; }
    void set_bus_volume_db(std::string_view name, double db) override;

    // --- audio thread ---
    // Renders interleaved stereo frames (any count; blocks are cut inside).
    void render(float* out, int frames);
    uint64_t frames_rendered() const { return _frames_out.load(std::memory_order_relaxed); }

    // --- main thread, every frame ---
    // Queued changes that did not fit go out; positions and ends come in
    // (`finished` signals fire here); players of a paused tree hold.
    void sync();

    // --- for AudioPlayer and the effects ---
    int _open_player(AudioPlayer* player);
    void _close_player(int slot);
    void _player_start(int slot, uint32_t gen, const std::shared_ptr<const AudioClip>& clip, double from_frame);
    void _player_stop(int slot, uint32_t gen);
    void _player_seek(int slot, uint32_t gen, double frame);
    void _player_hold(int slot, bool hold);
    void _player_gain(int slot, double db);
    void _player_rate(int slot, double rate);
    void _player_loop(int slot, bool loop);
    void _player_bus(int slot, int bus);
    void _effect_changed(int bus, int slot, double value);
    // Changes waiting for the audio thread beyond the queue's room.
    size_t _backlog() const { return _overflow.size(); }

private:
    struct Command {
        enum Op : uint8_t { BUS_GAIN, BUS_SEND, BUS_ADD, FX_INSERT, FX_VALUE, START, STOP, SEEK, HOLD, GAIN, RATE, LOOP, ROUTE, CLOSE };
        Op op = BUS_GAIN;
        int16_t target = 0;
        int16_t sub = 0;
        uint32_t gen = 0;
        double value = 0.0;
        const AudioClip* clip = nullptr;
    };
    struct Status {
        int16_t slot = 0;
        bool playing = false;
        bool finished = false;
        uint32_t gen = 0;
        double position = 0.0;  // seconds
    };
    struct MainBus {
        std::string name;
        double volume_db = 0.0;
        bool mute = false;
        std::string send;
        int send_index = -1;
        std::vector<std::unique_ptr<AudioEffect>> effects;
    };
    // Audio-thread state.
    struct Fx {
        AudioEffect::Kind kind = AudioEffect::Kind::PANNER;
        double value = 0.0;
        bool fresh = true;  // value changed since the last block
        float left = 1.0f, right = 1.0f;  // panner gains in use
        BiquadCoefficients c;
        double z[2][2] = {{0, 0}, {0, 0}};
    };
    struct Bus {
        bool used = false;
        float gain = 1.0f, target = 1.0f;
        int send = -1;
        int fx_count = 0;
        std::array<Fx, MAX_EFFECTS> fx{};
        std::array<float, BLOCK * 2> buf{};
        bool fed = false;  // something reached the buffer this block
        int depth = 0;
    };
    struct Voice {
        const AudioClip* clip = nullptr;
        double pos = 0.0;  // in the clip's frames
        bool loop = false;
    };
    struct Player {
        bool open = false;
        uint32_t gen = 0;
        int bus = 0;
        float gain = 1.0f, target = 1.0f;
        double rate = 1.0;
        bool loop = false;
        bool held = false;
        bool playing = false;
        bool finished_pending = false;
        bool report = false;  // one more status is owed
        Voice voice;
        Voice tail;  // the sound being faded out after a stop or a restart
        float tail_gain = 0.0f;
        int tail_left = 0;
    };

    void _push(const Command& c);
    void _flush_overflow();
    void _send_bus_gain(int bus);
    void _render_block();
    void _apply(const Command& c);
    void _order_buses();
    // Mixes frames of a voice into buf; false when a voice without loop ran out.
    static bool _mix_voice(Voice& v, double step, float g0, float g1, float* buf, int frames);

    // Main thread.
    std::vector<MainBus> _buses;
    std::vector<AudioPlayer*> _players;
    std::vector<uint32_t> _player_gen;
    std::vector<std::shared_ptr<const AudioClip>> _clips;
    std::unordered_set<const AudioClip*> _clip_set;
    std::deque<Command> _overflow;

    SpscQueue<Command, 4096> _commands;
    SpscQueue<Status, 8192> _statuses;

    // Audio thread.
    std::array<Bus, MAX_BUSES> _abus{};
    std::array<Player, MAX_PLAYERS> _aplay{};
    std::array<int, MAX_BUSES> _order{};
    int _order_count = 0;
    bool _order_dirty = true;
    float _limit_env = 1.0f;
    std::array<float, BLOCK * 2> _block{};
    int _block_left = 0;
    std::atomic<uint64_t> _frames_out{0};
};

}  // namespace velk
