#pragma once
// The fall of a pocketed ball: it rolls on a little in its entry direction,
// is pulled toward the pocket's centre, sinks under a reduced gravity,
// shrinks and fades, and is hidden below the table. While a drop runs the
// animator owns that ball's node.
#include <string>
#include <vector>

#include "engine/core/object.h"
#include "engine/core/signal.h"
#include "engine/scene/node_3d.h"
#include "game/table/ball_orientation.h"
#include "physics/vec2.h"

namespace velk {

class TableSim;

class PocketDrop : public Object {
public:
    static constexpr double DROP_GRAVITY = 3.0;         // m/s²
    static constexpr double DROP_HIDE_Y = -0.1;         // m, ball centre
    static constexpr double CONTINUE_TAU = 0.08;        // s
    static constexpr double CONTINUE_MAX = 0.05;        // m
    static constexpr double CONTINUE_PER_SPEED = 0.06;  // m per m/s
    static constexpr double CENTER_PULL = 0.7;
    static constexpr double SHRINK_END = 0.15;
    static constexpr double FADE_START = 0.75;
    static constexpr double MAX_OFFSET = 0.05;  // s
    static constexpr float MAX_TRANSPARENCY = 0.6f;

    double duration = 0.0;
    double visual_scale;

    PocketDrop();

    // Nodes and shadows by ball id; the orientations are read (never
    // written) while a drop runs and must outlive the next setup.
    void setup(std::vector<GeometryInstance3D*> nodes, std::vector<GeometryInstance3D*> shadows,
               const std::vector<BallOrientation>* orientations, std::vector<Vec2> pocket_centres);
    void reset();
    bool is_active(int id) const;
    void cancel(int id);
    int active_count() const { return _active; }
    void poll(const TableSim& sim);
    void update(double dt);

    Signal<int, std::string, double> drop_started;  // id, pocket name, entry speed
    Signal<int> drop_finished;

    // Per ball, for tests and the views that follow a drop.
    struct Ball {
        bool running = false;
        double t = 0.0;
        Vec2 start;
        Vec2 dir;
        double roll = 0.0;
        Vec2 target;
    };
    const std::vector<Ball>& balls() const { return _balls; }

private:
    std::vector<GeometryInstance3D*> _nodes;
    std::vector<GeometryInstance3D*> _shadows;
    const std::vector<BallOrientation>* _orientations = nullptr;
    std::vector<Vec2> _centres;
    std::vector<Ball> _balls;
    std::size_t _cursor = 0;
    int _active = 0;
};

}  // namespace velk
