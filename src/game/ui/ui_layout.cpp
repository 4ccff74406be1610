/*
 * Works out where the top panel and its parts go for a given view size. safe_insets turns the
 * display's margins from screen pixels into view pixels, and compute places the panel between the
 * left and right insets, below the top one. The panel height is fixed first, since the widths are
 * bounded by multiples of it; tab and strip then hang below the panel.
 */
#include "game/ui/ui_layout.h"

#include <algorithm>

#include "engine/platform/device.h"

namespace velk::UILayout {

Display current_display() {
    Display d;
    d.mobile = device::is_mobile();
    device::ScreenRect s = device::screen_size(), a = device::safe_area();
    d.screen_w = s.w;
    d.screen_h = s.h;
    d.safe_x = a.x;
    d.safe_y = a.y;
    d.safe_w = a.w;
    d.safe_h = a.h;
    return d;
}

Insets safe_insets(glm::dvec2 vp, const std::optional<Insets>& override) {
    if (override) return *override;
    return safe_insets(vp, std::nullopt, current_display());
}

Insets safe_insets(glm::dvec2 vp, const std::optional<Insets>& override, const Display& d) {
    if (override) return *override;
    if (!d.mobile) return {};
    if (d.screen_w <= 0 || d.screen_h <= 0) return {};
    // One factor serves both axes: on a screen 2000 wide, a view 1000 wide gives k = 0.5, and a
    // safe_x of 80 becomes a left inset of 40.
    double k = vp.x / d.screen_w;
    return {std::max(d.safe_x, 0.0) * k, std::max(d.safe_y, 0.0) * k,
            std::max(d.screen_w - (d.safe_x + d.safe_w), 0.0) * k,
            std::max(d.screen_h - (d.safe_y + d.safe_h), 0.0) * k};
}

PanelGeometry compute(glm::dvec2 vp, const Insets& in, bool nine) {
    const double w = vp.x, h = vp.y;
    PanelGeometry g;
    // A view 1000 high gives 82; one 400 high would give 32.8 and is raised to 44.
    double ph = std::clamp(h * PANEL_H_OF_SCREEN, MIN_PANEL_H, MAX_PANEL_H);
    double margin = std::max(w * 0.01, 6.0);
    double gap = margin * 0.5;
    double x0 = in.left + margin, x1 = w - in.right - margin, y0 = in.top + h * TOP_GAP;
    double total_w = std::max(x1 - x0, 100.0);
    // The centre takes a share of the width, bounded by the panel height, but the last cap wins in
    // narrow views so the cards keep room. With total_w 1000 and ph 82 the normal layout wants
    // 200, is raised to 278.8 and stays under the cap of 340.
    double center_w;
    if (nine)
        center_w = std::min(std::clamp(total_w * 0.4, NINE_CENTER_MIN * ph, NINE_CENTER_MAX * ph), total_w * 0.52);
    else
        center_w = std::min(std::clamp(total_w * 0.2, 3.4 * ph, 4.6 * ph), total_w * 0.34);
    double card_w = std::min((total_w - center_w - 2 * gap) * 0.5, CARD_MAX_W_OF_PANEL_H * ph);
    double panel_w = 2 * card_w + center_w + 2 * gap;
    // Once the cards reach their maximum width the panel is narrower than the space, and the rest
    // is split evenly on both sides.
    double px = x0 + (total_w - panel_w) * 0.5;
    g.ph = g.unit = ph;
    g.panel = {px, y0, panel_w, ph};
    g.card_l = {px, y0, card_w, ph};
    g.center = {px + card_w + gap, y0, center_w, ph};
    g.card_r = {px + card_w + gap + center_w + gap, y0, card_w, ph};
    const double cx = g.center.x;
    double d = 0.78 * ph;
    g.ring = {cx + (center_w - d) * 0.5, y0 + (ph - d) * 0.5, d, d};
    if (nine) {
        double tw = center_w * NINE_TEXT_FRAC;
        g.textbox = Box{cx, y0, tw, ph};
        // The ring moves from the middle to just after the text column, and the list gets what is
        // left to its right.
        g.ring = {cx + tw, y0 + (ph - d) * 0.5, d, d};
        double lx = g.ring.x + d + 0.28 * ph, lr = cx + center_w - 0.22 * ph;
        g.list = Box{lx, y0 + 0.06 * ph, std::max(lr - lx, 10.0), 0.88 * ph};
    }
    double tab_h = TAB_H_OF_PANEL * ph;
    double tab_w = std::min(std::max(center_w, 0.7 * panel_w), panel_w);
    g.tab = {cx + (center_w - tab_w) * 0.5, y0 + ph, tab_w, tab_h};
    double strip_w = std::min(panel_w, total_w);
    g.strip = {px + (panel_w - strip_w) * 0.5, y0 + ph + tab_h + h * 0.003, strip_w, ph * STRIP_H_OF_PANEL};
    return g;
}

}  // namespace velk::UILayout
