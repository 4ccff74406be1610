/*
 * Turns a face, a glyph number and a pixel size into a rectangle of coverage in one shared
 * picture, rasterising on a miss and answering later asks from a map. Both drawing paths, for real
 * glyphs and for the missing-glyph box, end in store, which finds room on a shelf, copies the
 * pixels and widens the dirty region. When the shelves are full the picture doubles; at its
 * largest it is emptied instead. Growing keeps earlier rectangles valid, while clearing makes them
 * stale, and both raise the generation.
 */
#include "engine/text/glyph_atlas.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_GLYPH_H
#include FT_STROKER_H

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/core/error_log.h"

namespace velk {

namespace {

// FreeType's 26.6 fixed point counts 64 units to the pixel, so 12.5 becomes 800.
std::int32_t to_26_6(double v) { return static_cast<std::int32_t>(std::lround(v * 64.0)); }

FT_Library stroker_library() {
    // The stroker needs a library for its memory only; one for all atlases.
    static struct Holder {
        FT_Library lib = nullptr;
        Holder() { FT_Init_FreeType(&lib); }
        ~Holder() {
            if (lib) FT_Done_FreeType(lib);
        }
    } holder;
    return holder.lib;
}

}  // namespace

size_t GlyphAtlas::KeyHash::operator()(const Key& k) const {
    size_t h = std::hash<const void*>()(k.face);
    h = h * 1000003u ^ k.glyph;
    h = h * 1000003u ^ static_cast<std::uint32_t>(k.size_64);
    h = h * 1000003u ^ static_cast<std::uint32_t>(k.outline_64);
    return h;
}

GlyphAtlas::GlyphAtlas(int size) {
    size = std::clamp(size, 16, MAX_SIZE);
    image_.create(size, size);
    if (FT_Library lib = stroker_library()) FT_Stroker_New(lib, &stroker_);
}

GlyphAtlas::~GlyphAtlas() {
    if (stroker_) FT_Stroker_Done(stroker_);
}

void GlyphAtlas::clear() {
    glyphs_.clear();
    // store writes only a glyph's own rectangle, so old pixels left here would show up in the
    // padding between new glyphs.
    std::fill(image_.pixels.begin(), image_.pixels.end(), 0);
    shelf_x_ = shelf_y_ = shelf_h_ = 0;
    ++generation_;
    dirty_ = {};
}

AtlasGlyph GlyphAtlas::glyph(const FontFace& face, std::uint32_t glyph, double size, double outline) {
    // Sizes are rounded to 1/64 pixel so that nearly equal ones share an entry: 12.503 and 12.5
    // both give 800.
    Key key{&face, glyph, to_26_6(size), outline > 0.0 ? to_26_6(outline) : 0};
    auto it = glyphs_.find(key);
    if (it != glyphs_.end()) return it->second;
    // Draws at the key's rounded sizes, not the caller's, so the bitmap does not depend on which
    // of several close sizes was asked first.
    AtlasGlyph g = glyph == 0 ? missing_box(face, key.size_64 / 64.0, key.outline_64 / 64.0)
                              : rasterise(face, glyph, key.size_64 / 64.0, key.outline_64 / 64.0);
    // Inserted only after drawing, because store may clear the map on the way. Empty results are
    // kept too, so a space or a failed glyph is not tried again.
    glyphs_.emplace(key, g);
    return g;
}

AtlasGlyph GlyphAtlas::rasterise(const FontFace& face, std::uint32_t glyph, double size, double outline) {
    FT_Face ft = face.ft_face();
    // At 72 dpi a point is one pixel, and a width of 0 means the same as the height. The size is
    // set on each call because one face serves many sizes.
    if (size <= 0.0 || FT_Set_Char_Size(ft, 0, to_26_6(size), 72, 72) != 0 ||
        FT_Load_Glyph(ft, glyph, FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) != 0) {
        return {};
    }
    FT_Glyph g = nullptr;
    // Takes a copy out of the face's glyph slot, which the next load overwrites; this copy has to
    // be released below.
    if (FT_Get_Glyph(ft->glyph, &g) != 0) return {};
    if (outline > 0.0 && g->format == FT_GLYPH_FORMAT_OUTLINE && stroker_) {
        // The stroker takes a radius, hence the half: an outline 3 pixels wide gives 1.5, or 96
        // units.
        FT_Stroker_Set(stroker_, to_26_6(outline * 0.5), FT_STROKER_LINECAP_ROUND, FT_STROKER_LINEJOIN_ROUND, 0);
        FT_Glyph_Stroke(&g, stroker_, 1);
    }
    AtlasGlyph out;
    // On success the bitmap replaces the outline in g and the outline is freed, so the single
    // FT_Done_Glyph below releases whichever of the two g holds.
    if (FT_Glyph_To_Bitmap(&g, FT_RENDER_MODE_NORMAL, nullptr, 1) == 0) {
        auto* bg = reinterpret_cast<FT_BitmapGlyph>(g);
        const FT_Bitmap& bm = bg->bitmap;
        // A space renders to a bitmap without pixels; the result then keeps its empty rectangle
        // and takes no room.
        if (bm.pixel_mode == FT_PIXEL_MODE_GRAY && bm.width > 0 && bm.rows > 0) {
            out = store(static_cast<int>(bm.width), static_cast<int>(bm.rows), bm.buffer, bm.pitch,
                        static_cast<float>(bg->left), static_cast<float>(bg->top));
        }
    }
    FT_Done_Glyph(g);
    return out;
}

AtlasGlyph GlyphAtlas::missing_box(const FontFace& face, double size, double outline) {
    // A hollow box on the baseline, as tall as a capital.
    const double em = size;
    const double grow = outline * 0.5;
    // With size 20 and outline 2 the border is 3 pixels (1.4 + 2, rounded) and the box 12 by 16,
    // one pixel larger on each side than the plain 10 by 14.
    const int stroke = std::max(1, static_cast<int>(std::lround(0.07 * em + outline)));
    const int w = std::max(3, static_cast<int>(std::lround(0.5 * em + 2 * grow)));
    const int h = std::max(3, static_cast<int>(std::lround(0.7 * em + 2 * grow)));
    std::vector<std::uint8_t> cov(static_cast<size_t>(w) * static_cast<size_t>(h), 0);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const bool edge = x < stroke || y < stroke || x >= w - stroke || y >= h - stroke;
            if (edge) cov[static_cast<size_t>(y) * w + x] = 255;
        }
    }
    (void)face;
    return store(w, h, cov.data(), w, static_cast<float>(0.05 * em - grow), static_cast<float>(0.7 * em + grow));
}

bool GlyphAtlas::place(int w, int h, AtlasRect& out) {
    // Padding is added on the right and below only; it keeps neighbours apart when a renderer
    // filters the picture.
    const int pw = w + PADDING, ph = h + PADDING;
    // A glyph that does not fit the rest of the row opens a new shelf below the tallest glyph of
    // this one. In a 512 wide picture with the shelf filled to 505, a glyph 10 wide needs 11 and
    // moves down.
    if (shelf_x_ + pw > image_.width) {
        shelf_y_ += shelf_h_;
        shelf_x_ = 0;
        shelf_h_ = 0;
    }
    if (pw > image_.width || shelf_y_ + ph > image_.height) return false;
    out = {shelf_x_, shelf_y_, w, h};
    shelf_x_ += pw;
    shelf_h_ = std::max(shelf_h_, ph);
    return true;
}

void GlyphAtlas::grow() {
    Image bigger;
    bigger.create(image_.width * 2, image_.height * 2);
    for (int y = 0; y < image_.height; ++y) {
        // Copied row by row because the row length changes. Each pixel keeps its x and y, so the
        // rectangles in the map and the shelf position still hold.
        std::copy_n(image_.pixels.begin() + static_cast<long>(y) * image_.width * 4, image_.width * 4,
                    bigger.pixels.begin() + static_cast<long>(y) * bigger.width * 4);
    }
    image_ = std::move(bigger);
    ++generation_;
    dirty_ = {};
}

void GlyphAtlas::mark_dirty(const AtlasRect& r) {
    // An empty region is replaced, not merged, or its zero corner would stretch the result to the
    // picture's origin.
    if (dirty_.empty()) {
        dirty_ = r;
        return;
    }
    // The result is the box around both: {0, 0, 10, 10} and {20, 0, 5, 8} give {0, 0, 25, 10}.
    const int x0 = std::min(dirty_.x, r.x), y0 = std::min(dirty_.y, r.y);
    const int x1 = std::max(dirty_.x + dirty_.w, r.x + r.w), y1 = std::max(dirty_.y + dirty_.h, r.y + r.h);
    dirty_ = {x0, y0, x1 - x0, y1 - y0};
}

AtlasGlyph GlyphAtlas::store(int w, int h, const std::uint8_t* coverage, int pitch, float left, float top) {
    // A glyph larger than the largest atlas is not drawn; it must not empty the atlas either.
    if (w + PADDING > MAX_SIZE || h + PADDING > MAX_SIZE) return {};
    AtlasRect r;
    while (!place(w, h, r)) {
        if (image_.width >= MAX_SIZE) {
            if (glyphs_.empty()) return {};  // larger than the whole atlas
            ErrorLog::warning("Glyph atlas full: cleared");
            clear();
            if (!place(w, h, r)) return {};
            break;
        }
        grow();
    }
    for (int y = 0; y < h; ++y) {
        // Source rows are pitch bytes apart, which may be more than w.
        const std::uint8_t* src = coverage + static_cast<long>(pitch) * y;
        std::uint8_t* dst = image_.pixels.data() + (static_cast<size_t>(r.y + y) * image_.width + r.x) * 4;
        for (int x = 0; x < w; ++x) {
            dst[4 * x] = dst[4 * x + 1] = dst[4 * x + 2] = dst[4 * x + 3] = src[x];
        }
    }
    mark_dirty(r);
    AtlasGlyph g;
    g.rect = r;
    g.left = left;
    g.top = top;
    return g;
}

}  // namespace velk
