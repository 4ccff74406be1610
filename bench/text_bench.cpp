// Shaping and line layout through the interface's font stack: cold (every
// string shaped anew), warm (from the cache), wrapping a paragraph, and
// rasterising glyphs into a fresh atlas.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "engine/text/glyph_atlas.h"
#include "engine/text/text_draw.h"
#include "engine/text/text_layout.h"
#include "game/ui/ui_theme.h"

namespace velk {
namespace {

struct Language {
    const char* name;
    std::vector<std::string> labels;  // a menu screen's worth of texts
    std::string paragraph;
};

const std::vector<Language>& languages() {
    static const std::vector<Language> all = {
        {"en",
         {"Play", "Two players", "Online", "Settings", "Quit", "8-ball", "Difficulty", "Music volume", "42%",
          "Your name", "Best of three frames"},
         "Pot all the balls of your group, then the black, to win the frame. A foul gives your opponent "
         "ball in hand anywhere on the table."},
        {"ar",
         {"العب", "لاعبان", "عبر الإنترنت", "الإعدادات", "خروج", "الكرة 8", "الصعوبة", "مستوى الموسيقى", "42%",
          "اسمك", "أفضل ثلاثة أشواط"},
         "أدخل كل كرات مجموعتك ثم الكرة السوداء لتفوز بالشوط. الخطأ يمنح خصمك الكرة البيضاء في أي مكان على "
         "الطاولة."},
        {"hi",
         {"खेलें", "दो खिलाड़ी", "ऑनलाइन", "सेटिंग्स", "बाहर निकलें", "8-बॉल", "कठिनाई", "संगीत की आवाज़", "42%",
          "आपका नाम", "तीन फ्रेम में सर्वश्रेष्ठ"},
         "फ्रेम जीतने के लिए अपने समूह की सभी गेंदें और फिर काली गेंद डालें। फ़ाउल होने पर विरोधी को मेज़ पर "
         "कहीं भी गेंद रखने का मौका मिलता है।"},
    };
    return all;
}

const Language& language(benchmark::State& state) { return languages()[static_cast<size_t>(state.range(0))]; }

void label_args(benchmark::internal::Benchmark* b) {
    for (int i = 0; i < 3; ++i) b->Arg(i);
}

// Every label shaped without the cache (a new language's first frame).
void BM_ShapeLabelsCold(benchmark::State& state) {
    const Language& lang = language(state);
    Font font(*UITheme::stack());
    for (auto _ : state) {
        font.clear_cache();
        for (const auto& t : lang.labels) benchmark::DoNotOptimize(font.shape(t));
    }
    state.SetLabel(lang.name);
    state.SetItemsProcessed(state.iterations() * static_cast<long>(lang.labels.size()));
}
BENCHMARK(BM_ShapeLabelsCold)->Apply(label_args);

// Every label laid out from the cache (a steady frame).
void BM_LayoutLabelsWarm(benchmark::State& state) {
    const Language& lang = language(state);
    const Font& font = *UITheme::stack();
    TextLayoutOptions opt;
    opt.width = 300.0;
    opt.align = TextAlign::CENTER;
    for (auto _ : state) {
        for (const auto& t : lang.labels) benchmark::DoNotOptimize(layout_text(font, t, 26.0, opt));
    }
    state.SetLabel(lang.name);
    state.SetItemsProcessed(state.iterations() * static_cast<long>(lang.labels.size()));
}
BENCHMARK(BM_LayoutLabelsWarm)->Apply(label_args);

// A paragraph wrapped into 4 lines with an ellipsis, shaping cold and warm.
void BM_WrapParagraph(benchmark::State& state) {
    const Language& lang = language(state);
    Font font(*UITheme::stack());
    const bool cold = state.range(1) != 0;
    TextLayoutOptions opt;
    opt.width = 360.0;
    opt.wrap = true;
    opt.max_lines = 4;
    opt.ellipsis = true;
    for (auto _ : state) {
        if (cold) font.clear_cache();
        benchmark::DoNotOptimize(layout_text(font, lang.paragraph, 18.0, opt));
    }
    state.SetLabel(std::string(lang.name) + (cold ? " cold" : " warm"));
}
BENCHMARK(BM_WrapParagraph)->ArgsProduct({{0, 1, 2}, {0, 1}});

// Quads (outline and fill) of every label from a warm atlas, and the labels
// rasterised into a new one.
void BM_LabelQuads(benchmark::State& state) {
    const Language& lang = language(state);
    const Font& font = *UITheme::stack();
    const bool cold = state.range(1) != 0;
    std::vector<GlyphQuad> quads;
    auto draw = [&](GlyphAtlas& atlas) {
        quads.clear();
        for (const auto& t : lang.labels) {
            const auto s = font.shape(t);
            text_quads(font, *s, {10.0f, 40.0f}, 26.0, atlas, quads, 4.0);
            text_quads(font, *s, {10.0f, 40.0f}, 26.0, atlas, quads);
        }
        benchmark::DoNotOptimize(quads.data());
    };
    GlyphAtlas warm;
    draw(warm);
    for (auto _ : state) {
        if (cold) {
            GlyphAtlas fresh;
            draw(fresh);
        } else {
            draw(warm);
        }
    }
    state.SetLabel(std::string(lang.name) + (cold ? " cold" : " warm"));
}
BENCHMARK(BM_LabelQuads)->ArgsProduct({{0, 1, 2}, {0, 1}});

// A new atlas alone (the part of the cold figure that is not rasterising).
void BM_NewAtlas(benchmark::State& state) {
    for (auto _ : state) {
        GlyphAtlas atlas;
        benchmark::DoNotOptimize(atlas.image().pixels.data());
    }
}
BENCHMARK(BM_NewAtlas);

}  // namespace
}  // namespace velk
