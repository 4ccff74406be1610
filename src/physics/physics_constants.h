#pragma once
// Physical constants, tolerances and guards of the ball simulation.
// Derived values are expressions of the base ones, so a change of R or G
// flows through.

namespace velk::physics_constants {

inline constexpr double R = 0.037835;                   // ball radius, m
inline constexpr double M_BALL = 0.17;                  // kg
inline constexpr double I_BALL = 0.4 * M_BALL * R * R;  // solid ball, kg m^2
inline constexpr double M_CUE = 0.567;                  // kg
inline constexpr double G = 9.81;                       // m/s^2

inline constexpr double MU_SLIDING = 0.2;
inline constexpr double MU_ROLLING = 0.01;
inline constexpr double MU_SPINNING = (4.0 / 9.0) * R;  // a length, m

inline constexpr double SLIDE_DECEL = MU_SLIDING * G;
inline constexpr double SLIDE_ANG_ACC = 5.0 * MU_SLIDING * G / (2.0 * R);
inline constexpr double ROLL_DECEL = MU_ROLLING * G;
inline constexpr double SPIN_DECAY = 5.0 * MU_SPINNING * G / (2.0 * R);

inline constexpr double EPS_U = 0.000001;  // m/s: slip below which a ball rolls
inline constexpr double EPS_V = 1e-9;      // m/s: speed below which a ball rests
inline constexpr double EPS_WZ = 1e-9;     // rad/s

inline constexpr double MAX_OFFSET_FACTOR = 0.6;
inline constexpr double OFFSET_TOLERANCE = 0.000001;
inline constexpr double DIRECTION_TOLERANCE = 0.000001;

inline constexpr double E_BALL = 0.95;
inline constexpr double MU_B_A = 0.009951;
inline constexpr double MU_B_B = 0.108;
inline constexpr double MU_B_C = 1.088;  // s/m

inline constexpr double EPS_APPROACH = 1e-9;
inline constexpr double EPS_CONTACT = 1e-12;
inline constexpr double EPS_SLIP = 1e-12;
inline constexpr int MAX_EVENTS_PER_ADVANCE = 200000;

inline constexpr double E_CUSHION = 0.85;
inline constexpr double MU_CUSHION = 0.2;
inline constexpr double H_CUSHION = 0.635 * 2.0 * R;

inline constexpr double TABLE_MARGIN = 0.08;
inline constexpr double PENETRATION_TOL = 0.000001;
inline constexpr double E_RAMP_SPEED = 0.05;
inline constexpr int ZENO_STREAK = 10;
inline constexpr double ZENO_WINDOW = 0.001;
inline constexpr int MAX_COLLISIONS_PER_ADVANCE = 500;
inline constexpr double EVENT_WINDOW_CAP = 20.0;
inline constexpr double BALL_CONTACT_SPEED = 0.01;
inline constexpr double BALL_CONTACT_GAP = 0.000005;
inline constexpr double EPS_BALL_APPROACH = 0.005;
// m: depth to which a pair closing too slowly for an impulse may sink into
// itself before a touch stops it; most such pairs stop or part before.
inline constexpr double BALL_PRESS_DEPTH = 0.00005;
// m: overlap of two balls at rest above which they are set apart.
inline constexpr double BALL_REST_OVERLAP = 0.000005;
// m/s: a sliding ball that leaves a cushion slower than this while its slip
// presses it back is held against the cushion instead.
inline constexpr double CUSHION_HOLD_SPEED = 0.0001;
// m/s^2: least acceleration into a cushion that presses a ball touching it
// (rounding, and a ball just rounding a jaw tip, stay below it).
inline constexpr double CUSHION_PRESS_ACCEL = 1e-6;

}  // namespace velk::physics_constants

namespace velk {
namespace C = physics_constants;
}
