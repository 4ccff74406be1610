/*
 * Works out a notice's font size and its plate, centred across the available area, from the view
 * size and two flags.
 */
#include "game/hud/notice_layout.h"

#include <algorithm>

#include "game/game_constants.h"

namespace velk::NoticeLayout {

Placement compute(glm::dvec2 vp, const Rect2& avail, bool touch, bool low) {
    Placement p;
    p.font = std::max(MIN_FONT, vp.y * (touch ? GC::NOTICE_FONT_TOUCH : GC::NOTICE_FONT_DESKTOP));
    p.plate_h = PLATE_H_OF_FONT * p.font;
    // The plate is limited by the area or the view, whichever is narrower.
    const double w = std::min(MAX_W_OF_AVAIL * avail.size.x, MAX_W_OF_AVAIL * vp.x);
    const double cx = avail.pos.x + avail.size.x * 0.5;
    const double cy = avail.pos.y + avail.size.y * (low ? GC::START_MSG_Y_OF_AVAIL : GC::NOTICE_Y_OF_AVAIL);
    p.rect = Rect2(float(cx - w / 2), float(cy - p.plate_h / 2), float(w), float(p.plate_h));
    return p;
}

}  // namespace velk::NoticeLayout
