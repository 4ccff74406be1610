#pragma once
// The turn of one ball. The simulation keeps no orientation, so the view
// integrates it from the angular velocity to turn the ball's node.
#include <glm/mat3x3.hpp>
#include <glm/vec3.hpp>

namespace velk {

struct BallOrientation {
    glm::dmat3 basis{1.0};

    // Turns by omega (scene axes, rad/s) for dt seconds.
    void advance(const glm::dvec3& omega, double dt);
    void reset() { basis = glm::dmat3(1.0); }
};

}  // namespace velk
