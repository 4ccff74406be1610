#pragma once
// LineEdit: a one-line text field. It holds valid UTF-8 only: typed text
// comes from the platform's text input (keys, input methods, a phone's
// keyboard), pasted text loses its control characters and line breaks, and
// a length limit counts characters and never cuts a grapheme cluster.
// Taking the focus starts the platform's text input; losing it, or Enter,
// stops it.
#include <memory>
#include <string>

#include "engine/ui/control.h"

namespace velk {

class LineEdit : public Control {
public:
    static constexpr const char* BULLET = "\u2022";

    LineEdit();

    // Set from code: cleaned and cut like typed text; emits nothing.
    void set_text(std::string_view text);
    const std::string& text() const { return _text; }
    // Translation key shown while the field is empty.
    void set_placeholder(std::string key);
    const std::string& placeholder() const { return _placeholder; }
    // Shown as bullets, one per character.
    void set_secret(bool on);
    bool secret() const { return _secret; }
    // At most this many characters (0: no limit).
    void set_max_length(int n);
    int max_length() const { return _max; }
    // Byte offset of the caret, always on a cluster boundary.
    std::size_t caret() const { return _caret; }
    void set_caret(std::size_t byte_offset);
    bool editable = true;

    void set_font(std::shared_ptr<const Font> f);
    std::shared_ptr<const Font> font() const;
    float font_size = 22.0f;
    Color text_color{0.957f, 0.914f, 0.784f, 1.0f};
    Color placeholder_color{0.957f, 0.914f, 0.784f, 0.45f};
    Color caret_color{1.0f, 0.788f, 0.235f, 1.0f};
    BoxStyle style;        // the field's box
    BoxStyle focus_style;  // while focused
    float padding = 10.0f;

    // Inserts at the caret as typed text does (cleaned, cut to the limit).
    void insert_text(std::string_view text);
    // What is drawn: the text, bullets, or the placeholder's translation.
    std::string shown_text() const;

    Signal<const std::string&> text_changed;
    Signal<const std::string&> text_submitted;

    void _gui_input(const InputEvent& ev) override;

protected:
    glm::vec2 _get_minimum_size() const override;
    void _draw(Canvas& canvas) override;
    void _notification(ControlNote what) override;

private:
    void set_and_emit(std::string text, std::size_t caret);
    float caret_x() const;

    std::string _text;
    std::string _placeholder;
    bool _secret = false;
    int _max = 0;
    std::size_t _caret = 0;
    std::shared_ptr<const Font> _font;
};

// Text made safe for a one-line field: valid UTF-8 (bad bytes dropped), no
// control characters or line breaks.
std::string clean_field_text(std::string_view text);
// The longest start of `text` with at most max_chars characters that ends
// on a grapheme cluster boundary (max_chars <= 0: all of it).
std::string cut_to_length(std::string_view text, int max_chars);

}  // namespace velk
