// Shaping through the interface stack: widths against HarfBuzz's own command
// line tool, routing to faces, joining, reordering and metrics.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/core/error_log.h"
#include "engine/text/font.h"
#include "engine/text/unicode_text.h"
#include "text/text_fonts.h"

namespace velk {
namespace {

using test::chain_index;
using test::font_path;
using test::stack_font;

// Sum of the x advances hb-shape reports for a text in a font file, in font units.
long hb_shape_advance(const std::string& font_file, const std::string& text) {
    const auto dir = std::filesystem::temp_directory_path();
    const auto text_file = dir / ("velk_hb_" + std::to_string(::getpid()) + ".txt");
    std::ofstream(text_file) << text;
    const std::string cmd = "hb-shape --output-format=json --text-file='" + text_file.string() + "' '" + font_file + "'";
    FILE* p = popen(cmd.c_str(), "r");
    std::string out;
    if (p) {
        char buf[4096];
        size_t n;
        while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
        pclose(p);
    }
    std::filesystem::remove(text_file);
    long sum = 0;
    int glyphs = 0;
    for (size_t at = out.find("\"ax\":"); at != std::string::npos; at = out.find("\"ax\":", at + 1)) {
        sum += std::stol(out.substr(at + 5));
        ++glyphs;
    }
    EXPECT_GT(glyphs, 0) << "hb-shape gave nothing for " << text << " (" << cmd << "): is libharfbuzz-bin installed?";
    return sum;
}

struct Piece {
    const char* file;
    const char* text;
};
struct WidthCase {
    const char* name;
    std::vector<Piece> pieces;  // the text as the stack routes it, face by face
};

TEST(TextShaping, WidthsEqualHbShapeAdvances) {
    const Font& font = stack_font();
    const double size = 32.0;
    const std::vector<WidthCase> cases = {
        {"English", {{"LilitaOne-Regular.ttf", "Break the rack, then play on!"}}},
        {"Turkish",
         {{"LilitaOne-Regular.ttf", "Oyuncu de"},
          {"Baloo2.ttf", "ğ"},
          {"LilitaOne-Regular.ttf", "i"},
          {"Baloo2.ttf", "ş"},
          {"LilitaOne-Regular.ttf", "tir"}}},
        {"Russian", {{"NotoSans.ttf", "Новая"}, {"LilitaOne-Regular.ttf", " "}, {"NotoSans.ttf", "игра"}}},
        {"Arabic",
         {{"NotoSansArabic.ttf", "لعبة"}, {"LilitaOne-Regular.ttf", " "}, {"NotoSansArabic.ttf", "جديدة"}}},
        {"Hindi", {{"Baloo2.ttf", "नया"}, {"LilitaOne-Regular.ttf", " "}, {"Baloo2.ttf", "खेल"}}},
    };
    for (const auto& c : cases) {
        std::string text;
        double expected = 0.0;
        for (const auto& p : c.pieces) {
            text += p.text;
            const int face = chain_index(p.file);
            ASSERT_GE(face, 0) << p.file;
            expected += hb_shape_advance(font_path(p.file), p.text) * size / font.chain()[face]->units_per_em();
        }
        EXPECT_NEAR(font.width(text, size), expected, 0.5) << c.name;
    }
}

TEST(TextShaping, ClustersGoToTheFirstFaceThatHasThem) {
    const Font& font = stack_font();
    struct Case {
        const char* text;
        const char* file;  // the first face in chain order whose character map has it
    };
    for (const Case& c : {Case{"A", "LilitaOne-Regular.ttf"}, Case{"ğ", "Baloo2.ttf"}, Case{"Я", "NotoSans.ttf"},
                          Case{"ب", "NotoSansArabic.ttf"}, Case{"क", "Baloo2.ttf"}}) {
        const char32_t cp = unicode::decode(c.text).front().cp;
        int first = -1;
        for (size_t i = 0; i < font.chain().size() && first < 0; ++i) {
            if (font.chain()[i]->has_char(cp)) first = static_cast<int>(i);
        }
        EXPECT_EQ(first, chain_index(c.file)) << c.text;
        EXPECT_EQ(font.face_for(c.text), first) << c.text;
        const auto shaped = font.shape(std::string("x") + c.text);
        ASSERT_EQ(shaped->glyphs.size(), 2u);
        EXPECT_EQ(shaped->glyphs[1].face, first) << c.text;
        EXPECT_NE(shaped->glyphs[1].glyph, 0u) << c.text;
    }
    // A letter with a combining mark stays one cluster in one face: the main
    // face lacks the mark, so the whole cluster moves.
    const std::string e_dot = "e\u0323";  // e with dot below
    const int face = font.face_for(e_dot);
    ASSERT_GE(face, 0);
    for (const auto& g : font.shape(e_dot)->glyphs) EXPECT_EQ(g.face, face);
}

TEST(TextShaping, ArabicJoinsAndFormsLigatures) {
    const Font& font = stack_font();
    // Lam and alef make one glyph together, two alone.
    EXPECT_EQ(font.shape("لا")->glyphs.size(), 1u);
    EXPECT_EQ(font.shape("ل")->glyphs.size() + font.shape("ا")->glyphs.size(), 2u);

    // A joined word's letters take other glyphs than the letters alone.
    const std::string word = "بيت";
    const auto joined = font.shape(word);
    ASSERT_EQ(joined->glyphs.size(), 3u);
    const int arabic = chain_index("NotoSansArabic.ttf");
    for (const auto& g : joined->glyphs) EXPECT_EQ(g.face, arabic);  // one word, one face
    for (const auto& letter : unicode::graphemes(word)) {
        const auto alone = font.shape(letter);
        ASSERT_EQ(alone->glyphs.size(), 1u);
        for (const auto& g : joined->glyphs) {
            if (word.substr(g.cluster, letter.size()) == letter && g.cluster == letter.data() - word.data()) {
                EXPECT_NE(g.glyph, alone->glyphs[0].glyph) << "letter at byte " << g.cluster;
            }
        }
    }
}

TEST(TextShaping, AnArabicWordStaysInOneFace) {
    // DejaVu Sans has beh and teh but not beh with three dots below (U+0750):
    // letter by letter the word would split between two faces and not join.
    const Font& full = stack_font();
    const auto dejavu = FontFace::shared(FontFace::platform_default_path());
    const auto arabic = full.chain()[chain_index("NotoSansArabic.ttf")];
    ASSERT_TRUE(dejavu->has_char(U'ب'));
    ASSERT_FALSE(dejavu->has_char(U'\u0750'));
    Font font(full.chain()[0], {dejavu, arabic});
    const std::string word = "ب\u0750ت";
    EXPECT_EQ(font.face_for("ب"), 1);  // alone, beh comes from DejaVu
    for (const auto& g : font.shape(word)->glyphs) EXPECT_EQ(g.face, 2);
    // Two words are routed each on its own; Latin stays letter by letter.
    const auto two = font.shape("بيت ب\u0750ت");
    EXPECT_EQ(two->glyphs.front().face, 2);  // visual order: the second word is leftmost
    EXPECT_EQ(two->glyphs.back().face, 1);
}

// x of the pen at each glyph, in em.
std::vector<double> pen_positions(const ShapedText& s) {
    std::vector<double> x;
    double pen = 0.0;
    for (const auto& g : s.glyphs) {
        x.push_back(pen + g.x_offset);
        pen += g.x_advance;
    }
    return x;
}

TEST(TextShaping, DevanagariVowelSignIsDrawnBeforeItsConsonant) {
    const Font& font = stack_font();
    const auto s = font.shape("हिन्दी");
    const auto& face = *font.chain()[s->glyphs.at(0).face];
    const auto x = pen_positions(*s);
    const std::uint32_t ha = face.glyph_index(U'ह');
    int ha_at = -1, sign_at = -1;
    for (size_t i = 0; i < s->glyphs.size(); ++i) {
        if (s->glyphs[i].cluster != 0) continue;  // ह and ि are the first cluster
        if (s->glyphs[i].glyph == ha) ha_at = static_cast<int>(i);
        else sign_at = static_cast<int>(i);
    }
    ASSERT_GE(ha_at, 0);
    ASSERT_GE(sign_at, 0);
    EXPECT_LT(x[sign_at], x[ha_at]);
}

TEST(TextShaping, RightToLeftLinesAreReordered) {
    const Font& font = stack_font();
    // The first letter of an Arabic line lies rightmost.
    const auto word = font.shape("مرحبا");
    EXPECT_TRUE(word->rtl);
    const auto x = pen_positions(*word);
    for (size_t i = 0; i < word->glyphs.size(); ++i) {
        if (word->glyphs[i].cluster == 0) {
            EXPECT_DOUBLE_EQ(x[i], *std::max_element(x.begin(), x.end()));
        }
    }
    // Digits and Latin in an Arabic line stay left to right, left of the Arabic.
    const std::string line = "نقاط 120 ok";
    const auto mixed = font.shape(line);
    const auto mx = pen_positions(*mixed);
    auto x_of = [&](std::uint32_t byte) {
        for (size_t i = 0; i < mixed->glyphs.size(); ++i)
            if (mixed->glyphs[i].cluster == byte) return mx[i];
        ADD_FAILURE() << "no glyph for byte " << byte;
        return 0.0;
    };
    const std::uint32_t one = static_cast<std::uint32_t>(line.find('1'));
    EXPECT_LT(x_of(one), x_of(one + 1));
    EXPECT_LT(x_of(one + 1), x_of(one + 2));
    const std::uint32_t o = static_cast<std::uint32_t>(line.find('o'));
    EXPECT_LT(x_of(o), x_of(o + 1));
    EXPECT_GT(x_of(0), x_of(one));
    // A Latin line is left to right with its first letter leftmost.
    const auto latin = font.shape("Play");
    EXPECT_FALSE(latin->rtl);
    EXPECT_EQ(latin->glyphs.front().cluster, 0u);
}

TEST(TextShaping, CaretStandsAtTheLeadingEdgeOfItsCluster) {
    const Font& font = stack_font();
    const auto latin = font.shape("Ab");
    EXPECT_DOUBLE_EQ(caret_x(*latin, 0), 0.0);
    EXPECT_NEAR(caret_x(*latin, 1), latin->glyphs[0].x_advance, 1e-6);
    EXPECT_NEAR(caret_x(*latin, 2), latin->advance, 1e-6);
    // Right to left: the first letter's caret is the right end, the end is the left.
    const auto arabic = font.shape("بيت");
    EXPECT_NEAR(caret_x(*arabic, 0), arabic->advance, 1e-6);
    EXPECT_DOUBLE_EQ(caret_x(*arabic, static_cast<std::uint32_t>(arabic->text.size())), 0.0);
    EXPECT_LT(caret_x(*arabic, 2), caret_x(*arabic, 0));
    // Inside a cluster: that cluster's caret (é as e + combining acute).
    const auto e = font.shape("xe\u0301y");
    EXPECT_DOUBLE_EQ(caret_x(*e, 2), caret_x(*e, 1));
}

TEST(TextShaping, MeasuredHeightIsAscentAndDescentOfTheFacesUsed) {
    const Font& font = stack_font();
    const auto& main = *font.chain()[0];
    const auto& arabic = *font.chain()[chain_index("NotoSansArabic.ttf")];
    const double size = 20.0;
    const TextSize latin = font.measure("Play", size);
    EXPECT_NEAR(latin.ascent, main.ascent_em() * size, 1e-4);
    EXPECT_NEAR(latin.height, (main.ascent_em() + main.descent_em()) * size, 1e-4);
    EXPECT_NEAR(latin.width, font.width("Play", size), 1e-9);
    const TextSize both = font.measure("Aب", size);
    EXPECT_NEAR(both.height,
                (std::max(main.ascent_em(), arabic.ascent_em()) + std::max(main.descent_em(), arabic.descent_em())) * size,
                1e-4);
    EXPECT_GT(both.height, latin.height);
    // Widths scale with the size.
    EXPECT_NEAR(font.width("Play", 40.0), 2.0 * font.width("Play", 20.0), 1e-4);
}

TEST(TextShaping, SpacedWidth) {
    const Font& font = stack_font();
    const double fs = 24.0;
    EXPECT_DOUBLE_EQ(font.spaced_width("A", fs, 5.0), font.width("A", fs));
    EXPECT_DOUBLE_EQ(font.spaced_width("", fs, 5.0), -5.0);
    EXPECT_NEAR(font.spaced_width("AB", fs, 3.0), font.width("A", fs) + font.width("B", fs) + 3.0, 1e-9);
    // A cluster counts as one character: "e" with a mark, a Devanagari syllable.
    EXPECT_NEAR(font.spaced_width("e\u0301x", fs, 2.0), font.width("e\u0301", fs) + font.width("x", fs) + 2.0, 1e-9);
    EXPECT_NEAR(font.spaced_width("हि", fs, 7.0), font.width("हि", fs), 1e-9);
}

TEST(TextShaping, ShapedLinesAreCached) {
    Font font(stack_font());  // a copy: same faces, its own cache
    EXPECT_EQ(font.chain().size(), stack_font().chain().size());
    EXPECT_EQ(font.cache_size(), 0u);
    const auto a = font.shape("Play");
    EXPECT_EQ(font.shape("Play").get(), a.get());
    EXPECT_NE(font.shape("Play", TextDirection::RTL).get(), a.get());
    EXPECT_EQ(font.cache_size(), 2u);
    for (size_t i = 0; i < Font::CACHE_LIMIT + 10; ++i) font.shape(std::to_string(i));
    EXPECT_LE(font.cache_size(), Font::CACHE_LIMIT);
    EXPECT_NEAR(font.width("Play", 10.0), a->advance * 10.0, 1e-9);  // an evicted line shapes the same
}

TEST(TextShaping, AFontThatFailsToLoadIsOneLogLineAndTheChainGoesOn) {
    ErrorLog::clear();
    const std::string missing = "/nonexistent/velk/Missing.ttf";
    EXPECT_EQ(FontFace::shared(missing, 700.0), nullptr);
    EXPECT_EQ(FontFace::shared(missing, 700.0), nullptr);
    size_t lines = 0;
    for (const auto& e : ErrorLog::entries()) lines += e.text.find("Missing.ttf") != std::string::npos;
    EXPECT_EQ(lines, 1u);
    std::string why;
    const auto junk = std::filesystem::temp_directory_path() / ("velk_junk_" + std::to_string(::getpid()) + ".ttf");
    std::ofstream(junk) << "not a font at all";
    EXPECT_EQ(FontFace::load(junk, 0.0, &why), nullptr);
    std::filesystem::remove(junk);
    EXPECT_FALSE(why.empty());

    const Font& full = stack_font();
    Font font(full.chain()[0], {FontFace::shared(missing, 700.0), full.chain()[chain_index("NotoSansArabic.ttf")]});
    ASSERT_EQ(font.chain().size(), 2u);
    EXPECT_EQ(font.face_for("ب"), 1);
    EXPECT_EQ(font.face_for("Я"), -1);  // nobody has it: drawn as the missing-glyph box
    EXPECT_EQ(font.shape("Я")->glyphs.at(0).glyph, 0u);
}

}  // namespace
}  // namespace velk
