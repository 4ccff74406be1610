#pragma once
// The 2D canvas: a recorded display list. Controls draw into it; tests read
// the commands and their parameters; the batcher turns it into GPU geometry.
// Every shape edge gets a 1 px feathered fringe when anti-aliased.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/render/canvas_batch.h"
#include "engine/render/texture.h"
#include "engine/text/text_draw.h"
#include "engine/ui/style.h"

namespace velk {

// Scale then translate: p' = p * scale + offset.
struct Transform2D {
    glm::vec2 scale{1.0f};
    glm::vec2 offset{0.0f};
    glm::vec2 apply(glm::vec2 p) const { return p * scale + offset; }
    Rect2 apply(const Rect2& r) const { return {apply(r.pos), r.size * scale}; }
    // This transform applied after `inner`.
    Transform2D operator*(const Transform2D& inner) const {
        return {scale * inner.scale, inner.offset * scale + offset};
    }
    bool operator==(const Transform2D&) const = default;
};

enum class CanvasOp {
    RECT,           // rect, color
    BOX,            // rect, box
    DISC,           // center, radius, color
    POLYGON,        // points (convex or concave), color
    POLYLINE,       // points, color, width, closed
    ARC,            // center, radius, start/end angle, segments, color, width
    TEXTURE,        // rect, texture, uv (sub-rectangle), color (tint)
    MESH,           // points, colors (one per point), indices (triangles)
    TEXT,           // center = pen on the baseline; text, font, shaped, font_size, color, outline
    PUSH_TRANSFORM, // transform
    POP_TRANSFORM,
    PUSH_CLIP,      // rect
    POP_CLIP,
    SET_BLEND,      // blend
    PUSH_MASK,      // rect, radius: a rounded-corner mask
    POP_MASK,
};

struct CanvasCommand {
    CanvasOp op = CanvasOp::RECT;
    Rect2 rect;
    Color color;
    BoxStyle box;
    glm::vec2 center{0.0f};
    float radius = 0.0f;
    float width = 1.0f;
    float start_angle = 0.0f;
    float end_angle = 0.0f;
    int segments = 0;
    bool closed = false;
    bool antialiased = true;
    std::vector<glm::vec2> points;
    std::vector<Color> colors;
    std::vector<std::uint32_t> indices;
    std::shared_ptr<Texture> texture;
    Rect2 uv{0, 0, 1, 1};
    std::string text;
    float font_size = 0.0f;
    float outline_size = 0.0f;
    Color outline_color;
    std::shared_ptr<const Font> font;
    std::shared_ptr<const ShapedText> shaped;
    Transform2D transform;
    CanvasBlend blend = CanvasBlend::ALPHA;
};

class Canvas {
public:
    void clear() { _commands.clear(); }
    const std::vector<CanvasCommand>& commands() const { return _commands; }
    bool empty() const { return _commands.empty(); }
    // Appends every command of another canvas (balanced push/pop).
    void append(const Canvas& other);

    void draw_rect(const Rect2& r, Color c, bool filled = true, float width = 1.0f);
    void draw_box(const Rect2& r, const BoxStyle& box);
    void draw_disc(glm::vec2 center, float radius, Color c, bool antialiased = true);
    void draw_polygon(std::vector<glm::vec2> points, Color c, bool antialiased = true);
    void draw_polyline(std::vector<glm::vec2> points, Color c, float width = 1.0f, bool closed = false,
                       bool antialiased = true);
    void draw_line(glm::vec2 a, glm::vec2 b, Color c, float width = 1.0f, bool antialiased = true);
    // Angles in radians from +x toward +y; `segments` pieces between them.
    void draw_arc(glm::vec2 center, float radius, float start, float end, int segments, Color c,
                  float width = 1.0f, bool antialiased = true);
    void draw_circle(glm::vec2 center, float radius, int segments, Color c, float width = 1.0f,
                     bool antialiased = true);
    // Triangles (index triples into points) with a colour per point, blended
    // across each triangle; no anti-aliased fringe. Triples naming a point
    // that is not there are left out.
    void draw_mesh(std::vector<glm::vec2> points, std::vector<Color> colors, std::vector<std::uint32_t> indices);
    // A texture (or its sub-rectangle in texture coordinates) in r, tinted.
    void draw_texture(const Rect2& r, std::shared_ptr<Texture> tex, Color tint = {},
                      Rect2 uv = {0, 0, 1, 1});
    // One line of text, pen at pos on the baseline; the outline (full stroke
    // width) goes under the fill. Glyphs are rasterised when batched, at the
    // size they show at.
    void draw_text(std::shared_ptr<const Font> font, glm::vec2 pos, std::string_view text, float font_size, Color c,
                   float outline_size = 0.0f, Color outline_color = {});
    void draw_shaped(std::shared_ptr<const Font> font, glm::vec2 pos, std::shared_ptr<const ShapedText> shaped,
                     float font_size, Color c, float outline_size = 0.0f, Color outline_color = {});

    void push_transform(const Transform2D& t);
    void pop_transform();
    void push_clip(const Rect2& r);
    void pop_clip();
    // Until the matching pop, every pixel's opacity is multiplied by
    // 1 - smoothstep(-1, 0.5, d), d its signed distance in pixels from the
    // rectangle with rounded corners of this radius (negative inside).
    void push_rounded_mask(const Rect2& r, float radius);
    void pop_rounded_mask();
    void set_blend(CanvasBlend b);

private:
    CanvasCommand& add(CanvasOp op);
    std::vector<CanvasCommand> _commands;
};



// The glyph atlas every batch draws text from, and its texture (refreshed by
// sync when glyphs were added).
struct TextAtlas {
    static TextAtlas& shared();
    TextAtlas();
    ~TextAtlas();
    void sync();
    std::unique_ptr<GlyphAtlas> atlas;
    std::shared_ptr<Texture> texture;
    std::uint64_t synced_generation = 0;
};

// Turns display lists into a batch of triangles in target pixels.
class CanvasBatcher {
public:
    explicit CanvasBatcher(CanvasBatch& out, TextAtlas& text = TextAtlas::shared()) : _out(out), _text(text) {}
    // Places the glyphs' texture coordinates in the atlas as it ended up and
    // brings the atlas texture up to date with the glyphs the batch drew.
    ~CanvasBatcher();
    // Appends a canvas drawn under the given transform, inside clip (pixels) when given.
    void add(const Canvas& canvas, const Transform2D& base = {}, const Rect2* clip = nullptr);

private:
    struct State {
        Transform2D xf;
        bool clipped = false;
        Rect2 clip;
        bool masked = false;
        Rect2 mask;
        float mask_radius = 0.0f;
    };
    void begin(const Texture* tex, bool coverage);
    std::uint32_t vertex(glm::vec2 p, glm::vec4 c, glm::vec2 uv = {0, 0});
    void tri(std::uint32_t a, std::uint32_t b, std::uint32_t c);
    void fill_convex(const std::vector<glm::vec2>& pts, glm::vec4 c, bool aa);
    void fill_concave(const std::vector<glm::vec2>& pts, glm::vec4 c, bool aa);
    void fringe(const std::vector<glm::vec2>& pts, const std::vector<std::uint32_t>& inner, glm::vec4 c);
    void stroke(const std::vector<glm::vec2>& pts, bool closed, float width, glm::vec4 c, bool aa);
    void ring(const std::vector<glm::vec2>& outer, const std::vector<glm::vec2>& inner, glm::vec4 c, bool aa);
    void text(const CanvasCommand& k);

    CanvasBatch& _out;
    TextAtlas& _text;
    std::vector<GlyphQuad> _glyphs;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> _text_vertices;  // ranges with uv in atlas pixels
    State _state;
    std::vector<State> _stack;
    CanvasBlend _blend = CanvasBlend::ALPHA;
    std::vector<glm::vec2> _scratch, _scratch2;
};

// Points of a rounded rectangle's outline, clockwise on screen from the top
// left corner; radius cut to half the shorter side.
void rounded_rect_points(const Rect2& r, float radius, std::vector<glm::vec2>& out, int segments_per_corner = 0);
// Triangles of a simple polygon by ear clipping, as index triples.
void triangulate(const std::vector<glm::vec2>& pts, std::vector<std::uint32_t>& out);

}  // namespace velk
