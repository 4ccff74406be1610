// Mapping between simulation axes (x along the table, y across, z up) and the
// 3D scene's axes (x, up, minus simulation y).
#pragma once

#include <glm/vec3.hpp>

#include "physics/vec2.h"

namespace velk::Coords {

// Scene point of a simulation point; z is the height above the cloth.
inline glm::dvec3 vec_to_scene(double x, double y, double z = 0.0) { return {x, z, -y}; }
inline glm::dvec3 vec_to_scene(Vec2 p, double z = 0.0) { return vec_to_scene(p.x, p.y, z); }

inline glm::dvec3 omega_to_scene(double wx, double wy, double wz) { return {wx, wz, -wy}; }

// Simulation direction of a scene vector; its height is dropped.
inline Vec2 dir_to_sim(const glm::dvec3& v) { return Vec2{v.x, -v.z}; }
inline Vec2 dir_to_sim(const glm::vec3& v) { return Vec2{v.x, -static_cast<double>(v.z)}; }

inline glm::dvec3 dir_to_scene(Vec2 d) { return {d.x, 0.0, -d.y}; }

}  // namespace velk::Coords
