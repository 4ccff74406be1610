/*
 * Runs a shot as a downward pull on a handle. A press near the top asks the shot input to begin a
 * pull, drags turn the distance into power, and the lift ends the pull by firing or cancelling.
 * The pull fraction x drives both the handle and the cancel test, while the input's locked flag
 * tells whether the pull is still alive; once it is not, the bar releases the finger and returns
 * to rest.
 */
#include "game/touch/touch_power_bar.h"

#include <algorithm>
#include <cmath>

#include "game/game_constants.h"
#include "game/input/shot_input.h"
#include "game/touch/touch_paint.h"

namespace velk {

namespace GC = game_constants;
using touch_paint::rgba;

TouchPowerBar::TouchPowerBar() : TouchControl("TouchPowerBar") {}

double TouchPowerBar::handle_d() const { return std::min(double(size().x), MAX_HANDLE); }
// At least 1, because drags divide by this length.
double TouchPowerBar::track_len() const { return std::max(double(size().y) - handle_d(), 1.0); }
glm::dvec2 TouchPowerBar::handle_center() const {
    // The handle stays within the bar: its centre is half a handle below the top at x 0 and half a
    // handle above the bottom at x 1.
    return {size().x / 2.0, handle_d() / 2.0 + x * track_len()};
}
bool TouchPowerBar::in_cancel_zone() const { return x < GC::TOUCH_CANCEL_ZONE; }

double TouchPowerBar::draw_alpha() const {
    return input && (input->accepts_aim() || input->locked) ? 1.0 : 0.4;
}

bool TouchPowerBar::_touch_pressed(glm::vec2 local) {
    if (!input) return false;
    if (local.y > PRESS_REACH * handle_d()) return false;
    // Asked last, since success starts a pull that the lift must end. On refusal the finger is not
    // followed.
    if (!input->cmd_begin_pull()) return false;
    _press_y = local.y;
    x = 0.0;
    queue_redraw();
    return true;
}

void TouchPowerBar::_touch_dragged(glm::vec2 local) {
    if (!input || !input->locked) {
        drop_pull();
        return;
    }
    // Measured from the press point, so the handle does not jump to the finger. On a track of 400,
    // a press at 30 dragged to 130 gives 0.25; moving above the press point stays at 0.
    x = std::clamp((double(local.y) - _press_y) / track_len(), 0.0, 1.0);
    input->cmd_set_power(ShotInput::pull_shape(x));
    queue_redraw();
}

void TouchPowerBar::_touch_lifted(glm::vec2, bool canceled) {
    // Must be decided before x is reset, because the cancel test reads x.
    bool fire = !canceled && !in_cancel_zone();
    x = 0.0;
    queue_redraw();
    if (input && input->locked) input->cmd_end_pull(fire);
}

void TouchPowerBar::drop_pull() {
    let_go();
    x = 0.0;
    queue_redraw();
}

void TouchPowerBar::_process(double) {
    // Catches a pull that ended while the finger rested still, when no drag arrives to notice it.
    if (held() && (!input || !input->locked)) drop_pull();
    // Opacity and fill colour depend on the shot input, which can change without a touch here.
    if (is_visible_in_tree()) queue_redraw();
}

void TouchPowerBar::_draw(Canvas& canvas) {
    const float w = size().x, h = size().y;
    if (w <= 0.0f || h <= 0.0f) return;
    const float a = float(draw_alpha());
    const float hd = float(handle_d()), tl = float(track_len());

    // Track
    const float tw = std::min(w, 40.0f);
    const float tx = (w - tw) / 2.0f;
    canvas.draw_box(Rect2(tx, 0.0f, tw, h), touch_paint::box(rgba(0.03, 0.05, 0.09, 0.62 * a), tw / 2.0,
                                                             rgba(1, 1, 1, 0.45 * a), 2.0));
    // Cancel zone
    const float zh = hd / 2.0f + float(GC::TOUCH_CANCEL_ZONE) * tl;
    // The zone's lower edge is where the handle's centre sits when x reaches the cancel threshold.
    canvas.draw_rect(Rect2(tx, 0.0f, tw, zh), rgba(0.8, 0.8, 0.85, 0.16 * a));
    canvas.draw_line({tx, zh}, {tx + tw, zh}, rgba(1, 1, 1, 0.55 * a), 1.5f);

    // Fill from the top to the handle, green at low power to red at full
    const glm::vec2 hc = glm::vec2(handle_center());
    if (x > 0.0) {
        // The colour follows the shaped power held by the input, while the fill's length follows
        // the raw pull x.
        const double p = input ? std::clamp(input->power, 0.0, 1.0) : 0.0;
        const float top = 4.0f;
        if (hc.y > top)
            canvas.draw_rect(Rect2(tx + 3.0f, top, tw - 6.0f, hc.y - top),
                             rgba(0.2 + 0.75 * p, 0.85 - 0.6 * p, 0.15, 0.95 * a));
    }
    // Ticks at the quarter points
    for (int i = 1; i <= 3; ++i) {
        float y = hd / 2.0f + 0.25f * float(i) * tl;
        canvas.draw_line({tx + 0.2f * tw, y}, {tx + 0.8f * tw, y}, rgba(1, 1, 1, 0.25 * a), 1.0f);
    }

    // Handle
    const float r = hd / 2.0f;
    canvas.draw_disc(hc, r, rgba(0.02, 0.04, 0.08, 0.9 * a));
    // The held() test matters because x is also 0 at rest, and the idle handle should show the
    // arrow, not the cross.
    const bool cancel = held() && in_cancel_zone();
    const Color inner = cancel ? rgba(0.55, 0.55, 0.6, 0.95 * a) : Color(UITheme::GOLD).times_alpha(a);
    canvas.draw_disc(hc, std::max(r - 3.0f, 0.5f), inner);
    const Color ink = rgba(0.1, 0.1, 0.12, a);
    if (cancel) {
        const float k = 0.16f * hd;
        canvas.draw_line(hc + glm::vec2(-k, -k), hc + glm::vec2(k, k), ink, 3.0f);
        canvas.draw_line(hc + glm::vec2(-k, k), hc + glm::vec2(k, -k), ink, 3.0f);
    } else {
        const float l = 0.14f * hd;
        const glm::vec2 tip = hc + glm::vec2(0.0f, l);
        canvas.draw_line(hc - glm::vec2(0.0f, l), tip, ink, 3.0f);
        canvas.draw_line(hc + glm::vec2(-l, 0.0f), tip, ink, 3.0f);
        canvas.draw_line(hc + glm::vec2(l, 0.0f), tip, ink, 3.0f);
    }
}

}  // namespace velk
