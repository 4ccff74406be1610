#pragma once
// A frame of 2D drawing as the GPU takes it: vertices in target pixels with
// premultiplied colours, and draws that share a texture, a blend mode and a
// clip rectangle. The interface layer builds it; the backend draws it over
// the view's 3D picture.
#include <cstdint>
#include <glm/vec2.hpp>
#include <glm/vec4.hpp>
#include <vector>

#include "engine/render/texture.h"

namespace velk {

struct CanvasVertex {
    glm::vec2 pos;    // target pixels, y down
    glm::vec2 uv;     // texture coordinates (0..1); ignored without a texture
    glm::vec4 color;  // premultiplied; may exceed 1 (a tint that brightens)
};

// Alpha blends over what is there; additive adds colour and leaves coverage.
enum class CanvasBlend { ALPHA, ADDITIVE };

struct CanvasDraw {
    std::uint32_t first = 0;  // into indices
    std::uint32_t count = 0;
    const Texture* texture = nullptr;  // null: plain colour; kept alive by the batch's owner
    bool coverage = false;             // the texture holds coverage in alpha (glyphs), colour from vertices
    CanvasBlend blend = CanvasBlend::ALPHA;
    bool clipped = false;
    glm::ivec4 clip{0};  // x, y, w, h in target pixels, y down
    bool masked = false;  // a rounded-corner mask fades the pixels outside it
    glm::vec4 mask{0.0f};  // x, y, w, h in target pixels, y down
    float mask_radius = 0.0f;
};

struct CanvasBatch {
    std::vector<CanvasVertex> vertices;
    std::vector<std::uint32_t> indices;
    std::vector<CanvasDraw> draws;

    void clear() {
        vertices.clear();
        indices.clear();
        draws.clear();
    }
    bool empty() const { return draws.empty(); }
};

// Where a canvas is drawn: over the view's last picture (the window's or an
// offscreen view's), or into a fresh picture cleared to clear_color.
struct CanvasTargetOptions {
    bool clear = false;
    glm::vec4 clear_color{0.0f};  // straight alpha
};

}  // namespace velk
