#pragma once
// Ball-cushion impulse after Han's cushion model: H. Han, "Dynamics in
// carom and three cushion billiards", Journal of Mechanical Science and
// Technology 19 (2005), 976-984. The cushion touches the ball at height h.
#include "physics/motion.h"
#include "physics/physics_constants.h"
#include "physics/sim_ball.h"

namespace velk::CushionCollision {

// In the cushion frame (x into the cushion, y along it, z up): the motion
// (vx, vy, wx, wy, wz) after the impulse, for restitution e, friction mu and
// contact height h (0 <= h <= 2R).
Motion han2005(double vx, double vy, double wx, double wy, double wz, double e, double mu, double h);

// (nx, ny): unit normal out of the cushion into the table. True if the ball
// moved into the cushion and an impulse was applied.
bool resolve(SimBall& ball, double nx, double ny, double e = C::E_CUSHION, double mu = C::MU_CUSHION,
             double h = C::H_CUSHION);

}  // namespace velk::CushionCollision
