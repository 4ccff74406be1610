#pragma once
// One picture holding every rasterised glyph the interface drew, packed in
// shelves. Pixels are premultiplied white: red, green, blue and alpha all hold
// the coverage, so a quad tinted by a premultiplied colour draws the text.
// Outlines are the glyph's contour stroked with the full outline width
// centred on it (half of it beyond the glyph's edge). A glyph 0 (a character
// no face has) is drawn as the missing-glyph box.
//
// Uploading: `generation` changes whenever the picture is cleared or grows
// (send it whole); otherwise `dirty` is the region written since the last
// `clear_dirty` (send only that).
#include <cstdint>
#include <unordered_map>

#include "engine/render/image.h"
#include "engine/text/font_face.h"

struct FT_StrokerRec_;

namespace velk {

struct AtlasRect {
    int x = 0, y = 0, w = 0, h = 0;
    bool empty() const { return w <= 0 || h <= 0; }
};

struct AtlasGlyph {
    AtlasRect rect;     // in the atlas picture; empty for a blank glyph (a space)
    float left = 0.0f;  // the bitmap's left edge from the pen, pixels
    float top = 0.0f;   // the bitmap's top edge above the baseline, pixels
};

class GlyphAtlas {
public:
    static constexpr int START_SIZE = 512;
    static constexpr int MAX_SIZE = 4096;
    static constexpr int PADDING = 1;

    explicit GlyphAtlas(int size = START_SIZE);
    ~GlyphAtlas();
    GlyphAtlas(const GlyphAtlas&) = delete;
    GlyphAtlas& operator=(const GlyphAtlas&) = delete;

    // The glyph at a size in pixels; `outline` > 0 gives its outline instead.
    // Rasterised on the first ask, then looked up.
    AtlasGlyph glyph(const FontFace& face, std::uint32_t glyph, double size, double outline = 0.0);

    const Image& image() const { return image_; }
    std::uint64_t generation() const { return generation_; }
    AtlasRect dirty() const { return dirty_; }
    void clear_dirty() { dirty_ = {}; }
    size_t glyph_count() const { return glyphs_.size(); }
    // Drops every glyph (a new generation).
    void clear();

private:
    struct Key {
        const FontFace* face;
        std::uint32_t glyph;
        std::int32_t size_64;
        std::int32_t outline_64;
        bool operator==(const Key&) const = default;
    };
    struct KeyHash {
        size_t operator()(const Key& k) const;
    };
    bool place(int w, int h, AtlasRect& out);
    void grow();
    void mark_dirty(const AtlasRect& r);
    AtlasGlyph rasterise(const FontFace& face, std::uint32_t glyph, double size, double outline);
    AtlasGlyph missing_box(const FontFace& face, double size, double outline);
    AtlasGlyph store(int w, int h, const std::uint8_t* coverage, int pitch, float left, float top);

    Image image_;
    std::unordered_map<Key, AtlasGlyph, KeyHash> glyphs_;
    int shelf_x_ = 0, shelf_y_ = 0, shelf_h_ = 0;
    std::uint64_t generation_ = 1;
    AtlasRect dirty_;
    FT_StrokerRec_* stroker_ = nullptr;
};

}  // namespace velk
