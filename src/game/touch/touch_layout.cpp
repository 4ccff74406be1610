/*
 * Computes the control rectangles in screen pixels, with no state kept between calls. The unit and
 * margin come from the screen height, the side columns and bands from those plus the insets, and
 * what remains in the middle is the table area that the other positions refer to. The rail
 * functions work apart from this, from a given table rectangle.
 */
#include "game/touch/touch_layout.h"

#include <algorithm>

namespace velk {

const Box* TouchRects::control(std::string_view name) const {
    // The order must match CONTROL_NAMES, since one index serves both arrays.
    const Box* boxes[] = {&power, &coarse, &fine, &pause, &cam, &reset, &chalk, &spin};
    for (std::size_t i = 0; i < TouchLayout::CONTROL_NAMES.size(); ++i)
        if (TouchLayout::CONTROL_NAMES[i] == name) return boxes[i];
    return nullptr;
}

namespace TouchLayout {

TouchRects compute(glm::dvec2 screen, const Insets& in, bool left_handed) {
    const double W = screen.x, H = screen.y;
    TouchRects r;
    r.left_handed = left_handed;
    // A height of 800 gives 52, a height of 600 is raised to 48 and a height of 1080 is capped at
    // 64.
    r.u = std::clamp(0.065 * H, MIN_TARGET, MAX_UNIT);
    r.m = std::max(10.0, 0.018 * H);
    const double u = r.u, m = r.m;
    // The larger inset counts for both columns, which keeps the table area centred on the screen.
    r.side_w = std::max(2.0 * u + 3.0 * m + std::max(in.left, in.right), 0.135 * W);
    r.band_h = std::max(in.top, in.bottom) + m;
    // At least a pixel each way: the camera fit divides by the table area.
    r.avail = {r.side_w, r.band_h, std::max(W - 2.0 * r.side_w, 1.0), std::max(H - 2.0 * r.band_h, 1.0)};
    const Box& a = r.avail;

    // The bar ends 2.5 margins short of the table area, and the left-handed place is its exact
    // mirror image.
    const double power_x = left_handed ? W - r.side_w + 2.5 * m : r.side_w - 2.5 * m - u;
    const double col_x = left_handed ? in.left + m : W - in.right - m - u;
    const double aim_x = left_handed ? std::min(col_x + u + 2.5 * m, a.x - u - 0.5 * m)
                                     : std::max(col_x - u - 3.5 * m, a.x + a.w + 0.5 * m);
    const double profile_h = std::min(0.24 * H, 120.0);
    const double strip_h = 0.25 * H;
    const double y = std::max(in.top + profile_h + 2.0 * m + 0.6 * u, 0.27 * H);

    r.power = {power_x, 0.32 * H, u, 0.57 * H};
    r.coarse = {aim_x, y, u, strip_h};
    r.fine = {aim_x, y + strip_h + 0.045 * H, u, strip_h};
    r.pause = {col_x, y + 2.0 * m, u, u};
    r.cam = {col_x, y + u + 3.0 * m, u, u};
    r.reset = {col_x, y + 2.0 * u + 4.0 * m, u, u};

    const double row_y = H - in.bottom - m - u;
    r.chalk = {a.x + 0.25 * a.w - u / 2.0, row_y, u, u};
    r.spin = {a.x + 0.75 * a.w - u / 2.0, row_y, u, u};
    if (left_handed) {
        // Mirrors the left edge: with W 1000, u 50 and x 200, the new x is 750.
        r.chalk.x = W - (r.chalk.x + u);
        r.spin.x = W - (r.spin.x + u);
    }
    return r;
}

namespace {

Box rail_square(const Box& t, double screen_h, double frac) {
    const double side = std::clamp(0.067 * screen_h, MIN_TARGET, MAX_UNIT);
    // The centre lies 2.5 percent of the table's height above its bottom edge, so on a table 500
    // high it is 12.5 pixels up.
    const double cy = t.y + t.h - 0.025 * t.h;
    const double cx = t.x + frac * t.w;
    return {cx - side / 2.0, cy - side / 2.0, side, side};
}

}  // namespace

// The fractions 0.28 and 0.72 lie equally far from the table's middle.
Box rail_chalk(const Box& table, double screen_h) { return rail_square(table, screen_h, 0.28); }
Box rail_spin(const Box& table, double screen_h) { return rail_square(table, screen_h, 0.72); }

}  // namespace TouchLayout

}  // namespace velk
