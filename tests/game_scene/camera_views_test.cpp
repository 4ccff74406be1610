// The camera arithmetic on a 1920 x 1080 desktop screen with the pool frame.
#include <gtest/gtest.h>

#include <cmath>

#include "physics/physics_constants.h"
#include "game/scene/camera_views.h"

namespace velk {
namespace {

constexpr glm::dvec2 SCREEN{1920, 1080};
const ViewRect AVAIL{57.6, 151.2, 1804.8, 777.6};

TEST(CameraViews, BasisIsARightHandedTurnAboutX) {
    const glm::dmat3 b = CameraViews::basis_for(-90);
    // Looking straight down, screen up is -z (so screen down is +z).
    const glm::dvec3 fwd = b * glm::dvec3(0, 0, -1), up = b * glm::dvec3(0, 1, 0);
    EXPECT_NEAR(fwd.y, -1, 1e-12);
    EXPECT_NEAR(up.z, -1, 1e-12);
    EXPECT_NEAR(glm::determinant(b), 1, 1e-12);
    const glm::dmat3 t = CameraViews::basis_for(-58);
    EXPECT_NEAR((t * glm::dvec3(0, 0, -1)).y, -std::sin(58 * M_PI / 180), 1e-12);
}

TEST(CameraViews, ProjectAndRayHitAreInverse) {
    const CameraPlacement p = CameraViews::transform_for(-58, {0.1, 0, 0.2}, 3.0);
    const double f = CameraViews::focal(SCREEN.y, 35);
    const glm::dvec3 q{0.4, C::R, -0.3};
    const glm::dvec2 s = CameraViews::project(p.origin, p.basis, SCREEN, f, q);
    const auto hit = CameraViews::ray_hit(p.origin, p.basis, SCREEN, f, s, C::R);
    ASSERT_TRUE(hit);
    EXPECT_NEAR(glm::distance(*hit, q), 0, 1e-9);
    // A ray toward the horizon above the camera misses a plane below it.
    EXPECT_FALSE(CameraViews::ray_hit(p.origin, p.basis, SCREEN, f, {960, -5000}, C::R));
}

TEST(CameraViews, TiltedFitOnThePoolFrame) {
    struct Case {
        double pitch, height_or_dist, tz;
    };
    // At -90 the fitted distance is the top view's camera height (no jump between the two rules).
    for (const Case c : {Case{-90, 3.4577, 0.0}, Case{-74, 3.3138, 0.0360}, Case{-58, 3.0878, 0.0716}}) {
        SCOPED_TRACE(c.pitch);
        const TiltFit fit = CameraViews::fit(SCREEN, AVAIL, 35, c.pitch);
        EXPECT_NEAR(fit.dist, c.height_or_dist, 5e-4);
        EXPECT_NEAR(fit.tz, c.tz, 5e-4);
        if (c.pitch == -58) {
            const CameraPlacement p = CameraViews::transform_for(c.pitch, {0, 0, fit.tz}, fit.dist);
            const double f = CameraViews::focal(SCREEN.y, 35);
            double lo = 1e9, hi = -1e9;
            for (double sx : {-1.0, 1.0})
                for (double sz : {-1.0, 1.0}) {
                    const glm::dvec2 s = CameraViews::project(
                        p.origin, p.basis, SCREEN, f, {sx * GC::TABLE_FRAME_W / 2, GC::FRAME_TOP_Y, sz * GC::TABLE_FRAME_H / 2});
                    lo = std::min(lo, s.x);
                    hi = std::max(hi, s.x);
                }
            EXPECT_NEAR(lo, 57.6, 0.01);
            EXPECT_NEAR(hi, 1862.4, 0.01);
        }
    }
}

}  // namespace
}  // namespace velk
