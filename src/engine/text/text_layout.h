#pragma once
// Lines of text: hard breaks at "\n", wrapping at spaces (a word longer than
// the line breaks between grapheme clusters), a line limit with an optional
// ellipsis, and horizontal alignment. Alignment is never mirrored for
// right-to-left text.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/text/font.h"

namespace velk {

enum class TextAlign { LEFT, CENTER, RIGHT };

struct TextLayoutOptions {
    double width = 0.0;     // box width; <= 0: no wrapping and no cut
    bool wrap = false;      // wrap at spaces inside `width`
    int max_lines = 0;      // 0: no limit
    bool ellipsis = false;  // a cut line ends in "…" (also a single line cut to `width`)
    TextAlign align = TextAlign::LEFT;
};

struct TextLine {
    std::uint32_t start = 0;  // byte range in the laid-out text
    std::uint32_t end = 0;
    std::shared_ptr<const ShapedText> shaped;  // the line as drawn (ellipsis included)
    double x = 0.0;         // left end of the line from the box's left edge
    double baseline = 0.0;  // from the block's top
    double width = 0.0;
    double ascent = 0.0;
    double descent = 0.0;
};

struct TextLayout {
    std::vector<TextLine> lines;
    double width = 0.0;   // widest line
    double height = 0.0;  // sum of the lines' ascent + descent
    bool cut = false;     // lines or characters were left out
};

inline constexpr std::string_view ELLIPSIS = "\u2026";

TextLayout layout_text(const Font& font, std::string_view text, double size, const TextLayoutOptions& options = {});

}  // namespace velk
