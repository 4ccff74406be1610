#pragma once
// Label: a text control. Its text is a translation key unless translation
// is switched off for it (names, typed text, search results are shown as
// they are). Horizontal and vertical alignment, an outline under the fill,
// wrapping at word boundaries and a limit of lines.
#include <memory>
#include <string>

#include "engine/text/text_layout.h"
#include "engine/ui/control.h"

namespace velk {

enum class VAlign { TOP, CENTER, BOTTOM };

class Label : public Control {
public:
    explicit Label(std::string text = {});

    void set_text(std::string text);
    const std::string& text() const { return _text; }
    // Off: the text is shown as it stands, never looked up as a key.
    void set_auto_translate(bool on);
    bool auto_translate() const { return _translate; }
    // What is drawn: the translation of the key, or the text itself.
    std::string displayed_text() const;

    // Null: the interface's default font.
    void set_font(std::shared_ptr<const Font> font);
    std::shared_ptr<const Font> font() const;
    void set_font_size(float size);
    float font_size() const { return _size; }
    void set_color(Color c);
    Color color() const { return _color; }
    // Full stroke width of the outline; 0 for none.
    void set_outline(float size, Color color);
    float outline_size() const { return _outline; }
    Color outline_color() const { return _outline_color; }
    void set_align(TextAlign h, VAlign v = VAlign::CENTER);
    TextAlign align() const { return _align; }
    VAlign valign() const { return _valign; }
    void set_autowrap(bool on);
    bool autowrap() const { return _wrap; }
    // At most this many lines (0: all); a cut text ends in "…".
    void set_max_lines(int n);
    int max_lines() const { return _max_lines; }

    // The lines as laid out for the current width.
    TextLayout layout() const;

protected:
    glm::vec2 _get_minimum_size() const override;
    void _draw(Canvas& canvas) override;
    void _notification(ControlNote what) override;

private:
    void changed();
    TextLayoutOptions options(double width) const;

    std::string _text;
    bool _translate = true;
    std::shared_ptr<const Font> _font;
    float _size = 16.0f;
    Color _color{1, 1, 1, 1};
    float _outline = 0.0f;
    Color _outline_color{0, 0, 0, 1};
    TextAlign _align = TextAlign::LEFT;
    VAlign _valign = VAlign::CENTER;
    bool _wrap = false;
    int _max_lines = 0;
};

// A picture in the control's rectangle, tinted.
class TextureRect : public Control {
public:
    enum class Stretch { SCALE, KEEP_ASPECT_CENTERED };
    explicit TextureRect(std::shared_ptr<Texture> tex = nullptr);
    void set_texture(std::shared_ptr<Texture> tex);
    const std::shared_ptr<Texture>& texture() const { return _tex; }
    void set_modulate(Color c);
    void set_stretch(Stretch s);
    // Without `expand` the minimum size is the picture's size.
    void set_expand(bool on);

protected:
    glm::vec2 _get_minimum_size() const override;
    void _draw(Canvas& canvas) override;

private:
    std::shared_ptr<Texture> _tex;
    Color _modulate{1, 1, 1, 1};
    Stretch _stretch = Stretch::SCALE;
    bool _expand = false;
};

}  // namespace velk
