/*
 * Paints a player's round picture from the centre outwards, scaled to the control's shorter side.
 */
#include "game/flow/avatar.h"

#include <algorithm>

#include "game/flow/ui_kit.h"

namespace velk {

Avatar::Avatar() { mouse_filter = MouseFilter::IGNORE; }

void Avatar::_draw(Canvas& canvas) {
    const glm::vec2 c = size() * 0.5f;
    const float r = std::min(size().x, size().y) * 0.5f;
    if (r <= 0.0f) return;
    canvas.draw_disc(c, r, DISC);
    // A 4-wide line centred at r - 2 ends at r, flush with the disc's edge.
    canvas.draw_circle(c, r - 2.0f, 40, ring, 4.0f, true);
    UIKit::draw_glyph(canvas, glyph, c - glm::vec2(0.0f, 0.05f * r), 1.05f * r, GLYPH);
}

}  // namespace velk
