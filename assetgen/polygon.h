#pragma once
// Plane polygons in simulation axes (x along the table, y across) and the
// solids the table is made of: extruded polygons and lofts between outlines.
#include <vector>

#include "mesh.h"
#include "physics/vec2.h"

namespace velk::assetgen {

using Polygon = std::vector<Vec2>;  // closed, counter-clockwise, no repeated point

// A simulation point at height h in model axes: (x, h, -y).
inline Vec3 model_point(Vec2 p, double h) { return {p.x, h, -p.y}; }

double signed_area(const Polygon& poly);

// Points of the arc of radius r about c from angle a0 to a1 (radians), both
// ends included, in segs equal steps.
std::vector<Vec2> arc_points(Vec2 c, double r, double a0, double a1, int segs);

// Ear-clipping triangulation of a simple counter-clockwise polygon; triangles
// as index triples, each counter-clockwise.
std::vector<std::array<int, 3>> triangulate(const Polygon& poly);

// Horizontal face of the polygon at height h, facing up or down.
void add_cap(Primitive& prim, const Polygon& poly, double h, bool up);

// Side walls between two outlines of equal point count (lower at h0, upper
// at h1), point i of one joined to point i of the other, facing outward.
void add_loft(Primitive& prim, const Polygon& lower, double h0, const Polygon& upper, double h1);

// A prism: the polygon from h0 to h1 with its walls and both caps.
void add_prism(Primitive& prim, const Polygon& poly, double h0, double h1);

// Mirror images, kept counter-clockwise.
Polygon mirror_x(const Polygon& poly);
Polygon mirror_y(const Polygon& poly);

}  // namespace velk::assetgen
