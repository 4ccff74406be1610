#pragma once
// The projection arithmetic of the match camera, as plain functions: the
// basis of a view pitch, projecting a point to the screen, the ray of a
// screen point onto a horizontal plane, the tilted fit that makes the table
// frame fill the free part of the screen, and the camera transform of a
// pitch, target and distance. Scene axes: x along the table, y up, z across;
// the camera looks down its -z; screen y grows downward.
#include <optional>

#include <glm/mat3x3.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "game/game_constants.h"

namespace velk {

// A screen rectangle in pixels.
struct ViewRect {
    double x = 0, y = 0, w = 0, h = 0;
    glm::dvec2 centre() const { return {x + w / 2, y + h / 2}; }
    bool operator==(const ViewRect&) const = default;
};

struct CameraPlacement {
    glm::dmat3 basis{1.0};  // columns: the camera's x, y, z in scene axes
    glm::dvec3 origin{0.0};
    glm::dvec3 forward() const { return -basis[2]; }
};

struct TiltFit {
    double dist = 3.0;  // camera distance from the target
    double tz = 0.0;    // depth offset of the target along scene z
};

namespace CameraViews {

inline constexpr int FIT_ITERATIONS = 14;

// The right-handed rotation by the pitch (degrees) about +x.
glm::dmat3 basis_for(double pitch_deg);
glm::dvec2 project(const glm::dvec3& origin, const glm::dmat3& basis, glm::dvec2 screen, double f,
                   const glm::dvec3& point);
// Where the ray through a screen point meets the plane y = plane_h; none when
// it runs parallel or away from it.
std::optional<glm::dvec3> ray_hit(const glm::dvec3& origin, const glm::dmat3& basis, glm::dvec2 screen, double f,
                                  glm::dvec2 point, double plane_h);
// Focal length in pixels for a vertical field of view.
double focal(double screen_h, double fov_deg);
TiltFit fit(glm::dvec2 screen, const ViewRect& avail, double fov_deg, double pitch_deg,
            double frame_w = GC::TABLE_FRAME_W, double frame_h = GC::TABLE_FRAME_H,
            double frame_top = GC::FRAME_TOP_Y);
CameraPlacement transform_for(double pitch_deg, const glm::dvec3& target, double distance);

}  // namespace CameraViews
}  // namespace velk
