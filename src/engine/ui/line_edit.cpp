/*
 * Turns key presses, clicks and pastes into edits of one UTF-8 string and a byte caret, then draws
 * both. Edits from the keyboard, the clipboard and the length limit end in set_and_emit, which
 * stores the text and the caret before it signals a change, while set_text stores silently. Text
 * coming in is cleaned first and cut second, so dropped characters use up none of the limit. Caret
 * steps and deletions look up grapheme cluster boundaries afresh in the current string. Drawing
 * and caret placement measure the same font, and without one only the box, and the caret when
 * focused, is drawn.
 */
#include "engine/ui/line_edit.h"

#include <algorithm>
#include <cmath>

#include "engine/text/unicode_text.h"
#include "engine/ui/gui.h"

namespace velk {

std::string clean_field_text(std::string_view text) {
    std::string out;
    for (const unicode::DecodedChar& d : unicode::decode(text)) {
        // A bad byte decodes to U+FFFD taking one byte; a real U+FFFD takes three.
        if (d.cp == unicode::REPLACEMENT && d.length != 3) continue;
        // Dropped, not replaced by a space: "a", a line feed and "b" become "ab".
        if (unicode::is_control(d.cp) || d.cp == 0x7F || d.cp == '\n' || d.cp == '\r' || d.cp == '\t') continue;
        unicode::append_utf8(out, d.cp);
    }
    return out;
}

// Adds whole clusters while their code points still fit. For "e" + U+0301 + "x" a limit of 1 gives
// an empty string, since the first cluster alone has two characters; a limit of 2 keeps the
// accented letter and 3 keeps everything.
std::string cut_to_length(std::string_view text, int max_chars) {
    if (max_chars <= 0) return std::string(text);
    std::vector<std::uint32_t> bounds = unicode::grapheme_bounds(text);
    std::size_t keep = 0;
    int chars = 0;
    // Neighbouring bounds enclose one cluster. Writing i + 1 < size, not i < size - 1, keeps an
    // empty list from wrapping the unsigned size.
    for (std::size_t i = 0; i + 1 < bounds.size(); ++i) {
        std::string_view cluster = text.substr(bounds[i], bounds[i + 1] - bounds[i]);
        int n = int(unicode::decode(cluster).size());
        if (chars + n > max_chars) break;
        chars += n;
        keep = bounds[i + 1];
    }
    return std::string(text.substr(0, keep));
}

namespace {

int char_count(std::string_view s) { return int(unicode::decode(s).size()); }

// The last boundary strictly before `at`, or 0 when there is none, so stepping back from the start
// stays there.
std::size_t prev_bound(std::string_view s, std::size_t at) {
    std::size_t best = 0;
    for (std::uint32_t b : unicode::grapheme_bounds(s))
        if (b < at) best = b;
    return best;
}

// The first boundary strictly after `at`; at the end of the text it stays at the end.
std::size_t next_bound(std::string_view s, std::size_t at) {
    for (std::uint32_t b : unicode::grapheme_bounds(s))
        if (b > at) return b;
    return s.size();
}

}  // namespace

LineEdit::LineEdit() {
    set_focus_mode(FocusMode::ALL);
    cursor_shape = CursorShape::IBEAM;
    style.fill = Color(0.01f, 0.05f, 0.12f, 0.85f);
    style.border = Color(0.09f, 0.235f, 0.44f, 0.9f);
    style.border_width = 2;
    style.corner_radius = 10;
    // Copied once the shared values are set, so the two styles differ only in the border colour.
    // Later changes to style do not reach focus_style.
    focus_style = style;
    focus_style.border = Color(1.0f, 0.788f, 0.235f, 1.0f);
}

// The minimum height comes from the font, so it is worked out again here. A null font returns the
// field to the Gui's default.
void LineEdit::set_font(std::shared_ptr<const Font> f) {
    _font = std::move(f);
    update_minimum_size();
    queue_redraw();
}

// Null when the field has no font of its own and is in no Gui, so callers must check the result.
std::shared_ptr<const Font> LineEdit::font() const {
    if (_font) return _font;
    Gui* g = gui();
    return g ? g->default_font() : nullptr;
}

void LineEdit::set_text(std::string_view text) {
    _text = cut_to_length(clean_field_text(text), _max);
    _caret = _text.size();
    queue_redraw();
}

void LineEdit::set_placeholder(std::string key) {
    _placeholder = std::move(key);
    queue_redraw();
}

void LineEdit::set_secret(bool on) {
    _secret = on;
    queue_redraw();
}

// Negative limits become 0, meaning no limit. A tighter limit shortens the present text and emits
// the change: "abcdef" with the caret at 5 and a new limit of 3 becomes "abc" with the caret at 3.
void LineEdit::set_max_length(int n) {
    _max = std::max(n, 0);
    std::string cut = cut_to_length(_text, _max);
    if (cut != _text) set_and_emit(cut, std::min(_caret, cut.size()));
}

void LineEdit::set_caret(std::size_t at) {
    at = std::min(at, _text.size());
    // Onto the cluster boundary at or before it.
    std::size_t b = 0;
    for (std::uint32_t g : unicode::grapheme_bounds(_text))
        if (g <= at) b = g;
    _caret = b;
    queue_redraw();
}

// Compares before the move, because _text is overwritten next. The signal goes out last, so a
// handler reads the new text and caret, and it may call set_text without setting off another
// signal.
void LineEdit::set_and_emit(std::string text, std::size_t caret) {
    bool differs = text != _text;
    _text = std::move(text);
    _caret = std::min(caret, _text.size());
    queue_redraw();
    if (differs) text_changed.emit(_text);
}

void LineEdit::insert_text(std::string_view raw) {
    std::string add = clean_field_text(raw);
    if (add.empty()) return;
    if (_max > 0) {
        int room = _max - char_count(_text);
        // Needed before the cut: cut_to_length takes 0 as no limit and would let the whole
        // insertion through a full field. With a limit of 5 and "abc" present, room is 2 and
        // "defg" goes in as "de".
        if (room <= 0) return;
        add = cut_to_length(add, room);
    }
    // The cut can leave nothing when the first cluster has more characters than there is room for.
    if (add.empty()) return;
    std::string t = _text.substr(0, _caret) + add + _text.substr(_caret);
    // A mark typed after a letter joins its cluster: the caret moves past it.
    set_and_emit(std::move(t), _caret + add.size());
}

std::string LineEdit::shown_text() const {
    if (_text.empty()) return tr(_placeholder);
    if (!_secret) return _text;
    std::string out;
    std::size_t n = unicode::graphemes(_text).size();
    for (std::size_t i = 0; i < n; ++i) out += BULLET;
    return out;
}

// Measures the part before the caret in the form shown_text draws it, bullets included; if the two
// differed, the caret would drift from the glyphs. An empty field keeps the caret at the left
// padding, whatever the placeholder's width.
float LineEdit::caret_x() const {
    auto f = font();
    if (!f || _text.empty()) return padding;
    if (_secret) {
        std::size_t n = unicode::graphemes(std::string_view(_text).substr(0, _caret)).size();
        std::string b;
        for (std::size_t i = 0; i < n; ++i) b += BULLET;
        return padding + float(f->width(b, font_size));
    }
    return padding + float(f->width(std::string_view(_text).substr(0, _caret), font_size));
}

void LineEdit::_gui_input(const InputEvent& ev) {
    if (auto* b = std::get_if<MouseButtonEvent>(&ev)) {
        if (b->button == MouseButton::LEFT && b->pressed) {
            grab_focus();
            // The caret goes to the cluster boundary nearest the click.
            if (auto f = font(); f && !_secret) {
                std::size_t best = 0;
                float best_d = 1e9f;
                for (std::uint32_t g : unicode::grapheme_bounds(_text)) {
                    // With padding 10 and two letters 10 wide, the boundaries lie at 10, 20 and
                    // 30; a click at 24 is 4 from the middle one, so the caret goes between the
                    // letters. On a tie the earlier boundary stays.
                    float x = padding + float(f->width(std::string_view(_text).substr(0, g), font_size));
                    if (std::fabs(x - b->position.x) < best_d) {
                        best_d = std::fabs(x - b->position.x);
                        best = g;
                    }
                }
                _caret = best;
            } else {
                _caret = _text.size();
            }
            if (Gui* g = gui()) g->request_text_input(true, get_global_rect());
            queue_redraw();
            accept_event();
        }
        return;
    }
    auto* k = std::get_if<KeyEvent>(&ev);
    if (!k || !k->pressed) return;
    if (k->keycode == Key::ENTER || k->keycode == Key::KP_ENTER) {
        // A held Enter submits once; its repeats are swallowed.
        if (k->echo) return accept_event();
        // Stopped before the signal: a handler may focus another field, which starts text input
        // again, and a later stop would end it.
        if (Gui* g = gui()) g->request_text_input(false);
        text_submitted.emit(_text);
        accept_event();
        return;
    }
    if (k->mods.ctrl && k->keycode == Key::V) {
        if (editable)
            if (Gui* g = gui()) insert_text(g->clipboard_text());
        accept_event();
        return;
    }
    switch (k->keycode) {
        case Key::BACKSPACE:
            if (editable && _caret > 0) {
                // Removes the whole cluster before the caret, so a letter and its combining mark
                // go together.
                std::size_t p = prev_bound(_text, _caret);
                set_and_emit(_text.substr(0, p) + _text.substr(_caret), p);
            }
            return accept_event();
        case Key::DELETE:
            if (editable && _caret < _text.size()) {
                std::size_t n = next_bound(_text, _caret);
                set_and_emit(_text.substr(0, _caret) + _text.substr(n), _caret);
            }
            return accept_event();
        case Key::LEFT:
            _caret = prev_bound(_text, _caret);
            queue_redraw();
            return accept_event();
        case Key::RIGHT:
            _caret = next_bound(_text, _caret);
            queue_redraw();
            return accept_event();
        case Key::HOME:
            _caret = 0;
            queue_redraw();
            return accept_event();
        case Key::END:
            _caret = _text.size();
            queue_redraw();
            return accept_event();
        default:
            break;
    }
    // Typed text: the character the press carries (control keys carry none).
    if (k->unicode != 0 && !k->mods.ctrl && !k->mods.meta) {
        if (editable) {
            std::string s;
            unicode::append_utf8(s, char32_t(k->unicode));
            insert_text(s);
        }
        accept_event();
    }
}

// The width does not depend on the text, so typing never resizes the field. With padding 10 and a
// font height of 27.3 the result is 40 by 38.
glm::vec2 LineEdit::_get_minimum_size() const {
    auto f = font();
    float h = f ? float(std::ceil(f->height(font_size))) : font_size;
    return {4 * padding, h + padding};
}

void LineEdit::_draw(Canvas& canvas) {
    canvas.draw_box(Rect2({0, 0}, size()), has_focus() ? focus_style : style);
    auto f = font();
    if (!f) return;
    std::string shown = shown_text();
    float asc = float(f->ascent(font_size)), desc = float(f->descent(font_size));
    // Centres ascent plus descent in the height: for a height of 38, ascent 22 and descent 6, the
    // baseline is at 5 + 22 = 27.
    float baseline = (size().y - (asc + desc)) * 0.5f + asc;
    canvas.push_clip(Rect2(padding * 0.5f, 0, size().x - padding, size().y));
    canvas.draw_text(f, {padding, baseline}, shown, font_size, _text.empty() ? placeholder_color : text_color);
    // Popped before the caret is drawn, so the text's clip does not cut the caret.
    canvas.pop_clip();
    if (has_focus()) {
        float x = caret_x();
        canvas.draw_line({x, baseline - asc}, {x, baseline + desc * 0.5f}, caret_color, 2.0f);
    }
}

void LineEdit::_notification(ControlNote what) {
    Gui* g = gui();
    if (what == ControlNote::FOCUS_ENTER && g) g->request_text_input(true, get_global_rect());
    if (what == ControlNote::FOCUS_EXIT && g) g->request_text_input(false);
    // The default font is found through the Gui, so the height may change once the field is in a
    // tree.
    if (what == ControlNote::ENTER_TREE) update_minimum_size();
}

}  // namespace velk
