/*
 * Paints the logo back to front in fixed design units under one scaling transform, so no
 * coordinate below depends on the control's real size. The ball and crown are optional; the word
 * and the ribbon hang from word_baseline, so hiding the ball moves both up by 54 units. Later
 * shapes cover earlier ones, which makes the drawing order part of the picture.
 */
#include "game/flow/logo_mark.h"

#include <algorithm>

#include "engine/text/font.h"
#include "game/ui/ui_theme.h"

namespace velk {

namespace {

const Color GOLD(1.0f, 0.76f, 0.18f);
const Color AMBER(0.55f, 0.3f, 0.04f);
const Color PALE_GOLD(1.0f, 0.93f, 0.6f);
const Color HIGHLIGHT(1.0f, 0.9f, 0.45f, 0.45f);
const Color NAVY(0.02f, 0.07f, 0.17f);
const Color BALL(0.04f, 0.05f, 0.08f);
const Color NUMBER_DISC(0.98f, 0.97f, 0.94f);
const Color EDGE_GOLD(0.98f, 0.78f, 0.2f);
const Color RIBBON_RED(0.78f, 0.1f, 0.16f);
const Color TAILS(0.38f, 0.04f, 0.08f);
const Color TAGLINE_OUTLINE(0.3f, 0.02f, 0.06f);
const Color CLEAR(0, 0, 0, 0);

}  // namespace

LogoMark::LogoMark() {
    set_custom_minimum_size(DESIGN);
    mouse_filter = MouseFilter::IGNORE;
}

void LogoMark::set_show_ball(bool on) {
    _show_ball = on;
    queue_redraw();
}

Transform2D LogoMark::design_transform() const {
    // The smaller ratio keeps the whole design visible. A control of 840 by 300 gives k = min(2,
    // 1) = 1 and an offset of (210, 0).
    float k = std::min(size().x / DESIGN.x, size().y / DESIGN.y);
    return {glm::vec2(k), (size() - DESIGN * k) * 0.5f};
}

void LogoMark::_draw(Canvas& canvas) {
    auto font = UITheme::brand_font();
    // Everything up to the matching pop is in design units; an early return between the two would
    // leave the transform on the canvas.
    canvas.push_transform(design_transform());
    const float yw = word_baseline(), cx = 210.0f;
    if (_show_ball) {
        const glm::vec2 c(210, 80);
        const float r = 40;
        canvas.draw_disc(c + glm::vec2(0, 4), r + 2, Color(0, 0, 0, 0.35f));
        canvas.draw_circle(c, r + 6, 48, GOLD, 5.0f);
        canvas.draw_disc(c, r, BALL);
        canvas.draw_disc(c + glm::vec2(-0.3f * r, -0.34f * r), 0.2f * r, Color(1, 1, 1, 0.18f));
        canvas.draw_disc(c, 0.52f * r, NUMBER_DISC);
        const float fs8 = 38.0f;  // whole part of 0.95 r
        TextSize m = font->measure("8", fs8);
        // Text is placed by its baseline, so 0.3 of the measured height below the centre makes the
        // digit look vertically centred.
        canvas.draw_text(font, {c.x - float(m.width) / 2, c.y + 0.3f * float(m.height)}, "8", fs8, BALL);
        // The middle of the crown's base, on the gold ring's top at (210, 34). With cw = 44 and ch
        // = 32 the crown spans x 166 to 254, and its middle peak reaches y = 2.
        const glm::vec2 b = c + glm::vec2(0, -(r + 6));
        const float cw = 1.1f * r, ch = 0.8f * r;
        std::vector<glm::vec2> crown = {b + glm::vec2(-cw, 0),        b + glm::vec2(-cw, -0.6f * ch),
                                        b + glm::vec2(-0.5f * cw, -0.25f * ch), b + glm::vec2(0, -ch),
                                        b + glm::vec2(0.5f * cw, -0.25f * ch),  b + glm::vec2(cw, -0.6f * ch),
                                        b + glm::vec2(cw, 0)};
        canvas.draw_polygon(crown, GOLD);
        canvas.draw_polyline(crown, AMBER, 2.0f, true);
        for (glm::vec2 p : {b + glm::vec2(-cw, -0.6f * ch), b + glm::vec2(0, -ch), b + glm::vec2(cw, -0.6f * ch)})
            canvas.draw_disc(p, 4.5f, PALE_GOLD);
    }
    // The word, four times: navy outline below, amber outline, gold, highlight.
    const float fw = 128.0f;
    // Measured once, so all four passes share one origin and stay aligned.
    float ww = float(font->width("VELK", fw));
    glm::vec2 wp(cx - ww / 2, yw);
    // The clear fill leaves only the outline to see. Its width of 22 against 14 in the next pass
    // keeps a navy rim around the amber.
    canvas.draw_text(font, wp + glm::vec2(0, 5), "VELK", fw, CLEAR, 22.0f, NAVY);
    canvas.draw_text(font, wp, "VELK", fw, CLEAR, 14.0f, AMBER);
    canvas.draw_text(font, wp, "VELK", fw, GOLD);
    canvas.draw_text(font, wp + glm::vec2(0, -3), "VELK", fw, HIGHLIGHT);
    // The ribbon.
    const float ry = yw + 14, rh = 62, l = cx - 165, rr = cx + 165;
    // The tails go first so that the band hides their inner ends: the left one runs to x = 59,
    // while the band's tip is at 45. Its outer edge at x = 11 is notched in to 25.
    canvas.draw_polygon({{l - 34, ry + 8}, {l + 14, ry + 8}, {l + 14, ry + rh - 4}, {l - 34, ry + rh - 4}, {l - 20, ry + rh / 2}},
                        TAILS);
    canvas.draw_polygon(
        {{rr + 34, ry + 8}, {rr - 14, ry + 8}, {rr - 14, ry + rh - 4}, {rr + 34, ry + rh - 4}, {rr + 20, ry + rh / 2}}, TAILS);
    canvas.draw_polygon({{l + 18, ry}, {rr - 18, ry}, {rr, ry + rh / 2}, {rr - 18, ry + rh}, {l + 18, ry + rh}, {l, ry + rh / 2}},
                        EDGE_GOLD);
    // The same shape drawn smaller, 5 units in at top and bottom and 8 at the tips; the gold left
    // uncovered forms the edge.
    canvas.draw_polygon({{l + 22, ry + 5}, {rr - 22, ry + 5}, {rr - 8, ry + rh / 2}, {rr - 22, ry + rh - 5},
                         {l + 22, ry + rh - 5}, {l + 8, ry + rh / 2}},
                        RIBBON_RED);
    // A faint white layer over the top 38 percent of the red serves as a sheen.
    canvas.draw_polygon({{l + 22, ry + 5}, {rr - 22, ry + 5}, {rr - 8, ry + 0.38f * rh}, {l + 8, ry + 0.38f * rh}},
                        Color(1, 1, 1, 0.12f));
    const float ft = 42.0f;
    TextSize tm = font->measure("RAROREDAV", ft);
    canvas.draw_text(font, {cx - float(tm.width) / 2, ry + rh / 2 + 0.3f * float(tm.height)}, "RAROREDAV", ft,
                     Color(1, 1, 1), 8.0f, TAGLINE_OUTLINE);
    canvas.pop_transform();
}

}  // namespace velk
