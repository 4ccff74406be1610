#include "game/ui/ui_theme.h"

#include <algorithm>
#include <cmath>

namespace velk::UITheme {

BoxStyle rounded_box(const Color& color, double radius, const Color& border, double border_w) {
    BoxStyle box;
    box.fill = color;
    box.corner_radius = static_cast<int>(std::trunc(radius));
    if (border_w > 0.0) {
        box.border = border;
        box.border_width = static_cast<int>(std::trunc(std::max(1.0, border_w)));
    }
    return box;
}

}  // namespace velk::UITheme
