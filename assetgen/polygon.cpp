/*
 * Works on plane outlines and raises them into flat-shaded solids. Outlines are expected
 * counter-clockwise: triangulate finds its corners by that turn, and add_cap and add_loft pass the
 * order on as the facing of the triangles. add_prism joins both, and the mirror functions keep the
 * winding intact.
 */
#include "polygon.h"

#include <algorithm>
#include <cmath>

namespace velk::assetgen {

namespace {

// Twice the signed area of the triangle o, a, b; positive when it turns counter-clockwise.
double cross(Vec2 o, Vec2 a, Vec2 b) { return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x); }

// Needs a counter-clockwise triangle. Points on an edge count as inside, within eps.
bool inside_triangle(Vec2 p, Vec2 a, Vec2 b, Vec2 c) {
    const double eps = 1e-14;
    return cross(a, b, p) >= -eps && cross(b, c, p) >= -eps && cross(c, a, p) >= -eps;
}

}  // namespace

// Shoelace sum: positive for counter-clockwise outlines, 0 for an empty one.
double signed_area(const Polygon& poly) {
    double s = 0.0;
    for (size_t i = 0; i < poly.size(); ++i) {
        const Vec2 a = poly[i];
        const Vec2 b = poly[(i + 1) % poly.size()];
        s += a.x * b.y - b.x * a.y;
    }
    return 0.5 * s;
}

// Returns segs + 1 points including both ends, so 0 to 90 degrees with segs = 2 gives 0, 45 and
// 90. segs must be at least 1, as it is the divisor.
std::vector<Vec2> arc_points(Vec2 c, double r, double a0, double a1, int segs) {
    std::vector<Vec2> pts;
    for (int i = 0; i <= segs; ++i) {
        const double a = a0 + (a1 - a0) * i / segs;
        pts.push_back({c.x + r * std::cos(a), c.y + r * std::sin(a)});
    }
    return pts;
}

// Ear clipping: cuts off a convex corner with no other point inside, until three corners remain.
// The results index into poly and keep its winding; fewer than three points give no triangles.
std::vector<std::array<int, 3>> triangulate(const Polygon& poly) {
    std::vector<std::array<int, 3>> tris;
    std::vector<int> idx(poly.size());
    for (size_t i = 0; i < poly.size(); ++i) idx[i] = static_cast<int>(i);
    size_t guard = 0;
    // Each pass removes one corner, by clipping or by dropping, so n points take n - 3 passes.
    while (idx.size() > 3 && guard < poly.size() * poly.size()) {
        ++guard;
        bool clipped = false;
        const size_t n = idx.size();
        for (size_t i = 0; i < n; ++i) {
            const int ip = idx[(i + n - 1) % n];
            const int ic = idx[i];
            const int in = idx[(i + 1) % n];
            const Vec2 a = poly[ip], b = poly[ic], c = poly[in];
            if (cross(a, b, c) <= 1e-14) continue;  // reflex or flat corner
            bool blocked = false;
            for (size_t k = 0; k < n && !blocked; ++k) {
                const int j = idx[k];
                if (j == ip || j == ic || j == in) continue;
                // A point coinciding with a corner of the ear would count as inside and block it,
                // which matters where an outline touches itself.
                if (poly[j] == a || poly[j] == b || poly[j] == c) continue;
                blocked = inside_triangle(poly[j], a, b, c);
            }
            if (blocked) continue;
            tris.push_back({ip, ic, in});
            idx.erase(idx.begin() + static_cast<long>(i));
            clipped = true;
            break;
        }
        if (!clipped) {
            // Only flat corners are left: drop the flattest one.
            size_t best = 0;
            double best_c = std::abs(cross(poly[idx[n - 1]], poly[idx[0]], poly[idx[1]]));
            for (size_t i = 1; i < n; ++i) {
                const double c = std::abs(cross(poly[idx[i - 1]], poly[idx[i]], poly[idx[(i + 1) % n]]));
                if (c < best_c) {
                    best_c = c;
                    best = i;
                }
            }
            idx.erase(idx.begin() + static_cast<long>(best));
        }
    }
    if (idx.size() == 3) tris.push_back({idx[0], idx[1], idx[2]});
    return tris;
}

// Swapping the last two corners turns the lower cap to face the other way.
void add_cap(Primitive& prim, const Polygon& poly, double h, bool up) {
    for (const auto& t : triangulate(poly)) {
        const Vec3 a = model_point(poly[t[0]], h);
        const Vec3 b = model_point(poly[t[1]], h);
        const Vec3 c = model_point(poly[t[2]], h);
        if (up) {
            prim.add_flat_triangle(a, b, c);
        } else {
            prim.add_flat_triangle(a, c, b);
        }
    }
}

// Points are paired by index, so both outlines need the same count and the same starting corner.
// Each side is a quad split along a-c.
void add_loft(Primitive& prim, const Polygon& lower, double h0, const Polygon& upper, double h1) {
    const size_t n = lower.size();
    for (size_t i = 0; i < n; ++i) {
        const size_t j = (i + 1) % n;
        const Vec3 a = model_point(lower[i], h0);
        const Vec3 b = model_point(lower[j], h0);
        const Vec3 c = model_point(upper[j], h1);
        const Vec3 d = model_point(upper[i], h1);
        prim.add_flat_triangle(a, b, c);
        prim.add_flat_triangle(a, c, d);
    }
}

// h1 takes the cap facing up, so it must be the higher level.
void add_prism(Primitive& prim, const Polygon& poly, double h0, double h1) {
    add_loft(prim, poly, h0, poly, h1);
    add_cap(prim, poly, h1, true);
    add_cap(prim, poly, h0, false);
}

// Negating one axis reverses the winding, and reading the points backwards restores it: (0,0),
// (1,0), (1,1) becomes (-1,1), (-1,0), (0,0), still counter-clockwise.
Polygon mirror_x(const Polygon& poly) {
    Polygon out;
    for (auto it = poly.rbegin(); it != poly.rend(); ++it) out.push_back({-it->x, it->y});
    return out;
}

Polygon mirror_y(const Polygon& poly) {
    Polygon out;
    for (auto it = poly.rbegin(); it != poly.rend(); ++it) out.push_back({it->x, -it->y});
    return out;
}

}  // namespace velk::assetgen
