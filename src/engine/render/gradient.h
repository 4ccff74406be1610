#pragma once
// Colour gradients and the pictures made from them (the balls' shadow discs
// are a radial gradient shared by every disc: rewrite its stops and the
// texture, and all discs change at once).
#include <glm/vec2.hpp>
#include <glm/vec4.hpp>
#include <vector>

#include "engine/render/image.h"

namespace velk {

struct Gradient {
    struct Stop {
        float offset = 0.0f;  // 0..1
        glm::vec4 color{1.0f};
    };
    std::vector<Stop> stops;  // in rising offset; before the first and after the last the end colours hold

    glm::vec4 sample(float t) const;
};

// A w x h picture: each pixel takes the gradient at its distance from the
// centre, as a fraction of the distance from the centre to the edge point
// (both in 0..1 texture coordinates).
Image radial_gradient_image(const Gradient& gradient, int width, int height, glm::vec2 centre = {0.5f, 0.5f},
                            glm::vec2 edge = {1.0f, 0.5f});

}  // namespace velk
