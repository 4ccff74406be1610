#pragma once
// Where a notice stands: inside the table area, high for ordinary notices and
// low for the start of a game, with a font that follows the view's height.
#include <glm/vec2.hpp>

#include "engine/ui/style.h"

namespace velk::NoticeLayout {

inline constexpr double PLATE_H_OF_FONT = 1.75;
inline constexpr double MAX_W_OF_AVAIL = 0.94;
inline constexpr double MIN_FONT = 13.0;

struct Placement {
    double font = 0;
    double plate_h = 0;
    Rect2 rect;
};

Placement compute(glm::dvec2 viewport, const Rect2& avail, bool touch, bool low = false);

}  // namespace velk::NoticeLayout
