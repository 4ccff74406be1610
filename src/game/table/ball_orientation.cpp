#include "game/table/ball_orientation.h"

#include <glm/geometric.hpp>
#include <glm/gtc/matrix_transform.hpp>

namespace velk {

void BallOrientation::advance(const glm::dvec3& omega, double dt) {
    const double w = glm::length(omega);
    if (w * dt < 1e-12) return;
    const glm::dmat3 turn(glm::rotate(glm::dmat4(1.0), w * dt, omega / w));
    glm::dmat3 b = turn * basis;
    // Gram-Schmidt, so rounding never shears the ball over a long shot.
    glm::dvec3 x = glm::normalize(b[0]);
    glm::dvec3 y = glm::normalize(b[1] - x * glm::dot(x, b[1]));
    basis = glm::dmat3(x, y, glm::cross(x, y));
}

}  // namespace velk
