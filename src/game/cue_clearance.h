// The cue over the rails: the lowest cue elevation at which the cue, from its
// tip near the ball to its butt at the largest draw-back, stays above the
// cloth, the cushions, the rail and the pocket plates.
#pragma once

#include <string>
#include <vector>

#include "game/game_constants.h"
#include "physics/vec2.h"

namespace velk {

class CueClearance {
public:
    static constexpr double STEP_S = 0.01;  // sampling step along the cue, m
    static constexpr int ITER = 10;         // bisection steps

    struct Plate {
        double lo_x = 0, hi_x = 0, lo_y = 0, hi_y = 0;
    };
    struct Elevation {
        double min = 0;  // radians
        bool limited = false;
    };

    double nose_x = 1.27, nose_y = 0.635;
    double frame_half_x = 0, frame_half_y = 0;
    double rail_top = 0;
    double cushion_top = 0;
    double cushion_outer_x = 0, cushion_outer_y = 0;
    double plate_top = 0;
    std::vector<Plate> plates;

    // The model of the pool table (the layout file under the resource root), or
    // of the layout file at `path`. A file that cannot be read leaves the
    // defaults, so only the cloth restricts the cue.
    static CueClearance load_default();
    static CueClearance load_default(const std::string& path);

    double height_at(double x, double y) const;
    static double radius_at(double s);

    // centre: cue-ball position; dir: unit aim direction; offset: tip offset on
    // the ball's face (x right of the aim, y up, m); elevation in radians.
    bool is_clear(Vec2 centre, Vec2 dir, Vec2 offset, double elevation, double gap_min = GC::CUE_GAP_BASE,
                  double gap_max = GC::CUE_MAX_GAP) const;
    Elevation min_elevation(Vec2 centre, Vec2 dir, Vec2 offset, double max_elevation,
                            double gap_min = GC::CUE_GAP_BASE, double gap_max = GC::CUE_MAX_GAP) const;

    // Smallest clearance along the cue; with stop_at_negative the scan ends at
    // the first negative sample.
    double _worst_clearance(Vec2 centre, Vec2 dir, Vec2 offset, double elevation, double gap_min,
                            double gap_max, bool stop_at_negative = false) const;
    // Whether no sample of that scan is negative, found without looking at
    // most samples over the cloth or beyond the frame: there the cue's own
    // clearance is linear along it, so the ends of such a run decide it.
    bool _clear_fast(Vec2 centre, Vec2 dir, Vec2 offset, double elevation, double gap_min, double gap_max) const;
};

}  // namespace velk
