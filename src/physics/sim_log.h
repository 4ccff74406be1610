#pragma once
// The entries of the simulation's three event logs: the shared event stream
// of a shot, read by the rules, the sounds, the pocket drop and the computer.
#include <array>
#include <string>

namespace velk {

// One ball-ball impulse. `a` is the ball earlier in the id order; (nx, ny)
// is the unit vector from a's centre to b's at contact; pre/post hold a's
// vx, vy, wx, wy, wz, then b's.
struct CollisionEntry {
    double t = 0.0;
    int a = 0;
    int b = 0;
    double nx = 0.0;
    double ny = 0.0;
    std::array<double, 10> pre{};
    std::array<double, 10> post{};
};

// One cushion impulse; `kind` is "segment" or "vertex", `idx` the index of
// that segment or vertex in the layout; pre/post: vx, vy, wx, wy, wz.
struct CushionEntry {
    double t = 0.0;
    int id = 0;
    std::string kind;
    int idx = -1;
    double nx = 0.0;
    double ny = 0.0;
    std::array<double, 5> pre{};
    std::array<double, 5> post{};
};

// One pocketing; `pocket` is the pocket's name, "" for a hole that matches
// no pocket.
struct PocketEntry {
    int id = 0;
    double t = 0.0;
    std::string pocket;
};

}  // namespace velk
