/*
 * Draws a push button by hand and turns pointer and keyboard input into one `pressed` signal. A
 * mouse release and the ui_accept action both end in activate(), which plays the sound, marks a
 * toggle as selected and emits. Setters and input handlers change flags such as `_down`, `_hover`
 * and `_disabled` and queue a redraw; _draw() then works out the look from them, with the palette
 * from colors(). A button with a subtitle leaves its text to draw_card().
 */
#include "game/flow/flow_button.h"

#include <algorithm>
#include <cmath>

#include "engine/text/text_layout.h"
#include "game/flow/ui_kit.h"

namespace velk {

namespace {

const Color OUTLINE(0.01f, 0.05f, 0.12f, 0.85f);

Color scaled(Color c, float k) { return {c.r * k, c.g * k, c.b * k, c.a}; }
// Moves each channel the fraction k of its way to white: 0.31 with k = 0.12 gives about 0.39.
// Alpha stays.
Color lightened(Color c, float k) { return {c.r + (1 - c.r) * k, c.g + (1 - c.g) * k, c.b + (1 - c.b) * k, c.a}; }

}  // namespace

FlowButton::FlowButton() {
    set_focus_mode(FocusMode::ALL);
    cursor_shape = CursorShape::POINTING_HAND;
    set_custom_minimum_size({160.0f, FLOW_BTN_MIN});
}

void FlowButton::set_text_key(std::string k) {
    _text_key = std::move(k);
    queue_redraw();
}
void FlowButton::set_subtitle_key(std::string k) {
    _subtitle_key = std::move(k);
    queue_redraw();
}
void FlowButton::set_badge_key(std::string k) {
    _badge_key = std::move(k);
    queue_redraw();
}
void FlowButton::set_kind(Kind k) {
    _kind = k;
    queue_redraw();
}
void FlowButton::set_selected(bool on) {
    _selected = on;
    queue_redraw();
}

void FlowButton::set_disabled(bool on) {
    _disabled = on;
    if (on) {
        // _gui_input() ignores events while disabled, so a press under way would never see its
        // release; it is dropped here.
        _down = false;
        set_focus_mode(FocusMode::NONE);  // gives the focus up
        cursor_shape = CursorShape::ARROW;
    } else {
        set_focus_mode(FocusMode::ALL);
        cursor_shape = CursorShape::POINTING_HAND;
    }
    queue_redraw();
}

void FlowButton::activate() {
    if (_disabled) return;
    UIKit::play(sound_kind);
    // A press only ever selects; clearing the selection, for instance on the other buttons of a
    // group, is left to callers of set_selected(). It is set before the signal, so handlers run
    // with it in place.
    if (toggle) set_selected(true);
    pressed.emit();
}

FlowButton::Colors FlowButton::colors() const {
    Colors c;
    // Tested first, so a disabled button looks the same whatever its kind, hover or press state.
    if (_disabled) return {Color(0.16f, 0.22f, 0.32f, 0.85f), Color(0.32f, 0.4f, 0.52f), Color(0.62f, 0.68f, 0.78f)};
    switch (_kind) {
        case Kind::GREEN:
            c = {Color(0.1f, 0.52f, 0.24f), Color(0.52f, 0.96f, 0.62f), Color(0.96f, 1.0f, 0.96f)};
            break;
        case Kind::RED:
            c = {Color(0.72f, 0.13f, 0.15f), Color(1.0f, 0.52f, 0.46f), Color(1.0f, 0.96f, 0.94f)};
            break;
        case Kind::GOLD:
            c = {Color(0.96f, 0.72f, 0.16f), Color(1.0f, 0.92f, 0.55f), UITheme::NAVY_DARK};
            break;
        case Kind::GHOST:
            c = {Color(0.05f, 0.13f, 0.27f, 0.8f), Color(0.3f, 0.46f, 0.72f), UITheme::CREAM};
            break;
        // Kind::BLUE has no case of its own and lands here.
        default:
            c = {Color(0.1f, 0.31f, 0.64f), Color(0.46f, 0.68f, 1.0f), Color(0.96f, 0.98f, 1.0f)};
            break;
    }
    // A press wins over hover, and only the face changes: GREEN's 0.52 green channel drops to
    // 0.416 while held.
    if (_down)
        c.face = scaled(c.face, 0.8f);
    else if (_hover)
        c.face = lightened(c.face, 0.12f);
    return c;
}

void FlowButton::_gui_input(const InputEvent& ev) {
    if (_disabled) return;
    if (auto* b = std::get_if<MouseButtonEvent>(&ev); b && b->button == MouseButton::LEFT) {
        if (b->pressed) {
            _down = true;
            grab_focus();
        } else {
            // A click counts only if the press began on this button and the release falls inside
            // it. The redraw and accept_event() below still use the button after activate(), so a
            // `pressed` handler must not delete it on the spot.
            bool was = _down;
            _down = false;
            glm::vec2 p(b->position.x, b->position.y);
            if (was && Rect2({0, 0}, size()).has_point(p)) activate();
        }
        queue_redraw();
        accept_event();
        return;
    }
    if (auto* k = std::get_if<KeyEvent>(&ev); k && k->echo) return;  // held keys do not repeat it
    if (is_action_pressed(ev, "ui_accept")) {
        activate();
        accept_event();
    }
}

void FlowButton::_notification(ControlNote what) {
    if (what == ControlNote::MOUSE_ENTER) {
        _hover = true;
        queue_redraw();
    } else if (what == ControlNote::MOUSE_EXIT) {
        // Leaving cancels a press, even if the pointer comes back before the release.
        _hover = false;
        _down = false;
        queue_redraw();
    }
}

void FlowButton::_draw(Canvas& canvas) {
    const float w = size().x, h = size().y;
    const Colors col = colors();
    const float rad = std::min(0.24f * h, 26.0f);
    // The lower edge that makes the button look raised. At h = 66 it is 3.96, leaving a body 62.04
    // high; when held it is 0, so the body fills the full height and its centred text sinks by
    // about 2.
    const float depth = _down ? 0.0f : std::max(2.0f, 0.06f * h);
    const Rect2 body(0, 0, w, h - depth);
    const float bh = body.size.y;
    if (depth > 0.0f) canvas.draw_box(Rect2(0, depth, w, h - depth), UITheme::rounded_box(scaled(col.face, 0.55f), rad));
    if (toggle && _selected)
        canvas.draw_box(body, UITheme::rounded_box(col.face, rad, UITheme::GOLD, 3.0));
    else
        canvas.draw_box(body, UITheme::rounded_box(col.face, rad, col.edge.with_alpha(0.85f), 2.0));
    if (!_disabled && h > 30.0f)
        canvas.draw_box(Rect2(0.08f * h, 0.06f * h, w - 0.16f * h, 0.42f * bh),
                        UITheme::rounded_box(Color(1, 1, 1, 0.07f), 0.8 * rad));

    auto font = UITheme::stack();
    const std::string title = tr(_text_key), subtitle = tr(_subtitle_key), badge = tr(_badge_key);
    // Puts the glyph above the title on tall buttons: 100 x 60 qualifies, 200 x 66 does not.
    const bool vertical = !glyph.empty() && h > 0.5f * w && subtitle.empty();
    const float pad = 0.16f * h;
    float ax = pad, aw = w - 2 * pad;
    const float cy = bh * 0.5f;
    if (!glyph.empty()) {
        if (vertical) {
            UIKit::draw_glyph(canvas, glyph, {w / 2, 0.34f * bh}, 0.46f * bh, col.text);
        } else {
            // The glyph sits on the left and the title gets the rest. For 200 x 66 unpressed, pad
            // is 10.56 and gs about 32.3, so the text starts near 47 and has about 142 to fit in.
            float gs = std::min(0.52f * bh, 0.25f * w);
            UIKit::draw_glyph(canvas, glyph, {pad + gs / 2, cy}, gs, col.text);
            ax = 1.4f * pad + gs;
            aw = w - pad - ax;
        }
    }
    if (toggle && _selected && !subtitle.empty() && glyph.empty())
        UIKit::draw_glyph(canvas, "check", {w - pad - 0.1f * h, pad + 0.1f * h}, 0.22f * h, UITheme::GOLD);
    // Returns early, so draw_card() also has to draw the focus ring.
    if (!subtitle.empty()) {
        draw_card(canvas, Rect2(ax, 0, aw, bh), col, rad);
        return;
    }
    // `base` below is the text's baseline, not its top; a badge lifts it to make room for the
    // second line.
    int fs = UIKit::fitted_size(*font, title, aw, font_size);
    TextSize m = font->measure(title, fs);
    float base;
    if (vertical)
        base = 0.8f * bh;
    else if (!badge.empty())
        base = cy - 0.05f * float(fs);
    else
        base = cy + 0.3f * float(m.height) - 0.04f * float(fs);
    float tx = ax + (aw - float(m.width)) * 0.5f;
    // A sixth of the font size but at least 2: size 28 gives 4, size 10 gives 2. GOLD goes
    // without.
    float outline = _kind == Kind::GOLD ? 0.0f : float(std::max(2, fs / 6));
    canvas.draw_text(font, {tx, base}, title, float(fs), col.text, outline, OUTLINE);
    if (!badge.empty()) {
        int bfs = UIKit::fitted_size(*font, badge, aw, std::max(10, int(0.55 * font_size)));
        float bw = float(font->width(badge, bfs));
        canvas.draw_text(font, {ax + (aw - bw) * 0.5f, base + 1.15f * float(bfs)}, badge, float(bfs),
                         UITheme::with_alpha(UITheme::GOLD, 0.9));
    }
    if (has_focus())
        canvas.draw_box(Rect2(-4, -4, w + 8, h + 8), UITheme::rounded_box(UITheme::TRANSPARENT, rad + 4, UITheme::GOLD, 3));
}

void FlowButton::draw_card(Canvas& canvas, const Rect2& r, const Colors& col, float rad) {
    auto font = UITheme::stack();
    const std::string title = tr(_text_key), subtitle = tr(_subtitle_key);
    int fs = UIKit::fitted_size(*font, title, r.size.x, font_size);
    int sfs = std::max(10, int(0.6 * font_size));
    const float ty = r.pos.y + 0.3f * r.size.y;
    float tw = float(font->width(title, fs));
    canvas.draw_text(font, {r.pos.x + (r.size.x - tw) * 0.5f, ty}, title, float(fs), col.text,
                     float(std::max(2, fs / 6)), OUTLINE);
    TextLayoutOptions o;
    o.width = r.size.x;
    o.wrap = true;
    o.align = TextAlign::CENTER;
    TextLayout l = layout_text(*font, subtitle, sfs, o);
    // Shrinks the subtitle one size at a time until it fills at most 58 % of the card's height or
    // reaches the minimum size. The line limit is applied only afterwards; set earlier, it would
    // cap the height measured here.
    while (l.height > 0.58 * r.size.y && sfs > UIKit::MIN_FONT_SIZE) {
        --sfs;
        l = layout_text(*font, subtitle, sfs, o);
    }
    // At most four lines; a longer text ends its fourth with an ellipsis.
    o.max_lines = 4;
    o.ellipsis = true;
    l = layout_text(*font, subtitle, sfs, o);
    if (!l.lines.empty()) {
        // Moves the whole block so that its first baseline lies 1.55 font sizes below the title's,
        // 24.8 at size 16.
        float shift = ty + 1.55f * float(sfs) - float(l.lines.front().baseline);
        for (const TextLine& line : l.lines)
            canvas.draw_shaped(font, {r.pos.x + float(line.x), shift + float(line.baseline)}, line.shaped, float(sfs),
                               col.text.with_alpha(col.text.a * 0.82f));
    }
    const float w = size().x, h = size().y;
    (void)rad;
    if (has_focus())
        canvas.draw_box(Rect2(-4, -4, w + 8, h + 8), UITheme::rounded_box(UITheme::TRANSPARENT, 28, UITheme::GOLD, 3));
}

}  // namespace velk
