#pragma once
// Generated meshes: sphere, flat quad, truncated cone, box.
#include "engine/render/mesh.h"

namespace velk::primitives {

// UV sphere centred on the origin.
MeshRef sphere(float radius, int radial_segments = 32, int rings = 16, MaterialRef material = nullptr);
// Flat rectangle in the x-z plane facing +y (width along x, depth along z).
MeshRef plane(glm::vec2 size, MaterialRef material = nullptr);
// Rectangle in the x-y plane facing +z.
MeshRef quad(glm::vec2 size, MaterialRef material = nullptr);
// Truncated cone along y, centred on the origin, with caps.
MeshRef cone(float top_radius, float bottom_radius, float height, int radial_segments = 18, int rings = 1,
             MaterialRef material = nullptr);
MeshRef box(glm::vec3 size, MaterialRef material = nullptr);

}  // namespace velk::primitives
