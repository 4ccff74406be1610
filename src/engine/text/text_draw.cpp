/*
 * Walks a shaped line with a pen, asks the atlas for each glyph and emits one quad per visible
 * bitmap; the CPU path then blends those quads into an image. Shaped advances and offsets are in
 * ems and become pixels by multiplying with the size. Quads are gathered for a whole pass before
 * blending, since gathering may still add glyphs to the atlas or replace its picture.
 */
#include "engine/text/text_draw.h"

#include <algorithm>
#include <cmath>

namespace velk {

void text_quads(const Font& font, const ShapedText& text, glm::vec2 origin, double size, GlyphAtlas& atlas,
                std::vector<GlyphQuad>& out, double outline) {
    double pen = origin.x;
    for (const ShapedGlyph& g : text.glyphs) {
        // A glyph whose face index is outside the chain gets no quad, but the pen still moves past
        // it.
        if (g.face < font.chain().size()) {
            const AtlasGlyph a = atlas.glyph(*font.chain()[g.face], g.glyph, size, outline);
            if (!a.rect.empty()) {
                GlyphQuad q;
                // The target's y runs downwards while top is measured up from the baseline, hence
                // the subtraction: baseline 100 and top 15 put the quad at 85.
                q.pos = {static_cast<float>(pen + g.x_offset * size + a.left),
                         static_cast<float>(origin.y + g.y_offset * size - a.top)};
                q.size = {static_cast<float>(a.rect.w), static_cast<float>(a.rect.h)};
                q.src = a.rect;
                out.push_back(q);
            }
        }
        pen += g.x_advance * size;
    }
}

namespace {

void blend_quads(Image& target, const GlyphAtlas& atlas, const std::vector<GlyphQuad>& quads, glm::vec4 color) {
    const Image& src = atlas.image();
    for (const GlyphQuad& q : quads) {
        // Whole-pixel placement: the CPU drawing does not resample.
        const int x0 = static_cast<int>(std::lround(q.pos.x));
        const int y0 = static_cast<int>(std::lround(q.pos.y));
        for (int y = 0; y < q.src.h; ++y) {
            const int ty = y0 + y;
            // Clipping is done per pixel, so text may hang over any side of the target.
            if (ty < 0 || ty >= target.height) continue;
            for (int x = 0; x < q.src.w; ++x) {
                const int tx = x0 + x;
                if (tx < 0 || tx >= target.width) continue;
                const float cov =
                    src.pixels[(static_cast<size_t>(q.src.y + y) * src.width + q.src.x + x) * 4 + 3] / 255.0f;
                const float a = cov * color.a;
                if (a <= 0.0f) continue;
                std::uint8_t* d = target.pixels.data() + (static_cast<size_t>(ty) * target.width + tx) * 4;
                const float da = d[3] / 255.0f;
                // Source over for straight alpha: colours are weighted by their alpha and divided
                // by the result's. White at a = 0.5 over a fully transparent pixel gives oa = 0.5
                // and colour 0.5 / 0.5 = 1, stored as 255 with alpha 128.
                const float oa = a + da * (1.0f - a);
                for (int c = 0; c < 3; ++c) {
                    const float dc = d[c] / 255.0f;
                    const float oc = oa > 0.0f ? (color[c] * a + dc * da * (1.0f - a)) / oa : 0.0f;
                    d[c] = static_cast<std::uint8_t>(std::lround(std::clamp(oc, 0.0f, 1.0f) * 255.0f));
                }
                d[3] = static_cast<std::uint8_t>(std::lround(std::clamp(oa, 0.0f, 1.0f) * 255.0f));
            }
        }
    }
}

}  // namespace

void draw_text(Image& target, const Font& font, const ShapedText& text, glm::vec2 origin, double size,
               GlyphAtlas& atlas, const TextPaint& paint) {
    std::vector<GlyphQuad> quads;
    if (paint.outline > 0.0) {
        text_quads(font, text, origin, size, atlas, quads, paint.outline);
        blend_quads(target, atlas, quads, paint.outline_color);
        // Emptied because text_quads appends; otherwise the outline would be drawn again in the
        // fill colour.
        quads.clear();
    }
    text_quads(font, text, origin, size, atlas, quads);
    blend_quads(target, atlas, quads, paint.color);
}

void draw_layout(Image& target, const Font& font, const TextLayout& layout, glm::vec2 origin, double size,
                 GlyphAtlas& atlas, const TextPaint& paint) {
    for (const TextLine& line : layout.lines) {
        // A line's x and baseline are relative to the box: origin (10, 20) with x 5 and baseline
        // 16 starts the pen at (15, 36).
        draw_text(target, font, *line.shaped,
                  {origin.x + static_cast<float>(line.x), origin.y + static_cast<float>(line.baseline)}, size, atlas,
                  paint);
    }
}

}  // namespace velk
