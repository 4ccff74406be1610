#pragma once
// The message strip: one notice at a time as outlined text over the table,
// fading in over 0.15 s, held until 3.6 s and gone at 4.2 s. A new notice
// replaces the current one at once. No plate is drawn behind the text; the
// outline and two shadow layers keep it legible.
#include <memory>
#include <string>

#include "engine/ui/control.h"

namespace velk {

class Font;

class MessageStrip : public Control {
public:
    enum class Kind { INFO, FOUL, WIN };

    static constexpr double HOLD = 3.6;
    static constexpr double FADE_IN = 0.15;
    static constexpr double FADE_OUT = 0.6;
    static constexpr double OUTLINE_OF_FONT = 0.17;
    static constexpr Color OUTLINE_COLOR{0.02f, 0.05f, 0.1f};
    static constexpr double WRAP_MIN_SCALE = 0.8;
    static constexpr int MAX_LINES = 3;

    // How a text fits a width: the font size used, whether it wraps, its line
    // count and its measured size (one line, or the wrapped block).
    struct Fit {
        int fs = 0;
        bool wrapped = false;
        int lines = 0;
        glm::vec2 size{0.0f};
    };

    MessageStrip();

    std::string text;
    Kind kind = Kind::INFO;
    double alpha = 0.0;
    double font_px = 0.0;  // from the placement; 0: from the strip's height
    std::shared_ptr<Font> font;

    static Color color_of(Kind kind);

    void show_text(std::string text, Kind kind = Kind::INFO);
    void clear();
    void advance(double dt);
    double age() const { return _age; }
    // Where the current text stands in the strip's coordinates; empty without one.
    Rect2 text_rect() const;
    const Fit& last_fit() const { return _fit; }

    static Fit fit(const Font& font, std::string_view text, double max_width, int base_size);
    // The text fitted to the rectangle's width and centred in it, outlined and
    // shadowed, at the given opacity.
    static Fit draw_plain(Canvas& canvas, const std::shared_ptr<Font>& font, std::string_view text, const Rect2& rect,
                          int base_size, Color color, double alpha);

protected:
    void _process(double delta) override;
    void _draw(Canvas& canvas) override;

private:
    double _age = 0.0;
    Fit _fit;
};

}  // namespace velk
