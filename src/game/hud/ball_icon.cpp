/*
 * Draws pool ball icons, choosing at each call between a baked picture and one built from discs
 * and a polygon. The pictures and the table ball's on-screen size sit in function-local statics
 * shared by all callers, so a new set is used from the next draw on. Before a full set is stored,
 * and again after a release, draw falls back to the drawn form.
 */
#include "game/hud/ball_icon.h"

#include <cmath>
#include <string>

#include "engine/text/font.h"
#include "game/table/ball_look.h"

namespace velk::BallIcon {
namespace {

std::vector<TextureRef>& store() {
    static std::vector<TextureRef> s;
    return s;
}

Color faded(Color c, float a) {
    c.a *= a;
    return c;
}

}  // namespace

double& table_px() {
    static double px = 0.0;
    return px;
}

const std::vector<TextureRef>& textures() { return store(); }
// A set of the wrong size is emptied first, so the store holds sixteen entries or none and
// has_textures can go by the count. Such a set also drops the pictures held before.
void set_textures(std::vector<TextureRef> t) {
    if (t.size() != ICON_COUNT) t.clear();
    store() = std::move(t);
}
void release_textures() { store().clear(); }
bool has_textures() { return store().size() == ICON_COUNT; }
TextureRef texture(int id) {
    if (!has_textures() || id < 0 || id >= ICON_COUNT) return nullptr;
    return store()[id];
}

Color solid_color(int id) {
    if (BallPalette::enabled()) {
        const glm::vec3 c = BallPalette::color_of(id);
        return Color(c.r, c.g, c.b);
    }
    // Ball 11 takes COLORS[2], the same as ball 3; id 0 matches neither range and comes out white.
    if (id >= 1 && id <= 8) return COLORS[id - 1];
    if (id > 8 && id <= 16) return COLORS[id - 9];
    return WHITE_BALL;
}

double base_radius(double fallback) { return table_px() > 0.0 ? table_px() * 0.5 : fallback; }

bool draw_textured(Canvas& canvas, glm::vec2 c, float r, int id, float alpha) {
    TextureRef tex = texture(id);
    if (!tex) return false;
    // Nothing is drawn at this size, but false would send draw on to the drawn icon.
    if (r < 0.5f) return true;
    const glm::vec2 tl(std::round(c.x - r), std::round(c.y - r));
    canvas.draw_texture(Rect2(tl, glm::vec2(2.0f * r)), tex, Color(1, 1, 1, alpha));
    return true;
}

std::array<glm::vec2, 6> stripe_points(glm::vec2 c, float r) {
    // With r = 20 the band reaches 11 above and below the centre and its corners lie at x = 16.7,
    // on the circle, so the polygon stays inside the disc.
    const float h = 0.55f * r;
    const float x = std::sqrt(r * r - h * h);
    return {c + glm::vec2(-x, -h), c + glm::vec2(x, -h), c + glm::vec2(r, 0),
            c + glm::vec2(x, h),   c + glm::vec2(-x, h), c + glm::vec2(-r, 0)};
}

void draw_drawn(Canvas& canvas, glm::vec2 c, float r, int id, const std::shared_ptr<const Font>& font, float alpha,
                float factor) {
    // Only the pool balls have icons; the cue ball has no number.
    if (id < 0 || id >= ICON_COUNT || r <= 0.0f) return;
    if (id == 0) {
        canvas.draw_disc(c, r, faded(BallPalette::enabled() ? solid_color(0) : WHITE_BALL, alpha));
    } else if (id >= 9) {
        canvas.draw_disc(c, r, faded(WHITE_BALL, alpha));
        const auto pts = stripe_points(c, r);
        canvas.draw_polygon(std::vector<glm::vec2>(pts.begin(), pts.end()), faded(solid_color(id), alpha));
    } else {
        canvas.draw_disc(c, r, faded(solid_color(id), alpha));
    }
    if (id > 0) {
        canvas.draw_disc(c, 0.5f * r, faded(NUMBER_DISC, alpha));
        if (font) {
            const std::string num = std::to_string(id);
            // At factor 0.85 a radius of 20 gives size 17; a radius of 8 gives 6, raised to 8.
            const float fs = float(std::max(8, int(r * factor)));
            const TextSize m = font->measure(num, fs);
            canvas.draw_text(font, {c.x - float(m.width) * 0.5f, c.y + 0.32f * float(m.height)}, num, fs,
                             faded(NUMBER_INK, alpha));
        }
    }
    canvas.draw_circle(c, r, 20, Color(0, 0, 0, 0.55f * alpha), std::max(1.0f, 0.08f * r));
}

void draw(Canvas& canvas, glm::vec2 c, float r, int id, const std::shared_ptr<const Font>& font, float alpha,
          float factor) {
    if (draw_textured(canvas, c, r, id, alpha)) return;
    draw_drawn(canvas, c, r, id, font, alpha, factor);
}

}  // namespace velk::BallIcon
