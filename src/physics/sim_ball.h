#pragma once
// One ball on a flat cloth. Within a motion state position, velocity and
// spin are closed-form functions of time, so the simulation jumps from event
// to event instead of integrating.
#include <cmath>
#include <cstdint>
#include <limits>

#include "physics/physics_constants.h"
#include "physics/vec2.h"

namespace velk {

struct SimBall {
    // The integers travel in online state messages: never renumber.
    enum State : int { STATIONARY = 0, SPINNING = 1, SLIDING = 2, ROLLING = 3, POCKETED = 4 };

    int id = 0;
    double px = 0.0, py = 0.0;
    double vx = 0.0, vy = 0.0;
    double wx = 0.0, wy = 0.0, wz = 0.0;
    State state = STATIONARY;
    double time = 0.0;                  // the ball's own clock, s
    double last_transition_time = 0.0;  // own clock at the last change of motion
    int pocket_index = -1;
    double pocket_time = 0.0;
    std::int64_t piece = 0;       // version of every prediction involving the ball
    double _ux = 0.0, _uy = 0.0;  // slip direction, fixed when sliding starts

    SimBall() = default;
    SimBall(int id_, double x, double y) : id(id_), px(x), py(y) {}

    Vec2 pos() const { return {px, py}; }

    // Installs a motion and classifies its state; `time` is not changed.
    void set_motion(double vx_, double vy_, double wx_, double wy_, double wz_);
    // Moves the ball dt seconds through any state changes.
    void advance(double dt);
    // The same, given time_to_event() and, rolling, rolling_speed() of the
    // present state (a negative value stands for "not known").
    void advance(double dt, double tte, double speed);
    double rolling_speed() const { return std::sqrt(vx * vx + vy * vy); }
    double accel_x() const;
    double accel_y() const;
    // Both at once (one square root while rolling), equal to the two above.
    void accel(double& ax, double& ay) const;
    // Time from now to the next state change; infinite at rest or pocketed.
    double time_to_event() const;
    void pocket(int index, double t);
    bool is_translating() const { return state == SLIDING || state == ROLLING; }

    // Moves the ball s seconds within its current state (no state change).
    void _move(double s);
    void _move(double s, double speed_now);  // speed_now: rolling_speed(), or negative
    // Performs the state change whose time has come.
    void _transition();
    void _stop_rolling();  // no more travel: spinning in place, or at rest
    // time_to_event() <= 0, found cheaply.
    bool _event_due() const;
};

// The step's hottest calls, inline so the event loop has them without a call.

inline void SimBall::accel(double& ax, double& ay) const {
    if (state == SLIDING) {
        ax = -C::SLIDE_DECEL * _ux;
        ay = -C::SLIDE_DECEL * _uy;
    } else if (state == ROLLING) {
        const double speed = std::sqrt(vx * vx + vy * vy);
        ax = speed > 0.0 ? -C::ROLL_DECEL * vx / speed : 0.0;
        ay = speed > 0.0 ? -C::ROLL_DECEL * vy / speed : 0.0;
    } else {
        ax = ay = 0.0;
    }
}

inline double SimBall::time_to_event() const {
    switch (state) {
        case SLIDING: {
            const double ux = vx - C::R * wy;
            const double uy = vy + C::R * wx;
            return 2.0 * std::sqrt(ux * ux + uy * uy) / (7.0 * C::SLIDE_DECEL);
        }
        case ROLLING:
            return rolling_speed() / C::ROLL_DECEL;
        case SPINNING:
            return std::fabs(wz) / C::SPIN_DECAY;
        default:
            return std::numeric_limits<double>::infinity();
    }
}

inline bool SimBall::_event_due() const {
    // time_to_event() <= 0 without its root: a positive square (even a
    // subnormal one) has a root far above what the division could lose.
    switch (state) {
        case SLIDING: {
            const double ux = vx - C::R * wy;
            const double uy = vy + C::R * wx;
            return ux * ux + uy * uy <= 0.0;
        }
        case ROLLING:
            return vx * vx + vy * vy <= 0.0;
        case SPINNING:
            return std::fabs(wz) / C::SPIN_DECAY <= 0.0;
        default:
            return false;
    }
}

namespace sim_ball_detail {

// The side spin left after s seconds.
inline double decay_wz(double wz, double s) {
    const double m = std::fabs(wz) - C::SPIN_DECAY * s;
    if (m <= 0.0) return 0.0;
    return wz < 0.0 ? -m : m;
}

}  // namespace sim_ball_detail

inline void SimBall::_move(double s, double speed_now) {
    switch (state) {
        case SLIDING: {
            const double d = C::SLIDE_DECEL * s;
            px += vx * s - 0.5 * d * s * _ux;
            py += vy * s - 0.5 * d * s * _uy;
            vx -= d * _ux;
            vy -= d * _uy;
            const double dw = C::SLIDE_ANG_ACC * s;
            wx -= dw * _uy;
            wy += dw * _ux;
            wz = sim_ball_detail::decay_wz(wz, s);
            break;
        }
        case ROLLING: {
            const double speed = speed_now >= 0.0 ? speed_now : rolling_speed();
            if (speed > 0.0) {
                const double dx = vx / speed;
                const double dy = vy / speed;
                const double dist = speed * s - 0.5 * C::ROLL_DECEL * s * s;
                px += dx * dist;
                py += dy * dist;
                const double left = speed - C::ROLL_DECEL * s;
                const double ns = left > 0.0 ? left : 0.0;  // fmax(0, left), without its call
                vx = dx * ns;
                vy = dy * ns;
                wx = -vy / C::R;
                wy = vx / C::R;
            }
            wz = sim_ball_detail::decay_wz(wz, s);
            break;
        }
        case SPINNING:
            wz = sim_ball_detail::decay_wz(wz, s);
            break;
        default:
            break;
    }
}

inline void SimBall::_stop_rolling() {
    vx = vy = wx = wy = 0.0;
    if (std::fabs(wz) >= C::EPS_WZ) {
        state = SPINNING;
    } else {
        wz = 0.0;
        state = STATIONARY;
    }
}

inline void SimBall::_transition() {
    ++piece;
    last_transition_time = time;
    switch (state) {
        case SLIDING:
            state = ROLLING;
            wy = vx / C::R;
            wx = -vy / C::R;
            break;
        case ROLLING:
            _stop_rolling();
            break;
        case SPINNING:
            wz = 0.0;
            state = STATIONARY;
            break;
        default:
            break;
    }
}

inline void SimBall::advance(double dt, double tte, double speed) {
    if (state == POCKETED) return;
    double r = dt;
    bool known = tte >= 0.0;
    while (state != STATIONARY) {
        if (!(r > 0.0) && !_event_due()) break;
        const double t = known ? tte : time_to_event();
        // Both were found for the present state only.
        const double sp = known ? speed : -1.0;
        known = false;
        if (t <= r) {
            _move(t, sp);
            time += t;
            r -= t;
            _transition();
        } else {
            _move(r, sp);
            time += r;
            r = 0.0;
        }
    }
    if (r > 0.0) time += r;
}

}  // namespace velk
