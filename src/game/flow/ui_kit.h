#pragma once
// The interface kit: standard pieces (cards, labels, wrapped texts,
// spacers), letter-spaced text, fitting a screen's content into the safe
// area, the built-in vector icons, and the interface sound hook that the
// application installs.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "engine/ui/containers.h"
#include "engine/ui/label.h"
#include "game/ui/ui_layout.h"
#include "game/ui/ui_theme.h"

namespace velk {
class Font;
}

namespace velk::UIKit {

using SoundFn = std::function<void(std::string_view kind)>;

// Installs the sound hook on behalf of `owner`; the kinds sent are "click",
// "back" and "confirm".
void set_sound_hook(const void* owner, SoundFn fn);
// Empties the hook, but only when `owner` installed the one in place.
void clear_sound_hook(const void* owner);
bool has_sound_hook();
// Calls the hook with `kind`; silent without one.
void play(std::string_view kind);

// A panel that draws rounded_box(color, radius, border, 2) behind its content
// with `pad` on all four sides, sized to its content.
std::unique_ptr<PanelContainer> card(const UITheme::Color& color = UITheme::with_alpha(UITheme::NAVY_DARK, 0.8),
                                     double radius = 18.0,
                                     const UITheme::Color& border = UITheme::with_alpha(UITheme::NAVY_LIGHT, 0.7),
                                     double pad = 16.0);
// A one-line label of a translation key in the theme's font stack, centred
// vertically; with `outline` an outline of max(2, fs / 7) in (0.01, 0.05, 0.12, 0.9).
std::unique_ptr<Label> label(std::string text, int fs, const UITheme::Color& color = UITheme::CREAM,
                             TextAlign align = TextAlign::CENTER, bool outline = true);
// A label without outline that wraps at word boundaries, at least `width` wide.
std::unique_ptr<Label> wrapped(std::string text, int fs, double width, const UITheme::Color& color = UITheme::CREAM,
                               TextAlign align = TextAlign::CENTER);
// An empty control of minimum size (w, h) that ignores the mouse.
std::unique_ptr<Control> spacer(double h, double w = 0.0);
// The label outline size of a font size: max(2, fs / 7).
int outline_size(int fs);

// Width of `text` drawn one character at a time with `spacing` between them.
double spaced_width(const Font& font, std::string_view text, double fs, double spacing);
// Draws `text` letter-spaced, centred on center_x, baseline at y.
void draw_spaced(Canvas& canvas, const std::shared_ptr<const Font>& font, double center_x, double y, std::string_view text, double fs,
                 double spacing, const Color& color);

// The widgets' font fitting: fs when the text fits `available` (or measures
// 0), else max(9, floor(fs * available / width)).
int fitted_size(const Font& font, std::string_view text, double available, int fs);
inline constexpr int MIN_FONT_SIZE = 9;

// Scales `content` uniformly into `area` (at most max_scale, margin of the
// tighter axis) and centres it; returns the scale.
double fit(Control& content, const Rect2& area, double max_scale = 1.5, double margin = 0.96);
// The view rectangle minus the safe insets.
Rect2 safe_area(glm::dvec2 vp, const std::optional<UILayout::Insets>& override = std::nullopt);

// Draws the icon `g` centred on c with nominal size s; an unknown name draws nothing.
void draw_glyph(Canvas& canvas, std::string_view g, glm::vec2 c, float s, const Color& col);

// Makes the tree's interface show the game's texts: keys through the
// translation service, every control told when the language changes, the
// theme's font for tooltips. Returns the link to keep while the interface lives.
Connection connect_interface(Gui& gui);

}  // namespace velk::UIKit
