#pragma once
// Small drawing helpers shared by the phone controls.
#include "engine/ui/style.h"
#include "game/ui/ui_theme.h"

namespace velk::touch_paint {

inline Color rgba(double r, double g, double b, double a = 1.0) {
    return Color(float(r), float(g), float(b), float(a));
}

// Each colour channel moved toward white by `amount`, opacity kept.
inline Color lightened(Color c, float amount) {
    return {c.r + (1.0f - c.r) * amount, c.g + (1.0f - c.g) * amount, c.b + (1.0f - c.b) * amount, c.a};
}

// The theme's rounded box in the canvas's style.
inline BoxStyle box(Color fill, double radius, Color border = {0, 0, 0, 0}, double border_w = 0.0) {
    UITheme::BoxStyle s = UITheme::rounded_box(UITheme::Color(fill), radius, UITheme::Color(border), border_w);
    return s;
}

}  // namespace velk::touch_paint
