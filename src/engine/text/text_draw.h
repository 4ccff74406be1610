#pragma once
// From shaped text to pictures: the textured quads a renderer draws from the
// glyph atlas, and a plain CPU drawing of the same quads into an Image (for
// tests and tools).
#include <glm/vec2.hpp>
#include <glm/vec4.hpp>
#include <vector>

#include "engine/render/image.h"
#include "engine/text/font.h"
#include "engine/text/glyph_atlas.h"
#include "engine/text/text_layout.h"

namespace velk {

struct GlyphQuad {
    glm::vec2 pos;   // top-left corner on the target, pixels
    glm::vec2 size;  // pixels
    AtlasRect src;   // in the atlas picture
};

// Quads of a shaped line whose pen starts at `origin` on the baseline. With
// `outline` > 0 they are the outline's quads (drawn under the fill).
void text_quads(const Font& font, const ShapedText& text, glm::vec2 origin, double size, GlyphAtlas& atlas,
                std::vector<GlyphQuad>& out, double outline = 0.0);

struct TextPaint {
    glm::vec4 color{1.0f};  // straight alpha, 0..1
    double outline = 0.0;   // full stroke width, pixels
    glm::vec4 outline_color{0.0f, 0.0f, 0.0f, 1.0f};
};

// Draws a shaped line into an image (straight alpha, source over), pen at
// `origin` on the baseline; the outline goes under the fill.
void draw_text(Image& target, const Font& font, const ShapedText& text, glm::vec2 origin, double size,
               GlyphAtlas& atlas, const TextPaint& paint = {});
// Draws every line of a layout whose box has its top-left corner at `origin`.
void draw_layout(Image& target, const Font& font, const TextLayout& layout, glm::vec2 origin, double size,
                 GlyphAtlas& atlas, const TextPaint& paint = {});

}  // namespace velk
