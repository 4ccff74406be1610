/*
 * Places a tilted camera and converts between world points and screen pixels. The rotation and the
 * focal length in pixels feed both project and ray_hit, which undo each other for points on the
 * given plane in front of the camera. fit runs project repeatedly to find the distance and z shift
 * that frame the table.
 */
#include "game/scene/camera_views.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include <glm/geometric.hpp>

namespace velk::CameraViews {

namespace {
double rad(double deg) { return deg * std::numbers::pi / 180.0; }
}  // namespace

// Pitch 0 looks along -z, and -90 looks straight down along -y.
glm::dmat3 basis_for(double pitch_deg) {
    const double a = rad(pitch_deg), c = std::cos(a), s = std::sin(a);
    // Columns: x stays, y and z turn about it.
    return glm::dmat3(glm::dvec3(1, 0, 0), glm::dvec3(0, c, s), glm::dvec3(0, -s, c));
}

double focal(double screen_h, double fov_deg) { return (screen_h / 2.0) / std::tan(rad(fov_deg) / 2.0); }

glm::dvec2 project(const glm::dvec3& origin, const glm::dmat3& basis, glm::dvec2 screen, double f,
                   const glm::dvec3& point) {
    const glm::dvec3 c = glm::transpose(basis) * (point - origin);
    // The camera looks along -z; the floor avoids division by zero for points level with or behind
    // it.
    const double depth = std::max(-c.z, 0.0001);
    return {screen.x / 2 + c.x / depth * f, screen.y / 2 - c.y / depth * f};
}

std::optional<glm::dvec3> ray_hit(const glm::dvec3& origin, const glm::dmat3& basis, glm::dvec2 screen, double f,
                                  glm::dvec2 s, double plane_h) {
    const glm::dvec3 dir =
        basis * glm::normalize(glm::dvec3((s.x - screen.x / 2) / f, -(s.y - screen.y / 2) / f, -1.0));
    // A ray parallel to the plane never meets it, and a t of zero or less lies behind the camera.
    if (std::abs(dir.y) < 0.000001) return std::nullopt;
    const double t = (plane_h - origin.y) / dir.y;
    if (t <= 0) return std::nullopt;
    return origin + dir * t;
}

TiltFit fit(glm::dvec2 screen, const ViewRect& avail, double fov_deg, double pitch_deg, double frame_w,
            double frame_h, double frame_top) {
    const double f = focal(screen.y, fov_deg);
    const glm::dmat3 basis = basis_for(pitch_deg);
    const glm::dvec3 forward = basis * glm::dvec3(0, 0, -1);
    TiltFit r;
    const glm::dvec2 c = avail.centre();
    // The floor keeps the division below finite at flat pitches, where the sine nears zero.
    const double sin_p = std::max(std::abs(std::sin(rad(pitch_deg))), 0.2);
    for (int i = 0; i < FIT_ITERATIONS; ++i) {
        const glm::dvec3 origin = glm::dvec3(0, 0, r.tz) - forward * r.dist;
        glm::dvec2 lo(1e300), hi(-1e300);
        for (double sx : {-1.0, 1.0})
            for (double sz : {-1.0, 1.0}) {
                const glm::dvec2 p =
                    project(origin, basis, screen, f, {sx * frame_w / 2, frame_top, sz * frame_h / 2});
                lo = glm::min(lo, p);
                hi = glm::max(hi, p);
            }
        // Size shrinks roughly with distance: a box twice as wide as the area gives 2 and doubles
        // the distance. The larger ratio makes both sides fit.
        const double s = std::max((hi.x - lo.x) / avail.w, (hi.y - lo.y) / avail.h);
        r.dist *= s;
        const double e = (lo.y + hi.y) / 2 - c.y;
        const double ppm = f / std::max(r.dist, 0.1);
        // Screen y grows downward, so a box sitting too low moves the camera toward +z, which
        // lifts it. Perspective makes each correction approximate, hence the loop.
        r.tz += e / ppm / sin_p;
    }
    return r;
}

CameraPlacement transform_for(double pitch_deg, const glm::dvec3& target, double distance) {
    CameraPlacement p;
    p.basis = basis_for(pitch_deg);
    p.origin = target - p.forward() * distance;
    return p;
}

}  // namespace velk::CameraViews
