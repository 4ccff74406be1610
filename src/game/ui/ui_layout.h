#pragma once
// Safe-area insets of the display and the geometry of the in-game top panel:
// two player cards around a centre block with the turn-clock ring, a tab
// under it and a message strip under the tab. View pixels, y down.
#include <glm/vec2.hpp>
#include <optional>

#include "engine/ui/style.h"

namespace velk::UILayout {

inline constexpr double PANEL_H_OF_SCREEN = 0.082;
inline constexpr double MIN_PANEL_H = 44.0;
inline constexpr double MAX_PANEL_H = 120.0;
inline constexpr double TAB_H_OF_PANEL = 0.5;
inline constexpr double STRIP_H_OF_PANEL = 0.1;
inline constexpr double TOP_GAP = 0.004;
inline constexpr double CARD_MAX_W_OF_PANEL_H = 7.0;
inline constexpr double NINE_CENTER_MIN = 10.0;
inline constexpr double NINE_CENTER_MAX = 11.5;
inline constexpr double NINE_TEXT_FRAC = 0.22;

struct Insets {
    double left = 0, top = 0, right = 0, bottom = 0;
    bool operator==(const Insets&) const = default;
};

// Rectangles in double precision; `rect()` for drawing.
struct Box {
    double x = 0, y = 0, w = 0, h = 0;
    Rect2 rect() const { return Rect2(float(x), float(y), float(w), float(h)); }
};

struct PanelGeometry {
    double ph = 0;
    double unit = 0;  // the size unit of the panel's drawing: ph
    Box panel, card_l, card_r, center, ring, tab, strip;
    std::optional<Box> textbox, list;  // the 9-ball list layout only
};

// The display as the insets need it: a phone platform, the screen and its
// safe part in screen pixels (x, y, w, h).
struct Display {
    bool mobile = false;
    double screen_w = 0, screen_h = 0;
    double safe_x = 0, safe_y = 0, safe_w = 0, safe_h = 0;
};
Display current_display();

// Insets of a view of size vp: the override when given, none on the desktop
// or without a known screen, else the display's safe margins scaled by view
// width / screen width.
Insets safe_insets(glm::dvec2 vp, const std::optional<Insets>& override = std::nullopt);
Insets safe_insets(glm::dvec2 vp, const std::optional<Insets>& override, const Display& display);

PanelGeometry compute(glm::dvec2 vp, const Insets& insets = {}, bool nine = false);

}  // namespace velk::UILayout
