/*
 * Computes two small pictures pixel by pixel, a lit ball and a soft black shadow, and wraps each
 * in a texture the first time it is asked for. Drawing then only scales those textures, back to
 * front: shadow, ball, and a dark rim stroke that follows the ball's edge. The caller's alpha
 * multiplies all three layers, so they fade together.
 */
#include "game/ui/ball_face.h"

#include <algorithm>
#include <cmath>
#include <glm/geometric.hpp>

namespace velk::BallFace {
namespace {

double smoothstep(double e0, double e1, double x) {
    double t = std::clamp((x - e0) / (e1 - e0), 0.0, 1.0);
    return t * t * (3.0 - 2.0 * t);
}

std::uint8_t to_byte(double v) { return std::uint8_t(std::lround(std::clamp(v, 0.0, 1.0) * 255.0)); }

// Pixel centre to [-1, 1].
double unit(int i, int size) { return (i + 0.5) / size * 2.0 - 1.0; }

}  // namespace

Image make_ball_image() {
    Image img;
    img.create(TEX_PX, TEX_PX);
    const glm::dvec3 l = glm::normalize(LIGHT_DIR);
    // The half vector between the light and a viewer straight ahead; the highlight peaks where the
    // surface normal points along it.
    const glm::dvec3 h = glm::normalize(l + glm::dvec3(0, 0, 1));
    for (int y = 0; y < TEX_PX; ++y)
        for (int x = 0; x < TEX_PX; ++x) {
            double px = unit(x, TEX_PX), py = unit(y, TEX_PX);
            double d = std::sqrt(px * px + py * py);
            double edge = std::clamp((1.0 - d) * 80.0, 0.0, 1.0);  // a rim about a pixel wide
            if (edge <= 0.0) continue;
            // The height of a unit sphere above this pixel, which makes n a unit normal without
            // normalising.
            glm::dvec3 n{px, py, std::sqrt(std::max(0.0, 1.0 - d * d))};
            double diffuse = std::max(glm::dot(n, l), 0.0);
            // Brightness runs from 0.74 on the unlit side to 1.0 facing the light, so the ball
            // never turns dark.
            double v = 0.74 + 0.26 * std::pow(diffuse, 0.75);
            v *= 1.0 - 0.07 * smoothstep(0.8, 1.0, d);
            double highlight = std::pow(std::max(glm::dot(n, h), 0.0), 38.0) * 0.55;
            double rg = std::min(v + highlight, 1.0);
            img.set_pixel(x, y, {to_byte(rg), to_byte(rg), to_byte(std::min(1.01 * v + highlight, 1.0)), to_byte(edge)});
        }
    return img;
}

Image make_shadow_image() {
    Image img;
    img.create(SHADOW_PX, SHADOW_PX);
    for (int y = 0; y < SHADOW_PX; ++y)
        for (int x = 0; x < SHADOW_PX; ++x) {
            double px = unit(x, SHADOW_PX), py = unit(y, SHADOW_PX);
            double d = std::sqrt(px * px + py * py);
            // Fades from the centre to nothing at the edge: d = 0.5 gives 0.5^1.6, about 0.33.
            double a = std::pow(std::clamp(1.0 - d, 0.0, 1.0), 1.6);
            img.set_pixel(x, y, {0, 0, 0, to_byte(a)});
        }
    return img;
}

const std::shared_ptr<Texture>& ball_texture() {
    // Built on the first call and then shared.
    static const std::shared_ptr<Texture> tex = [] {
        auto t = Texture::from_image(make_ball_image());
        t->set_filter(TextureFilter::LINEAR_MIPMAP);
        return t;
    }();
    return tex;
}

const std::shared_ptr<Texture>& shadow_texture() {
    static const std::shared_ptr<Texture> tex = [] {
        auto t = Texture::from_image(make_shadow_image());
        t->set_filter(TextureFilter::LINEAR);
        return t;
    }();
    return tex;
}

void draw(Canvas& canvas, glm::vec2 c, float r, bool shadow, float alpha) {
    if (r < 1.0f) return;
    if (shadow) {
        float hs = 1.32f * r;
        glm::vec2 sc = c + glm::vec2(0.05f * r, 0.14f * r);
        canvas.draw_texture(Rect2(sc - glm::vec2(hs), glm::vec2(2.0f * hs)), shadow_texture(),
                            Color(0.0f, 0.0f, 0.0f, 0.55f * alpha));
    }
    canvas.draw_texture(Rect2(c - glm::vec2(r), glm::vec2(2.0f * r)), ball_texture(), Color(1.0f, 1.0f, 1.0f, alpha));
    Color rim(float(RIM_DARK.x), float(RIM_DARK.y), float(RIM_DARK.z), 0.85f * alpha);
    // The stroke is inset by half its width so that it ends at the ball's edge: r = 100 gives
    // radius 98.8 and width 2.4.
    canvas.draw_circle(c, r - std::max(0.5f, 0.012f * r), 48, rim, std::max(1.2f, 0.024f * r), true);
}

}  // namespace velk::BallFace
