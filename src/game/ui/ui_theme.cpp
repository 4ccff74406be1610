/*
 * Builds the shared box style and the interface fonts. Both fonts are local statics, made on first
 * use and then handed out as the same object. stack copies the brand font before it adds
 * fallbacks, so the brand font itself stays without them.
 */
#include "game/ui/ui_theme.h"

#include <algorithm>
#include <cmath>

#include "engine/core/paths.h"
#include "engine/text/font.h"

namespace velk::UITheme {

BoxStyle rounded_box(const Color& color, double radius, const Color& border, double border_w) {
    BoxStyle box;
    box.fill = color;
    box.corner_radius = static_cast<int>(std::trunc(radius));
    // A width of 0.4 becomes 1 and 2.7 becomes 2; at 0 or below the style keeps its default border
    // fields.
    if (border_w > 0.0) {
        box.border = border;
        box.border_width = static_cast<int>(std::trunc(std::max(1.0, border_w)));
    }
    return box;
}

std::shared_ptr<Font> brand_font() {
    static const std::shared_ptr<Font> brand = std::make_shared<Font>(FontFace::shared(Paths::res(FONT)));
    return brand;
}

std::shared_ptr<Font> stack() {
    static const std::shared_ptr<Font> built = [] {
        auto font = std::make_shared<Font>(*brand_font());
        std::vector<std::shared_ptr<FontFace>> fallbacks;
        for (std::string_view file : {FONT_TR, FONT_GLOBAL, FONT_ARABIC, FONT_HINDI}) {
            fallbacks.push_back(FontFace::shared(Paths::res(file), FALLBACK_WEIGHT));
        }
        // Comes last, after the bundled files, so those are preferred for the glyphs they have.
        fallbacks.push_back(FontFace::shared(FontFace::platform_default_path()));
        font->set_fallbacks(std::move(fallbacks));
        return font;
    }();
    return built;
}

std::shared_ptr<Font> pick(std::string_view) { return stack(); }

}  // namespace velk::UITheme
