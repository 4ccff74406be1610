#pragma once
// Where the phone controls go: from the screen size, the safe-area insets and
// the player's handedness, the rectangle of every control and the area left
// for the table. Pure; recomputed on every layout, never cached.
#include <array>
#include <glm/vec2.hpp>
#include <string_view>

#include "game/ui/ui_layout.h"

namespace velk {

using UILayout::Box;
using UILayout::Insets;

struct TouchRects {
    double u = 0;  // control unit: a square button's side, a bar's or strip's width
    double m = 0;  // margin
    bool left_handed = false;
    double side_w = 0;  // each side column
    double band_h = 0;  // top and bottom bands
    Box avail;          // the table area
    Box power, coarse, fine, pause, cam, reset, chalk, spin;

    // The control rectangles by name, in the order of CONTROL_NAMES; null for another name.
    const Box* control(std::string_view name) const;
};

namespace TouchLayout {

inline constexpr double MIN_TARGET = 48.0;
inline constexpr double MAX_UNIT = 64.0;
inline constexpr std::array<std::string_view, 8> CONTROL_NAMES{"power", "coarse", "fine", "pause",
                                                               "cam",   "reset",  "chalk", "spin"};

TouchRects compute(glm::dvec2 screen, const Insets& insets = {}, bool left_handed = false);

// The chalk and spin squares on a table rectangle's near rail (either handedness).
Box rail_chalk(const Box& table, double screen_h);
Box rail_spin(const Box& table, double screen_h);

}  // namespace TouchLayout

}  // namespace velk
