/*
 * Mixes the players through a tree of buses into one limited stereo stream. Calls on the main
 * thread update _buses and _players and queue a command; the audio side applies the queue at the
 * start of a block to its own copies, _abus and _aplay, then mixes voices, runs the buses towards
 * Master, limits the result and queues statuses. sync brings those back to the players and emits
 * finished. Both sides number buses, effects and players alike, so commands have to arrive in the
 * order they were made.
 */
#include "engine/audio/mixer.h"

#include <algorithm>
#include <cmath>

#include "engine/audio/audio_player.h"

namespace velk {

namespace {

// bus_name and bus_send return references, so a bad index needs a string that outlives the call.
const std::string EMPTY;

// Interpolates between x0 (t = 0) and x1 (t = 1), with the outer two samples setting the slopes.
// For 0, 0, 1, 1 at t = 0.5 the terms are c1 = 0.5, c2 = 1.5, c3 = -1, which gives 0.5.
inline float cubic(float xm1, float x0, float x1, float x2, float t) {
    const float c1 = 0.5f * (x1 - xm1);
    const float c2 = xm1 - 2.5f * x0 + 2.0f * x1 - 0.5f * x2;
    const float c3 = 0.5f * (x2 - xm1) + 1.5f * (x0 - x1);
    return ((c3 * t + c2) * t + c1) * t + x0;
}

// A sample with the clip's edges: wrapped when looping, else the first
// sample before the start and silence after the end.
inline float edge_sample(const AudioClip& c, int64_t i, int ch, bool loop, int64_t n) {
    if (i < 0 || i >= n) {
        if (!loop) return i < 0 ? c.samples[static_cast<size_t>(ch)] : 0.0f;
        // The remainder keeps the sign of i, hence the correction after it: with n = 100, index
        // 101 becomes 1, and -1 stays -1 and then becomes 99.
        i %= n;
        if (i < 0) i += n;
    }
    return c.samples[static_cast<size_t>(i * c.channels + ch)];
}

}  // namespace

double Mixer::db_to_gain(double db) {
    // Written as a negated comparison so that NaN also ends up silent. Above the floor, 0 dB gives
    // 1 and 20 dB gives 10.
    if (!(db > SILENCE_DB)) return 0.0;
    return std::pow(10.0, db / 20.0);
}

float Mixer::limit_ceiling() { return static_cast<float>(std::pow(10.0, LIMIT_DB / 20.0)); }

Mixer::Mixer() : _players(MAX_PLAYERS, nullptr), _player_gen(MAX_PLAYERS, 0) {
    MainBus master;
    master.name = MASTER;
    _buses.push_back(std::move(master));
    // No audio thread runs yet: the master bus is set up directly.
    _abus[0].used = true;
    // Master feeds nothing. Walks along the sends stop at index 0 and never follow this value.
    _abus[0].send = -1;
}

Mixer::~Mixer() {
    // A player can outlive the mixer; without this its destructor would call _close_player on a
    // dead object.
    for (AudioPlayer* p : _players)
        if (p) p->_mixer_gone();
    for (auto& b : _buses)
        for (auto& fx : b.effects) fx->_mixer = nullptr;
}

int Mixer::bus_index(std::string_view name) const {
    for (size_t i = 0; i < _buses.size(); ++i)
        if (_buses[i].name == name) return static_cast<int>(i);
    return -1;
}

const std::string& Mixer::bus_name(int bus) const {
    return bus >= 0 && bus < bus_count() ? _buses[static_cast<size_t>(bus)].name : EMPTY;
}

int Mixer::add_bus(std::string_view name) {
    // Names are the lookup key, so an empty or repeated one is refused, as is a bus beyond the
    // fixed array on the audio side.
    if (name.empty() || bus_index(name) >= 0 || bus_count() >= MAX_BUSES) return -1;
    MainBus b;
    b.name = std::string(name);
    b.send = MASTER;
    b.send_index = 0;
    _buses.push_back(std::move(b));
    // Buses are only ever appended here, so this index stays valid and names the same entry in
    // _abus.
    const int index = bus_count() - 1;
    Command c;
    c.op = Command::BUS_ADD;
    c.target = static_cast<int16_t>(index);
    _push(c);
    return index;
}

void Mixer::_send_bus_gain(int bus) {
    const MainBus& b = _buses[static_cast<size_t>(bus)];
    Command c;
    c.op = Command::BUS_GAIN;
    c.target = static_cast<int16_t>(bus);
    // Mute goes out as gain 0 while volume_db keeps its value, so unmuting brings the old level
    // back, including one set during the mute.
    c.value = b.mute ? 0.0 : db_to_gain(b.volume_db);
    _push(c);
}

void Mixer::set_bus_volume_db(int bus, double db) {
    if (bus < 0 || bus >= bus_count() || std::isnan(db)) return;
    _buses[static_cast<size_t>(bus)].volume_db = db;
    _send_bus_gain(bus);
}

double Mixer::bus_volume_db(int bus) const {
    return bus >= 0 && bus < bus_count() ? _buses[static_cast<size_t>(bus)].volume_db : 0.0;
}

// An unknown name becomes -1, which the other overload ignores.
void Mixer::set_bus_volume_db(std::string_view name, double db) { set_bus_volume_db(bus_index(name), db); }

void Mixer::set_bus_mute(int bus, bool mute) {
    if (bus < 0 || bus >= bus_count()) return;
    _buses[static_cast<size_t>(bus)].mute = mute;
    _send_bus_gain(bus);
}

bool Mixer::is_bus_mute(int bus) const {
    return bus >= 0 && bus < bus_count() && _buses[static_cast<size_t>(bus)].mute;
}

bool Mixer::set_bus_send(int bus, std::string_view target) {
    const int to = bus_index(target);
    if (bus <= 0 || bus >= bus_count() || to < 0 || to == bus) return false;
    // Follows the target's sends to Master to refuse a loop: if bus 2 feeds bus 1, routing 1 into
    // 2 walks from 2 to 1 and meets the bus being changed. The walk ends because each accepted
    // route passed the same test.
    for (int at = to; at > 0; at = _buses[static_cast<size_t>(at)].send_index)
        if (at == bus) return false;
    MainBus& b = _buses[static_cast<size_t>(bus)];
    b.send = std::string(target);
    b.send_index = to;
    Command c;
    c.op = Command::BUS_SEND;
    c.target = static_cast<int16_t>(bus);
    c.sub = static_cast<int16_t>(to);
    _push(c);
    return true;
}

const std::string& Mixer::bus_send(int bus) const {
    return bus >= 0 && bus < bus_count() ? _buses[static_cast<size_t>(bus)].send : EMPTY;
}

AudioEffect* Mixer::add_bus_effect(int bus, std::unique_ptr<AudioEffect> effect, int at) {
    if (!effect || bus < 0 || bus >= bus_count()) return nullptr;
    auto& chain = _buses[static_cast<size_t>(bus)].effects;
    if (static_cast<int>(chain.size()) >= MAX_EFFECTS) return nullptr;
    // A position outside the chain means the end of it.
    if (at < 0 || at > static_cast<int>(chain.size())) at = static_cast<int>(chain.size());
    AudioEffect* fx = effect.get();
    chain.insert(chain.begin() + at, std::move(effect));
    // Effects behind the new one have moved up, so their slots are renumbered. FX_INSERT makes the
    // same shift on the audio side; value changes queued earlier still carry the old slots and are
    // applied before it.
    for (size_t i = 0; i < chain.size(); ++i) {
        chain[i]->_mixer = this;
        chain[i]->_bus = bus;
        chain[i]->_slot = static_cast<int>(i);
    }
    Command c;
    c.op = Command::FX_INSERT;
    c.target = static_cast<int16_t>(bus);
    c.sub = static_cast<int16_t>(at);
    // For this command gen carries the effect's kind, not a generation.
    c.gen = static_cast<uint32_t>(fx->kind());
    c.value = fx->value();
    _push(c);
    return fx;
}

int Mixer::bus_effect_count(int bus) const {
    return bus >= 0 && bus < bus_count() ? static_cast<int>(_buses[static_cast<size_t>(bus)].effects.size()) : 0;
}

AudioEffect* Mixer::bus_effect(int bus, int index) const {
    if (index < 0 || index >= bus_effect_count(bus)) return nullptr;
    return _buses[static_cast<size_t>(bus)].effects[static_cast<size_t>(index)].get();
}

void Mixer::_effect_changed(int bus, int slot, double value) {
    Command c;
    c.op = Command::FX_VALUE;
    c.target = static_cast<int16_t>(bus);
    c.sub = static_cast<int16_t>(slot);
    c.value = value;
    _push(c);
}

// --- players, main side ---

int Mixer::_open_player(AudioPlayer* player) {
    // Takes the lowest free slot; -1 when none is left, which the player takes as having no mixer.
    for (int i = 0; i < MAX_PLAYERS; ++i) {
        if (_players[static_cast<size_t>(i)]) continue;
        _players[static_cast<size_t>(i)] = player;
        return i;
    }
    return -1;
}

void Mixer::_close_player(int slot) {
    if (slot < 0 || slot >= MAX_PLAYERS) return;
    // Emptied at once, so sync skips reports still queued for the player that is going away.
    _players[static_cast<size_t>(slot)] = nullptr;
    Command c;
    c.op = Command::CLOSE;
    c.target = static_cast<int16_t>(slot);
    c.gen = ++_player_gen[static_cast<size_t>(slot)];
    _push(c);
}

void Mixer::_player_start(int slot, uint32_t gen, const std::shared_ptr<const AudioClip>& clip, double from_frame) {
    // Clips stay alive as long as the mixer, so the audio thread never frees one.
    if (_clip_set.insert(clip.get()).second) _clips.push_back(clip);
    // From here sync accepts only reports of this start. If the sound before, say generation 3,
    // has just ended as generation 4 starts, its queued end is dropped and does not pass for the
    // end of the new one.
    _player_gen[static_cast<size_t>(slot)] = gen;
    Command c;
    c.op = Command::START;
    c.target = static_cast<int16_t>(slot);
    c.gen = gen;
    c.clip = clip.get();
    c.value = from_frame;
    _push(c);
}

void Mixer::_player_stop(int slot, uint32_t gen) {
    _player_gen[static_cast<size_t>(slot)] = gen;
    Command c;
    c.op = Command::STOP;
    c.target = static_cast<int16_t>(slot);
    c.gen = gen;
    _push(c);
}

void Mixer::_player_seek(int slot, uint32_t gen, double frame) {
    // A seek counts as a new generation too, or a report from before it would set the player back
    // to the old position.
    _player_gen[static_cast<size_t>(slot)] = gen;
    Command c;
    c.op = Command::SEEK;
    c.target = static_cast<int16_t>(slot);
    c.gen = gen;
    c.value = frame;
    _push(c);
}

namespace {
template <class C, class Op>
C player_command(Op op, int slot, double value) {
    // gen stays unset: a setting does not begin a new sound, so reports on the current one remain
    // valid.
    C c;
    c.op = op;
    c.target = static_cast<int16_t>(slot);
    c.value = value;
    return c;
}
}  // namespace

void Mixer::_player_hold(int slot, bool hold) { _push(player_command<Command>(Command::HOLD, slot, hold ? 1 : 0)); }
void Mixer::_player_gain(int slot, double db) { _push(player_command<Command>(Command::GAIN, slot, db_to_gain(db))); }
void Mixer::_player_rate(int slot, double rate) { _push(player_command<Command>(Command::RATE, slot, rate)); }
void Mixer::_player_loop(int slot, bool loop) { _push(player_command<Command>(Command::LOOP, slot, loop ? 1 : 0)); }
void Mixer::_player_bus(int slot, int bus) { _push(player_command<Command>(Command::ROUTE, slot, bus)); }

void Mixer::_push(const Command& c) {
    // Older commands go first, and while some still wait the new one joins them. Pushing it
    // straight into the queue could let a stop overtake the start it belongs to.
    _flush_overflow();
    if (!_overflow.empty() || !_commands.push(c)) _overflow.push_back(c);
}

// Ends at the first command the queue refuses, which stays in front for the next _push or sync.
void Mixer::_flush_overflow() {
    while (!_overflow.empty() && _commands.push(_overflow.front())) _overflow.pop_front();
}

void Mixer::sync() {
    // Without this, commands left over from a full queue would wait until something else was
    // pushed.
    _flush_overflow();
    std::vector<std::pair<int, uint32_t>> ended;
    Status s;
    while (_statuses.pop(s)) {
        AudioPlayer* p = _players[static_cast<size_t>(s.slot)];
        // Skips reports for an empty slot or from before the latest start, seek or stop.
        if (!p || s.gen != _player_gen[static_cast<size_t>(s.slot)]) continue;
        p->_on_status(s.position, s.playing);
        // Ends are only noted here and emitted after the queue is drained, so handlers see every
        // player's state up to date.
        if (s.finished) ended.emplace_back(s.slot, s.gen);
    }
    // A tree pause changes can_process() without calling the player, so the hold is worked out
    // again in each sync.
    for (AudioPlayer* p : _players)
        if (p) p->_update_hold();
    // A handler may free players or start others: each is looked up again.
    for (const auto& [slot, gen] : ended) {
        AudioPlayer* p = _players[static_cast<size_t>(slot)];
        // If an earlier handler restarted or stopped this player, its generation has moved on and
        // the noted end no longer counts.
        if (p && _player_gen[static_cast<size_t>(slot)] == gen) p->finished.emit();
    }
}

// --- audio thread ---

void Mixer::render(float* out, int frames) {
    // Cuts fixed blocks into whatever length the caller asks for, keeping the rest for the next
    // call. If BLOCK were 512, a request for 800 frames would take 512 and then 288, leaving 224.
    // Commands take effect only when a new block is rendered.
    while (frames > 0) {
        if (_block_left == 0) {
            _render_block();
            _block_left = BLOCK;
        }
        const int n = std::min(frames, _block_left);
        const float* src = _block.data() + (BLOCK - _block_left) * 2;
        std::copy(src, src + n * 2, out);
        out += n * 2;
        frames -= n;
        _block_left -= n;
    }
}

void Mixer::_apply(const Command& c) {
    switch (c.op) {
        case Command::BUS_ADD: {
            Bus& b = _abus[static_cast<size_t>(c.target)];
            b.used = true;
            // Equal gain and target mean that the first block has no ramp.
            b.gain = b.target = 1.0f;
            b.send = 0;
            b.fx_count = 0;
            _order_dirty = true;
            break;
        }
        // Sets only the target; the next block ramps towards it, which avoids the click of a
        // sudden step.
        case Command::BUS_GAIN: _abus[static_cast<size_t>(c.target)].target = static_cast<float>(c.value); break;
        case Command::BUS_SEND:
            _abus[static_cast<size_t>(c.target)].send = c.sub;
            _order_dirty = true;
            break;
        case Command::FX_INSERT: {
            Bus& b = _abus[static_cast<size_t>(c.target)];
            if (b.fx_count >= MAX_EFFECTS) break;
            // Moves from the end down, so no entry is overwritten before it has been copied.
            for (int i = b.fx_count; i > c.sub; --i) b.fx[static_cast<size_t>(i)] = b.fx[static_cast<size_t>(i - 1)];
            Fx fx;
            fx.kind = static_cast<AudioEffect::Kind>(c.gen);
            fx.value = c.value;
            if (fx.kind == AudioEffect::Kind::PANNER) {
                // The gains are set right away so that a new panner starts in place and does not
                // ramp there from the defaults.
                double l, r;
                PannerEffect::gains(c.value, l, r);
                fx.left = static_cast<float>(l);
                fx.right = static_cast<float>(r);
            }
            b.fx[static_cast<size_t>(c.sub)] = fx;
            ++b.fx_count;
            break;
        }
        case Command::FX_VALUE: {
            Fx& fx = _abus[static_cast<size_t>(c.target)].fx[static_cast<size_t>(c.sub)];
            fx.value = c.value;
            // The block turns the value into gains or coefficients, so several changes between two
            // blocks cost one calculation.
            fx.fresh = true;
            break;
        }
        case Command::START: {
            Player& p = _aplay[static_cast<size_t>(c.target)];
            // The sound being replaced moves to the tail, which fades out while the new one plays.
            // Cutting it off in mid-wave would click.
            if (p.playing && p.voice.clip) {
                p.tail = p.voice;
                p.tail_gain = p.gain;
                p.tail_left = FADE_FRAMES;
            }
            p.open = true;
            p.gen = c.gen;
            p.voice.clip = c.clip;
            // Starts no later than the last frame: frame 100 of a 100-frame clip becomes 99. The
            // inner max keeps the upper bound from falling below 0, which std::clamp does not
            // allow.
            p.voice.pos = std::clamp(c.value, 0.0, static_cast<double>(std::max<int64_t>(c.clip->frames() - 1, 0)));
            // The loop flag lives on the player as well, so it holds for sounds started after it
            // was set.
            p.voice.loop = p.loop;
            p.gain = p.target;  // a fresh sound starts at its level
            p.playing = true;
            // A pending end belongs to the sound before; left set, it would go out under the new
            // generation and finish this one.
            p.finished_pending = false;
            p.report = true;
            break;
        }
        case Command::STOP:
        case Command::CLOSE: {
            Player& p = _aplay[static_cast<size_t>(c.target)];
            if (p.playing && p.voice.clip) {
                p.tail = p.voice;
                p.tail_gain = p.gain;
                p.tail_left = FADE_FRAMES;
            }
            p.voice.clip = nullptr;
            p.playing = false;
            p.finished_pending = false;
            p.gen = c.gen;
            // A stop is confirmed with one last report; a closed slot has no player left to tell.
            p.report = c.op == Command::STOP;
            if (c.op == Command::CLOSE) {
                p.open = false;
                // The next player in this slot begins with _hold_sent false, so a hold left behind
                // would silence it with nothing to lift it.
                p.held = false;
            }
            break;
        }
        case Command::SEEK: {
            Player& p = _aplay[static_cast<size_t>(c.target)];
            // Taken even when the clip has already ended, so that sync accepts the report and the
            // player learns that it is no longer playing.
            p.gen = c.gen;
            p.report = true;
            if (!p.voice.clip) break;
            if (p.playing) {
                p.tail = p.voice;
                p.tail_gain = p.gain;
                p.tail_left = FADE_FRAMES;
            }
            p.voice.pos = std::clamp(c.value, 0.0, static_cast<double>(std::max<int64_t>(p.voice.clip->frames() - 1, 0)));
            break;
        }
        case Command::HOLD: _aplay[static_cast<size_t>(c.target)].held = c.value != 0; break;
        case Command::GAIN: _aplay[static_cast<size_t>(c.target)].target = static_cast<float>(c.value); break;
        case Command::RATE: _aplay[static_cast<size_t>(c.target)].rate = c.value; break;
        case Command::LOOP: {
            Player& p = _aplay[static_cast<size_t>(c.target)];
            p.loop = c.value != 0;
            // Also set on the running voice, so a change takes effect in the middle of a sound.
            p.voice.loop = p.loop;
            break;
        }
        case Command::ROUTE: {
            const int bus = static_cast<int>(c.value);
            // A bus that is out of range or not set up falls back to Master.
            _aplay[static_cast<size_t>(c.target)].bus = bus >= 0 && bus < MAX_BUSES && _abus[static_cast<size_t>(bus)].used ? bus : 0;
            break;
        }
    }
}

// Sorts the used buses by their distance from Master. If bus 2 feeds 1 and 1 feeds 0, the depths
// are 2, 1 and 0 and the order is 2, 1, 0. It runs only after a bus or a send has changed.
void Mixer::_order_buses() {
    _order_count = 0;
    for (int i = 0; i < MAX_BUSES; ++i) {
        Bus& b = _abus[static_cast<size_t>(i)];
        if (!b.used) continue;
        int depth = 0;
        // The bound on depth ends the walk even if the sends formed a loop.
        for (int at = i; at > 0 && depth <= MAX_BUSES; at = _abus[static_cast<size_t>(at)].send) ++depth;
        b.depth = depth;
        // Insertion by depth, deepest first, so every bus is done before the one it feeds.
        int k = _order_count++;
        // Strictly smaller, so buses of equal depth keep their index order.
        while (k > 0 && _abus[static_cast<size_t>(_order[static_cast<size_t>(k - 1)])].depth < depth) {
            _order[static_cast<size_t>(k)] = _order[static_cast<size_t>(k - 1)];
            --k;
        }
        _order[static_cast<size_t>(k)] = i;
    }
    _order_dirty = false;
}

// Adds one voice to buf with a gain running from g0 to g1, and moves its position by step clip
// frames per output frame. Returns false once a clip without loop has run out, leaving the rest of
// buf as it was. The caller makes sure that v.clip is set.
bool Mixer::_mix_voice(Voice& v, double step, float g0, float g1, float* buf, int frames) {
    const AudioClip& c = *v.clip;
    const int64_t n = c.frames();
    const float* s = c.samples.data();
    const bool stereo = c.channels == 2;
    const float dg = frames > 0 ? (g1 - g0) / static_cast<float>(frames) : 0.0f;
    double pos = v.pos;
    float g = g0;
    for (int i = 0; i < frames; ++i) {
        // The gain moves before it is used, so the last frame reaches g1 and the next block
        // continues from there.
        g += dg;
        const int64_t k = static_cast<int64_t>(pos);
        const float t = static_cast<float>(pos - static_cast<double>(k));
        float l, r;
        // All four samples lie inside the clip, so they are read directly; near the ends the
        // slower edge_sample supplies the missing ones.
        if (k >= 1 && k + 2 < n) {
            if (stereo) {
                const float* p = s + (k - 1) * 2;
                l = cubic(p[0], p[2], p[4], p[6], t);
                r = cubic(p[1], p[3], p[5], p[7], t);
            } else {
                const float* p = s + (k - 1);
                l = r = cubic(p[0], p[1], p[2], p[3], t);
            }
        } else {
            l = cubic(edge_sample(c, k - 1, 0, v.loop, n), edge_sample(c, k, 0, v.loop, n),
                      edge_sample(c, k + 1, 0, v.loop, n), edge_sample(c, k + 2, 0, v.loop, n), t);
            r = stereo ? cubic(edge_sample(c, k - 1, 1, v.loop, n), edge_sample(c, k, 1, v.loop, n),
                               edge_sample(c, k + 1, 1, v.loop, n), edge_sample(c, k + 2, 1, v.loop, n), t)
                       : l;
        }
        buf[2 * i] += l * g;
        buf[2 * i + 1] += r * g;
        pos += step;
        if (pos >= static_cast<double>(n)) {
            if (!v.loop) {
                v.pos = static_cast<double>(n);
                return false;
            }
            // fmod and not one subtraction, since a large step can pass a very short clip more
            // than once. It keeps the fraction: with n = 100, 101.5 becomes 1.5.
            pos = std::fmod(pos, static_cast<double>(n));
        }
    }
    v.pos = pos;
    return true;
}

// Commands come first, so a block is rendered under one set of settings, and the bus order is
// renewed before it is used for clearing. Voices then fill the bus buffers, which have to be
// complete before the buses are processed. Statuses go last and so describe the end of the block.
void Mixer::_render_block() {
    Command c;
    while (_commands.pop(c)) _apply(c);
    if (_order_dirty) _order_buses();

    for (int k = 0; k < _order_count; ++k) _abus[static_cast<size_t>(_order[static_cast<size_t>(k)])].buf.fill(0.0f);

    for (Player& p : _aplay) {
        // A held player is skipped whole, so its voice and any fading tail keep their place until
        // it is released.
        if (!p.open || p.held) continue;
        float* buf = _abus[static_cast<size_t>(p.bus)].buf.data();
        if (p.tail_left > 0 && p.tail.clip) {
            // The fade is linear and may span blocks. With 240 fade frames and a block of 160 the
            // first pass would run from full gain to one third, and the second would mix 80 frames
            // down to 0.
            const int n = std::min(BLOCK, p.tail_left);
            const float g0 = p.tail_gain * static_cast<float>(p.tail_left) / FADE_FRAMES;
            const float g1 = p.tail_gain * static_cast<float>(p.tail_left - n) / FADE_FRAMES;
            const double step = p.rate * p.tail.clip->rate / RATE;
            // The old clip can run out before its fade does, which ends the tail early.
            if (!_mix_voice(p.tail, step, g0, g1, buf, n)) p.tail_left = 0;
            p.tail_left = std::max(0, p.tail_left - n);
            if (p.tail_left == 0) p.tail.clip = nullptr;
        }
        if (p.playing && p.voice.clip) {
            // Clip frames per output frame: a 44100 Hz clip at pitch 1 and 48 kHz output moves
            // 0.91875 frames at a time.
            const double step = p.rate * p.voice.clip->rate / RATE;
            if (!_mix_voice(p.voice, step, p.gain, p.target, buf, BLOCK)) {
                p.playing = false;
                p.voice.clip = nullptr;
                p.voice.pos = 0.0;
                // Kept as a flag until a status carrying it has been queued.
                p.finished_pending = true;
                p.report = true;
            }
            p.gain = p.target;
        } else {
            p.gain = p.target;
        }
    }

    const float ceiling = limit_ceiling();
    // Each bus is reached after all those that feed it, so its buffer is complete when its effects
    // and volume are applied. Master comes last.
    for (int k = 0; k < _order_count; ++k) {
        const int index = _order[static_cast<size_t>(k)];
        Bus& b = _abus[static_cast<size_t>(index)];
        float* buf = b.buf.data();
        for (int e = 0; e < b.fx_count; ++e) {
            Fx& fx = b.fx[static_cast<size_t>(e)];
            if (fx.kind == AudioEffect::Kind::PANNER) {
                float l1 = fx.left, r1 = fx.right;
                if (fx.fresh) {
                    double l, r;
                    PannerEffect::gains(fx.value, l, r);
                    l1 = static_cast<float>(l);
                    r1 = static_cast<float>(r);
                }
                // Spreads a pan change over the block; without a new value both steps are 0 and
                // the gains stay put.
                const float dl = (l1 - fx.left) / BLOCK, dr = (r1 - fx.right) / BLOCK;
                float gl = fx.left, gr = fx.right;
                for (int i = 0; i < BLOCK; ++i) {
                    gl += dl;
                    gr += dr;
                    buf[2 * i] *= gl;
                    buf[2 * i + 1] *= gr;
                }
                fx.left = l1;
                fx.right = r1;
            } else {
                // Only the coefficients change; the filter memory in z carries on, so the cutoff
                // can move during a sound without restarting the filter.
                if (fx.fresh) fx.c = BiquadCoefficients::low_pass(fx.value, RATE);
                const BiquadCoefficients& q = fx.c;
                for (int ch = 0; ch < 2; ++ch) {
                    // Two stored values per channel carry the filter from one block to the next;
                    // they are worked on as locals and written back after the loop.
                    double z0 = fx.z[ch][0], z1 = fx.z[ch][1];
                    for (int i = 0; i < BLOCK; ++i) {
                        const double x = buf[2 * i + ch];
                        const double y = q.b0 * x + z0;
                        z0 = q.b1 * x - q.a1 * y + z1;
                        z1 = q.b2 * x - q.a2 * y;
                        buf[2 * i + ch] = static_cast<float>(y);
                    }
                    // Flushed near zero so a silent filter never runs on denormals.
                    fx.z[ch][0] = std::fabs(z0) < 1e-25 ? 0.0 : z0;
                    fx.z[ch][1] = std::fabs(z1) < 1e-25 ? 0.0 : z1;
                }
            }
            fx.fresh = false;
        }
        // The volume comes after the effects and ramps over the block in the same way as a
        // player's gain.
        const float dg = (b.target - b.gain) / BLOCK;
        float g = b.gain;
        for (int i = 0; i < BLOCK * 2; i += 2) {
            g += dg;
            buf[i] *= g;
            buf[i + 1] *= g;
        }
        b.gain = b.target;
        // Master has nothing to feed; its buffer goes on to the limiter.
        if (index == 0) continue;
        const int send = b.send >= 0 && _abus[static_cast<size_t>(b.send)].used ? b.send : 0;
        float* dst = _abus[static_cast<size_t>(send)].buf.data();
        for (int i = 0; i < BLOCK * 2; ++i) dst[i] += buf[i];
    }

    // The peak limiter at the end of Master: instant attack, so no sample passes the ceiling.
    const float release = static_cast<float>(1.0 - std::exp(-1.0 / (LIMIT_RELEASE_SEC * RATE)));
    const float* m = _abus[0].buf.data();
    float env = _limit_env;
    for (int i = 0; i < BLOCK; ++i) {
        float l = m[2 * i], r = m[2 * i + 1];
        // An infinite sample would bring the gain down to 0, and infinity times 0 is NaN, which
        // the clamp below lets through.
        if (!std::isfinite(l)) l = 0.0f;
        if (!std::isfinite(r)) r = 0.0f;
        const float peak = std::max(std::fabs(l), std::fabs(r));
        // Both channels share one gain, taken from the louder, so limiting does not shift the
        // stereo image. With a ceiling of 0.9, a peak of 1.8 needs 0.5.
        const float need = peak > ceiling ? ceiling / peak : 1.0f;
        // min takes a lower gain at once, while a higher one is approached by the release fraction
        // of the remaining distance to 1. The envelope outlives the block, so recovery runs on
        // smoothly.
        env = std::min(need, env + (1.0f - env) * release);
        _block[static_cast<size_t>(2 * i)] = std::clamp(l * env, -ceiling, ceiling);
        _block[static_cast<size_t>(2 * i + 1)] = std::clamp(r * env, -ceiling, ceiling);
    }
    _limit_env = env;
    _frames_out.fetch_add(BLOCK, std::memory_order_relaxed);

    for (int i = 0; i < MAX_PLAYERS; ++i) {
        Player& p = _aplay[static_cast<size_t>(i)];
        // A playing sound reports in every block, a stopped or ended one only while a report is
        // due.
        if (!p.open || !(p.playing || p.report)) continue;
        Status s;
        s.slot = static_cast<int16_t>(i);
        s.playing = p.playing;
        s.finished = p.finished_pending;
        s.gen = p.gen;
        // Back from clip frames to seconds: frame 66150 at 44100 Hz is 1.5. After the end there is
        // no clip and the position is 0.
        s.position = p.voice.clip ? p.voice.pos / p.voice.clip->rate : 0.0;
        // The flags are cleared only when the status fits in the queue; otherwise the next block
        // tries again, so an end is not lost while the main thread lags behind.
        if (_statuses.push(s)) {
            p.report = false;
            p.finished_pending = false;
        }
    }
}

}  // namespace velk
