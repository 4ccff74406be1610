/*
 * Each frame reads the simulation's new collision, cushion and pocket entries and turns them into
 * gain, pitch and pan for a fixed pool of voices. Ball and pocket hits first compete as offers and
 * the loudest of each goes to _play, while cushion hits go one by one through a per-ball cooldown
 * and a summed loudness budget. Both paths, and the cue, break, chalk and rack sounds, end in
 * _start_voice, which finds or steals a voice. The miscue and interface tones have players of
 * their own. The pool exists only after _enter_tree; until then _start_voice refuses.
 */
#include "game/audio/sound_manager.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <random>

#include "engine/audio/audio_effects.h"
#include "engine/audio/audio_player.h"
#include "engine/audio/audio_server.h"
#include "game/audio/audio_buses.h"
#include "game/audio/sound_library.h"
#include "game/audio/tones.h"
#include "game/game_constants.h"
#include "game/table/table_view.h"
#include "physics/table_sim.h"

namespace velk {

namespace {

struct Layer {
    // Joined to the sound's name as the no-repeat key, such as "ball_ball/hard", so each layer
    // remembers its own last clip.
    std::string_view name;
    std::vector<std::string_view> files;
    // Added on top of the gain from the speed or power curve.
    double gain_db;
};

// Strength layers by bucket 0..3 of the two names that have them.
const std::array<Layer, 4>* layers_of(std::string_view name) {
    static const std::array<Layer, 4> ball = {{
        {"soft", {"ball_ball_soft_01.ogg"}, 0.0},
        {"medium", {"ball_ball_medium_01.ogg"}, 1.0},
        {"normal", {"ball_ball_normal_01.ogg"}, 2.0},
        {"hard", {"ball_ball_01.ogg", "ball_ball_02.ogg", "ball_ball_03.ogg"}, 3.0},
    }};
    static const std::array<Layer, 4> cue = {{
        {"soft", {"cue_strike_soft_01.ogg"}, 0.0},
        {"medium", {"cue_strike_medium_01.ogg", "cue_strike_medium_02.ogg"}, 1.5},
        {"hard", {"cue_strike_hard_01.ogg"}, 3.0},
        {"very_hard", {"cue_strike_very_hard_01.ogg"}, 4.5},
    }};
    if (name == "ball_ball") return &ball;
    if (name == "cue_hit") return &cue;
    return nullptr;
}

// Sums of frame times drift by a few ulps; an interval that is due by the
// numbers is not refused for that.
constexpr double INTERVAL_SLACK = 1e-9;

}  // namespace

SoundManager::SoundManager(std::string name) : Node(std::move(name)) {
    // The clock _now starts at 0, so a stamp far in the past lets a ball's first cushion hit
    // through the cooldown.
    _cushion_last.fill(-1000.0);
}

SoundManager::~SoundManager() = default;

// Linear in dB from -16 at SPEED_MIN to 0 at SPEED_FULL, flat outside that range: v = 2.54 gives t
// = 0.5 and -8 dB.
double SoundManager::_speed_gain(double v) {
    const double t = std::clamp((v - SPEED_MIN) / (SPEED_FULL - SPEED_MIN), 0.0, 1.0);
    return GAIN_FLOOR_DB - GAIN_FLOOR_DB * t;
}

// Uses the same t as _speed_gain, so harder hits are both louder and higher: v = 2.54 gives 1.01.
double SoundManager::_speed_pitch(double v) {
    const double t = std::clamp((v - SPEED_MIN) / (SPEED_FULL - SPEED_MIN), 0.0, 1.0);
    return PITCH_SOFT + (PITCH_FULL - PITCH_SOFT) * t;
}

double SoundManager::_power_pitch(double p) {
    return CUE_POWER_SOFT + (CUE_POWER_FULL - CUE_POWER_SOFT) * std::clamp(p, 0.0, 1.0);
}

// Adds two terms in dB: the level of v against CUSHION_VN_REF, capped at 0, and a trim that moves
// linearly between two factors. Half the reference speed gives about -6 dB before the trim. At v =
// 0 the logarithm is minus infinity, which _play_cushion drops as below its silence limit.
double SoundManager::_cushion_gain(double v) {
    const double trim = GC::CUSHION_TRIM_NORMAL + (GC::CUSHION_TRIM_HARD - GC::CUSHION_TRIM_NORMAL) *
                                                      std::clamp((v - GC::CUSHION_VN_NORMAL) / (GC::CUSHION_VN_REF - GC::CUSHION_VN_NORMAL), 0.0, 1.0);
    return std::min(20.0 * std::log10(v / GC::CUSHION_VN_REF), 0.0) + 20.0 * std::log10(trim);
}

double SoundManager::_cushion_pitch(double v) {
    return CUSHION_PITCH_SOFT + (CUSHION_PITCH_FULL - CUSHION_PITCH_SOFT) * std::clamp(v / GC::CUSHION_VN_REF, 0.0, 1.0);
}

// Maps a table x to a pan that stays within PAN_MAX either side: x = 0.635 is half of
// PAN_HALF_LENGTH and gives 0.175.
double SoundManager::pan(double x) { return std::clamp(x / PAN_HALF_LENGTH, -1.0, 1.0) * PAN_MAX; }

void SoundManager::setup(std::function<TableSim*()> view_sim) { _view_sim = std::move(view_sim); }

void SoundManager::setup(TableView& view) {
    // The callback may outlive the view, so it holds a weak reference and yields nullptr once the
    // view is gone; _process then binds no simulation.
    WeakRef<TableView> ref(&view);
    setup([ref] {
        TableView* v = ref.get();
        return v ? v->sim.get() : nullptr;
    });
    view.shot_fired.connect(this, [this](const ShotRecord& shot) { _on_shot_fired(shot.v0); });
}

void SoundManager::_enter_tree() {
    // Entering the tree a second time keeps the existing players; without this guard a second set
    // of children would be added.
    if (_started) return;
    _started = true;
    AudioBuses::ensure_buses();
    std::random_device entropy;
    // Replaces any seed given earlier, so a repeatable run has to call reseed after the node has
    // entered the tree.
    _rng.reseed((static_cast<uint64_t>(entropy()) << 32) ^ entropy());
    _speeds.fill(0.0);
    Mixer& mixer = AudioServer::mixer();
    for (int i = 0; i < MAX_VOICES; ++i) {
        const std::string bus_name = fmt::format("SFXVoice{}", i);
        // Buses live in the shared mixer and are found by name, so a second manager reuses them
        // instead of adding duplicates.
        int bus = mixer.bus_index(bus_name);
        PannerEffect* panner = nullptr;
        if (bus < 0) {
            bus = mixer.add_bus(bus_name);
            mixer.set_bus_send(bus, AudioBuses::SFX_BUS);
            panner = static_cast<PannerEffect*>(mixer.add_bus_effect(bus, std::make_unique<PannerEffect>(), 0));
        } else {
            // The other instance made it: both drive the same 16 buses.
            panner = dynamic_cast<PannerEffect*>(mixer.bus_effect(bus, 0));
        }
        auto p = std::make_unique<AudioPlayer>(fmt::format("Voice{}", i));
        p->set_bus(bus_name);
        // add_child takes ownership of the player; the array keeps only a plain pointer to it.
        _voices[static_cast<size_t>(i)] = add_child(std::move(p));
        _panners[static_cast<size_t>(i)] = panner;
    }
    _reset_cushion_budget();
    _cushion_last.fill(-1000.0);
    _miscue_pcm = Tones::miscue();
    _miscue_clip = AudioClip::from_pcm16(_miscue_pcm, Tones::UI_RATE);
    auto m = std::make_unique<AudioPlayer>("MiscuePlayer");
    m->set_bus(AudioBuses::SFX_BUS);
    m->set_clip(_miscue_clip);
    _miscue_player = add_child(std::move(m));
    _rolling.make_voices(*this);
}

void SoundManager::_exit_tree() {
    for (AudioPlayer* v : _voices)
        if (v) {
            v->stop();
            // Dropping the clip also releases this player's share in it. _voices may still be all
            // null here, hence the check above.
            v->set_clip(nullptr);
        }
    _rolling.stop_all();
    for (int k = 0; k < RollingSound::ROLL_VOICES; ++k)
        if (AudioPlayer* p = _rolling.player(k)) p->set_clip(nullptr);
}

void SoundManager::_process(double delta) {
    // Runs before the view check because the rack sound needs no simulation.
    _advance_rack(delta);
    if (!_view_sim) return;
    TableSim* sim = _view_sim();
    // Comparing pointers catches a view that swaps its simulation, and also one that loses it,
    // since nullptr is bound like any other value.
    if (sim != _sim) bind_sim(sim);
    process_events(delta);
}

void SoundManager::_reset_cushion_budget() {
    _cushion_share.fill(0.0);
    _cushion_sum = 0.0;
}

// Starts listening to a simulation from a clean state: logging is switched on, the collision and
// cushion logs are emptied, and cursors, cooldowns and budget restart. A null simulation is only
// stored, and process_events then does no more than advance the clock.
void SoundManager::bind_sim(TableSim* sim) {
    _sim = sim;
    if (!sim) return;
    sim->log_collisions = true;
    _col_cursor = _cush_cursor = _pocket_cursor = 0;
    _cushion_last.fill(-1000.0);
    _reset_cushion_budget();
    sim->collision_log.clear();
    sim->cushion_log.clear();
}

// Falls back to 0, the table's middle for pan, when no simulation is bound or the ball is not
// found.
double SoundManager::_ball_x(int id) const {
    const SimBall* b = _sim ? _sim->get_ball(id) : nullptr;
    return b ? b->px : 0.0;
}

void SoundManager::process_events(double delta) {
    // All intervals and cooldowns are measured on this clock, so it advances even when no
    // simulation is bound.
    _now += delta;
    if (!_sim) return;
    for (Offer& o : _offers) o = Offer{};
    // A cursor beyond the end means the log was shortened since the last frame, so reading starts
    // again at its first entry.
    if (_col_cursor > _sim->collision_log.size()) _col_cursor = 0;
    if (_cush_cursor > _sim->cushion_log.size()) _cush_cursor = 0;

    for (size_t i = _col_cursor; i < _sim->collision_log.size(); ++i) {
        const CollisionEntry& e = _sim->collision_log[i];
        // The velocity difference projected on the contact normal; fabs makes the normal's
        // direction irrelevant. Glancing contacts come out slow and so quiet.
        const double vn = std::fabs((e.pre[0] - e.pre[5]) * e.nx + (e.pre[1] - e.pre[6]) * e.ny);
        if (vn < SPEED_MIN) continue;
        // With vn = 2.54 the bucket is 2 ("normal"), the gain -8 dB and the pitch 1.01, panned to
        // the midpoint of the two balls.
        const int bucket = vn < BALL_SOFT_MAX ? 0 : vn < BALL_MED_MAX ? 1 : vn < BALL_HARD_MIN ? 2 : 3;
        _offer(BALL, bucket, _speed_gain(vn), (_ball_x(e.a) + _ball_x(e.b)) / 2.0, _speed_pitch(vn));
    }
    for (size_t i = _cush_cursor; i < _sim->cushion_log.size(); ++i) {
        const CushionEntry& e = _sim->cushion_log[i];
        const double vn = std::fabs(e.pre[0] * e.nx + e.pre[1] * e.ny);
        ++cushion_events_seen;
        // Played at once instead of offered, so several cushion hits in one frame can all sound.
        _play_cushion(e.id, vn, _ball_x(e.id));
    }
    _col_cursor = _sim->collision_log.size();
    _cush_cursor = _sim->cushion_log.size();

    while (_pocket_cursor < _sim->pocketed.size()) {
        const PocketEntry& e = _sim->pocketed[_pocket_cursor++];
        // An id outside the speed table counts as speed 1.0. The floor at SPEED_MIN below keeps a
        // ball with speed 0 audible.
        const double sp = e.id >= 0 && e.id < SPEED_SLOTS ? _speeds[static_cast<size_t>(e.id)] : 1.0;
        const double v = std::max(sp, SPEED_MIN);
        // Only 0.3 of the speed curve applies, so pocket sounds range from -10.8 dB (-6 - 4.8) to
        // -6 dB.
        _offer(POCKET, 0, POCKET_GAIN_DB + 0.3 * _speed_gain(v), _ball_x(e.id), _speed_pitch(v));
    }
    for (int k = 0; k < KIND_COUNT; ++k) {
        const Offer& o = _offers[static_cast<size_t>(k)];
        // An untouched offer still has -999, while the quietest real one is -16, so this test
        // skips kinds without an event.
        if (o.gain > -900.0) _play(static_cast<Kind>(k), o.bucket, o.gain, o.pan, o.pitch);
    }
    _rolling.update(*_sim, enabled, delta, _speeds, _rng);
}

// Keeps the loudest event of a kind for the frame. On a tie the first stays, and the negated
// comparison also refuses a NaN gain.
void SoundManager::_offer(Kind kind, int bucket, double gain, double x, double pitch) {
    Offer& o = _offers[static_cast<size_t>(kind)];
    if (!(gain > o.gain)) return;
    o.bucket = bucket;
    o.gain = gain;
    o.pan = pan(x);
    o.pitch = pitch;
}

// Starts one sound of a kind: interval check, choice of layer, gain jitter, clip choice, then a
// voice. The interval stamp, last index and count change only after a successful start, so a
// refused sound does not block the next one.
void SoundManager::_play(Kind kind, int bucket, double gain, double pan_value, double pitch) {
    if (!enabled) return;
    if (_now - _last_play[static_cast<size_t>(kind)] < MIN_INTERVAL[static_cast<size_t>(kind)] - INTERVAL_SLACK) return;
    const std::string name = KIND_NAMES[static_cast<size_t>(kind)];
    std::vector<SoundLibrary::Clip> list;
    std::string pick = name;
    double layer_db = 0.0;
    if (const auto* layers = layers_of(name)) {
        const Layer& layer = (*layers)[static_cast<size_t>(std::clamp(bucket, 0, 3))];
        // A clip that failed to load is kept as nullptr in the list; if it is picked, _start_voice
        // refuses and nothing plays.
        for (std::string_view f : layer.files) list.push_back(SoundLibrary::clip(f));
        layer_db = layer.gain_db;
        pick = fmt::format("{}/{}", name, layer.name);
    }
    // Names without strength layers, such as "pocket_drop", use their whole stream.
    if (list.empty()) list = SoundLibrary::clips(name);
    if (list.empty()) return;
    const double g = gain + layer_db + _rng.range(-GAIN_JITTER_DB, GAIN_JITTER_DB);
    const int index = _pick_index(pick, static_cast<int>(list.size()));
    if (_start_voice(list[static_cast<size_t>(index)], g, pan_value, pitch) < 0) return;
    _last_index[pick] = index;
    _last_play[static_cast<size_t>(kind)] = _now;
    ++plays[name];
}

// Draws a random index that differs from the last one stored for this name. It does not store the
// result: callers do so once the voice has started, so a refused clip does not count as heard.
int SoundManager::_pick_index(const std::string& name, int n) {
    if (n <= 1) return 0;
    const auto it = _last_index.find(name);
    const int last = it == _last_index.end() ? -1 : it->second;
    int i = static_cast<int>(_rng.next_u64() % static_cast<uint64_t>(n));
    for (int redraws = 0; i == last && redraws < 8; ++redraws) i = static_cast<int>(_rng.next_u64() % static_cast<uint64_t>(n));
    // After eight repeats in a row the next index is taken, which always differs because n is at
    // least 2 here.
    if (i == last) i = (i + 1) % n;
    return i;
}

// Plays a clip on the first idle voice and returns its slot, or -1 when nothing was started. With
// all voices busy, the one with the lowest start gain is replaced, but only by a strictly louder
// sound.
int SoundManager::_start_voice(const std::shared_ptr<const AudioClip>& clip, double gain, double pan_value, double pitch) {
    // _enter_tree fills every slot, so the first one tells whether the pool has been made.
    if (!_voices[0]) return -1;
    // A clip that failed to load is silent; the sound counts as not started.
    if (!clip) return -1;
    int slot = -1, quietest = -1;
    for (int i = 0; i < MAX_VOICES; ++i) {
        if (!_voices[static_cast<size_t>(i)]->is_playing()) {
            slot = i;
            break;
        }
        if (quietest < 0 || _start_gain[static_cast<size_t>(i)] < _start_gain[static_cast<size_t>(quietest)]) quietest = i;
    }
    if (slot < 0) {
        if (gain <= _start_gain[static_cast<size_t>(quietest)]) return -1;
        slot = quietest;
    }
    AudioPlayer* v = _voices[static_cast<size_t>(slot)];
    v->set_clip(clip);
    v->set_volume_db(gain);
    // Jitter comes after the clamp, so the final scale can reach 0.485 or 2.06.
    v->set_pitch_scale(std::clamp(pitch, 0.5, 2.0) * (1.0 + _rng.range(-PITCH_JITTER, PITCH_JITTER)));
    if (PannerEffect* p = _panners[static_cast<size_t>(slot)]) p->set_pan(pan_value);
    _start_gain[static_cast<size_t>(slot)] = gain;
    v->play(0.0);
    ++voice_starts;
    int in_use = 0;
    for (AudioPlayer* p : _voices) in_use += p->is_playing() ? 1 : 0;
    voices_in_use = in_use;
    peak_voices = std::max(peak_voices, in_use);
    return slot;
}

void SoundManager::_play_cushion(int id, double vn, double x) {
    if (!enabled) return;
    const double g = _cushion_gain(vn);
    if (g < GC::CUSHION_SILENCE_DB) return;
    const bool tracked = id >= 0 && id < SPEED_SLOTS;
    // An id outside the table has no cooldown slot and is never held back here.
    if (tracked && _now - _cushion_last[static_cast<size_t>(id)] < GC::CUSHION_COOLDOWN_SEC - INTERVAL_SLACK) return;
    ++cushion_triggers;
    // When the budget or the pool refuses, the cooldown is not renewed and the ball's next hit may
    // try at once.
    if (!_start_cushion_voice(g, pan(x), _cushion_pitch(vn))) return;
    if (tracked) _cushion_last[static_cast<size_t>(id)] = _now;
    _last_play[CUSHION] = _now;
    ++plays[KIND_NAMES[CUSHION]];
}

// Keeps the linear amplitudes of sounding cushion voices within CUSHION_SUM_MAX. It frees the
// shares of finished voices, lowers the new sound to the room left, and records its share under
// the slot it got.
bool SoundManager::_start_cushion_voice(double g, double pan_value, double pitch) {
    for (int i = 0; i < MAX_VOICES; ++i) {
        double& share = _cushion_share[static_cast<size_t>(i)];
        if (share > 0.0 && !_voices[static_cast<size_t>(i)]->is_playing()) {
            _cushion_sum = std::max(0.0, _cushion_sum - share);
            share = 0.0;
        }
    }
    double lin = std::pow(10.0, g / 20.0);
    const double room = GC::CUSHION_SUM_MAX - _cushion_sum;
    if (lin > room) {
        if (room <= 0.0) return false;
        // If g is 0 dB (lin = 1) and the room is 0.5, g drops by about 6 dB and the share becomes
        // 0.5.
        g -= 20.0 * std::log10(lin / room);
        lin = room;
    }
    const auto& list = SoundLibrary::clips("cushion");
    const int slot = _start_voice(list.empty() ? nullptr : list[0], g, pan_value, pitch);
    if (slot < 0) return false;
    double& share = _cushion_share[static_cast<size_t>(slot)];
    // A share still present means the slot was stolen from an earlier cushion sound, whose
    // amplitude must leave the sum before the new one enters.
    if (share > 0.0) _cushion_sum = std::max(0.0, _cushion_sum - share);
    share = lin;
    _cushion_sum += lin;
    return true;
}

void SoundManager::_on_shot_fired(double v0) {
    // Each shot gets the full budget; cushion sounds still ringing from the last one no longer
    // count.
    _reset_cushion_budget();
    const double power = std::clamp(v0 / GC::MAX_CUE_SPEED, 0.0, 1.0);
    play_cue(power, _sim ? _ball_x(0) : 0.0);
}

// At power 0.5 the bucket is 1, the gain -5 dB plus 1.5 dB from the layer, and the pitch 1.015.
// From BREAK_POWER_MIN upward the break sound is added on a second voice.
void SoundManager::play_cue(double power, double x) {
    const int bucket = power < CUE_SOFT_MAX ? 0 : power < CUE_MED_MAX ? 1 : power < CUE_HARD_MAX ? 2 : 3;
    _play(CUE, bucket, -10.0 + 10.0 * power, pan(x), _power_pitch(power));
    if (power >= BREAK_POWER_MIN) play_break(power);
}

// Goes straight to _start_voice, so no interval or play count applies. Power 0.9 gives -2.6 dB and
// pitch 1.098.
void SoundManager::play_break(double power) {
    if (!enabled) return;
    const auto& list = SoundLibrary::clips("break");
    if (list.empty()) return;
    const double p = std::clamp(power, 0.0, 1.0);
    const int index = _pick_index("break", static_cast<int>(list.size()));
    if (_start_voice(list[static_cast<size_t>(index)], -8.0 + 6.0 * p, 0.0, PITCH_SOFT + (PITCH_FULL - PITCH_SOFT) * p) >= 0)
        _last_index["break"] = index;
}

void SoundManager::play_chalk() {
    if (!enabled) return;
    const auto& list = SoundLibrary::clips("chalk");
    if (list.empty()) return;
    const int index = _pick_index("chalk", static_cast<int>(list.size()));
    if (_start_voice(list[static_cast<size_t>(index)], -6.0, 0.0, 1.0) >= 0) _last_index["chalk"] = index;
}

void SoundManager::bind_rack_trigger(Signal<>& intro_finished) {
    // Read when binding: turning the switch on later does not connect the signal.
    if (!RACK_SOUND_ENABLED) return;
    intro_finished.connect(this, [this] {
        if (_rack_played) return;
        _rack_played = true;
        play_rack();
    });
}

// Only schedules the layers; _advance_rack plays them from the next _process on. The first is due
// at 0, the third between 0.08 and 0.18 s. A new call replaces a schedule still running.
void SoundManager::play_rack() {
    if (!RACK_SOUND_ENABLED) return;
    _rack_times.assign(1, 0.0);
    for (int k = 1; k < RACK_LAYERS; ++k) _rack_times.push_back(_rack_times.back() + _rng.range(RACK_OFFSET_MIN, RACK_OFFSET_MAX));
    _rack_clock = 0.0;
    _rack_next = 0;
    ++rack_events;
}

void SoundManager::_advance_rack(double delta) {
    if (_rack_next >= _rack_times.size()) return;
    // The loop below plays all layers that came due, so a long frame loses none.
    _rack_clock += delta;
    while (_rack_next < _rack_times.size() && _rack_times[_rack_next] <= _rack_clock) _rack_layer(static_cast<int>(_rack_next++));
}

void SoundManager::_rack_layer(int k) {
    if (!enabled || !RACK_SOUND_ENABLED) return;
    const auto& list = SoundLibrary::clips("rack");
    if (list.empty()) return;
    const int index = _pick_index("rack", static_cast<int>(list.size()));
    // Layers fade in steps: -7, -7.8 and -8.6 dB.
    const double g = RACK_GAIN_DB - RACK_LAYER_STEP_DB * k;
    const double p = _rng.range(-RACK_PAN_VAR, RACK_PAN_VAR);
    const double pitch = 1.0 + _rng.range(-RACK_PITCH_VAR, RACK_PITCH_VAR);
    if (_start_voice(list[static_cast<size_t>(index)], g, p, pitch) >= 0) _last_index["rack"] = index;
}

// Has a dedicated player, so pool voices can neither refuse nor steal it.
void SoundManager::play_miscue() {
    if (!enabled || !_miscue_player) return;
    _miscue_player->set_volume_db(MISCUE_GAIN_DB);
    _miscue_player->play(0.0);
}

// Computes a tone once and caches it. Nodes of a std::map do not move, so the returned reference
// stays valid when other kinds are added.
const std::vector<int16_t>& SoundManager::ui_stream(std::string_view kind) {
    auto it = _ui_pcm.find(kind);
    if (it == _ui_pcm.end()) it = _ui_pcm.emplace(std::string(kind), Tones::ui(kind)).first;
    return it->second;
}

void SoundManager::play_ui(std::string_view kind) {
    if (!enabled || !Tones::is_ui_kind(kind)) return;
    // Made on first use, independent of the voice pool; all interface tones share this one player.
    if (!_ui_player) {
        auto p = std::make_unique<AudioPlayer>("UiTonePlayer");
        p->set_bus(AudioBuses::SFX_BUS);
        _ui_player = add_child(std::move(p));
    }
    auto it = _ui_clips.find(kind);
    if (it == _ui_clips.end()) it = _ui_clips.emplace(std::string(kind), AudioClip::from_pcm16(ui_stream(kind), Tones::UI_RATE)).first;
    _ui_player->set_clip(it->second);
    _ui_player->set_volume_db(kind == "click" ? UI_CLICK_GAIN_DB : UI_TONE_GAIN_DB);
    _ui_player->play(0.0);
}

void SoundManager::set_rolling_enabled(bool on) {
    RollingSound::ROLL_SOUND_ENABLED = on;
    if (on) {
        // Before the node has entered the tree only the switch is set, and _enter_tree makes the
        // voices.
        if (is_inside_tree() || _started) _rolling.make_voices(*this);
    } else {
        _rolling.remove_voices();
    }
}

}  // namespace velk
