/*
 * Turns outlines into per-pixel coverage and blends colours through it. Path flattens curves to
 * points as they are added, so the rasteriser only sees closed polygons. Raster::fill asks
 * coverage() for the share of each pixel inside the path, takes the colour from Paint::at, and
 * composites into the premultiplied buffer; stroke() builds a path of quads and circles and ends
 * in the same fill. to_image() converts back to straight alpha at the end.
 */
#include "raster.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace velk::assetgen {

namespace {

constexpr double FLATTEN_TOL = 0.1;

// Steps grow with the square root of the length: 10 units give sqrt(10 / 0.1) = 10 steps. A zero
// length still gets 2, and long curves stop at 96.
int curve_steps(double len) { return std::clamp(static_cast<int>(std::ceil(std::sqrt(len / FLATTEN_TOL))), 2, 96); }

// One non-horizontal side, stored from its smaller y; x0 is the x at y0, so the crossing at y is
// x0 + (y - y0) * dxdy. dir keeps the direction lost by that ordering.
struct Edge {
    double y0, y1;  // y0 < y1
    double x0, dxdy;
    int dir;        // +1 downward, -1 upward
};

}  // namespace

// A positive angle turns the x axis towards the y axis, which looks clockwise in a picture whose y
// runs down.
Affine2 Affine2::rotate(double rad) {
    const double c = std::cos(rad), s = std::sin(rad);
    return {c, s, -s, c, {0, 0}};
}

Affine2 Affine2::operator*(const Affine2& in) const {
    Affine2 r;
    r.a = a * in.a + c * in.b;
    r.b = b * in.a + d * in.b;
    r.c = a * in.c + c * in.d;
    r.d = b * in.c + d * in.d;
    // The inner offset goes through this whole transform, its own t included, so translate(o) *
    // rotate(a) turns about the origin first and moves afterwards.
    r.t = apply(in.t);
    return r;
}

Path& Path::move_to(P2 p) {
    _contours.push_back({p});
    _pen = p;
    return *this;
}

// Extends the latest contour, also after close() or a whole shape; move_to() is what begins
// another. With no contour yet, the pen position becomes the first point.
Path& Path::line_to(P2 p) {
    if (_contours.empty()) _contours.push_back({_pen});
    _contours.back().push_back(p);
    _pen = p;
    return *this;
}

Path& Path::quad_to(P2 c, P2 p) {
    // Copied because line_to moves _pen at every step, while the curve formula needs the fixed
    // start.
    const P2 p0 = _pen;
    // The control polygon is at least as long as the curve, so the step count errs on the fine
    // side.
    const int n = curve_steps(glm::length(c - p0) + glm::length(p - c));
    for (int i = 1; i <= n; ++i) {
        const double t = double(i) / n, u = 1 - t;
        line_to(u * u * p0 + 2 * u * t * c + t * t * p);
    }
    return *this;
}

Path& Path::cubic_to(P2 c1, P2 c2, P2 p) {
    const P2 p0 = _pen;
    const int n = curve_steps(glm::length(c1 - p0) + glm::length(c2 - c1) + glm::length(p - c2));
    for (int i = 1; i <= n; ++i) {
        const double t = double(i) / n, u = 1 - t;
        line_to(u * u * u * p0 + 3 * u * u * t * c1 + 3 * u * t * t * c2 + t * t * t * p);
    }
    return *this;
}

// Adds no point: coverage() joins the last point to the first by itself. Only the pen returns to
// the start.
Path& Path::close() {
    if (!_contours.empty() && !_contours.back().empty()) _pen = _contours.back().front();
    return *this;
}

Path& Path::ellipse(P2 o, double rx, double ry, double rot) {
    // About one chord per 0.75 units of the larger radius's circumference: radius 10 gives 62.8 /
    // 0.75, so 84 points. The floor of 32 keeps tiny dots round.
    const int n = std::clamp(static_cast<int>(std::ceil(2 * std::numbers::pi * std::max(rx, ry) / 0.75)), 32, 1024);
    const double c = std::cos(rot), s = std::sin(rot);
    std::vector<P2> pts;
    pts.reserve(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        const double a = 2 * std::numbers::pi * i / n;
        const double x = rx * std::cos(a), y = ry * std::sin(a);
        pts.push_back(o + P2{x * c - y * s, x * s + y * c});
    }
    return polygon(pts);
}

Path& Path::rect(P2 pos, P2 size) {
    return polygon({pos, {pos.x + size.x, pos.y}, pos + size, {pos.x, pos.y + size.y}});
}

Path& Path::rounded_rect(P2 pos, P2 size, double r) {
    // At most half the shorter side, so corner arcs never overlap: a 10 by 4 box asked for radius
    // 5 gets 2 and has semicircular ends.
    r = std::clamp(r, 0.0, std::min(size.x, size.y) / 2);
    if (r <= 0) return rect(pos, size);
    std::vector<P2> pts;
    const P2 centres[4] = {{pos.x + size.x - r, pos.y + r},
                           {pos.x + size.x - r, pos.y + size.y - r},
                           {pos.x + r, pos.y + size.y - r},
                           {pos.x + r, pos.y + r}};
    const int seg = std::clamp(static_cast<int>(std::ceil(r)), 4, 48);
    for (int k = 0; k < 4; ++k) {
        const double a0 = -std::numbers::pi / 2 + k * std::numbers::pi / 2;
        for (int i = 0; i <= seg; ++i) {
            const double a = a0 + (std::numbers::pi / 2) * i / seg;
            pts.push_back(centres[k] + r * P2{std::cos(a), std::sin(a)});
        }
    }
    return polygon(pts);
}

Path& Path::polygon(const std::vector<P2>& pts) {
    // Fewer than three points enclose no area, so the path and pen stay as they were.
    if (pts.size() < 3) return *this;
    _contours.push_back(pts);
    _pen = pts.front();
    return *this;
}

// Maps the flattened points, so enlarging a path also enlarges its facets. The result's pen is at
// the origin; call move_to before adding curves to it.
Path Path::transformed(const Affine2& m) const {
    Path out;
    for (const auto& c : _contours) {
        std::vector<P2> pts;
        pts.reserve(c.size());
        for (P2 p : c) pts.push_back(m.apply(p));
        out._contours.push_back(std::move(pts));
    }
    return out;
}

RColor Paint::at(P2 p) const {
    if (!gradient) return a;
    const P2 d = to - from;
    const double len2 = glm::dot(d, d);
    // Past either end the end colour continues; when both points coincide, t is 0 and colour a is
    // used.
    const double t = len2 > 0 ? std::clamp(glm::dot(p - from, d) / len2, 0.0, 1.0) : 0.0;
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

// Sizes below 1 become 1, and the picture starts fully transparent. _px is sized from _w and _h,
// so they must stay declared before it.
Raster::Raster(int w, int h) : _w(std::max(w, 1)), _h(std::max(h, 1)), _px(static_cast<size_t>(_w) * _h, glm::dvec4(0)) {}

// Walks sample lines from top to bottom, 16 per pixel row, keeping a list of the edges that cross
// the current one. Each span between crossings with non-zero winding adds its exact width in each
// pixel, weighted 1/16.
std::vector<float> Raster::coverage(const Path& path) const {
    std::vector<float> cov(static_cast<size_t>(_w) * _h, 0.0f);
    std::vector<Edge> edges;
    for (const auto& c : path.contours()) {
        const size_t n = c.size();
        if (n < 3) continue;
        for (size_t i = 0; i < n; ++i) {
            P2 a = c[i], b = c[(i + 1) % n];
            if (a.y == b.y) continue;
            int dir = 1;
            if (a.y > b.y) {
                std::swap(a, b);
                dir = -1;
            }
            edges.push_back({a.y, b.y, a.x, (b.x - a.x) / (b.y - a.y), dir});
        }
    }
    if (edges.empty()) return cov;
    // Ordered by top, so `next` only moves forward and each edge becomes active once.
    std::sort(edges.begin(), edges.end(), [](const Edge& l, const Edge& r) { return l.y0 < r.y0; });
    double ymax = 0;
    for (const auto& e : edges) ymax = std::max(ymax, e.y1);
    const int sub_begin = std::max(0, static_cast<int>(std::floor(edges.front().y0 * SUBROWS)));
    const int sub_end = std::min(_h * SUBROWS, static_cast<int>(std::ceil(ymax * SUBROWS)) + 1);
    std::vector<const Edge*> active;
    std::vector<std::pair<double, int>> xs;
    size_t next = 0;
    const float unit = 1.0f / SUBROWS;
    for (int s = sub_begin; s < sub_end; ++s) {
        const double y = (s + 0.5) / SUBROWS;
        while (next < edges.size() && edges[next].y0 <= y) active.push_back(&edges[next++]);
        // An edge counts for y0 <= y < y1. A corner shared by two edges going the same way is then
        // crossed once, not twice.
        active.erase(std::remove_if(active.begin(), active.end(), [y](const Edge* e) { return e->y1 <= y; }),
                     active.end());
        xs.clear();
        for (const Edge* e : active)
            if (e->y0 <= y && y < e->y1) xs.push_back({e->x0 + (y - e->y0) * e->dxdy, e->dir});
        if (xs.size() < 2) continue;
        std::sort(xs.begin(), xs.end());
        float* row = cov.data() + static_cast<size_t>(s / SUBROWS) * _w;
        int wind = 0;
        for (size_t i = 0; i + 1 < xs.size(); ++i) {
            wind += xs[i].second;
            if (wind == 0) continue;
            // Clamped only after the winding is counted, so shapes hanging over the left border
            // still fill correctly.
            const double x0 = std::clamp(xs[i].first, 0.0, double(_w));
            const double x1 = std::clamp(xs[i + 1].first, 0.0, double(_w));
            if (x1 <= x0) continue;
            const int i0 = static_cast<int>(std::floor(x0));
            // A span ending exactly at the right border has floor(x1) == _w; the last pixel then
            // takes its full share.
            const int i1 = std::min(static_cast<int>(std::floor(x1)), _w - 1);
            if (i0 == i1) {
                row[i0] += static_cast<float>((x1 - x0) * unit);
                continue;
            }
            // For a span from 2.25 to 5.5, pixel 2 gets 0.75 of a unit, pixels 3 and 4 a whole one
            // and pixel 5 gets 0.5.
            row[i0] += static_cast<float>((i0 + 1 - x0) * unit);
            for (int k = i0 + 1; k < i1; ++k) row[k] += unit;
            if (i1 < _w) row[i1] += static_cast<float>((x1 - i1) * unit);
        }
    }
    for (float& v : cov) v = std::min(v, 1.0f);
    return cov;
}

void Raster::fill(const Path& path, const Paint& paint) {
    const std::vector<float> cov = coverage(path);
    for (int y = 0; y < _h; ++y)
        for (int x = 0; x < _w; ++x) {
            const float k = cov[static_cast<size_t>(y) * _w + x];
            if (k <= 0.0f) continue;
            const RColor c = paint.at({x + 0.5, y + 0.5});
            const double a = std::clamp(c.a, 0.0, 1.0) * k;
            glm::dvec4& d = _px[static_cast<size_t>(y) * _w + x];
            // Colour is multiplied by alpha times coverage before blending: alpha 0.5 on a
            // half-covered pixel adds 0.25 of the colour and keeps 0.75 of what was there.
            d = glm::dvec4(c.r * a, c.g * a, c.b * a, a) + d * (1.0 - a);
        }
}

void Raster::stroke(const std::vector<P2>& pts, double width, RColor c, bool closed) {
    if (pts.empty() || width <= 0) return;
    const double hw = width / 2;
    Path p;
    const size_t n = pts.size();
    const size_t pieces = closed ? n : n - 1;
    for (size_t i = 0; i < pieces; ++i) {
        const P2 a = pts[i], b = pts[(i + 1) % n];
        const P2 d = b - a;
        const double len = glm::length(d);
        // Repeated points have no direction to divide by; the circles below still cover them, so a
        // single point draws a dot.
        if (len <= 1e-12) continue;
        const P2 nrm = P2{-d.y, d.x} / len * hw;
        p.polygon({a + nrm, b + nrm, b - nrm, a - nrm});
    }
    for (P2 q : pts) p.circle(q, hw);
    // Every piece counter-clockwise in the same sense: non-zero winding unites them.
    Path fixed;
    for (const auto& contour : p.contours()) {
        // Twice the signed area; only its sign is used. Overlapping pieces of opposite sense would
        // cancel to winding 0 and leave holes.
        double area = 0;
        for (size_t i = 0; i < contour.size(); ++i) {
            const P2 a = contour[i], b = contour[(i + 1) % contour.size()];
            area += a.x * b.y - b.x * a.y;
        }
        std::vector<P2> cc = contour;
        if (area < 0) std::reverse(cc.begin(), cc.end());
        fixed.polygon(cc);
    }
    fill(fixed, c);
}

// Parts outside this picture are cut off. Transparent source pixels overwrite too, since nothing
// is blended.
void Raster::blit(const Raster& src, int ox, int oy) {
    for (int y = 0; y < src._h; ++y) {
        const int ty = oy + y;
        if (ty < 0 || ty >= _h) continue;
        for (int x = 0; x < src._w; ++x) {
            const int tx = ox + x;
            if (tx < 0 || tx >= _w) continue;
            _px[static_cast<size_t>(ty) * _w + tx] = src._px[static_cast<size_t>(y) * src._w + x];
        }
    }
}

Image Raster::to_image() const {
    Image img;
    img.create(_w, _h);
    for (int y = 0; y < _h; ++y)
        for (int x = 0; x < _w; ++x) {
            const glm::dvec4 p = _px[static_cast<size_t>(y) * _w + x];
            const double a = std::clamp(p.a, 0.0, 1.0);
            auto ch = [a](double v) {
                // Undoes the premultiplication; a fully transparent pixel has no colour to recover
                // and becomes black with alpha 0.
                const double s = a > 0 ? std::clamp(v / a, 0.0, 1.0) : 0.0;
                return static_cast<std::uint8_t>(std::lround(s * 255.0));
            };
            img.set_pixel(x, y, {ch(p.r), ch(p.g), ch(p.b), static_cast<std::uint8_t>(std::lround(a * 255.0))});
        }
    return img;
}

}  // namespace velk::assetgen
