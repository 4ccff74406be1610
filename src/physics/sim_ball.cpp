#include "physics/sim_ball.h"

#include <cmath>

#include "physics/physics_constants.h"

namespace velk {
namespace {

double decay_wz(double wz, double s) {
    const double m = std::fabs(wz) - C::SPIN_DECAY * s;
    if (m <= 0.0) return 0.0;
    return wz < 0.0 ? -m : m;
}

}  // namespace

void SimBall::set_motion(double vx_, double vy_, double wx_, double wy_, double wz_) {
    vx = vx_;
    vy = vy_;
    wx = wx_;
    wy = wy_;
    wz = wz_;
    ++piece;
    last_transition_time = time;
    const double speed = std::sqrt(vx * vx + vy * vy);
    const double ux = vx - C::R * wy;
    const double uy = vy + C::R * wx;
    const double slip = std::sqrt(ux * ux + uy * uy);
    if (speed < C::EPS_V && C::R * std::sqrt(wx * wx + wy * wy) < C::EPS_U) {
        vx = vy = wx = wy = 0.0;
        if (std::fabs(wz) >= C::EPS_WZ) {
            state = SPINNING;
        } else {
            wz = 0.0;
            state = STATIONARY;
        }
    } else if (slip < C::EPS_U) {
        state = ROLLING;
        wy = vx / C::R;
        wx = -vy / C::R;
    } else {
        state = SLIDING;
        _ux = ux / slip;
        _uy = uy / slip;
    }
}

double SimBall::accel_x() const {
    if (state == SLIDING) return -C::SLIDE_DECEL * _ux;
    if (state == ROLLING) {
        const double speed = std::sqrt(vx * vx + vy * vy);
        return speed > 0.0 ? -C::ROLL_DECEL * vx / speed : 0.0;
    }
    return 0.0;
}

double SimBall::accel_y() const {
    if (state == SLIDING) return -C::SLIDE_DECEL * _uy;
    if (state == ROLLING) {
        const double speed = std::sqrt(vx * vx + vy * vy);
        return speed > 0.0 ? -C::ROLL_DECEL * vy / speed : 0.0;
    }
    return 0.0;
}



void SimBall::_move(double s) {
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
            wz = decay_wz(wz, s);
            break;
        }
        case ROLLING: {
            const double speed = std::sqrt(vx * vx + vy * vy);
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
            wz = decay_wz(wz, s);
            break;
        }
        case SPINNING:
            wz = decay_wz(wz, s);
            break;
        default:
            break;
    }
}

void SimBall::_transition() {
    ++piece;
    last_transition_time = time;
    switch (state) {
        case SLIDING:
            state = ROLLING;
            wy = vx / C::R;
            wx = -vy / C::R;
            break;
        case ROLLING:
            vx = vy = wx = wy = 0.0;
            if (std::fabs(wz) >= C::EPS_WZ) {
                state = SPINNING;
            } else {
                wz = 0.0;
                state = STATIONARY;
            }
            break;
        case SPINNING:
            wz = 0.0;
            state = STATIONARY;
            break;
        default:
            break;
    }
}


void SimBall::advance(double dt) { advance(dt, -1.0); }

void SimBall::advance(double dt, double tte) {
    if (state == POCKETED) return;
    double r = dt;
    bool known = tte >= 0.0;
    while (state != STATIONARY) {
        if (!(r > 0.0) && !_event_due()) break;
        const double t = known ? tte : time_to_event();
        known = false;
        if (t <= r) {
            _move(t);
            time += t;
            r -= t;
            _transition();
        } else {
            _move(r);
            time += r;
            r = 0.0;
        }
    }
    if (r > 0.0) time += r;
}

void SimBall::pocket(int index, double t) {
    ++piece;
    state = POCKETED;
    pocket_index = index;
    pocket_time = t;
    last_transition_time = time;
}

}  // namespace velk
