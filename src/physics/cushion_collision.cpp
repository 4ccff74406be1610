/*
 * Bounces a ball off a cushion by turning its motion into the cushion's own frame, applying the
 * impulse there and turning the result back. The impulse has a normal part set by restitution and
 * a friction part that either stops the slip at the contact or is capped by mu.
 */
#include "physics/cushion_collision.h"

#include <cmath>

namespace velk::CushionCollision {

Motion han2005(double vx, double vy, double wx, double wy, double wz, double e, double mu, double h) {
    const double m = C::M_BALL;
    const double R = C::R;
    const double inertia = 0.4 * m * R * R;
    // Angle of the contact point above the ball's centre: h = 1.27 R gives asin(0.27), about 15.7
    // degrees. Outside 0 to 2R the result is NaN.
    const double theta = std::asin(h / R - 1.0);
    const double st = std::sin(theta);
    const double ct = std::cos(theta);

    const double sx = vx * st + R * wy;
    const double sy = -vy - R * wz * ct + R * wx * st;
    const double vc = -vx * ct;
    const double A = 3.5 / m;
    const double B = 1.0 / m;
    const double pz = -(1.0 + e) * vc / B;
    const double s = std::sqrt(sx * sx + sy * sy);
    const double ps = s / A;

    double px = 0.0;
    double py = 0.0;
    // Without slip there is no friction direction, and dividing by s would give 0 / 0.
    if (s > 0.0) {
        // ps is the impulse that just ends the slip. If friction can supply it the contact sticks,
        // otherwise it slides with mu * pz against the slip.
        if (ps <= mu * pz) {
            px = sx / A;
            py = sy / A;
        } else {
            px = mu * pz * sx / s;
            py = mu * pz * sy / s;
        }
    }
    const double fx = -px * st - pz * ct;
    const double fy = py;
    // The vertical part enters only the spin about y; no vertical velocity is returned.
    const double fz = px * ct - pz * st;
    const double k = R / inertia;
    return {vx + fx / m, vy + fy / m, wx - k * fy * st, wy + k * (fx * st - fz * ct), wz + k * fy * ct};
}

bool resolve(SimBall& ball, double nx, double ny, double e, double mu, double h) {
    if (ball.vx * nx + ball.vy * ny >= 0.0) return false;
    // Frame: x into the cushion, y along it.
    const double xx = -nx, xy = -ny;
    // y is x turned a quarter counterclockwise, so the frame stays right-handed and wz passes
    // through unchanged.
    const double yx = ny, yy = -nx;
    const Motion out = han2005(ball.vx * xx + ball.vy * xy, ball.vx * yx + ball.vy * yy,
                               ball.wx * xx + ball.wy * xy, ball.wx * yx + ball.wy * yy, ball.wz, e, mu, h);
    ball.set_motion(out[0] * xx + out[1] * yx, out[0] * xy + out[1] * yy, out[2] * xx + out[3] * yx,
                    out[2] * xy + out[3] * yy, out[4]);
    return true;
}

}  // namespace velk::CushionCollision
