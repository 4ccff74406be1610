/*
 * Evaluates piecewise linear colour gradients and paints them as radial pictures, with one sample
 * taken per pixel.
 */
#include "engine/render/gradient.h"

#include <algorithm>
#include <cmath>
#include <glm/geometric.hpp>

namespace velk {

glm::vec4 Gradient::sample(float t) const {
    if (stops.empty()) return glm::vec4(1.0f);
    if (t <= stops.front().offset) return stops.front().color;
    for (std::size_t i = 1; i < stops.size(); ++i) {
        const Stop& a = stops[i - 1];
        const Stop& b = stops[i];
        // The first stop at or past t ends the search, so t lies above a.offset: offsets 0.2 and
        // 0.6 with t = 0.3 give f = 0.25.
        if (t <= b.offset) {
            float span = b.offset - a.offset;
            float f = span > 0.0f ? (t - a.offset) / span : 1.0f;
            return glm::mix(a.color, b.color, f);
        }
    }
    return stops.back().color;
}

Image radial_gradient_image(const Gradient& gradient, int width, int height, glm::vec2 centre,
                            glm::vec2 edge) {
    Image img;
    img.create(std::max(width, 1), std::max(height, 1));
    // The floor keeps the division below finite when centre and edge coincide.
    float reach = std::max(glm::distance(centre, edge), 1e-6f);
    for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < img.width; ++x) {
            // Sampled at pixel centres: a width of 4 gives 0.125 to 0.875.
            glm::vec2 uv{(float(x) + 0.5f) / float(img.width), (float(y) + 0.5f) / float(img.height)};
            glm::vec4 c = glm::clamp(gradient.sample(glm::distance(uv, centre) / reach), 0.0f, 1.0f);
            img.set_pixel(x, y, glm::u8vec4(glm::round(c * 255.0f)));
        }
    return img;
}

}  // namespace velk
