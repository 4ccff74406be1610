/*
 * Runs one timed notice and draws outlined text that shrinks or wraps to fit. show_text restarts
 * the clock, advance turns the age into alpha and clears the text at the end, and _draw hands both
 * to draw_plain. An empty text is the idle state, in which advance and _draw do nothing.
 * draw_plain and fit are static and keep no state, so other controls can draw in the same style;
 * _fit records the strip's last drawn result for text_rect.
 */
#include "game/hud/message_strip.h"

#include <algorithm>
#include <cmath>

#include "engine/text/font.h"
#include "engine/text/text_layout.h"
#include "game/ui/ui_theme.h"

namespace velk {
namespace {

TextLayout wrap_block(const Font& font, std::string_view text, double width, int fs) {
    TextLayoutOptions o;
    o.width = width;
    o.wrap = true;
    o.max_lines = MessageStrip::MAX_LINES;
    o.ellipsis = true;
    o.align = TextAlign::CENTER;
    return layout_text(font, text, fs, o);
}

}  // namespace

MessageStrip::MessageStrip() : Control("MessageStrip") {
    mouse_filter = MouseFilter::IGNORE;
    set_process(false);
}

Color MessageStrip::color_of(Kind k) {
    switch (k) {
        case Kind::FOUL: return Color(1.0f, 0.52f, 0.4f);
        case Kind::WIN: return UITheme::GOLD;
        default: return UITheme::CREAM;
    }
}

void MessageStrip::show_text(std::string t, Kind k) {
    text = std::move(t);
    kind = k;
    font = UITheme::pick(text);
    _age = 0.0;
    // Starts invisible; the first advance begins the fade-in.
    alpha = 0.0;
    set_process(true);
    queue_redraw();
}

void MessageStrip::clear() {
    text.clear();
    alpha = 0.0;
    set_process(false);
    queue_redraw();
}

void MessageStrip::_process(double delta) { advance(delta); }

void MessageStrip::advance(double dt) {
    if (text.empty()) return;
    _age += dt;
    double a = 1.0;
    if (_age < FADE_IN)
        a = _age / FADE_IN;
    else if (_age > HOLD)
        a = 1.0 - (_age - HOLD) / FADE_OUT;
    alpha = std::clamp(a, 0.0, 1.0);
    // The small tolerance lets summed frame times that land a hair short of 4.2 still end the
    // notice in this step.
    if (_age >= HOLD + FADE_OUT - 1e-9) {
        text.clear();
        alpha = 0.0;
        set_process(false);
    }
    queue_redraw();
}

MessageStrip::Fit MessageStrip::fit(const Font& font, std::string_view text, double max_w, int base) {
    Fit f;
    f.fs = base;
    TextSize m = font.measure(text, base);
    if (m.width > max_w) {
        // Shrinks in proportion to the overflow, but not below 0.8 of the base or 10 px; wrapping
        // comes only after that. With base 40 and room for 300, a width of 360 gives size 33 on
        // one line, while 400 would need 30, is held at 32 and wraps.
        f.fs = std::max(10, std::max(int(WRAP_MIN_SCALE * base), int(base * max_w / m.width)));
        m = font.measure(text, f.fs);
        f.wrapped = m.width > max_w;
    }
    if (f.wrapped) {
        const TextLayout l = wrap_block(font, text, max_w, f.fs);
        const double lh = font.height(f.fs);
        // The count is recovered from the block's height; the lower bound on the line height
        // avoids a division by zero.
        f.lines = std::max(1, int(std::lround(l.height / std::max(lh, 1e-6))));
        f.size = {float(l.width), float(l.height)};
    } else {
        f.lines = 1;
        f.size = {float(m.width), float(m.height)};
    }
    return f;
}

MessageStrip::Fit MessageStrip::draw_plain(Canvas& canvas, const std::shared_ptr<Font>& font, std::string_view text,
                                           const Rect2& rect, int base, Color color, double alpha) {
    const Fit f = fit(*font, text, rect.size.x, base);
    Color c = color;
    c.a = float(c.a * alpha);
    const float fs = float(f.fs);
    const float ol = float(std::max(3, int(OUTLINE_OF_FONT * fs)));
    const glm::vec2 sh(0.04f * fs, 0.08f * fs);
    const Color none(0, 0, 0, 0);
    const Color shadow_far(0, 0, 0, float(0.22 * alpha));
    const Color shadow_near(0, 0, 0, float(0.35 * alpha));
    Color outline = OUTLINE_COLOR;
    outline.a = float(alpha);
    const float far_w = std::floor(1.7f * ol);
    const float cy = rect.pos.y + rect.size.y * 0.5f;

    // Painted back to front: wide faint shadow, tighter shadow, outline, then the fill, which must
    // come last to stay uncovered. The first three have a transparent fill and the last has no
    // outline.
    auto layers = [&](auto&& draw_one) {
        draw_one(sh, none, far_w, shadow_far);
        draw_one(0.6f * sh, none, ol, shadow_near);
        draw_one(glm::vec2(0.0f), none, ol, outline);
        draw_one(glm::vec2(0.0f), c, 0.0f, none);
    };
    if (!f.wrapped) {
        const TextSize m = font->measure(text, fs);
        // The pen sits 0.3 of the text height below the middle, so that the letters look centred
        // around it.
        const glm::vec2 pen(rect.pos.x + (rect.size.x - float(m.width)) * 0.5f, cy + 0.3f * float(m.height));
        auto shaped = font->shape(text);
        layers([&](glm::vec2 off, Color fill, float w, Color oc) {
            canvas.draw_shaped(font, pen + off, shaped, fs, fill, w, oc);
        });
    } else {
        const TextLayout l = wrap_block(*font, text, rect.size.x, f.fs);
        if (l.lines.empty()) return f;
        const float top = cy - float(l.height) * 0.5f;
        const float first = top + float(font->ascent(fs));
        // Each layer covers all lines before the next begins, so one line's shadow or outline
        // cannot paint over its neighbour's fill.
        layers([&](glm::vec2 off, Color fill, float w, Color oc) {
            for (const auto& line : l.lines) {
                const glm::vec2 pen(rect.pos.x + float(line.x), first + float(line.baseline - l.lines[0].baseline));
                canvas.draw_shaped(font, pen + off, line.shaped, fs, fill, w, oc);
            }
        });
    }
    return f;
}

// Relies on the fit stored by the last _draw, so after a new text it holds the old size until the
// strip is drawn again.
Rect2 MessageStrip::text_rect() const {
    if (text.empty()) return {};
    const glm::vec2 s = size();
    return Rect2((s.x - _fit.size.x) * 0.5f, (s.y - _fit.size.y) * 0.5f, _fit.size.x, _fit.size.y);
}

void MessageStrip::_draw(Canvas& canvas) {
    if (text.empty() || alpha <= 0.003 || size().x < 8.0f) return;
    // Covers a text that was assigned directly, without show_text choosing a font.
    if (!font) font = UITheme::pick(text);
    const int base = font_px > 0.0 ? std::max(11, int(font_px)) : std::max(11, int(0.62 * size().y));
    _fit = draw_plain(canvas, font, text, Rect2(glm::vec2(0.0f), size()), base, color_of(kind), alpha);
}

}  // namespace velk
