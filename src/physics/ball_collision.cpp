/*
 * Turns the relative motion of two touching balls into a normal and a friction impulse, both per
 * unit mass, and writes both balls' new motion in place. The friction limit depends on the normal
 * impulse, so that one comes first. A pair that is not closing is left untouched.
 */
#include "physics/ball_collision.h"

#include <algorithm>
#include <cmath>

#include "physics/physics_constants.h"

namespace velk::BallCollision {

double friction_mu(double u) { return C::MU_B_A + C::MU_B_B * std::exp(-C::MU_B_C * u); }

Vec2 contact_normal(const SimBall& a, const SimBall& b) {
    const Vec2 d{b.px - a.px, b.py - a.py};
    const double l = d.length();
    // Negated so that a NaN distance takes the fallback too.
    if (!(l > 0.0)) return FALLBACK_NORMAL;
    return d / l;
}

bool resolve(SimBall& a, SimBall& b, double e, double friction_override, double ramp_speed) {
    const Vec2 n = contact_normal(a, b);
    const Vec2 t{-n.y, n.x};
    const Vec2 dv{a.vx - b.vx, a.vy - b.vy};
    const double vn = dv.dot(n);
    if (vn <= 0.0) return false;

    const double ut = dv.dot(t) + C::R * (a.wz + b.wz);
    const double uz = -C::R * ((a.wx + b.wx) * t.x + (a.wy + b.wy) * t.y);
    const double u = std::sqrt(ut * ut + uz * uz);

    double e_eff = e;
    if (ramp_speed > 0.0 && vn < ramp_speed) {
        const double x = vn / ramp_speed;
        // Smoothstep: at half the ramp speed x is 0.5 and e is halved; at the ramp speed it is
        // whole again.
        e_eff = e * x * x * (3.0 - 2.0 * x);
    }
    const double jn = 0.5 * (1.0 + e_eff) * vn;

    double jt = 0.0;
    double jz = 0.0;
    if (u > C::EPS_SLIP) {
        const double ht = ut / u;
        const double hz = uz / u;
        const double mu = friction_override >= 0.0 ? friction_override : friction_mu(u);
        // A unit impulse changes the slip along t by 7 (2 from velocity, 5 from spin) and the
        // vertical slip by 5, since no vertical velocity is given. The cap u / k stops friction
        // once the slip along its own direction is used up.
        const double k = 7.0 * ht * ht + 5.0 * hz * hz;
        const double j = std::min(mu * jn, u / k);
        jt = -j * ht;
        jz = -j * hz;
    }

    const double dwz = 2.5 * jt / C::R;
    const double dwx = -2.5 * jz / C::R * t.x;
    const double dwy = -2.5 * jz / C::R * t.y;
    a.set_motion(a.vx - jn * n.x + jt * t.x, a.vy - jn * n.y + jt * t.y, a.wx + dwx, a.wy + dwy, a.wz + dwz);
    b.set_motion(b.vx + jn * n.x - jt * t.x, b.vy + jn * n.y - jt * t.y, b.wx + dwx, b.wy + dwy, b.wz + dwz);
    return true;
}

}  // namespace velk::BallCollision
