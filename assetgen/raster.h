#pragma once
// A small deterministic coverage rasteriser for the drawn interface pictures
// (hand, chalk): filled paths with exact horizontal and 16-fold vertical
// coverage, composited "over" in premultiplied float RGBA. The same calls
// give the same bytes on every machine (plain double arithmetic, no GPU).
#include <string>
#include <vector>

#include <glm/geometric.hpp>
#include <glm/vec2.hpp>
#include <glm/vec4.hpp>

#include "engine/render/image.h"

namespace velk::assetgen {

using P2 = glm::dvec2;

// A straight-alpha colour, channels 0..1.
struct RColor {
    double r = 0, g = 0, b = 0, a = 1;
    RColor with_alpha(double k) const { return {r, g, b, a * k}; }
};

// p' = m * p + t: rotate, scale and move a drawing.
struct Affine2 {
    double a = 1, b = 0, c = 0, d = 1;  // columns (a, b) and (c, d)
    P2 t{0, 0};
    P2 apply(P2 p) const { return {a * p.x + c * p.y + t.x, b * p.x + d * p.y + t.y}; }
    static Affine2 translate(P2 o) { return {1, 0, 0, 1, o}; }
    static Affine2 scale(double sx, double sy) { return {sx, 0, 0, sy, {0, 0}}; }
    static Affine2 rotate(double rad);
    // This transform applied after `inner`.
    Affine2 operator*(const Affine2& inner) const;
};

// Closed outlines made of lines and Bezier curves; curves are flattened
// when added (tolerance 0.1 px in the path's own units times the scale).
class Path {
public:
    Path& move_to(P2 p);
    Path& line_to(P2 p);
    Path& quad_to(P2 c, P2 p);
    Path& cubic_to(P2 c1, P2 c2, P2 p);
    Path& close();
    // Whole shapes, each its own closed outline.
    Path& ellipse(P2 centre, double rx, double ry, double rotation = 0.0);
    Path& circle(P2 centre, double r) { return ellipse(centre, r, r); }
    Path& rect(P2 pos, P2 size);
    Path& rounded_rect(P2 pos, P2 size, double radius);
    // A polygon of the given points.
    Path& polygon(const std::vector<P2>& pts);
    // Every outline transformed.
    Path transformed(const Affine2& m) const;

    const std::vector<std::vector<P2>>& contours() const { return _contours; }

private:
    std::vector<std::vector<P2>> _contours;
    P2 _pen{0, 0};
};

// A flat brush: one colour, or a linear gradient between two points.
struct Paint {
    RColor a;
    RColor b;
    P2 from{0, 0};
    P2 to{0, 0};
    bool gradient = false;
    static Paint solid(RColor c) { return {c, c, {0, 0}, {0, 0}, false}; }
    static Paint linear(P2 p0, RColor c0, P2 p1, RColor c1) { return {c0, c1, p0, p1, true}; }
    RColor at(P2 p) const;
};

class Raster {
public:
    static constexpr int SUBROWS = 16;  // vertical coverage steps per pixel

    Raster(int w, int h);
    int width() const { return _w; }
    int height() const { return _h; }

    // Fills the path (non-zero winding) composited over what is there.
    void fill(const Path& path, const Paint& paint);
    void fill(const Path& path, RColor c) { fill(path, Paint::solid(c)); }
    // A stroke along an open or closed point list: quads per piece and round
    // joins and caps, all filled as one shape (no double blending).
    void stroke(const std::vector<P2>& pts, double width, RColor c, bool closed = false);
    // Coverage of a path per pixel (0..1), without painting; for masks and tests.
    std::vector<float> coverage(const Path& path) const;

    // Premultiplied RGBA at a pixel.
    glm::dvec4 at(int x, int y) const { return _px[static_cast<size_t>(y) * _w + x]; }
    // Copies another picture in with its top-left corner at (x, y), replacing.
    void blit(const Raster& src, int x, int y);
    // Straight-alpha RGBA8, rounded to nearest.
    Image to_image() const;

private:
    int _w, _h;
    std::vector<glm::dvec4> _px;
};

}  // namespace velk::assetgen
