#pragma once
// One ball on a flat cloth. Within a motion state position, velocity and
// spin are closed-form functions of time, so the simulation jumps from event
// to event instead of integrating.
#include <cstdint>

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
    // The same, given time_to_event() of the present state (a negative value
    // stands for "not known").
    void advance(double dt, double tte);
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
    // Performs the state change whose time has come.
    void _transition();
    // time_to_event() <= 0, found cheaply.
    bool _event_due() const;
};

}  // namespace velk
