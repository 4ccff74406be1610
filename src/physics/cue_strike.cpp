/*
 * Checks a stroke's parameters and converts a stroke into the ball's velocity and spin through a
 * single impulse f. The two steps are independent: compute does not call validate, so a caller has
 * to check first.
 */
#include "physics/cue_strike.h"

#include <cmath>

#include "physics/physics_constants.h"

namespace velk::CueStrike {

std::string validate(Vec2 direction, double v0, Vec2 offset, double elevation) {
    if (!std::isfinite(v0) || v0 < 0.0) return "v0 must be finite and >= 0";
    const double dl = direction.length();
    // Written as a negated "within tolerance" so that NaN components fail as well.
    if (!(std::fabs(dl - 1.0) <= C::DIRECTION_TOLERANCE)) return "direction must be a unit vector";
    const double limit = C::MAX_OFFSET_FACTOR * C::R * (1.0 + C::OFFSET_TOLERANCE);
    if (!(offset.length() <= limit)) return "|offset| must be <= 0.6 R";
    if (!std::isfinite(elevation) || elevation < 0.0 || elevation > MAX_ELEVATION + 1e-12)
        return "elevation must be in [0, 30 degrees] (radians)";
    return {};
}

Motion compute(Vec2 direction, double v0, Vec2 offset, double elevation) {
    const double m = C::M_BALL;
    // Removes the length error the tolerance lets through; a zero direction would divide by zero.
    const Vec2 d = direction / direction.length();
    const double a = offset.x;
    const double b = offset.y;
    // A central hit at v0 = 1 m/s gives f / m = 2 / (1 + 0.17 / 0.567), about 1.54 m/s; any offset
    // enlarges the divisor and slows the ball.
    const double f = 2.0 * m * v0 / (1.0 + m / C::M_CUE + 5.0 * (a * a + b * b) / (2.0 * C::R * C::R));
    const double speed = f / m;
    const Vec2 right{d.y, -d.x};
    const double spin = b * f / C::I_BALL;
    if (elevation == 0.0) {
        return {speed * d.x, speed * d.y, -spin * right.x, -spin * right.y, a * f / C::I_BALL};
    }
    const double ct = std::cos(elevation);
    const double st = std::sin(elevation);
    const double side = a * f / C::I_BALL;
    // Only the horizontal share of the speed is kept. Raising the cue tilts the side spin's axis,
    // moving a share st of it from z onto the aim direction.
    return {speed * ct * d.x, speed * ct * d.y, -spin * right.x + side * st * d.x,
            -spin * right.y + side * st * d.y, side * ct};
}

}  // namespace velk::CueStrike
