/*
 * Sorts a new motion into sliding, rolling or stopped by the slip at the cloth, and gives the
 * friction deceleration that goes with the state.
 */
#include "physics/sim_ball.h"

#include <cmath>

#include "physics/physics_constants.h"

namespace velk {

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
    // Speed alone is not enough: a ball standing still with R times its roll spin at or above
    // EPS_U has that much slip, so it slides off.
    if (speed < C::EPS_V && C::R * std::sqrt(wx * wx + wy * wy) < C::EPS_U) {
        _stop_rolling();
    } else if (slip < C::EPS_U) {
        state = ROLLING;
        // Removes the leftover slip exactly: vx - R * wy and vy + R * wx both become 0.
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
        // At zero speed there is no direction, and 0 / 0 would give NaN.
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



void SimBall::_move(double s) { _move(s, -1.0); }

void SimBall::advance(double dt) { advance(dt, -1.0, -1.0); }

void SimBall::pocket(int index, double t) {
    // Velocity and spin stay as they were; advance() returns at once for a pocketed ball, so its
    // clock stops too.
    ++piece;
    state = POCKETED;
    pocket_index = index;
    pocket_time = t;
    last_transition_time = time;
}

}  // namespace velk
