/*
 * Builds one mesh per rack frame from the outline through its corner balls' centres. offset_convex
 * pushes that outline out twice, to the frame's inner and outer faces, and frame_mesh fills the
 * band between them with one prism per side. build_racks works in table coordinates, makes each
 * mesh about its own centre c, and gives the node that same c as its place.
 */
#include "rack_models.h"

#include <cmath>

#include "ball_models.h"
#include "polygon.h"

namespace velk::assetgen {

namespace {

constexpr double ROW_STEP = 0.0495;
constexpr double ACROSS_STEP = 0.0572;
constexpr double FOOT_X = 0.635;
constexpr double CLEARANCE = 0.0008;  // between the outer balls and the frame
constexpr double WALL = 0.012;
constexpr double HEIGHT = 0.033;

// Each edge's line moved outward (to its right) by d; a convex
// counter-clockwise polygon stays one.
Polygon offset_convex(const Polygon& poly, double d) {
    const size_t n = poly.size();
    Polygon out;
    for (size_t i = 0; i < n; ++i) {
        const Vec2 p0 = poly[(i + n - 1) % n], p1 = poly[i], p2 = poly[(i + 1) % n];
        const Vec2 d0 = (p1 - p0) / (p1 - p0).length();
        const Vec2 d1 = (p2 - p1) / (p2 - p1).length();
        // The right-hand normal points outward only when the points run counter-clockwise; a
        // clockwise outline would shrink instead.
        const Vec2 n0{d0.y, -d0.x}, n1{d1.y, -d1.x};
        // Intersection of p0 + n0 d + t d0 and p1 + n1 d + s d1.
        const Vec2 a = p0 + n0 * d, b = p1 + n1 * d;
        // Zero when two neighbouring edges are parallel, so no corner may lie on a straight line
        // between its neighbours.
        const double den = d0.x * d1.y - d0.y * d1.x;
        const double t = ((b.x - a.x) * d1.y - (b.y - a.y) * d1.x) / den;
        out.push_back(a + d0 * t);
    }
    return out;
}

Mesh frame_mesh(const std::string& name, const Polygon& centres, Vec2 origin) {
    const double r = POOL_BALL_MODEL_RADIUS;
    Polygon local;
    for (const Vec2& p : centres) local.push_back(p - origin);
    // The inner face lies 0.028575 + 0.0008 = 0.029375 from the line of centres, the outer one
    // 0.012 further.
    const Polygon inner = offset_convex(local, r + CLEARANCE);
    const Polygon outer = offset_convex(local, r + CLEARANCE + WALL);
    Mesh m{name, {Primitive{"MAT_Rack"}}};
    const size_t n = local.size();
    for (size_t i = 0; i < n; ++i) {
        const size_t j = (i + 1) % n;
        // Outer edge forward, then inner edge back, keeps the quad counter-clockwise; neighbouring
        // prisms meet at the mitred corners.
        add_prism(m.primitives[0], {outer[i], outer[j], inner[j], inner[i]}, 0.0, HEIGHT);
    }
    return m;
}

}  // namespace

GltfDocument build_racks() {
    GltfDocument doc;
    doc.add_material({"MAT_Rack", srgb(0x3A, 0x22, 0x12), 0.0, 0.5});
    {
        const Polygon centres{{FOOT_X, 0.0},
                              {FOOT_X + 4 * ROW_STEP, -2 * ACROSS_STEP},
                              {FOOT_X + 4 * ROW_STEP, 2 * ACROSS_STEP}};
        const Vec2 c = (centres[0] + centres[1] + centres[2]) / 3.0;
        doc.add_root(doc.add_node("Rack_Triangle", doc.add_mesh(frame_mesh("Rack_Triangle", centres, c)),
                                  model_point(c, 0.0)));
    }
    {
        const Polygon centres{{FOOT_X, 0.0},
                              {FOOT_X + 2 * ROW_STEP, -ACROSS_STEP},
                              {FOOT_X + 4 * ROW_STEP, 0.0},
                              {FOOT_X + 2 * ROW_STEP, ACROSS_STEP}};
        const Vec2 c{FOOT_X + 2 * ROW_STEP, 0.0};
        doc.add_root(doc.add_node("Rack_Diamond", doc.add_mesh(frame_mesh("Rack_Diamond", centres, c)),
                                  model_point(c, 0.0)));
    }
    return doc;
}

}  // namespace velk::assetgen
