// The glyph atlas (rasterising once, uploads, outlines, the missing-glyph box)
// and drawing shaped text into a picture.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "engine/text/glyph_atlas.h"
#include "engine/text/text_draw.h"
#include "text/text_fonts.h"

namespace velk {
namespace {

using test::stack_font;

// Follows glyphs from shaped text into the atlas and from there into an image. Shaping gives a
// glyph index, and the atlas turns a face, index, size and optional outline width into a rectangle
// of pixels with its offsets from the pen. draw_text and draw_layout use the same atlas to paint
// whole lines, and the tests read pixels back to check place, colour and coverage. Each test makes
// its own atlas, so glyph counts and generations start fresh.
std::uint32_t glyph_of(const Font& font, const char* text) { return font.shape(text)->glyphs.at(0).glyph; }

TEST(GlyphAtlas, RasterisesEachGlyphOnceAndReportsWhatToUpload) {
    const Font& font = stack_font();
    // A glyph index has meaning only in the face that supplied it. Pairing glyph_of with the first
    // face relies on that face covering the letters used here.
    const FontFace& face = *font.chain()[0];
    GlyphAtlas atlas;
    const std::uint64_t gen = atlas.generation();
    const AtlasGlyph a = atlas.glyph(face, glyph_of(font, "A"), 32.0);
    ASSERT_FALSE(a.rect.empty());
    EXPECT_EQ(atlas.glyph_count(), 1u);
    const AtlasRect d = atlas.dirty();
    // The dirty area may be larger than the glyph, so the check is that it covers the glyph's
    // width, not that it equals it.
    EXPECT_LE(d.x, a.rect.x);
    EXPECT_GE(d.x + d.w, a.rect.x + a.rect.w);
    // Without this the first glyph would still be pending, and the later check that a repeated
    // request adds nothing could not pass.
    atlas.clear_dirty();
    const AtlasGlyph again = atlas.glyph(face, glyph_of(font, "A"), 32.0);
    EXPECT_EQ(again.rect.x, a.rect.x);
    EXPECT_EQ(again.rect.y, a.rect.y);
    EXPECT_EQ(atlas.glyph_count(), 1u);
    EXPECT_TRUE(atlas.dirty().empty());  // nothing new to upload
    // Another size is another glyph; a space has no bitmap.
    EXPECT_FALSE(atlas.glyph(face, glyph_of(font, "A"), 33.0).rect.empty());
    EXPECT_EQ(atlas.glyph_count(), 2u);
    EXPECT_TRUE(atlas.glyph(face, glyph_of(font, " "), 32.0).rect.empty());
    EXPECT_EQ(atlas.generation(), gen);
    // A glyph larger than any atlas draws nothing and keeps the others.
    EXPECT_TRUE(atlas.glyph(face, glyph_of(font, "W"), 6000.0).rect.empty());
    EXPECT_EQ(atlas.generation(), gen);
    // The same place is returned after the oversized request, so that request did not push out
    // existing glyphs.
    EXPECT_EQ(atlas.glyph(face, glyph_of(font, "A"), 32.0).rect.x, a.rect.x);
    // Coverage is premultiplied white.
    const auto px = atlas.image().pixel(a.rect.x + a.rect.w / 2, a.rect.y + a.rect.h - 2);
    EXPECT_EQ(px.r, px.a);

    // A full atlas grows: a new generation, glyphs already placed keep their pixels.
    GlyphAtlas small(64);
    const AtlasGlyph first = small.glyph(face, glyph_of(font, "W"), 40.0);
    // A copy is needed, because the atlas goes on changing its own image as glyphs are added.
    const Image before = small.image();
    const std::uint64_t g0 = small.generation();
    // Ten more letters at 40 px cannot share a 64-pixel square with the W, which forces the atlas
    // to grow.
    for (const char* t : {"A", "B", "C", "D", "E", "F", "G", "H", "K", "M"}) small.glyph(face, glyph_of(font, t), 40.0);
    EXPECT_GT(small.generation(), g0);
    EXPECT_GT(small.image().width, 64);
    // The old rectangle is used on the grown image, so this checks that the glyph kept its
    // position as well as its coverage.
    for (int y = 0; y < first.rect.h; ++y)
        for (int x = 0; x < first.rect.w; ++x)
            ASSERT_EQ(small.image().pixel(first.rect.x + x, first.rect.y + y).a,
                      before.pixel(first.rect.x + x, first.rect.y + y).a);
}

TEST(GlyphAtlas, OutlineIsTheFullWidthCentredOnTheContour) {
    const Font& font = stack_font();
    const FontFace& face = *font.chain()[0];
    GlyphAtlas atlas;
    const std::uint32_t o = glyph_of(font, "O");
    for (double outline : {2.0, 8.0}) {
        const AtlasGlyph fill = atlas.glyph(face, o, 42.0);
        // An outline of 8 should add 4 px on each side: the bitmap grows by 8, left falls by 4 and
        // top rises by 4. The tolerances allow for edges rounded to whole pixels.
        const AtlasGlyph line = atlas.glyph(face, o, 42.0, outline);
        // Half the outline lies beyond the glyph's edge on each side.
        EXPECT_NEAR(line.rect.w - fill.rect.w, outline, 2.0) << outline;
        EXPECT_NEAR(line.rect.h - fill.rect.h, outline, 2.0) << outline;
        EXPECT_NEAR(fill.left - line.left, outline / 2, 1.0) << outline;
        EXPECT_NEAR(line.top - fill.top, outline / 2, 1.0) << outline;
    }
}

// Counts pixels more than half opaque. The right and bottom limits are exclusive, and the area is
// cut to the image, so one reaching past the edge is accepted and an empty one gives 0.
int ink(const Image& img, int x0, int y0, int x1, int y1) {
    int n = 0;
    for (int y = std::max(0, y0); y < std::min(img.height, y1); ++y)
        for (int x = std::max(0, x0); x < std::min(img.width, x1); ++x) n += img.pixel(x, y).a > 128;
    return n;
}

TEST(TextDraw, DrawsInkInsideTheLineBoxWithTheOutlineAround) {
    const Font& font = stack_font();
    GlyphAtlas atlas;
    Image img;
    img.create(200, 80);
    const double fs = 40.0;
    const auto line = font.shape("HI");
    const glm::vec2 origin{20.0f, 55.0f};
    TextPaint paint;
    paint.color = {1.0f, 0.8f, 0.2f, 1.0f};
    draw_text(img, font, *line, origin, fs, atlas, paint);
    const TextSize m = font.measure("HI", fs);
    const int inside = ink(img, 19, static_cast<int>(55 - m.ascent) - 1, static_cast<int>(21 + m.width), 57);
    EXPECT_GT(inside, 200);
    EXPECT_EQ(inside, ink(img, 0, 0, 200, 80));  // nothing outside the box
    // A fifth of the way across the H is meant to hit its left stem, 15 px above the baseline.
    // There the fill is solid and green reads 0.8 * 255 = 204.
    const auto c = img.pixel(static_cast<int>(origin.x + font.width("H", fs) * 0.2), 40);
    EXPECT_EQ(c.r, 255);
    EXPECT_EQ(c.g, 204);

    // With an outline, its colour surrounds the fill.
    Image out;
    out.create(200, 80);
    paint.outline = 6.0;
    paint.outline_color = {0.0f, 0.0f, 1.0f, 1.0f};
    draw_text(out, font, *line, origin, fs, atlas, paint);
    EXPECT_GT(ink(out, 0, 0, 200, 80), inside);
    bool blue_left_of_h = false;
    // Half of the 6 px outline lies outside the stem. The exact column depends on the letter's
    // left bearing, so a single matching pixel in the range is enough. Low red separates the
    // outline from the fill, whose red is 255.
    for (int x = 14; x < 21; ++x) {
        const auto p = out.pixel(x, 40);
        blue_left_of_h = blue_left_of_h || (p.b > 200 && p.r < 50 && p.a > 200);
    }
    EXPECT_TRUE(blue_left_of_h);
}

TEST(TextDraw, ACharacterNoFaceHasDrawsTheMissingGlyphBox) {
    const Font& font = stack_font();
    const std::string nothing = "\U000F0001";  // private use: no face has it
    EXPECT_EQ(font.face_for(nothing), -1);
    const auto line = font.shape(nothing);
    ASSERT_EQ(line->glyphs.size(), 1u);
    // Glyph 0 is the index OpenType fonts reserve for a missing character.
    EXPECT_EQ(line->glyphs[0].glyph, 0u);
    GlyphAtlas atlas;
    Image img;
    img.create(60, 60);
    draw_text(img, font, *line, {10.0f, 50.0f}, 40.0, atlas);
    // A hollow box standing on the baseline: ink on its sides, none inside.
    const AtlasGlyph box = atlas.glyph(*font.chain()[0], 0, 40.0);
    // The box offsets are relative to the pen at (10, 50). left is added to x, while top counts
    // upwards and is subtracted from y.
    const int left = 10 + static_cast<int>(std::lround(box.left));
    const int top = 50 - static_cast<int>(std::lround(box.top));
    EXPECT_GT(img.pixel(left, top + box.rect.h / 2).a, 200);
    EXPECT_GT(img.pixel(left + box.rect.w - 1, top + box.rect.h / 2).a, 200);
    EXPECT_GT(img.pixel(left + box.rect.w / 2, top).a, 200);
    EXPECT_EQ(img.pixel(left + box.rect.w / 2, top + box.rect.h / 2).a, 0);
    EXPECT_NEAR(top + box.rect.h, 50, 1);
    // The box has room: the pen moves past it.
    EXPECT_GE(line->advance * 40.0, box.left + box.rect.w);
}

// The stack in five languages with outlines, saved for people to look at.
TEST(TextDraw, FiveLanguagesPicture) {
    const Font& font = stack_font();
    GlyphAtlas atlas;
    Image img;
    img.create(640, 400, {10, 36, 72, 255});
    const char* lines[] = {"Break the rack!", "Oyuncu değiştir", "Новая игра", "لعبة جديدة 8", "नया खेल हिन्दी"};
    TextPaint paint;
    paint.color = {0.957f, 0.914f, 0.784f, 1.0f};
    paint.outline = 5.0;
    paint.outline_color = {0.01f, 0.05f, 0.12f, 0.9f};
    float y = 60.0f;
    for (const char* t : lines) {
        TextLayoutOptions opt;
        opt.width = 600.0;
        opt.align = TextAlign::CENTER;
        const TextLayout l = layout_text(font, t, 40.0, opt);
        // Layout positions start at the top of the text. Subtracting the first line's ascent puts
        // the baseline at y, so scripts with different ascents keep an even spacing. The 600 px
        // width placed at x = 20 centres each line in the 640 px picture.
        draw_layout(img, font, l, {20.0f, y - static_cast<float>(l.lines[0].ascent)}, 40.0, atlas, paint);
        EXPECT_GT(ink(img, 20, static_cast<int>(y) - 30, 620, static_cast<int>(y) + 8), 0) << t;
        // The five baselines run from 60 to 60 + 4 * 74 = 356, inside the height of 400.
        y += 74.0f;
    }
    const std::filesystem::path dir = std::filesystem::path(VELK_TEST_OUTPUT) / "text";
    std::filesystem::create_directories(dir);
    std::string error;
    EXPECT_TRUE(image_io::save_png((dir / "languages.png").string(), img, &error)) << error;
    EXPECT_TRUE(image_io::save_png((dir / "atlas.png").string(), atlas.image(), &error)) << error;
}

}  // namespace
}  // namespace velk
