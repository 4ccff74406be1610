#pragma once
// The game's look shared by every self-drawn control: the colour palette and the
// rounded box used for panels, buttons and rings, and the fonts of every text.

#include <memory>
#include <string_view>

#include "engine/ui/style.h"
#include "game/game_constants.h"

namespace velk {
class Font;
}

namespace velk::UITheme {

using Color = GC::Rgba;

inline constexpr Color NAVY_DARK{0.027, 0.102, 0.2, 1.0};
inline constexpr Color NAVY{0.039, 0.141, 0.282, 1.0};
inline constexpr Color NAVY_LIGHT{0.09, 0.235, 0.44, 1.0};
inline constexpr Color GOLD{1.0, 0.788, 0.235, 1.0};
inline constexpr Color CREAM{0.957, 0.914, 0.784, 1.0};
inline constexpr Color MAROON{0.416, 0.047, 0.078, 1.0};
inline constexpr Color PANEL_BG{NAVY_DARK.r, NAVY_DARK.g, NAVY_DARK.b, 0.88};
inline constexpr Color OK{0.3, 0.85, 0.55, 1.0};
inline constexpr Color WARN{1.0, 0.55, 0.15, 1.0};
inline constexpr Color DANGER{1.0, 0.28, 0.22, 1.0};
inline constexpr Color TRANSPARENT{0.0, 0.0, 0.0, 0.0};

// A palette colour at another opacity: red, green and blue kept, alpha replaced.
constexpr Color with_alpha(const Color& c, double a) { return Color{c.r, c.g, c.b, a}; }

// The interface's box style (fill, one whole-pixel radius, an optional border
// of one whole-pixel width, content margins), as the canvas draws it.
using BoxStyle = velk::BoxStyle;

// The radius and a border width above 0 are cut to whole pixels; a border is at least 1 px wide.
BoxStyle rounded_box(const Color& color, double radius, const Color& border = TRANSPARENT,
                     double border_w = 0.0);

// Font files of the stack in assets/fonts/, main face first, then the fallbacks in order.
inline constexpr std::string_view FONT = "assets/fonts/LilitaOne-Regular.ttf";
inline constexpr std::string_view FONT_TR = "assets/fonts/Baloo2.ttf";
inline constexpr std::string_view FONT_GLOBAL = "assets/fonts/NotoSans.ttf";
inline constexpr std::string_view FONT_ARABIC = "assets/fonts/NotoSansArabic.ttf";
inline constexpr std::string_view FONT_HINDI = "assets/fonts/NotoSansDevanagari.ttf";
inline constexpr double FALLBACK_WEIGHT = 700.0;

// The interface's font: a copy of the main face with the fallbacks in order
// (each at FALLBACK_WEIGHT where it has a weight axis), then the platform's
// default face. Built on the first call; every caller gets the same object.
std::shared_ptr<Font> stack();
// The font to draw a text with: the stack, whatever the text.
std::shared_ptr<Font> pick(std::string_view text);
// The main face alone, without fallbacks (the logo).
std::shared_ptr<Font> brand_font();

}  // namespace velk::UITheme
