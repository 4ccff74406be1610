/*
 * Pins down the axis mapping between simulation and scene: the simulation's y becomes the scene's
 * -z, and its height becomes the scene's y. The round trips then show that only the height is
 * lost.
 */
#include "game/coords.h"

#include <gtest/gtest.h>

namespace velk {
namespace {

// Allows four units in the last place, and counts -0.0 as equal to 0.0, which negating a zero z
// can produce.
void expect_vec3(const glm::dvec3& got, double x, double y, double z) {
    EXPECT_DOUBLE_EQ(got.x, x);
    EXPECT_DOUBLE_EQ(got.y, y);
    EXPECT_DOUBLE_EQ(got.z, z);
}

TEST(Coords, MapsBetweenSimulationAndScene) {
    expect_vec3(Coords::vec_to_scene(1, 2, 0.5), 1, 0.5, -2);
    expect_vec3(Coords::vec_to_scene(Vec2{-3, 4}), -3, 0, -4);
    expect_vec3(Coords::omega_to_scene(1, 2, 3), 1, 3, -2);
    EXPECT_EQ(Coords::dir_to_sim(glm::dvec3(1, 7, -2)), (Vec2{1, 2}));
    EXPECT_EQ(Coords::dir_to_sim(glm::vec3(1.5f, 7, -2.25f)), (Vec2{1.5, 2.25}));
}

TEST(Coords, RoundTrips) {
    const glm::dvec3 scene[] = {{1, 7, -2}, {-0.3, 0, 0.8}, {0, -5, 0}, {2.5, 1e-3, 1.25}};
    for (const glm::dvec3& v : scene) {
        // Back to the scene the height is gone, everything else kept.
        expect_vec3(Coords::dir_to_scene(Coords::dir_to_sim(v)), v.x, 0, v.z);
    }
    const Vec2 sim[] = {{1, 2}, {-1.27, 0.635}, {0, -0.5}};
    for (const Vec2& p : sim) {
        // Exact comparison is possible because a sign change loses no bits; the height given here
        // must not leak into the result.
        EXPECT_EQ(Coords::dir_to_sim(Coords::vec_to_scene(p, 0.037835)), p);
        EXPECT_EQ(Coords::dir_to_sim(Coords::dir_to_scene(p)), p);
    }
}

}  // namespace
}  // namespace velk
