/*
 * Builds round solids by stepping round an axis and joining neighbouring rings with triangles. The
 * sphere shares vertices within a primitive for smooth shading, while the lathe gives each profile
 * segment its own vertices and so keeps hard edges between segments. Both leave out the zero-area
 * triangles where a ring shrinks to a point.
 */
#include "shapes.h"

#include <cmath>
#include <map>
#include <numbers>
#include <utility>

namespace velk::assetgen {

namespace {
constexpr double PI = std::numbers::pi;
}

void add_sphere(Primitive& band_prim, Primitive& cap_prim, double r, double band, int rings_cap,
                int rings_band, int segments) {
    // Polar angle of the band's upper edge: band 0.5 gives 60 degrees, so the band spans 60 to
    // 120. A ring lies exactly on each edge, which keeps the colour border straight.
    const double phi1 = std::acos(band);
    const double phi2 = PI - phi1;
    std::vector<double> phis;
    for (int i = 0; i < rings_cap; ++i) phis.push_back(phi1 * i / rings_cap);
    for (int i = 0; i < rings_band; ++i) phis.push_back(phi1 + (phi2 - phi1) * i / rings_band);
    for (int i = 0; i <= rings_cap; ++i) phis.push_back(phi2 + (PI - phi2) * i / rings_cap);

    // Neighbouring quads share their corners (per primitive): a renderer shades
    // each vertex once instead of four times.
    const size_t columns = static_cast<size_t>(segments) + 1;
    // The primitive is part of the key because indices count within one primitive; a border ring
    // therefore gets vertices in both. Passing the same primitive twice shares them.
    std::map<std::pair<const Primitive*, size_t>, uint32_t> made;
    auto vertex = [&](Primitive& prim, size_t ring, int j) {
        const auto key = std::make_pair(&prim, ring * columns + static_cast<size_t>(j));
        if (const auto it = made.find(key); it != made.end()) return it->second;
        const double phi = phis[ring];
        const double theta = 2.0 * PI * j / segments;
        const Vec3 n{std::sin(phi) * std::cos(theta), std::sin(phi) * std::sin(theta), std::cos(phi)};
        const uint32_t i = prim.add_vertex(n * r, n);
        // Pads vertices added earlier without coordinates, so uvs and positions stay index for
        // index. The seam column j == segments is a separate vertex with u = 1.
        prim.uvs.resize(prim.positions.size() - 1);
        prim.uvs.push_back(
            {static_cast<float>(static_cast<double>(j) / segments), static_cast<float>(phi / PI)});
        made.emplace(key, i);
        return i;
    };
    for (size_t k = 0; k + 1 < phis.size(); ++k) {
        // Tested at the ring's middle, since its edges lie on the border itself, where rounding
        // could decide.
        const double mid = std::cos(0.5 * (phis[k] + phis[k + 1]));
        Primitive& prim = std::abs(mid) < band ? band_prim : cap_prim;
        for (int j = 0; j < segments; ++j) {
            const uint32_t a = vertex(prim, k, j);
            const uint32_t b = vertex(prim, k + 1, j);
            const uint32_t c = vertex(prim, k + 1, j + 1);
            const uint32_t d = vertex(prim, k, j + 1);
            if (k + 2 < phis.size()) prim.indices.insert(prim.indices.end(), {a, b, c});
            if (k > 0) prim.indices.insert(prim.indices.end(), {a, c, d});
        }
    }
}

void add_lathe(Primitive& prim, const std::vector<std::pair<double, double>>& profile, int segments) {
    for (size_t i = 0; i + 1 < profile.size(); ++i) {
        const auto [x0, r0] = profile[i];
        const auto [x1, r1] = profile[i + 1];
        // The profile segment's outward normal in the (x, radius) plane.
        double nx = -(r1 - r0), nr = x1 - x0;
        const double l = std::hypot(nx, nr);
        // A repeated profile point has no direction and makes no surface.
        if (l <= 0.0) continue;
        nx /= l;
        nr /= l;
        auto at = [&](double x, double rad, int j) {
            const double t = 2.0 * PI * j / segments;
            const Vec3 n{nx, nr * std::cos(t), nr * std::sin(t)};
            return prim.add_vertex({x, rad * std::cos(t), rad * std::sin(t)}, n);
        };
        for (int j = 0; j < segments; ++j) {
            const uint32_t a = at(x0, r0, j), b = at(x0, r0, j + 1);
            const uint32_t c = at(x1, r1, j + 1), d = at(x1, r1, j);
            if (r0 > 0.0) prim.indices.insert(prim.indices.end(), {a, b, c});
            if (r1 > 0.0) prim.indices.insert(prim.indices.end(), {a, c, d});
        }
    }
}

}  // namespace velk::assetgen
