#pragma once
// Event times of one ball against the table: cushion segments, cushion
// vertices (segment ends, jaw tips) and pocket mouths. Detection only; the
// simulation resolves what these find (cushion_collision, pocketing).
#include "physics/table_layout.h"
#include "physics/vec2.h"

namespace velk::TableEvents {

// A ball's centre over a window: p + v t + a t^2 / 2.
struct Kinematics {
    Vec2 p, v, a;
    bool sliding = false;  // only a sliding ball's acceleration can turn it back
};

// Real roots of a t^2 + b t + c in ascending order; returns their number.
int quadratic_roots(double a, double b, double c, double out[2]);

// True when a ball touching a cushion with unit normal n (out of the cushion)
// is pressed into it: sliding, it leaves slower than CUSHION_HOLD_SPEED (or
// moves in) while its acceleration drives it into the cushion.
bool pressed(Vec2 n, const Kinematics& k);

// First time in [0, window] at which the ball reaches the segment's inward
// face (centre R from its line, within its length) while approaching it;
// 0 when it touches the face and is pressed into it; infinite when none.
double segment_time(const Seg& seg, const Kinematics& k, double window);

// First time in [0, window] at which the centre comes within R of the point
// while closing on it; 0 when it touches the point and is pressed into it;
// infinite when none.
double vertex_time(Vec2 q, const Kinematics& k, double window);

// First time in [0, window] at which the whole disc has crossed the mouth
// line (centre R beyond it) with the centre within R of the mouth's ends;
// infinite when none.
double pocket_time(const Pocket& pocket, const Kinematics& k, double window);

}  // namespace velk::TableEvents
