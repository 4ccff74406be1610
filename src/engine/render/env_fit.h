#pragma once
// A panorama's blurred reflections as a function of the direction. A rough
// surface reads the panorama at a level so blurred that a second-order
// polynomial in the direction matches it; evaluating that costs a software
// rasteriser a few multiplies instead of a texture fetch and two arc
// functions per pixel.
#include <array>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <vector>

#include "engine/render/image.h"

namespace velk::env_fit {

// The panorama's mip chain as the backend uploads it: each level the mean of
// 2x2 texels of the one above, down to 1x1.
std::vector<FloatImage> mip_chain(const FloatImage& image);

// What the GPU reads with trilinear filtering at (u, v) and the level of
// detail lod: u wraps when repeat is set, v is clamped to the edges.
glm::vec3 sample(const std::vector<FloatImage>& chain, glm::vec2 uv, float lod, bool repeat);

// The equirectangular coordinates of a direction, as the scene shader maps them.
glm::vec2 equirect_uv(glm::vec3 dir);

// Coefficients of 1, x, y, z, xy, yz, xz, x^2 - z^2, 3y^2 - 1 (the shader's order).
struct Fit {
    std::array<glm::vec3, 9> c{};
    float max_error = 0.0f;  // largest difference to the sampled panorama over the sphere
    float peak = 0.0f;       // largest value of the sampled panorama
    bool good() const { return max_error <= TOLERANCE * peak; }
    static constexpr float TOLERANCE = 0.08f;
};

// Least squares over the sphere (by solid angle) of the panorama read at lod.
Fit fit(const std::vector<FloatImage>& chain, float lod, bool repeat);
glm::vec3 evaluate(const Fit& f, glm::vec3 dir);

}  // namespace velk::env_fit
