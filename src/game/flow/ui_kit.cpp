/*
 * Builds the shared pieces of the flow screens and draws their text and icons. The builders return
 * unique pointers, so the caller owns a piece until it hands it on. One process-wide sound hook,
 * tagged with its owner, serves every play() call. The drawing helpers keep no state: they work
 * from the canvas, position and size passed in. connect_interface() ties a Gui to the translation
 * service and the theme font.
 */
#include "game/flow/ui_kit.h"

#include <algorithm>
#include <cmath>

#include "engine/text/font.h"
#include "engine/text/unicode_text.h"
#include "engine/ui/gui.h"
#include "game/ui/translation_service.h"

namespace velk::UIKit {

namespace {

// The installed callback and the address that identifies its installer; the address is only
// compared, not followed.
struct Hook {
    const void* owner = nullptr;
    SoundFn fn;
};

// A function-local static is built on first use, so the hook works even when called during the
// start-up of other statics.
Hook& hook() {
    static Hook h;
    return h;
}

constexpr float PI = 3.14159265358979f;

}  // namespace

void set_sound_hook(const void* owner, SoundFn fn) { hook() = Hook{owner, std::move(fn)}; }

void clear_sound_hook(const void* owner) {
    // If B installs its hook before A is torn down, A's late call finds B as owner and leaves B's
    // hook in place.
    if (hook().owner == owner) hook() = Hook{};
}

bool has_sound_hook() { return bool(hook().fn); }

void play(std::string_view kind) {
    // A copy: the hook may replace itself while it plays.
    SoundFn fn = hook().fn;
    if (fn) fn(kind);
}

std::unique_ptr<PanelContainer> card(const UITheme::Color& color, double radius, const UITheme::Color& border,
                                     double pad) {
    auto c = std::make_unique<PanelContainer>();
    BoxStyle s = UITheme::rounded_box(color, radius, border, 2.0);
    s.content_margin = int(pad);
    c->set_style(s);
    return c;
}

// Integer division: size 20 gives 2, size 28 gives 4, and sizes below 14 are raised to 2.
int outline_size(int fs) { return std::max(2, fs / 7); }

std::unique_ptr<Label> label(std::string text, int fs, const UITheme::Color& color, TextAlign align, bool outline) {
    auto l = std::make_unique<Label>(std::move(text));
    l->set_font(UITheme::stack());
    l->set_font_size(float(fs));
    l->set_color(color);
    l->set_align(align, VAlign::CENTER);
    if (outline) l->set_outline(float(outline_size(fs)), Color(0.01f, 0.05f, 0.12f, 0.9f));
    l->mouse_filter = MouseFilter::IGNORE;
    return l;
}

std::unique_ptr<Label> wrapped(std::string text, int fs, double width, const UITheme::Color& color, TextAlign align) {
    auto l = label(std::move(text), fs, color, align, false);
    l->set_autowrap(true);
    l->set_custom_minimum_size({float(width), 0.0f});
    return l;
}

std::unique_ptr<Control> spacer(double h, double w) {
    auto c = std::make_unique<Control>();
    c->set_custom_minimum_size({float(w), float(h)});
    c->mouse_filter = MouseFilter::IGNORE;
    return c;
}

// Measures by grapheme, so a letter and its combining marks count as one. The loop adds a gap
// after every character and the return takes the last one back: three characters have two gaps.
double spaced_width(const Font& font, std::string_view text, double fs, double spacing) {
    double sum = 0.0;
    for (std::string_view ch : unicode::graphemes(text)) sum += font.width(ch, fs) + spacing;
    return sum - spacing;
}

void draw_spaced(Canvas& canvas, const std::shared_ptr<const Font>& font, double center_x, double y,
                 std::string_view text, double fs, double spacing, const Color& color) {
    if (!font) return;
    double pen = center_x - spaced_width(*font, text, fs, spacing) * 0.5;
    for (std::string_view ch : unicode::graphemes(text)) {
        canvas.draw_text(font, {float(pen), float(y)}, ch, float(fs), color);
        // Must advance exactly as spaced_width() measures, or the text drifts off centre.
        pen += font->width(ch, fs) + spacing;
    }
}

// At size 30 a text 400 wide with 300 available gives floor(22.5) = 22. At the minimum size the
// text may still be wider than the space.
int fitted_size(const Font& font, std::string_view text, double available, int fs) {
    double w = font.width(text, fs);
    if (w <= available || w <= 0.0) return fs;
    return std::max(MIN_FONT_SIZE, int(std::floor(double(fs) * available / w)));
}

// Measures the content at its natural size, then scales it. A 500 by 400 content in a 1000 by 600
// area with margin 0.96 allows 1.92 across and 1.44 down, so the scale is 1.44 and about 12 units
// stay free above and below.
double fit(Control& content, const Rect2& area, double max_scale, double margin) {
    // Scale and size left from an earlier fit are cleared before measuring, so repeated calls
    // start from the same state.
    content.set_scale({1.0f, 1.0f});
    content.set_size({0.0f, 0.0f});
    glm::vec2 ms = content.get_combined_minimum_size();
    content.set_size(ms);
    // Raising the minimum size to 1 avoids a division by zero for empty content.
    double s = std::min({double(area.size.x) * margin / std::max(double(ms.x), 1.0),
                         double(area.size.y) * margin / std::max(double(ms.y), 1.0), max_scale});
    content.set_scale(glm::vec2(float(s)));
    content.set_position(area.pos + (area.size - ms * float(s)) * 0.5f);
    return s;
}

Rect2 safe_area(glm::dvec2 vp, const std::optional<UILayout::Insets>& override) {
    UILayout::Insets in = UILayout::safe_insets(vp, override);
    return Rect2(float(in.left), float(in.top), float(vp.x - in.left - in.right), float(vp.y - in.top - in.bottom));
}

// Shapes are given in units of the icon size around its centre, with y growing downwards; P()
// turns them into canvas positions. An icon of size 100 puts the point (0.2, -0.3) at 20 right and
// 30 up.
void draw_glyph(Canvas& canvas, std::string_view g, glm::vec2 c, float s, const Color& col) {
    // Strokes scale with the icon but stay at least 2 wide: size 20 would give 1.8.
    const float w = std::max(2.0f, 0.09f * s);
    auto P = [&](float x, float y) { return c + glm::vec2(x, y) * s; };
    auto disc = [&](float x, float y, float r, Color k) { canvas.draw_disc(P(x, y), r * s, k); };
    auto half_disc = [&](float x, float y, float r, Color k) {
        std::vector<glm::vec2> pts;
        for (int i = 0; i <= 12; ++i) {
            // Thirteen points from 180 to 360 degrees trace the upper half, since y grows
            // downwards; the polygon closes along the flat lower edge.
            float a = (180.0f + 15.0f * float(i)) * PI / 180.0f;
            pts.push_back(P(x + r * std::cos(a), y + r * std::sin(a)));
        }
        canvas.draw_polygon(std::move(pts), k);
    };
    auto poly = [&](std::initializer_list<glm::vec2> pts, Color k) {
        std::vector<glm::vec2> v;
        for (glm::vec2 p : pts) v.push_back(P(p.x, p.y));
        canvas.draw_polygon(std::move(v), k);
    };
    auto line = [&](std::initializer_list<glm::vec2> pts, float width) {
        std::vector<glm::vec2> v;
        for (glm::vec2 p : pts) v.push_back(P(p.x, p.y));
        canvas.draw_polyline(std::move(v), col, width);
    };
    auto rect = [&](float x, float y, float rw, float rh) { poly({{x, y}, {x + rw, y}, {x + rw, y + rh}, {x, y + rh}}, col); };
    auto arc = [&](float x, float y, float r, float a0, float a1, int segs, float width) {
        canvas.draw_arc(P(x, y), r * s, a0, a1, segs, col, width);
    };
    if (g == "person") {
        disc(0, -0.22f, 0.2f, col);
        half_disc(0, 0.42f, 0.36f, col);
    } else if (g == "people") {
        disc(-0.22f, -0.2f, 0.16f, col);
        half_disc(-0.22f, 0.36f, 0.28f, col);
        // The second figure is fainter, so the two stay distinct where they overlap.
        Color second = col.times_alpha(0.75f);
        disc(0.24f, -0.12f, 0.14f, second);
        half_disc(0.24f, 0.4f, 0.25f, second);
    } else if (g == "globe") {
        canvas.draw_circle(c, 0.42f * s, 40, col, w);
        line({{-0.42f, 0}, {0.42f, 0}}, 0.7f * w);
        line({{0, -0.42f}, {0, 0.42f}}, 0.7f * w);
        std::vector<glm::vec2> e;
        for (int i = 0; i < 24; ++i) {
            float a = 2.0f * PI * float(i) / 24.0f;
            e.push_back(P(0.2f * std::cos(a), 0.42f * std::sin(a)));
        }
        canvas.draw_polyline(std::move(e), col, 0.7f * w, true);
    } else if (g == "trophy") {
        poly({{-0.26f, -0.38f}, {0.26f, -0.38f}, {0.2f, -0.02f}, {0.08f, 0.12f}, {-0.08f, 0.12f}, {-0.2f, -0.02f}}, col);
        // The handles are half circles that bulge outwards: 90 to 270 degrees on the left, -90 to
        // 90 on the right.
        arc(-0.27f, -0.22f, 0.12f, 0.5f * PI, 1.5f * PI, 10, w);
        arc(0.27f, -0.22f, 0.12f, -0.5f * PI, 0.5f * PI, 10, w);
        rect(-0.05f, 0.12f, 0.1f, 0.14f);
        rect(-0.2f, 0.26f, 0.4f, 0.1f);
    } else if (g == "gear") {
        disc(0, 0, 0.33f, col);
        for (int t = 0; t < 8; ++t) {
            float a = float(t) * PI / 4.0f;
            auto at = [&](float ang, float r) { return glm::vec2(r * std::cos(ang), r * std::sin(ang)); };
            // The teeth start at 0.3, inside the disc of 0.33, so no gap shows at their roots.
            poly({at(a - 0.16f, 0.3f), at(a - 0.11f, 0.45f), at(a + 0.11f, 0.45f), at(a + 0.16f, 0.3f)}, col);
        }
        // The hub is painted over in a fixed dark colour rather than cut out, so it does not
        // follow col.
        disc(0, 0, 0.14f, Color(0.03f, 0.1f, 0.2f, 0.95f));
    } else if (g == "door") {
        line({{-0.05f, -0.38f}, {-0.34f, -0.38f}, {-0.34f, 0.38f}, {-0.05f, 0.38f}}, w);
        line({{-0.05f, 0}, {0.36f, 0}}, w);
        line({{0.16f, -0.16f}, {0.36f, 0}, {0.16f, 0.16f}}, w);
    } else if (g == "menu") {
        for (float y : {-0.26f, 0.0f, 0.26f}) line({{-0.32f, y}, {0.32f, y}}, 1.3f * w);
    } else if (g == "play") {
        poly({{-0.22f, -0.34f}, {0.36f, 0}, {-0.22f, 0.34f}}, col);
    } else if (g == "retry") {
        // The arc runs from -54 to 270 degrees; the arrowhead fills the opening at the upper
        // right.
        arc(0, 0, 0.32f, -0.3f * PI, 1.5f * PI, 24, w);
        poly({{0.12f, -0.46f}, {0.44f, -0.28f}, {0.1f, -0.12f}}, col);
    } else if (g == "home") {
        poly({{0, -0.4f}, {0.42f, 0}, {0.3f, 0}, {0.3f, 0.36f}, {-0.3f, 0.36f}, {-0.3f, 0}, {-0.42f, 0}}, col);
    } else if (g == "exit") {
        // The arc leaves 54 degrees open, centred on the top, where the upright stroke passes
        // through.
        arc(0, 0, 0.32f, -0.35f * PI, 1.35f * PI, 24, 1.4f * w);
        line({{0, -0.43f}, {0, 0}}, 1.4f * w);
    } else if (g == "back") {
        line({{0.14f, -0.34f}, {-0.2f, 0}, {0.14f, 0.34f}}, 1.4f * w);
    } else if (g == "check") {
        line({{-0.3f, 0}, {-0.08f, 0.24f}, {0.32f, -0.24f}}, 1.4f * w);
    } else if (g == "lock") {
        rect(-0.26f, -0.04f, 0.52f, 0.4f);
        arc(0, -0.04f, 0.17f, PI, 2.0f * PI, 12, w);
    }
}

// The language link lasts as long as the returned connection is kept, so the caller has to hold
// it.
Connection connect_interface(Gui& gui) {
    gui.set_translator([](std::string_view key) { return TranslationService::tr(key); });
    gui.set_default_font(UITheme::stack());
    gui.set_tooltip_drawer([](Canvas& canvas, const std::string& text, glm::vec2 pos) {
        auto f = UITheme::stack();
        const float fs = 18.0f, pad = 8.0f;
        float w = float(f->width(text, fs)), h = float(f->height(fs));
        canvas.draw_box(Rect2(pos, {w + 2 * pad, h + 2 * pad}),
                        UITheme::rounded_box(UITheme::PANEL_BG, 8, UITheme::with_alpha(UITheme::NAVY_LIGHT, 0.9), 1));
        // Text is placed by its baseline, so the ascent is added to the padding to keep the glyphs
        // inside the box.
        canvas.draw_text(f, pos + glm::vec2(pad, pad + float(f->ascent(fs))), text, fs, UITheme::CREAM);
    });
    Gui* g = &gui;
    SceneTree* tree = &gui.tree();
    return TranslationService::notifier().language_changed.connect([g, tree] {
        // The Gui is used only while it is still the tree's current one. The tree pointer itself
        // is read on each change, so the link must end before the tree does.
        if (Gui::of(tree) == g) g->notify_language_changed();
    });
}

}  // namespace velk::UIKit
