#pragma once
// Impulse between two equal balls: restitution that fades out at low
// approach speed, and ball-ball friction that falls with the slip speed.
#include "physics/sim_ball.h"
#include "physics/vec2.h"

namespace velk::BallCollision {

// Contact normal used when two centres coincide (no direction is defined).
inline constexpr Vec2 FALLBACK_NORMAL{1.0, 0.0};

// Friction coefficient at a contact slip speed u, m/s.
double friction_mu(double u);

// Unit vector from a's centre to b's, FALLBACK_NORMAL when they coincide.
Vec2 contact_normal(const SimBall& a, const SimBall& b);

// Applies the impulse when the balls approach; true if one was applied.
// friction_override >= 0 replaces the friction law; ramp_speed > 0 fades the
// restitution below that approach speed.
bool resolve(SimBall& a, SimBall& b, double e, double friction_override = -1.0, double ramp_speed = 0.0);

}  // namespace velk::BallCollision
