/*
 * Two controls that only display: one lays out and draws text, the other a picture. Setters that
 * affect the measured size refresh the minimum size, while purely visual ones only queue a redraw.
 * Text is translated and laid out anew for every measurement and drawing, so both follow the
 * current font, language and width without a cache to invalidate.
 */
#include "engine/ui/label.h"

#include <algorithm>
#include <cmath>

#include "engine/ui/gui.h"

namespace velk {

// Ignoring the mouse lets a click on the text reach the control beneath, such as a button that
// holds the label.
Label::Label(std::string text) : _text(std::move(text)) { mouse_filter = MouseFilter::IGNORE; }

void Label::changed() {
    update_minimum_size();
    queue_redraw();
}

void Label::set_text(std::string text) {
    if (text == _text) return;
    _text = std::move(text);
    changed();
}

void Label::set_auto_translate(bool on) {
    if (on == _translate) return;
    _translate = on;
    changed();
}

std::string Label::displayed_text() const { return _translate ? tr(_text) : _text; }

void Label::set_font(std::shared_ptr<const Font> font) {
    _font = std::move(font);
    changed();
}

std::shared_ptr<const Font> Label::font() const {
    // The label's own font wins, then the interface's default. Outside an interface the result can
    // be null, which measuring and drawing treat as no text.
    if (_font) return _font;
    Gui* g = gui();
    return g ? g->default_font() : nullptr;
}

void Label::set_font_size(float size) {
    if (size == _size) return;
    _size = size;
    changed();
}

void Label::set_color(Color c) {
    _color = c;
    queue_redraw();
}

void Label::set_outline(float size, Color color) {
    // The outline is not part of the measured size, so a redraw is enough.
    _outline = size;
    _outline_color = color;
    queue_redraw();
}

void Label::set_align(TextAlign h, VAlign v) {
    _align = h;
    _valign = v;
    queue_redraw();
}

void Label::set_autowrap(bool on) {
    if (on == _wrap) return;
    _wrap = on;
    changed();
}

void Label::set_max_lines(int n) {
    if (n == _max_lines) return;
    // Negative limits become 0, which means no limit.
    _max_lines = std::max(n, 0);
    changed();
}

TextLayoutOptions Label::options(double width) const {
    TextLayoutOptions o;
    o.width = width;
    // Without a positive width there is nothing to wrap to, so the text is measured on its natural
    // lines.
    o.wrap = _wrap && width > 0.0;
    o.max_lines = _max_lines;
    o.ellipsis = _max_lines > 0;
    o.align = _align;
    return o;
}

TextLayout Label::layout() const {
    auto f = font();
    if (!f) return {};
    double w = std::max(size().x, custom_minimum_size().x);
    return layout_text(*f, displayed_text(), _size, options(w));
}

glm::vec2 Label::_get_minimum_size() const {
    auto f = font();
    if (!f) return {0, 0};
    if (_wrap) {
        // As wide as asked; as high as the text wrapped to that width.
        double w = std::max(size().x, custom_minimum_size().x);
        // No width is known before the first layout; the RESIZED notification measures again once
        // there is one.
        if (w <= 0.0) return {0, 0};
        TextLayout l = layout_text(*f, displayed_text(), _size, options(w));
        // A wrapped label demands no width, only the height that its present width leads to.
        // Rounding up keeps the last line whole: 38.2 becomes 39.
        return {0.0f, float(std::ceil(l.height))};
    }
    TextLayout l = layout_text(*f, displayed_text(), _size, options(0.0));
    return {float(std::ceil(l.width)), float(std::ceil(l.height))};
}

void Label::_draw(Canvas& canvas) {
    auto f = font();
    if (!f) return;
    TextLayout l = layout_text(*f, displayed_text(), _size, options(size().x));
    float top = 0.0f;
    // Text 20 high in a box of 40 starts at 10. Text of 30 in a box of 20 starts at -5 and sticks
    // out equally at both ends.
    if (_valign == VAlign::CENTER) top = (size().y - float(l.height)) * 0.5f;
    if (_valign == VAlign::BOTTOM) top = size().y - float(l.height);
    for (const TextLine& line : l.lines)
        canvas.draw_shaped(f, {float(line.x), top + float(line.baseline)}, line.shaped, _size, _color, _outline,
                           _outline_color);
}

void Label::_notification(ControlNote what) {
    if (what == ControlNote::TRANSLATION_CHANGED && _translate) update_minimum_size();
    if (what == ControlNote::ENTER_TREE) update_minimum_size();  // the default font is known now
    // A new width can change the number of lines and so the height; unwrapped text measures the
    // same at any width.
    if (what == ControlNote::RESIZED && _wrap) update_minimum_size();
}

// --- TextureRect -------------------------------------------------------------

TextureRect::TextureRect(std::shared_ptr<Texture> tex) : _tex(std::move(tex)) {
    mouse_filter = MouseFilter::IGNORE;
}

void TextureRect::set_texture(std::shared_ptr<Texture> tex) {
    _tex = std::move(tex);
    update_minimum_size();
    queue_redraw();
}

void TextureRect::set_modulate(Color c) {
    _modulate = c;
    queue_redraw();
}

void TextureRect::set_stretch(Stretch s) {
    _stretch = s;
    queue_redraw();
}

void TextureRect::set_expand(bool on) {
    _expand = on;
    update_minimum_size();
}

glm::vec2 TextureRect::_get_minimum_size() const {
    // An expanding picture puts no lower bound on the layout, so it can be shrunk below its own
    // size.
    if (_expand || !_tex) return {0, 0};
    return {float(_tex->width()), float(_tex->height())};
}

void TextureRect::_draw(Canvas& canvas) {
    // Also keeps the divisions below from meeting a zero width or height.
    if (!_tex || _tex->width() <= 0 || _tex->height() <= 0) return;
    Rect2 r({0, 0}, size());
    if (_stretch == Stretch::KEEP_ASPECT_CENTERED) {
        // The smaller ratio makes the whole picture fit. One of 200 by 100 in a square of 100 gets
        // k = min(0.5, 1) = 0.5, is drawn 100 by 50 and starts at (0, 25).
        float k = std::min(size().x / float(_tex->width()), size().y / float(_tex->height()));
        glm::vec2 s(float(_tex->width()) * k, float(_tex->height()) * k);
        r = Rect2((size() - s) * 0.5f, s);
    }
    canvas.draw_texture(r, _tex, _modulate);
}

}  // namespace velk
