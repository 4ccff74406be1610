// Lines: wrapping at spaces, long words broken between clusters, line limits
// with the ellipsis, alignment.
#include <gtest/gtest.h>

#include <string>

#include "engine/text/text_layout.h"
#include "engine/text/unicode_text.h"
#include "text/text_fonts.h"

namespace velk {
namespace {

using test::stack_font;

// start and end are byte offsets into the source string, end exclusive. The slice shows what a
// line covers, not what is drawn: an added ellipsis appears only in the line's shaped text.
std::string line_text(std::string_view text, const TextLine& line) {
    return std::string(text.substr(line.start, line.end - line.start));
}

TEST(TextLayout, WrapsAtSpaces) {
    const Font& font = stack_font();
    const double fs = 20.0;
    const std::string text = "pot the black ball now";
    // Room for "pot the black" but not for " ball".
    const double width = font.width("pot the black", fs) + 1.0;
    TextLayoutOptions opt;
    opt.width = width;
    opt.wrap = true;
    const TextLayout l = layout_text(font, text, fs, opt);
    // ASSERT rather than EXPECT, since the checks below index both lines.
    ASSERT_EQ(l.lines.size(), 2u);
    // The lines cover bytes 0 to 13 and 14 to 22. The space at byte 13, where the line breaks,
    // belongs to neither of them.
    EXPECT_EQ(line_text(text, l.lines[0]), "pot the black");
    EXPECT_EQ(line_text(text, l.lines[1]), "ball now");
    for (const auto& line : l.lines) EXPECT_LE(line.width, width);
    EXPECT_FALSE(l.cut);
    // Lines stack by their ascent and descent.
    EXPECT_NEAR(l.lines[0].baseline, l.lines[0].ascent, 1e-9);
    // The second baseline is the whole first line plus the second line's own ascent, with no extra
    // gap between them.
    EXPECT_NEAR(l.lines[1].baseline, l.lines[0].ascent + l.lines[0].descent + l.lines[1].ascent, 1e-9);
    EXPECT_NEAR(l.height, l.lines[0].ascent + l.lines[0].descent + l.lines[1].ascent + l.lines[1].descent, 1e-9);
    // Without wrapping, or with room, one line; a hard break always breaks.
    EXPECT_EQ(layout_text(font, text, fs).lines.size(), 1u);
    // Wrapping stays on here, so the width alone decides that there is one line.
    opt.width = 1000.0;
    EXPECT_EQ(layout_text(font, text, fs, opt).lines.size(), 1u);
    EXPECT_EQ(layout_text(font, "one\ntwo", fs).lines.size(), 2u);
    // Empty text still gives one line, so callers can read lines[0].
    EXPECT_EQ(layout_text(font, "", fs).lines.size(), 1u);
}

TEST(TextLayout, LongWordsBreakBetweenClusters) {
    const Font& font = stack_font();
    const double fs = 24.0;
    struct Case {
        const char* text;
        double width_of;  // the line width, in widths of the first cluster
    };
    for (const Case& c : {Case{"Championship", 3.5}, Case{"हिन्दीहिन्दी", 2.5}, Case{"مرحبامرحبا", 3.5}}) {
        const std::string text = c.text;
        const auto clusters = unicode::graphemes(text);
        TextLayoutOptions opt;
        opt.wrap = true;
        // None of the texts has a space, so the only way to keep to this width is to break inside
        // the word. For "Championship" a line gets 3.5 times the width of "C".
        opt.width = font.width(clusters[0], fs) * c.width_of;
        const TextLayout l = layout_text(font, text, fs, opt);
        EXPECT_GT(l.lines.size(), 1u) << c.text;
        // The bounds have to hold 0 and the text's full length too, because the first line's start
        // and the last line's end are looked up in them.
        const auto bounds = unicode::grapheme_bounds(text);
        std::string joined;
        for (const auto& line : l.lines) {
            EXPECT_TRUE(std::find(bounds.begin(), bounds.end(), line.start) != bounds.end()) << c.text;
            EXPECT_TRUE(std::find(bounds.begin(), bounds.end(), line.end) != bounds.end()) << c.text;
            // An empty line would mean the breaking made no progress through the text.
            EXPECT_GT(line.end, line.start) << c.text;
            joined += line_text(text, line);
        }
        // A break inside a word swallows nothing, unlike one at a space, so the lines put together
        // give back every byte once and in order.
        EXPECT_EQ(joined, text);
    }
    // A cluster wider than the line still takes a line of its own.
    TextLayoutOptions narrow;
    narrow.wrap = true;
    narrow.width = 1.0;
    EXPECT_EQ(layout_text(font, "abc", fs, narrow).lines.size(), 3u);
}

TEST(TextLayout, LineLimitEndsWithAnEllipsis) {
    const Font& font = stack_font();
    const double fs = 18.0;
    const std::string text = "one two three four five six seven eight nine ten";
    TextLayoutOptions opt;
    opt.wrap = true;
    // Two lines of about this width cannot hold the ten words, so the limit of two lines has to
    // cut.
    opt.width = font.width("three four", fs) + 0.5;
    opt.max_lines = 2;
    opt.ellipsis = true;
    const TextLayout l = layout_text(font, text, fs, opt);
    ASSERT_EQ(l.lines.size(), 2u);
    EXPECT_TRUE(l.cut);
    // The ellipsis is not in the source text, so it has to be looked for in the shaped text.
    const std::string& last = l.lines[1].shaped->text;
    // "…" takes three bytes in UTF-8, hence the last three.
    EXPECT_EQ(last.substr(last.size() - 3), "\u2026");
    // The width counts the ellipsis: text has to give way until both fit.
    EXPECT_LE(l.lines[1].width, opt.width + 1e-6);
    // Without the ellipsis the lines are only dropped.
    opt.ellipsis = false;
    const TextLayout plain = layout_text(font, text, fs, opt);
    ASSERT_EQ(plain.lines.size(), 2u);
    EXPECT_EQ(plain.lines[1].shaped->text.find("\u2026"), std::string::npos);

    // A single line cut to its width: the longest start that fits with "…".
    TextLayoutOptions single;
    // Wrapping is off, so here the width itself causes the cut. "Alexandra" alone would fill it
    // and leave no room for the ellipsis.
    single.width = font.width("Alexandra", fs);
    single.ellipsis = true;
    const TextLayout name = layout_text(font, "Alexandra Kowalczyk", fs, single);
    ASSERT_EQ(name.lines.size(), 1u);
    EXPECT_TRUE(name.cut);
    EXPECT_LE(name.lines[0].width, single.width + 1e-6);
    // rfind from position 0 is a test for the beginning. The ellipsis may cost the last two
    // letters of "Alexandra" but no more.
    EXPECT_EQ(name.lines[0].shaped->text.rfind("Alexand", 0), 0u);
    const TextLayout fits = layout_text(font, "Ann", fs, single);
    EXPECT_FALSE(fits.cut);
    EXPECT_EQ(fits.lines[0].shaped->text, "Ann");
}

// LEFT and RIGHT name sides of the box, not the start and end of reading, so Arabic set LEFT also
// begins at x 0. A text 60 wide in the box of 300 gets x 0, 120 and 240 for the three alignments.
TEST(TextLayout, AlignmentIsNotMirroredForRightToLeft) {
    const Font& font = stack_font();
    const double fs = 20.0;
    for (const char* text : {"Play", "مرحبا"}) {
        TextLayoutOptions opt;
        opt.width = 300.0;
        const double w = font.width(text, fs);
        opt.align = TextAlign::LEFT;
        EXPECT_DOUBLE_EQ(layout_text(font, text, fs, opt).lines[0].x, 0.0) << text;
        opt.align = TextAlign::CENTER;
        EXPECT_NEAR(layout_text(font, text, fs, opt).lines[0].x, (300.0 - w) / 2, 1e-9) << text;
        opt.align = TextAlign::RIGHT;
        EXPECT_NEAR(layout_text(font, text, fs, opt).lines[0].x, 300.0 - w, 1e-9) << text;
    }
}

}  // namespace
}  // namespace velk
