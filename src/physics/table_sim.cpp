#include "physics/table_sim.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include "physics/ball_collision.h"
#include "physics/cue_strike.h"
#include "physics/error_log.h"
#include "physics/monotonic_clock.h"
#include "physics/poly_roots.h"
#include "physics/table_layout.h"

namespace velk {
namespace {

constexpr double INF = std::numeric_limits<double>::infinity();

void motion_of(const SimBall& b, double* out) {
    out[0] = b.vx;
    out[1] = b.vy;
    out[2] = b.wx;
    out[3] = b.wy;
    out[4] = b.wz;
}

// True when a pressed pair (centres rl apart, closing at s0 along the line
// of centres with acceleration an < 0 along it) cannot have sunk
// BALL_PRESS_DEPTH into itself within [0, T]: the distance is at least its
// component along the present line, rl - s0 t + an t^2 / 2, whose least value
// over the interval is at an end. The margin (10 nm) is far above the
// rounding of the sink quartic, so its root finder finds no root there either.
bool sink_ruled_out(double rl, double s0, double an, double T) {
    constexpr double DS = 2.0 * C::R - C::BALL_PRESS_DEPTH + 1e-8;
    if (!(T <= 1.0)) return false;
    return rl >= DS && rl - s0 * T + 0.5 * an * T * T >= DS;
}

}  // namespace

SimBall& TableSim::add_ball_xy(int id, double x, double y) {
    SimBall nb(id, x, y);
    nb.time = time;
    nb.last_transition_time = time;
    _n = -1;
    const auto it = std::lower_bound(_ids.begin(), _ids.end(), id);
    if (it != _ids.end() && *it == id) {
        SimBall& old = balls[static_cast<std::size_t>(_slot[it - _ids.begin()])];
        nb.piece = old.piece + 1;  // a piece count never goes back
        old = nb;
        return old;
    }
    const auto at = it - _ids.begin();
    _ids.insert(it, id);
    _slot.insert(_slot.begin() + at, static_cast<int>(balls.size()));
    _left_reported.push_back(0);
    balls.push_back(nb);
    return balls.back();
}

SimBall* TableSim::get_ball(int id) {
    const auto it = std::lower_bound(_ids.begin(), _ids.end(), id);
    if (it == _ids.end() || *it != id) return nullptr;
    return &balls[static_cast<std::size_t>(_slot[it - _ids.begin()])];
}

void TableSim::reset() {
    balls.clear();
    time = 0.0;
    last_error.clear();
    collision_log.clear();
    collision_count = 0;
    cushion_count = 0;
    cushion_log.clear();
    pocketed.clear();
    errors.clear();
    stats_cache_recomputes = 0;
    prof_pair_us = prof_pair_calls = 0;
    prof_table_us = prof_table_calls = 0;
    prof_validate_us = 0;
    _ids.clear();
    _n = -1;
    _slot.clear();
    _bp.clear();
    _left_reported.clear();
    _call_collisions = 0;
    _call_zeno_reported = false;
}

const SimBall* TableSim::get_ball(int id) const { return const_cast<TableSim*>(this)->get_ball(id); }

SimError TableSim::strike(int id, Vec2 direction, double v0, Vec2 offset, double elevation) {
    last_error.clear();
    SimBall* b = get_ball(id);
    if (b == nullptr) {
        last_error = "unknown ball id";
        return SimError::INVALID_PARAMETER;
    }
    if (b->state == SimBall::POCKETED) {
        last_error = fmt::format("ball {} is pocketed and cannot be struck", id);
        return SimError::INVALID_PARAMETER;
    }
    std::string check = CueStrike::validate(direction, v0, offset, elevation);
    if (!check.empty()) {
        last_error = std::move(check);
        return SimError::INVALID_PARAMETER;
    }
    const Motion m = CueStrike::compute(direction, v0, offset, elevation);
    b->set_motion(m[0], m[1], m[2], m[3], m[4]);
    std::fill(_left_reported.begin(), _left_reported.end(), 0);
    return SimError::OK;
}

void TableSim::_ensure_cache() {
    const int n = static_cast<int>(_ids.size());
    // The views point into this simulation's own list (a copy's point into
    // the original's until rebuilt here).
    if (_n == n && _bp.size() == static_cast<std::size_t>(n) &&
        (n == 0 || _bp[0] == &balls[static_cast<std::size_t>(_slot[0])]))
        return;
    _rebuild_cache();
}

void TableSim::_rebuild_cache() {
    const int n = static_cast<int>(_ids.size());
    _bp.resize(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) _bp[i] = &balls[static_cast<std::size_t>(_slot[i])];
    _tte.resize(static_cast<std::size_t>(n));
    _speed.resize(static_cast<std::size_t>(n));
    _box.resize(static_cast<std::size_t>(n));
    _ax.resize(static_cast<std::size_t>(n));
    _acc_step.resize(static_cast<std::size_t>(n));
    _ay.resize(static_cast<std::size_t>(n));
    _changed.resize(static_cast<std::size_t>(n));
    _ended.resize(static_cast<std::size_t>(n));
    if (_n == n) return;
    _n = n;
    const std::size_t nn = static_cast<std::size_t>(n) * static_cast<std::size_t>(n);
    _pair.assign(nn, PairState{});
    _pair_q.resize(nn);
    _pair_key.assign(nn, INF);
    _pair_lbk.assign(nn, INF);
    _pair_wend.assign(nn, INF);
    _row_key.assign(static_cast<std::size_t>(n), INF);
    _row_lbk.assign(static_cast<std::size_t>(n), INF);
    _row_wend.assign(static_cast<std::size_t>(n), INF);
    _seen_piece.assign(static_cast<std::size_t>(n), -1);
    _refresh_all = true;
    _zeno_streak.assign(nn, 0);
    _zeno_last.assign(nn, -1e9);
    _tab_t.assign(static_cast<std::size_t>(n), INF);
    _tab_end.assign(static_cast<std::size_t>(n), -1.0);
    _tab_piece.assign(static_cast<std::size_t>(n), -1);
    _tab_kind.assign(static_cast<std::size_t>(n), NONE);
    _tab_idx.assign(static_cast<std::size_t>(n), -1);
    _hole_free.assign(static_cast<std::size_t>(n), -1);
    _box_piece.assign(static_cast<std::size_t>(n), -1);
    _box_cut.assign(static_cast<std::size_t>(n), Flag::YES);
    _hole_sum = std::numeric_limits<std::int64_t>::min();
}

// Keeps every ball's clock equal to the simulation clock, so that the exact
// clock comparisons of the hole rule and the validation hold; a change that
// happened at the ball's present instant moves with it.
bool TableSim::_sync_clocks() {
    bool changed_now = false;
    for (SimBall* b : _bp) {
        if (b->state == SimBall::POCKETED) continue;
        if (b->last_transition_time == b->time) b->last_transition_time = time;
        b->time = time;
        changed_now |= b->last_transition_time == time;
    }
    return changed_now;
}

namespace {

// The least key of row i (pairs i, j > i) of an n by n array.
[[gnu::noinline]] double row_least(const std::vector<double>& keys, int n, int i) {
    const std::size_t row = static_cast<std::size_t>(i) * n;
    double m = INF;
    for (int j = i + 1; j < n; ++j) m = std::min(m, keys[row + j]);
    return m;
}

// Sets keys[k] (in row i of an n by n array) and keeps rows[i] the least of the row.
inline void set_in_row(std::vector<double>& keys, std::vector<double>& rows, int n, int i, std::size_t k, double v) {
    const double old = keys[k];
    if (v == old) return;
    keys[k] = v;
    if (v < rows[i])
        rows[i] = v;
    else if (old == rows[i])
        rows[i] = row_least(keys, n, i);
}

}  // namespace

inline void TableSim::_set_pair_keys(int i, std::size_t k, double key, double lbk) {
    set_in_row(_pair_key, _row_key, _n, i, k, key);
    set_in_row(_pair_lbk, _row_lbk, _n, i, k, lbk);
}

inline void TableSim::_set_pair_wend(int i, std::size_t k, double wend) {
    set_in_row(_pair_wend, _row_wend, _n, i, k, wend);
}

inline void TableSim::_post_pair(int i, int, std::size_t k) {
    if (_pair[k].lazy == Flag::YES)
        _set_pair_keys(i, k, INF, _pair[k].lb);
    else
        _set_pair_keys(i, k, _pair[k].t, INF);
    _set_pair_wend(i, k, _pair[k].end);
}

void TableSim::advance(double dt) {
    if (!(dt >= 0.0)) {
        last_error = "dt must be >= 0";
        return;
    }
    _ensure_cache();
    _call_collisions = 0;
    _call_zeno_reported = false;
    _sync_clocks();
    const int n = _n;
    double remaining = dt;
    int iterations = 0;
    while (remaining > 0.0) {
        if (++iterations > C::MAX_EVENTS_PER_ADVANCE) {
            last_error = "too many events in one advance()";
            log_error(last_error);
            return;
        }
        double horizon = remaining;
        _n_changed = _n_ended = 0;
        for (int i = 0; i < n; ++i) {
            const SimBall* b = _bp[i];
            if (b->piece != _seen_piece[i]) _changed[_n_changed++] = i;
            if (_row_wend[i] <= time) _ended[_n_ended++] = i;
            if (b->state == SimBall::POCKETED || b->state == SimBall::STATIONARY) {
                _tte[i] = INF;  // what time_to_event answers for them
                continue;
            }
            if (b->state == SimBall::ROLLING) {
                // The speed is the root the time comes from: the ball's move reuses it.
                _speed[i] = b->rolling_speed();
                _tte[i] = _speed[i] / C::ROLL_DECEL;
            } else {
                _speed[i] = -1.0;
                _tte[i] = b->time_to_event();
            }
            horizon = std::min(horizon, _tte[i]);
        }

        _boxes_made = false;  // made afresh, with the accelerations, when first needed this step
        double best = INF;
        Ev kind = NONE;
        int ci = -1, cj = -1, cidx = -1;
        // Table events first, in index order: the earliest wins, the lower
        // index at a tie.
        if (table != nullptr) {
            for (int i = 0; i < n; ++i) {
                const SimBall* bi = _bp[i];
                if (bi->state == SimBall::POCKETED || !bi->is_translating()) continue;
                const double t = _cached_table_time(i);
                if (t <= horizon && t < best) {
                    best = t;
                    kind = _tab_kind[i];
                    ci = i;
                    cidx = _tab_idx[i];
                }
            }
        }
        // Then the pairs. At a tie the first in the order of a scan of every
        // pair and table event by index wins: pairs (i, j) by j, then ball
        // i's table event, then ball i + 1.
        _refresh_changed_pairs();
        double tp;
        int pi, pj;
        if (_next_pair(std::min(horizon, best), tp, pi, pj) && (tp < best || kind == NONE || pi <= ci)) {
            best = tp;
            kind = PAIR;
            ci = pi;
            cj = pj;
            cidx = -1;
        }

        const double step = kind == NONE ? horizon : best;
        // Every ball moves by the step, and its clock is synchronised as
        // _sync_clocks would (one pass over the balls instead of two).
        const double now = time + step;
        bool changed_now = false;
        for (int i = 0; i < n; ++i) {
            SimBall* b = _bp[i];
            if (b->state == SimBall::POCKETED) continue;
            if (b->state == SimBall::STATIONARY)
                b->time += step;  // all its advance would do
            else
                b->advance(step, _tte[i], _speed[i]);  // its state is still the one they were found for
            if (b->last_transition_time == b->time) b->last_transition_time = now;
            b->time = now;
            changed_now |= b->last_transition_time == now;
        }
        time = now;
        remaining -= step;
        // Only a ball whose motion changed at this instant can have come to
        // rest inside another or over a hole.
        if (changed_now) {
            _part_rested_balls();
            if (table != nullptr && hole_rule) _pocket_rested_balls(true);
        }

        // A ball that dropped into a hole at this instant stays dropped: the
        // event that would have set it moving again is not resolved.
        const bool dropped = kind != NONE && (_bp[ci]->state == SimBall::POCKETED ||
                                              (kind == PAIR && _bp[cj]->state == SimBall::POCKETED));
        if (kind == PAIR) {
            const std::size_t k = static_cast<std::size_t>(ci) * n + cj;
            if (dropped || !(_pair[k].touch == Flag::YES ? _touch(ci, cj) : _resolve(ci, cj))) {
                _pair[k].t = INF;
                _pair[k].lazy = Flag::NO;
                _set_pair_keys(ci, k, INF, INF);
                _pair[k].pa = _bp[ci]->piece;
                _pair[k].pb = _bp[cj]->piece;
            }
        } else if (kind != NONE && !dropped) {
            _resolve_table_event(ci, kind, cidx);
        }

        if (table != nullptr && validate_state && kind != NONE) {
            const std::int64_t t0 = profile ? monotonic_us() : 0;
            _validate_ball(ci);
            if (kind == PAIR) _validate_ball(cj);
            if (profile) prof_validate_us += monotonic_us() - t0;
        }
    }

    if (table != nullptr) {
        if (hole_rule && !table->holes.empty()) _pocket_rested_balls(false);
        if (validate_state) {
            const std::int64_t t0 = profile ? monotonic_us() : 0;
            _validate_positions();
            if (profile) prof_validate_us += monotonic_us() - t0;
        }
    }
}

double TableSim::_cached_pair_time(int i, int j) {
    const SimBall& a = *_bp[i];
    const SimBall& b = *_bp[j];
    if (!a.is_translating() && !b.is_translating()) return INF;
    const std::size_t k = static_cast<std::size_t>(i) * _n + j;
    ++_step;
    // Every ball's time, as a step finds them: the path boxes (kept for later
    // steps) are made from them.
    for (int x = 0; x < _n; ++x) _tte[x] = _bp[x]->time_to_event();
    _boxes_made = false;
    _refresh_pair(i, j, k);
    if (_pair[k].lazy == Flag::YES) {
        _solve_pair(k);
        _post_pair(i, j, k);
    }
    if (std::isinf(_pair[k].t)) return INF;
    return std::max(0.0, _pair[k].t - time);
}

double TableSim::_cached_table_time(int i) {
    if (_bp[i]->piece != _tab_piece[i] || time >= _tab_end[i]) _table_time_afresh(i);
    if (std::isinf(_tab_t[i])) return INF;
    return std::max(0.0, _tab_t[i] - time);
}

inline void TableSim::_need_accel(int i) {
    if (_acc_step[i] == _step) return;
    _acc_step[i] = _step;
    const SimBall* b = _bp[i];
    if (b->is_translating())
        b->accel(_ax[i], _ay[i]);
    else
        _ax[i] = _ay[i] = 0.0;  // what accel answers for it
}

void TableSim::_set_box(int i) {
    const SimBall& b = *_bp[i];
    std::array<double, 4>& box = _box[static_cast<std::size_t>(i)];
    if (!b.is_translating()) {
        box = {b.px, b.px, b.py, b.py};
        return;
    }
    const double w = std::min(_tte[i], C::EVENT_WINDOW_CAP);
    // A rolling ball slows along a straight line: its path is the segment
    // between its ends. (A box only rules pairs out that have no contact, so
    // the rounding of an end changes no prediction.)
    const bool straight = b.state == SimBall::ROLLING;
    auto span = [w, straight](double p, double v, double a, double& lo, double& hi) {
        const double e = p + v * w + 0.5 * a * w * w;
        lo = std::min(p, e);
        hi = std::max(p, e);
        if (!straight && a != 0.0) {
            const double tv = -v / a;
            if (tv > 0.0 && tv < w) {
                const double m = p + v * tv + 0.5 * a * tv * tv;
                lo = std::min(lo, m);
                hi = std::max(hi, m);
            }
        }
    };
    span(b.px, b.vx, _ax[i], box[0], box[1]);
    span(b.py, b.vy, _ay[i], box[2], box[3]);
}

void TableSim::_make_boxes() {
    _boxes_made = true;
    for (int i = 0; i < _n; ++i) {
        const SimBall* b = _bp[i];
        // A box made earlier in the same motion covers the rest of the path
        // too (to its change of state), unless its window was cut short.
        if (_box_piece[i] == b->piece && _box_cut[i] == Flag::NO) continue;
        _need_accel(i);
        _set_box(i);
        _box_piece[i] = b->piece;
        _box_cut[i] = b->is_translating() && !(_tte[i] <= C::EVENT_WINDOW_CAP) ? Flag::YES : Flag::NO;
    }
}

bool TableSim::_boxes_apart(int i, int j) const {
    // Farther apart along one axis than a contact, a near contact and any
    // rounding: the pair's own prediction would find no contact either.
    constexpr double APART = 2.0 * C::R + 1e-5;
    const std::array<double, 4>& a = _box[static_cast<std::size_t>(i)];
    const std::array<double, 4>& b = _box[static_cast<std::size_t>(j)];
    return b[0] - a[1] > APART || a[0] - b[1] > APART || b[2] - a[3] > APART || a[2] - b[3] > APART;
}

inline bool TableSim::_refresh_pair(int i, int j, std::size_t k) {
    PairState& p = _pair[k];
    if (p.step == _step) return false;
    p.step = _step;
    const SimBall& a = *_bp[i];
    const SimBall& b = *_bp[j];
    if (a.piece == p.pa && b.piece == p.pb && time < p.end) return false;
    const double w = std::min({_tte[i], _tte[j], C::EVENT_WINDOW_CAP});
    if (!_boxes_made) _make_boxes();
    if (!_boxes_apart(i, j)) return _predict_pair(i, j, k, w);
    // What the prediction stores for no contact.
    p.lazy = Flag::NO;
    p.touch = Flag::NO;
    p.t = INF;
    if (profile) ++prof_pair_calls;
    p.end = time + w;
    p.pa = a.piece;
    p.pb = b.piece;
    ++stats_cache_recomputes;
    _post_pair(i, j, k);
    return true;
}

bool TableSim::_predict_pair(int i, int j, std::size_t k, double w) {
    const SimBall& a = *_bp[i];
    const SimBall& b = *_bp[j];
    const std::int64_t t0 = profile ? monotonic_us() : 0;
    bool slow = false;
    _need_accel(i);
    _need_accel(j);
    const double t = _pair_prepare(a, b, {_ax[i], _ay[i]}, {_ax[j], _ay[j]}, w, slow, _pair_q[k]);
    if (std::isnan(t)) {
        _pair[k].lazy = Flag::YES;
        _pair[k].lb = time + _pair_q[k].bound;
        _pair[k].t = time;  // the prediction's own instant until solved
    } else {
        _pair[k].lazy = Flag::NO;
        _pair[k].touch = slow && !std::isinf(t) ? Flag::YES : Flag::NO;
        _pair[k].t = std::isinf(t) ? INF : time + t;
    }
    if (profile) {
        prof_pair_us += monotonic_us() - t0;
        ++prof_pair_calls;
    }
    _pair[k].end = time + w;
    _pair[k].pa = a.piece;
    _pair[k].pb = b.piece;
    ++stats_cache_recomputes;
    _post_pair(i, j, k);
    return true;
}


bool TableSim::_pair_eligible(int i, int j) const {
    const SimBall& a = *_bp[i];
    const SimBall& b = *_bp[j];
    return a.state != SimBall::POCKETED && b.state != SimBall::POCKETED && (a.is_translating() || b.is_translating());
}

[[gnu::always_inline]] inline void TableSim::_refresh_changed_pairs() {
    const int n = _n;
    ++_step;
    auto look = [this, n](int i, int j) {
        const std::size_t k = static_cast<std::size_t>(i) * n + j;
        if (_pair_eligible(i, j)) {
            if (!_refresh_pair(i, j, k)) _post_pair(i, j, k);
        } else {
            _set_pair_keys(i, k, INF, INF);
            _set_pair_wend(i, k, INF);
        }
    };
    if (_refresh_all) {
        _refresh_all = false;
        for (int i = 0; i < n; ++i) {
            _seen_piece[i] = _bp[i]->piece;
            for (int j = i + 1; j < n; ++j) look(i, j);
        }
        return;
    }
    for (int x = 0; x < _n_changed; ++x) {
        const int c = _changed[x];
        _seen_piece[c] = _bp[c]->piece;
        for (int o = 0; o < n; ++o)
            if (o != c) look(std::min(c, o), std::max(c, o));
    }
    // Windows that have ended (only examined pairs have one). A row whose
    // least end fell to now above holds only pairs looked at this step.
    for (int x = 0; x < _n_ended; ++x) {
        const int i = _ended[x];
        if (!(_row_wend[i] <= time)) continue;
        const std::size_t row = static_cast<std::size_t>(i) * n;
        for (int j = i + 1; j < n; ++j) {
            const std::size_t k = row + j;
            if (!(_pair_wend[k] <= time)) continue;
            if (!_refresh_pair(i, j, k)) _post_pair(i, j, k);
        }
    }
}

[[gnu::always_inline]] inline bool TableSim::_next_pair(double limit, double& t, int& pi, int& pj) {
    const int n = _n;
    const double now = time;  // (solving a pair moves no clock)
    auto rel = [now](double key) { return std::max(0.0, key - now); };
    for (;;) {
        // The first row holding the earliest solved pair, and the earliest
        // bound (the last row has no pairs).
        double best = INF, bound = INF;
        int row = -1;
        const double* row_key = _row_key.data();
        const double* row_lbk = _row_lbk.data();
        for (int i = 0; i < n - 1; ++i) {
            const double r = rel(row_key[i]);
            if (r < best) {
                best = r;
                row = i;
            }
            bound = std::min(bound, rel(row_lbk[i]));
        }
        if (std::min(best, bound) > limit) return false;
        if (bound <= best) {
            // Unsolved pairs that could come first or tie are solved first.
            const double upto = std::isinf(best) ? bound : best;
            for (int i = 0; i < n - 1; ++i) {
                if (!(rel(_row_lbk[i]) <= upto)) continue;
                for (int j = i + 1; j < n; ++j) {
                    const std::size_t k = static_cast<std::size_t>(i) * n + j;
                    if (!(rel(_pair_lbk[k]) <= upto)) continue;
                    _solve_pair(k);
                    _post_pair(i, j, k);
                }
            }
            continue;
        }
        for (int j = row + 1; j < n; ++j) {
            if (rel(_pair_key[static_cast<std::size_t>(row) * n + j]) != best) continue;
            t = best;
            pi = row;
            pj = j;
            return true;
        }
        return false;
    }
}

void TableSim::_solve_pair(std::size_t k) {
    const std::int64_t t0 = profile ? monotonic_us() : 0;
    bool slow = false;
    const double t = _pair_roots(_pair_q[k], slow);
    _pair[k].lazy = Flag::NO;
    _pair[k].touch = slow && !std::isinf(t) ? Flag::YES : Flag::NO;
    _pair[k].t = std::isinf(t) ? INF : _pair[k].t + t;
    if (profile) prof_pair_us += monotonic_us() - t0;
}

double TableSim::_pair_collision_time(const SimBall& a, const SimBall& b, double L, bool* touch) const {
    bool slow = false;
    const double t = _pair_contact(a, b, L, slow);
    if (touch != nullptr) *touch = slow && !std::isinf(t);
    return t;
}

double TableSim::_pair_contact(const SimBall& a, const SimBall& b, double L, bool& slow) const {
    PairQuartic q;
    const double t = _pair_prepare(a, b, {a.accel_x(), a.accel_y()}, {b.accel_x(), b.accel_y()}, L, slow, q);
    return std::isnan(t) ? _pair_roots(q, slow) : t;
}

double TableSim::_pair_prepare(const SimBall& a, const SimBall& b, Vec2 acc_a, Vec2 acc_b, double L, bool& slow,
                               PairQuartic& q) const {
    const double D = 2.0 * C::R;
    const Vec2 r{b.px - a.px, b.py - a.py};
    const Vec2 v{b.vx - a.vx, b.vy - a.vy};
    const Vec2 acc{acc_b.x - acc_a.x, acc_b.y - acc_a.y};
    const double rl = r.length();
    const double vl = v.length();
    const double al = acc.length();
    const double reach = vl * L + 0.5 * al * L * L;
    if (rl - reach > D * (1.0 + 1e-9)) return INF;

    const double g0 = rl * rl - D * D;
    bool sinking = false;
    const double touch_tol = D * D * C::EPS_CONTACT;
    const double gap = D + C::BALL_CONTACT_GAP;
    const double near_tol = rest_contact ? gap * gap - D * D : touch_tol;
    if (g0 <= near_tol) {
        // Coincident centres take the fixed fallback normal.
        const Vec2 n = rl > 0.0 ? r / rl : BallCollision::FALLBACK_NORMAL;
        const double s0 = -n.dot(v);
        if (rest_contact) {
            if (s0 >= C::BALL_CONTACT_SPEED) return 0.0;
            const double an = acc.dot(n);
            if (an < -1e-12) {
                const double t = (C::BALL_CONTACT_SPEED - s0) / (-an);
                // Closing that slowly the pair sinks into itself until then:
                // pressed BALL_PRESS_DEPTH deep first (on its true paths, as
                // the line of centres turns), it gets a touch.
                double t_press = 0.0;
                if (D - rl < C::BALL_PRESS_DEPTH) {
                    if (sink_ruled_out(rl, s0, an, std::min(t, L))) {
                        t_press = INF;  // what the sink quartic would find: no root before t
                    } else {
                        _fill_quartic(g0, r, v, acc, L, q);
                        t_press = _pair_sink_time(q, 0.0);
                    }
                }
                if (t_press < t) {
                    slow = true;
                    return t_press <= L ? t_press : INF;
                }
                return t <= L ? t : INF;
            }
        }
        if (g0 <= touch_tol && s0 > ball_approach_min) return 0.0;
        // Touching or inside, closing too slowly for an impulse (or not at
        // all, yet): the pair may sink in up to BALL_PRESS_DEPTH, and gets a
        // touch there; one already that deep is set apart now.
        if (g0 <= touch_tol) {
            if (D - rl >= C::BALL_PRESS_DEPTH) {
                slow = true;
                return 0.0;
            }
            sinking = true;
        }
    }

    // Per-axis bound: the gap along one axis alone may rule the contact out.
    const double rs[2] = {r.x, r.y};
    const double vs[2] = {v.x, v.y};
    const double as[2] = {acc.x, acc.y};
    for (int ax = 0; ax < 2; ++ax) {
        const double f0 = rs[ax];
        const double fl = rs[ax] + vs[ax] * L + 0.5 * as[ax] * L * L;
        double lo = std::min(std::fabs(f0), std::fabs(fl));
        bool crosses = (f0 < 0.0) != (fl < 0.0);
        if (as[ax] != 0.0) {
            const double tp = -vs[ax] / as[ax];
            if (tp > 0.0 && tp < L) {
                const double fp = rs[ax] + vs[ax] * tp + 0.5 * as[ax] * tp * tp;
                lo = std::min(lo, std::fabs(fp));
                crosses = crosses || ((f0 < 0.0) != (fp < 0.0));
            }
        }
        if (crosses) lo = 0.0;
        if (lo > D) return INF;
    }

    _fill_quartic(g0, r, v, acc, L, q);
    q.sinking = sinking;
    // The gap cannot close faster than |v| t + |acc| t^2 / 2: no contact
    // before that bound (kept a little short of it against rounding).
    const double gap0 = std::max(0.0, rl - D);
    q.bound = 2.0 * gap0 / (vl + std::sqrt(vl * vl + 2.0 * al * gap0)) * (1.0 - 1e-6);
    if (!(q.bound >= 0.0)) q.bound = 0.0;
    // Nor before the distance along the present line of centres (never more
    // than the distance) has closed to 2R: a pair drawing apart along it, or
    // passing side by side, is not solved early. The micrometre kept back is
    // far above the rounding of the quartic, so no root comes before either.
    const double g = rl - D - 1e-6;
    if (g > 0.0) {
        const double along = PolyRoots::first_fall(g, r.dot(v) / rl, r.dot(acc) / rl) * (1.0 - 1e-6);
        if (along > q.bound) q.bound = along;
    }
    return std::numeric_limits<double>::quiet_NaN();
}

void TableSim::_fill_quartic(double g0, Vec2 r, Vec2 v, Vec2 acc, double L, PairQuartic& q) {
    q.c[0] = g0;
    q.c[1] = 2.0 * r.dot(v);
    q.c[2] = v.dot(v) + acc.dot(r);
    q.c[3] = acc.dot(v);
    q.c[4] = 0.25 * acc.dot(acc);
    q.r = r;
    q.v = v;
    q.acc = acc;
    q.L = L;
}

double TableSim::_pair_roots(const PairQuartic& q, bool& slow) const {
    const Vec2 r = q.r, v = q.v, acc = q.acc;
    double roots[PolyRoots::MAX_ROOTS];
    // A pair that meets too slowly for an impulse may sink in up to
    // BALL_PRESS_DEPTH and gets a touch there; most such pairs stop or part
    // before, and the rest of the shot leaves them alone.
    double t_touch = q.sinking ? _pair_sink_time(q, 0.0) : INF;
    const int nr = PolyRoots::real_roots(std::span<const double>(q.c, 5), 0.0, q.L, roots);
    for (int k = 0; k < nr; ++k) {
        const double t = roots[k];
        if (t >= t_touch) break;
        const Vec2 d = r + v * t + acc * (0.5 * t * t);
        const Vec2 w = v + acc * t;
        const double dl = d.length();
        if (!(dl > 0.0)) continue;
        const double closing = -d.dot(w) / dl;
        if (closing > ball_approach_min) return t;
        if (closing > 0.0 && std::isinf(t_touch)) t_touch = _pair_sink_time(q, t);
    }
    if (!std::isinf(t_touch)) slow = true;
    return t_touch;
}

double TableSim::_pair_sink_time(const PairQuartic& q, double from) const {
    const double Ds = 2.0 * C::R - C::BALL_PRESS_DEPTH;
    double c[5] = {q.r.length_squared() - Ds * Ds, q.c[1], q.c[2], q.c[3], q.c[4]};
    double roots[PolyRoots::MAX_ROOTS];
    const int nr = PolyRoots::real_roots(std::span<const double>(c, 5), from, q.L, roots);
    for (int k = 0; k < nr; ++k) {
        const double t = roots[k];
        const Vec2 d = q.r + q.v * t + q.acc * (0.5 * t * t);
        const Vec2 w = q.v + q.acc * t;
        if (d.dot(w) < 0.0) return t;
    }
    return INF;
}

bool TableSim::_resolve(int i, int j) {
    SimBall& a = *_bp[i];
    SimBall& b = *_bp[j];
    CollisionEntry entry;
    if (log_collisions) {
        motion_of(a, entry.pre.data());
        motion_of(b, entry.pre.data() + 5);
    }
    const Vec2 d{b.px - a.px, b.py - a.py};
    const double l = d.length();
    const Vec2 n = l > 0.0 ? d / l : BallCollision::FALLBACK_NORMAL;
    double e = restitution;

    if (l < 2.0 * C::R) _separate(a, b, n, l);

    if (zeno_guard) {
        const std::size_t k = static_cast<std::size_t>(i) * _n + j;
        if (time - _zeno_last[k] <= C::ZENO_WINDOW)
            ++_zeno_streak[k];
        else
            _zeno_streak[k] = 1;
        _zeno_last[k] = time;
        if (_zeno_streak[k] >= C::ZENO_STREAK) e = 0.0;
        ++_call_collisions;
        if (_call_collisions > C::MAX_COLLISIONS_PER_ADVANCE) {
            e = 0.0;
            if (!_call_zeno_reported) {
                _call_zeno_reported = true;
                _report_error(fmt::format(
                    "Zeno: more than {} ball collisions in one advance() at t={:.6f}, e=0 fallback",
                    C::MAX_COLLISIONS_PER_ADVANCE, time));
            }
        }
    }

    if (!BallCollision::resolve(a, b, e, ball_friction_override, restitution_ramp_speed)) return false;
    ++collision_count;
    if (log_collisions) {
        entry.t = time;
        entry.a = a.id;
        entry.b = b.id;
        entry.nx = n.x;
        entry.ny = n.y;
        motion_of(a, entry.post.data());
        motion_of(b, entry.post.data() + 5);
        collision_log.push_back(entry);
    }
    return true;
}

void TableSim::_part_rested_balls() {
    bool came_to_rest = false;
    for (int i = 0; i < _n && !came_to_rest; ++i) {
        const SimBall& b = *_bp[i];
        came_to_rest = b.state != SimBall::POCKETED && !b.is_translating() && b.last_transition_time == time;
    }
    if (!came_to_rest) return;
    // Setting one pair apart may push a ball into a third: a few passes over
    // the resting balls settle a cluster.
    for (int pass = 0; pass < 8; ++pass) {
        bool moved = false;
        for (int i = 0; i < _n; ++i) {
            SimBall& a = *_bp[i];
            if (a.state == SimBall::POCKETED || a.is_translating()) continue;
            for (int j = i + 1; j < _n; ++j) {
                SimBall& c = *_bp[j];
                if (c.state == SimBall::POCKETED || c.is_translating()) continue;
                const Vec2 d{c.px - a.px, c.py - a.py};
                // Apart along one axis: not inside each other (nor by the root's rounding).
                if (std::fabs(d.x) >= 2.0 * C::R || std::fabs(d.y) >= 2.0 * C::R) continue;
                const double l = d.length();
                if (2.0 * C::R - l <= C::BALL_REST_OVERLAP) continue;
                _separate(a, c, l > 0.0 ? d / l : BallCollision::FALLBACK_NORMAL, l);
                moved = true;
            }
        }
        if (!moved) break;
    }
}

void TableSim::_separate(SimBall& a, SimBall& b, Vec2 n, double l) {
    // Overlapping (or coincident) centres are set 2R apart, half the
    // overlap each; what was predicted from the old positions no longer
    // holds. A ball against a cushion keeps its place and the other takes
    // the rest, so the push never drives a ball into the cushion.
    const double over = 2.0 * C::R - l;
    double sa = 0.5 * over;
    double sb = 0.5 * over;
    if (table != nullptr) {
        const double room_b = _cushion_room(b, n, over);
        sb = std::min(sb, room_b);
        sa = over - sb;
        const double room_a = _cushion_room(a, -n, over);
        if (sa > room_a) {
            sa = room_a;
            sb = std::min(over - sa, room_b);
        }
    }
    if (sa == sb) {
        const double mx = 0.5 * (a.px + b.px);
        const double my = 0.5 * (a.py + b.py);
        a.px = mx - n.x * C::R;
        a.py = my - n.y * C::R;
        b.px = mx + n.x * C::R;
        b.py = my + n.y * C::R;
    } else {
        a.px -= n.x * sa;
        a.py -= n.y * sa;
        b.px += n.x * sb;
        b.py += n.y * sb;
    }
    ++a.piece;
    ++b.piece;
}

bool TableSim::_touch(int i, int j) {
    SimBall& a = *_bp[i];
    SimBall& b = *_bp[j];
    const Vec2 d{b.px - a.px, b.py - a.py};
    const double l = d.length();
    const Vec2 n = l > 0.0 ? d / l : BallCollision::FALLBACK_NORMAL;
    const bool inside = l < 2.0 * C::R;
    if (inside) _separate(a, b, n, l);
    const double ua = a.vx * n.x + a.vy * n.y;
    const double ub = b.vx * n.x + b.vy * n.y;
    // Set apart but not closing: the moved pair is predicted afresh.
    if (!(ua > ub)) return inside;
    // A slow push leaves the cloth time to keep a rolling or resting ball
    // rolling: such a ball takes the spin of its change of speed too and
    // answers with 7/5 of its mass; a sliding ball keeps its spin. The pair
    // leaves with one normal speed (an inelastic meeting of those masses). A
    // ball held by a cushion on the side it would be pushed to does not
    // move: the pair stops along the normal (else the two would rattle
    // against the cushion). The energy only falls.
    const bool roll_a = a.state != SimBall::SLIDING;
    const bool roll_b = b.state != SimBall::SLIDING;
    const double ka = roll_a ? 1.4 : 1.0;
    const double kb = roll_b ? 1.4 : 1.0;
    double c = (ka * ua + kb * ub) / (ka + kb);
    constexpr double HELD = 1e-7;  // m: room to a cushion that holds a ball
    if (table != nullptr &&
        ((c > 0.0 && _cushion_room(b, n, HELD) < HELD) || (c < 0.0 && _cushion_room(a, -n, HELD) < HELD)))
        c = 0.0;
    auto push = [n](SimBall& ball, double dv, bool roll) {
        const double dvx = dv * n.x, dvy = dv * n.y;
        const double dwx = roll ? -dvy / C::R : 0.0, dwy = roll ? dvx / C::R : 0.0;
        ball.set_motion(ball.vx + dvx, ball.vy + dvy, ball.wx + dwx, ball.wy + dwy, ball.wz);
    };
    push(a, c - ua, roll_a);
    push(b, c - ub, roll_b);
    return true;
}

void TableSim::_report_error(const std::string& text) {
    if (static_cast<int>(errors.size()) >= MAX_ERRORS) return;
    errors.push_back(text);
    log_error(text);
}

void TableSim::_report_left_table(int i, const std::string& text) {
    char& reported = _left_reported[static_cast<std::size_t>(_slot[i])];
    if (static_cast<int>(errors.size()) >= MAX_ERRORS && reported) return;
    reported = 1;
    errors.push_back(text);
    log_error(text);
}

}  // namespace velk
