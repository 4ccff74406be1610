#pragma once
// The 3D cue behind the cue ball: along the aim, at the spin offset on the
// ball face, tilted by the elevation, drawn back by the pull; during the
// strike it closes the gap to the ball. Scene contract: sibling
// `TableView`, child mesh `CueModel/Cue` lying along its local +x from the
// tip, its +y the cue's up side.
#include <functional>

#include <glm/vec3.hpp>

#include "engine/scene/node_3d.h"
#include "physics/vec2.h"

namespace velk {

class TableView;

// What the cue follows while aiming: the shot input's aim, power and
// elevation in effect, the spin selector's offset.
struct CueAim {
    glm::dvec3 dir_scene{1.0, 0.0, 0.0};  // horizontal unit aim in scene axes
    Vec2 dir_sim{1.0, 0.0};               // the same in table axes
    double power = 0.0;                   // 0..1
    double elevation_rad = 0.0;
    Vec2 spin_offset;  // m on the ball face, x right, y up
};

class CueView : public Node3D {
public:
    CueView() : Node3D("Cue") {}

    Transform3D chalk_pose;
    double chalk_blend = 0.0;
    double extra_back = 0.0;
    bool intro_hidden = false;
    // Where the aim comes from (the game scene hands in the shot input and
    // the spin selector); without one the cue lies flat along +x.
    std::function<CueAim()> aim_source;

    // The cue's pose with its origin at the tip: cue ball centre c, the aim,
    // the tip offset on the face, elevation and the gap from tip to ball.
    static Transform3D pose(const glm::dvec3& ball, const glm::dvec3& dir_scene, Vec2 dir_sim, Vec2 offset,
                            double elevation, double gap);
    // One frame: shown only while aiming or striking.
    void update_pose();

protected:
    void _ready() override;
    void _process(double) override { update_pose(); }

private:
    TableView* view() const;
};

}  // namespace velk
