#pragma once
// A font as the interface uses it: a main face with a chain of fallback faces.
// Text is shaped once per string (HarfBuzz) and kept in a cache; sizes only
// scale the result. Each grapheme cluster is drawn from the first face of the
// chain that has all its characters; a word of a joining script (Arabic)
// stays in one face. Runs are reordered for right-to-left text (FriBidi).
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/text/font_face.h"

namespace velk {

enum class TextDirection { AUTO, LTR, RTL };

// The advance (em) of a glyph 0 at least: the box the atlas draws for it is
// 0.5 em wide from 0.05 em.
inline constexpr float MISSING_BOX_ADVANCE = 0.6f;

struct ShapedGlyph {
    std::uint16_t face = 0;     // index in the font's chain
    std::uint32_t glyph = 0;    // glyph in that face; 0 draws the missing-glyph box
    std::uint32_t cluster = 0;  // byte offset of the first character it comes from
    float x_advance = 0.0f;     // all in em, y down
    float x_offset = 0.0f;
    float y_offset = 0.0f;
    bool rtl = false;           // from a right-to-left run
};

// A shaped line, independent of size: multiply by the size in pixels.
struct ShapedText {
    std::string text;
    std::vector<ShapedGlyph> glyphs;  // visual order, left to right
    float advance = 0.0f;             // em
    float ascent = 0.0f;              // em, the largest of the faces used
    float descent = 0.0f;             // em, the largest of the faces used
    std::uint32_t faces_used = 0;     // bit i: chain face i draws something
    bool rtl = false;                 // resolved paragraph direction
};

// Size of a text at a size in pixels. height = ascent + descent of the faces used.
struct TextSize {
    double width = 0.0;
    double ascent = 0.0;
    double descent = 0.0;
    double height = 0.0;
};

// Pen x (em) of a caret standing before the character at byte `offset` of the
// shaped text: the leading edge of its cluster (the left one in a
// left-to-right run, the right one in a right-to-left run); at the end of the
// text, the line's end in its direction. An offset inside a cluster stands at
// that cluster's caret.
double caret_x(const ShapedText& text, std::uint32_t offset);

class Font {
public:
    // Faces that are null (failed to load) are left out of the chain.
    explicit Font(std::shared_ptr<FontFace> main, std::vector<std::shared_ptr<FontFace>> fallbacks = {});
    // A copy with its own chain and cache that shares the faces.
    Font(const Font& other);
    Font& operator=(const Font&) = delete;

    void set_fallbacks(std::vector<std::shared_ptr<FontFace>> fallbacks);
    // Main face first, then the fallbacks in order.
    const std::vector<std::shared_ptr<FontFace>>& chain() const { return chain_; }
    bool empty() const { return chain_.empty(); }

    // Index in the chain of the face a cluster (UTF-8) is drawn from: the first
    // with every character; -1 when none has them (the missing-glyph box).
    int face_for(std::string_view cluster) const;

    // One line of text, shaped; cached by text and direction.
    std::shared_ptr<const ShapedText> shape(std::string_view text, TextDirection dir = TextDirection::AUTO) const;

    double width(std::string_view text, double size) const;
    TextSize measure(std::string_view text, double size) const;
    // The main face's metrics at a size (the first of the chain).
    double ascent(double size) const;
    double descent(double size) const;
    double height(double size) const;  // ascent + descent
    // Width of a text drawn one grapheme cluster at a time, `spacing` pixels
    // between them: the sum of (cluster width + spacing), minus one spacing.
    double spaced_width(std::string_view text, double size, double spacing) const;

    size_t cache_size() const { return cache_.size(); }
    void clear_cache() const { cache_.clear(); }
    static constexpr size_t CACHE_LIMIT = 4096;

private:
    std::shared_ptr<ShapedText> shape_uncached(std::string_view text, TextDirection dir) const;
    int face_for_cps(const std::vector<char32_t>& cps) const;
    std::vector<std::shared_ptr<FontFace>> chain_;
    mutable std::unordered_map<std::string, std::shared_ptr<const ShapedText>> cache_;
};

}  // namespace velk
