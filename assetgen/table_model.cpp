/*
 * Builds the 3D models of the pool, snooker and carom tables from a TableDesign of dimensions in
 * metres. A design function fills in the measurements, build_table turns them into meshes in a
 * glTF document, and write_table_model saves that as a GLB file. The 2D outlines are drawn in the
 * table plane with the origin at its centre and the cloth's top at height 0, then extruded or
 * lofted. Cushions and holes are described once, by cushion_defs and hole_defs, from the same
 * helpers the meshes use, so a changed dimension moves both together. Pockets are worked out for
 * the top-left corner and top side, and the rest come from mirroring.
 */
#include "table_model.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "physics/physics_constants.h"

namespace velk::assetgen {

namespace {

constexpr double PI = std::numbers::pi;

// The cushion's cross-section of the pool table: the rubber sits on the cloth
// 2 cm behind the nose, leans forward to the nose at 45 mm (the point a ball
// touches first) and rounds back to its top.
std::vector<CushionLevel> pool_levels() {
    // Each pair is the setback behind the nose line and the height above the cloth, listed from
    // bottom to top. build_table lofts between neighbours and caps the first as the underside and
    // the last as the top, so the order matters.
    return {{0.020, 0.0}, {0.0, 0.045}, {0.003, 0.0485}, {0.008, 0.0495}};
}

// Here a runs along the nose line and b points away from the playing area into the rail, so b = 0
// is the nose and b = cushion_depth the back.
Vec2 local_to_sim(const CushionDef& c, double a, double b) { return c.origin + c.along * a + c.outward * b; }

// The result lies between -PI and PI, so two angles either side of the negative x axis can be
// almost a full turn apart as numbers. arc_between and cushion_outline unwrap them before drawing
// an arc.
double angle_of(Vec2 v) { return std::atan2(v.y, v.x); }

// Arc points from angle a0 turning clockwise (cw) or counter-clockwise to a1,
// with roughly the table's hole resolution.
std::vector<Vec2> arc_between(Vec2 c, double r, double a0, double a1, bool cw, int full_segs) {
    // Shifting a1 by whole turns keeps its direction but forces the sweep the chosen way round.
    // Clockwise from -90 to 175 degrees, a1 becomes -185 and the arc covers 95 degrees, not 265.
    if (cw) {
        while (a1 > a0) a1 -= 2.0 * PI;
    } else {
        while (a1 < a0) a1 += 2.0 * PI;
    }
    // The segment count is the arc's share of a full circle, rounded up. With full_segs at 32, a
    // sixth of a turn is 5.33 and gets 6 segments; a very short arc still gets one.
    const int segs = std::max(1, static_cast<int>(std::ceil(std::abs(a1 - a0) / (2.0 * PI) * full_segs)));
    return arc_points(c, r, a0, a1, segs);
}

// The x where the circle crosses the line y = ly, on the side of sign.
double cross_x(Vec2 c, double r, double ly, double sign) {
    // If the circle doesn't reach the line, the clamp makes the root zero and returns the centre's
    // x instead of NaN.
    const double dy = ly - c.y;
    return c.x + sign * std::sqrt(std::max(0.0, r * r - dy * dy));
}

double cross_y(Vec2 c, double r, double lx, double sign) {
    const double dx = lx - c.x;
    return c.y + sign * std::sqrt(std::max(0.0, r * r - dx * dx));
}

// The skip flags drop an end point that the neighbouring stretch already supplies, since a
// repeated point would leave a zero-length edge in the polygon. The last-point test adds to i
// rather than subtracting from size(), so an empty list doesn't underflow.
void append(Polygon& poly, const std::vector<Vec2>& pts, bool skip_first, bool skip_last) {
    for (size_t i = skip_first ? 1 : 0; i + (skip_last ? 1 : 0) < pts.size(); ++i) poly.push_back(pts[i]);
}

Vec2 corner_hole_center(const TableDesign& s) {
    // The offset is measured along the diagonal from the point where the two nose lines meet, so
    // each axis gets 1/sqrt(2) of it. For snooker, 0.025 gives 0.0177 on each axis.
    const double d = s.corner_hole_offset / std::sqrt(2.0);
    return {-s.nose_x - d, s.nose_y + d};  // top left
}

Vec2 side_hole_center(const TableDesign& s) { return {0.0, s.nose_y + s.side_hole_offset}; }

// The cloth: the rectangle out to the backs of the cushions, with the
// notches of the pocket holes.
Polygon cloth_outline(const TableDesign& s) {
    const double X = s.nose_x + s.cushion_depth;
    const double Y = s.nose_y + s.cushion_depth;
    if (!s.pockets) return {{-X, -Y}, {X, -Y}, {X, Y}, {-X, Y}};
    const int N = s.hole_segments;
    const double rc = s.corner_hole_radius;
    const double rs = s.side_hole_radius;
    const Vec2 tl = corner_hole_center(s);
    const Vec2 st = side_hole_center(s);

    // The top-left quarter runs from the bottom of the side hole along the top
    // edge and round the corner hole to the left edge; the others are mirrors.
    Polygon top_left;
    // This is where the side hole cuts the back line of the top cushions, left of the centre. The
    // arc starts at the hole's lowest point, on x = 0, so that the right half can join there
    // without a gap.
    const Vec2 side_l{cross_x(st, rs, Y, -1.0), Y};
    append(top_left, arc_between(st, rs, -PI / 2.0, angle_of(side_l - st), true, N), false, false);
    const Vec2 c1{cross_x(tl, rc, Y, 1.0), Y};
    const Vec2 c2{-X, cross_y(tl, rc, -X, -1.0)};
    append(top_left, arc_between(tl, rc, angle_of(c1 - tl), angle_of(c2 - tl), true, N), false, false);
    // A mirrored outline has to run in reverse to keep turning the same way. The four quarters
    // join end to end only because mirror_x and mirror_y reverse the point order as well as
    // flipping a coordinate.
    const Polygon bottom_left = mirror_y(top_left);
    const Polygon bottom_right = mirror_x(bottom_left);
    const Polygon top_right = mirror_x(top_left);
    Polygon out;
    append(out, top_left, false, false);
    append(out, bottom_left, false, false);
    append(out, bottom_right, true, false);  // its first point ends bottom_left
    append(out, top_right, false, true);     // its last point starts top_left
    return out;
}

// The rail pieces of the frame, from the backs of the cushions to the
// frame's outer edge, each a simple polygon; pocket openings are cut out.
std::vector<Polygon> rail_pieces(const TableDesign& s, double r_corner, double r_side) {
    const double X = s.nose_x + s.cushion_depth;
    const double Y = s.nose_y + s.cushion_depth;
    const double FX = s.frame_half_x;
    const double FY = s.frame_half_y;
    if (!s.pockets) {
        // Without pockets the rails are four trapezoids whose slanted ends meet along the line
        // from cushion back to frame corner.
        const Polygon top{{-X, Y}, {X, Y}, {FX, FY}, {-FX, FY}};
        const Polygon left{{-X, -Y}, {-X, Y}, {-FX, FY}, {-FX, -FY}};
        return {top, mirror_y(top), left, mirror_x(left)};
    }
    const int N = s.hole_segments;
    const Vec2 tl = corner_hole_center(s);
    const Vec2 st = side_hole_center(s);
    // The top and left rails meet along a seam that leaves the corner hole at 135 degrees and ends
    // at the frame's outer corner. Both pieces use this same angle, so they share the seam's end
    // points and leave no gap or overlap.
    const double diag = 3.0 * PI / 4.0;

    Polygon top;  // top left rail, from the corner hole to the middle
    {
        const Vec2 c1{cross_x(tl, r_corner, Y, 1.0), Y};
        const Vec2 s1{cross_x(st, r_side, Y, -1.0), Y};
        top.push_back(c1);
        append(top, arc_between(st, r_side, angle_of(s1 - st), PI / 2.0, true, N), false, false);
        top.push_back({0.0, FY});
        top.push_back({-FX, FY});
        // The closing arc leaves out its last point because it is c1, which already opens the
        // polygon.
        append(top, arc_between(tl, r_corner, diag, angle_of(c1 - tl), true, N), false, true);
    }
    Polygon left;  // left rail, between the two left corner holes
    {
        const Vec2 c2{-X, cross_y(tl, r_corner, -X, -1.0)};
        const Vec2 bl{tl.x, -tl.y};
        const Vec2 c3{-X, -c2.y};
        left.push_back(c3);
        append(left, arc_between(tl, r_corner, angle_of(c2 - tl), diag, true, N), false, false);
        left.push_back({-FX, FY});
        left.push_back({-FX, -FY});
        append(left, arc_between(bl, r_corner, -diag, angle_of(c3 - bl), true, N), false, true);
    }
    return {top, mirror_x(top), mirror_y(top), mirror_x(mirror_y(top)), left, mirror_x(left)};
}

struct PocketGeom {
    std::string name;  // "Corner_TL"
    Vec2 center;
    double radius;
    bool corner;
};

std::vector<PocketGeom> pocket_geoms(const TableDesign& s) {
    const Vec2 tl = corner_hole_center(s);
    const Vec2 st = side_hole_center(s);
    const double rc = s.corner_hole_radius;
    const double rs = s.side_hole_radius;
    // build_table and hole_defs both walk this list, so a pocket's shaft and its hole definition
    // share the same centre and radius.
    return {
        {"Corner_BL", {tl.x, -tl.y}, rc, true},
        {"Corner_BR", {-tl.x, -tl.y}, rc, true},
        {"Corner_TL", tl, rc, true},
        {"Corner_TR", {-tl.x, tl.y}, rc, true},
        {"Side_B", {0.0, -st.y}, rs, false},
        {"Side_T", st, rs, false},
    };
}

// Plate and rim of a corner or side pocket, on the rail around the opening.
void add_plate_and_rim(const TableDesign& s, const PocketGeom& p, Primitive& plate, Primitive& rim) {
    const double X = s.nose_x + s.cushion_depth;
    const double Y = s.nose_y + s.cushion_depth;
    const int N = s.hole_segments;
    // The plate overhangs the hole by rim_inset, which puts the rim just inside the shaft wall. A
    // snooker corner hole of 0.043 gets an inner edge at 0.042.
    const double r_in = p.radius - s.rim_inset;
    const double top = s.frame_top;
    const double plate_top = s.frame_top + s.plate_thickness;
    // Built for the top-left corner or the top side pocket, then mirrored.
    const Vec2 c = p.corner ? corner_hole_center(s) : side_hole_center(s);
    // The plate stays 2 mm inside the frame's outer edge.
    const double edge = std::min(s.frame_half_x - std::abs(c.x), s.frame_half_y - std::abs(c.y));
    // edge is the distance from the hole's centre to the nearer outer side of the frame. A snooker
    // corner has 0.127 there, so the wanted 0.043 + 0.015 = 0.058 fits and is used unchanged.
    const double r_out = std::min(p.radius + s.plate_width, edge - 0.002);
    Polygon poly;
    std::vector<Vec2> rim_arc;
    if (p.corner) {
        const Vec2 i1{cross_x(c, r_in, Y, 1.0), Y};
        const Vec2 o1{cross_x(c, r_out, Y, 1.0), Y};
        const Vec2 i2{-X, cross_y(c, r_in, -X, -1.0)};
        const Vec2 o2{-X, cross_y(c, r_out, -X, -1.0)};
        poly.push_back(i1);
        // The plate goes out along the larger arc and back along the smaller one, which makes a
        // band round the rail side of the hole. Both arcs stop at the cushion backs, leaving the
        // side towards the cloth open.
        append(poly, arc_between(c, r_out, angle_of(o1 - c), angle_of(o2 - c), false, N), false, false);
        append(poly, arc_between(c, r_in, angle_of(i2 - c), angle_of(i1 - c), true, N), false, true);
        rim_arc = arc_between(c, r_in, angle_of(i1 - c), angle_of(i2 - c), false, N);
    } else {
        const Vec2 i1{cross_x(c, r_in, Y, 1.0), Y};
        const Vec2 o1{cross_x(c, r_out, Y, 1.0), Y};
        const Vec2 i2{cross_x(c, r_in, Y, -1.0), Y};
        const Vec2 o2{cross_x(c, r_out, Y, -1.0), Y};
        poly.push_back(i1);
        append(poly, arc_between(c, r_out, angle_of(o1 - c), angle_of(o2 - c), false, N), false, false);
        append(poly, arc_between(c, r_in, angle_of(i2 - c), angle_of(i1 - c), true, N), false, true);
        rim_arc = arc_between(c, r_in, angle_of(i1 - c), angle_of(i2 - c), false, N);
    }
    // Side pockets sit on x = 0 and need no left-right flip. A bottom-right corner takes both this
    // flip and the next. The rim arc is reversed each time, because a reflection would otherwise
    // turn it clockwise and the rim would face away from the hole.
    if (p.center.x > 0.0 && p.corner) {
        poly = mirror_x(poly);
        std::vector<Vec2> m;
        for (auto it = rim_arc.rbegin(); it != rim_arc.rend(); ++it) m.push_back({-it->x, it->y});
        rim_arc = m;
    }
    if (p.center.y < 0.0) {
        poly = mirror_y(poly);
        std::vector<Vec2> m;
        for (auto it = rim_arc.rbegin(); it != rim_arc.rend(); ++it) m.push_back({it->x, -it->y});
        rim_arc = m;
    }
    add_prism(plate, poly, top, plate_top);
    // The rim lines the opening from the cloth up to the plate, facing the hole.
    for (size_t i = 0; i + 1 < rim_arc.size(); ++i) {
        const Vec3 a = model_point(rim_arc[i], 0.0);
        const Vec3 b = model_point(rim_arc[i + 1], 0.0);
        const Vec3 cc = model_point(rim_arc[i + 1], plate_top);
        const Vec3 d = model_point(rim_arc[i], plate_top);
        // The arc runs counter-clockwise about the hole: its inside is on the left.
        rim.add_flat_quad(b, a, d, cc);
    }
}

// The hole below the pocket: a tube from the cloth down, closed at the
// bottom, dark in its vertex colours, facing inward.
void add_shaft(const TableDesign& s, const PocketGeom& p, Primitive& shaft) {
    const int N = s.hole_segments;
    const double depth = s.shaft_depth;
    const Rgba top_col{0.09f, 0.09f, 0.09f, 1.0f};
    const Rgba mid_col{0.05f, 0.05f, 0.05f, 1.0f};
    const Rgba bot_col{0.02f, 0.02f, 0.02f, 1.0f};
    const double h_mid = -0.5 * depth;
    std::vector<Vec2> ring = arc_points(p.center, p.radius, 0.0, 2.0 * PI, N);
    // The full circle ends on its starting point, so the copy is dropped and the modulo below
    // closes the ring. Exactly N points must remain for that indexing to hold.
    ring.pop_back();
    for (int i = 0; i < N; ++i) {
        const Vec2 a = ring[i];
        const Vec2 b = ring[(i + 1) % N];
        struct Band {
            double h0, h1;
            Rgba c0, c1;
        };
        // Two stacked bands let the colour darken in steps: lightest at the cloth, darker halfway,
        // darkest at the bottom. The shared mid_col and bot_col hide the joins between the bands
        // and the floor.
        for (const Band& band : {Band{h_mid, 0.0, mid_col, top_col}, Band{-depth, h_mid, bot_col, mid_col}}) {
            // Inward facing: wind clockwise seen from outside.
            const Vec3 a0 = model_point(a, band.h0), b0 = model_point(b, band.h0);
            const Vec3 a1 = model_point(a, band.h1), b1 = model_point(b, band.h1);
            // The normal is the upward edge crossed with the counter-clockwise edge, which points
            // towards the hole's axis. The two triangles below are wound to match it.
            const Vec3 n = (a1 - a0).cross(b0 - a0).normalized();
            const uint32_t i0 = shaft.add_vertex(a0, n), i1 = shaft.add_vertex(b0, n);
            const uint32_t i2 = shaft.add_vertex(b1, n), i3 = shaft.add_vertex(a1, n);
            // Four vertices were just added, so the colour list is first brought to the length it
            // should have had before them. The four new colours then land on those vertices,
            // keeping colours and positions in step.
            shaft.colors.resize(shaft.positions.size() - 4);
            shaft.colors.insert(shaft.colors.end(), {band.c0, band.c0, band.c1, band.c1});
            shaft.indices.insert(shaft.indices.end(), {i0, i3, i2, i0, i2, i1});
        }
    }
    Polygon disc(ring.begin(), ring.end());
    for (const auto& t : triangulate(disc)) {
        shaft.add_flat_triangle(model_point(disc[t[0]], -depth), model_point(disc[t[1]], -depth),
                                model_point(disc[t[2]], -depth), bot_col);
    }
}

// Primitives in build_table pick their material by these names, so a rename has to be made in both
// places.
void add_materials(GltfDocument& doc) {
    doc.add_material({"MAT_Cloth", srgb(0x30, 0xAA, 0x61), 0.0, 0.9});
    doc.add_material({"MAT_Cushion", srgb(0x2B, 0x99, 0x59), 0.0, 0.85});
    doc.add_material({"MAT_Wood_Frame", srgb(0x6B, 0x3A, 0x1E), 0.0, 0.45});
    doc.add_material({"MAT_Pocket_Plate", srgb(0xC8, 0xC6, 0xC0), 0.85, 0.4});
    doc.add_material({"MAT_Pocket_Rim", srgb(0x1C, 0x1A, 0x18), 0.0, 0.6});
    doc.add_material({"MAT_Pocket", srgb(0x16, 0x16, 0x16), 0.0, 1.0});
}

}  // namespace

// Everything not set here keeps its TableDesign default, so changing a default reshapes this table
// and the carom table too.
TableDesign pool_table_design() {
    TableDesign s;
    s.name = "billiard_table";
    s.levels = pool_levels();
    return s;
}

TableDesign snooker_table_design() {
    // Made for balls of radius 0.02625: the game scales it by R / 0.02625, so
    // the pool cross-section divided by that scale gives the scaled table the
    // pool table's cushion.
    const double scale = physics_constants::R / 0.02625;
    TableDesign s;
    s.name = "table_snooker";
    s.nose_x = 1.7845;
    s.nose_y = 0.889;
    s.cushion_depth = 0.045;
    for (const auto& l : pool_levels()) s.levels.push_back({l.setback / scale, l.height / scale});
    s.frame_half_x = 3.859 / 2.0;
    s.frame_half_y = 2.068 / 2.0;
    s.frame_top = 0.04;
    s.frame_bottom = -0.12;
    s.cloth_thickness = 0.02;
    s.leg_height = 0.66;
    s.leg_size = 0.12;
    // Each cushion's nose stops k short of the corner, so the two ends lie k * sqrt(2) apart: 0.09
    // across the corner mouth before the tips are rounded.
    s.corner_k = 0.09 / std::sqrt(2.0);
    s.corner_beta_deg = 45.0;
    s.tip_radius = 0.010;
    s.side_beta_deg = 80.0;
    const double bs = s.side_beta_deg * PI / 180.0;
    // Rounding the tip moves the point where the curve meets the jaw towards the pocket's middle
    // by tip_radius * tan(beta / 2) * cos(beta). Adding that here leaves the point at exactly
    // 0.105 / 2 from the middle: 0.0525 + 0.0015 gives a side_w of about 0.054.
    s.side_w = 0.105 / 2.0 + s.tip_radius * std::tan(bs / 2.0) * std::cos(bs);
    s.corner_hole_offset = 0.025;
    s.corner_hole_radius = 0.043;
    s.side_hole_offset = 0.042;
    s.side_hole_radius = 0.0357;
    s.shaft_depth = 0.12;
    s.plate_width = 0.015;
    s.plate_thickness = 0.0012;
    s.rim_inset = 0.001;
    return s;
}

TableDesign carom_table_design() {
    TableDesign s;
    s.name = "table_carom";
    s.levels = pool_levels();
    s.pockets = false;
    return s;
}

// along and outward form a right-handed pair for each cushion, so outlines built in local
// coordinates turn the same way on all sides. The bottom cushions therefore run towards negative
// x: on Cushion_Bottom_Left, a = w means x = -w. Each beta and tip belongs to the end listed in
// the same position, a0 or a1.
std::vector<CushionDef> cushion_defs(const TableDesign& s) {
    const double nx = s.nose_x, ny = s.nose_y;
    const Vec2 top_o{0.0, ny}, bot_o{0.0, -ny}, left_o{-nx, 0.0}, right_o{nx, 0.0};
    const Vec2 px{1.0, 0.0}, mx{-1.0, 0.0}, py{0.0, 1.0}, my{0.0, -1.0};
    if (!s.pockets) {
        // At 45 degrees and with no rounding, neighbouring cushions meet in a mitre along the
        // diagonal of each corner.
        const double b = PI / 4.0;
        return {
            {"Cushion_Bottom", bot_o, mx, my, -nx, nx, b, b, 0.0, 0.0},
            {"Cushion_Left", left_o, py, mx, -ny, ny, b, b, 0.0, 0.0},
            {"Cushion_Right", right_o, my, px, -ny, ny, b, b, 0.0, 0.0},
            {"Cushion_Top", top_o, px, py, -nx, nx, b, b, 0.0, 0.0},
        };
    }
    const double bc = s.corner_beta_deg * PI / 180.0;
    const double bs = s.side_beta_deg * PI / 180.0;
    const double k = s.corner_k, w = s.side_w, r = s.tip_radius;
    return {
        {"Cushion_Bottom_Left", bot_o, mx, my, w, nx - k, bs, bc, r, r},
        {"Cushion_Bottom_Right", bot_o, mx, my, -(nx - k), -w, bc, bs, r, r},
        {"Cushion_Left", left_o, py, mx, -ny + k, ny - k, bc, bc, r, r},
        {"Cushion_Right", right_o, my, px, -ny + k, ny - k, bc, bc, r, r},
        {"Cushion_Top_Left", top_o, px, py, -nx + k, -w, bc, bs, r, r},
        {"Cushion_Top_Right", top_o, px, py, w, nx - k, bs, bc, r, r},
    };
}

// Gives the outline at one level. The back stays at depth while the front moves by setback, which
// must stay below depth. The number of points depends on the tips and tip_segments but not on
// setback, so the levels match point for point when lofted.
Polygon cushion_outline(const CushionDef& c, double depth, double setback, int tip_segments) {
    const double s = setback;
    std::vector<Vec2> local;
    // Start end.
    const double cot0 = std::cos(c.beta0) / std::sin(c.beta0);
    // The front corner slides along the jaw's own line as the setback grows, so the jaw face stays
    // upright through the levels.
    const Vec2 c0{c.a0 - s * cot0, s};
    const Vec2 b0{c.a0 - depth * cot0, depth};
    local.push_back(b0);
    if (c.tip0 > 0.0) {
        // A circle of radius tip0 touches the front and the jaw at distance t from their corner,
        // at f and j, with its centre z straight behind f. At 45 degrees and radius 0.010, t is
        // 0.0041 and the arc runs from -135 to -90 degrees.
        const double t = c.tip0 * std::tan(c.beta0 / 2.0);
        const Vec2 f{c0.x + t, s};
        const Vec2 j = c0 + Vec2{-std::cos(c.beta0), std::sin(c.beta0)} * t;
        const Vec2 z{f.x, f.y + c.tip0};
        double aj = angle_of(j - z), af = angle_of(f - z);
        while (af < aj) af += 2.0 * PI;
        const auto arc = arc_points(z, c.tip0, aj, af, tip_segments);
        local.insert(local.end(), arc.begin(), arc.end());
    } else {
        local.push_back(c0);
    }
    // End end.
    const double cot1 = std::cos(c.beta1) / std::sin(c.beta1);
    // The far end mirrors the near one, so its arc starts on the front at f and finishes on the
    // jaw at j. That keeps the outline counter-clockwise.
    const Vec2 c1{c.a1 + s * cot1, s};
    const Vec2 b1{c.a1 + depth * cot1, depth};
    if (c.tip1 > 0.0) {
        const double t = c.tip1 * std::tan(c.beta1 / 2.0);
        const Vec2 f{c1.x - t, s};
        const Vec2 j = c1 + Vec2{std::cos(c.beta1), std::sin(c.beta1)} * t;
        const Vec2 z{f.x, f.y + c.tip1};
        double af = angle_of(f - z), aj = angle_of(j - z);
        while (aj < af) aj += 2.0 * PI;
        const auto arc = arc_points(z, c.tip1, af, aj, tip_segments);
        local.insert(local.end(), arc.begin(), arc.end());
    } else {
        local.push_back(c1);
    }
    local.push_back(b1);
    Polygon out;
    for (const Vec2& p : local) out.push_back(local_to_sim(c, p.x, p.y));
    return out;
}

std::vector<HoleDef> hole_defs(const TableDesign& s) {
    std::vector<HoleDef> out;
    // A table without pockets has no holes, and the list comes back empty.
    if (!s.pockets) return out;
    for (const auto& p : pocket_geoms(s)) out.push_back({p.name, p.center, p.radius});
    return out;
}

// The design needs at least one level, because the caps read levels.front() and levels.back().
GltfDocument build_table(const TableDesign& s) {
    GltfDocument doc;
    add_materials(doc);

    Mesh cloth{"Playing_Surface", {Primitive{"MAT_Cloth"}}};
    add_prism(cloth.primitives[0], cloth_outline(s), -s.cloth_thickness, 0.0);
    doc.add_root(doc.add_node("Playing_Surface", doc.add_mesh(cloth)));

    Mesh frame{"Outer_Frame", {Primitive{"MAT_Wood_Frame"}}};
    // The frame openings are cut 1 mm wider than the holes so that the wood doesn't share a
    // surface with the shaft wall. At a snooker corner the rim sits at 0.042, the shaft at 0.043
    // and the frame at 0.044.
    for (const auto& piece : rail_pieces(s, s.corner_hole_radius + 0.001, s.side_hole_radius + 0.001)) {
        add_prism(frame.primitives[0], piece, s.frame_bottom, s.frame_top);
    }
    const double inset = 0.14;
    // The legs stand under the four corners, centred 0.14 in from both outer sides, and start
    // where the frame ends. On the snooker table they run from -0.12 down to -0.78.
    for (double sx : {-1.0, 1.0}) {
        for (double sy : {-1.0, 1.0}) {
            const Vec2 c{sx * (s.frame_half_x - inset), sy * (s.frame_half_y - inset)};
            const double h = s.leg_size / 2.0;
            const Polygon leg{{c.x - h, c.y - h}, {c.x + h, c.y - h}, {c.x + h, c.y + h}, {c.x - h, c.y + h}};
            add_prism(frame.primitives[0], leg, s.frame_bottom - s.leg_height, s.frame_bottom);
        }
    }
    doc.add_root(doc.add_node("Outer_Frame", doc.add_mesh(frame)));

    for (const auto& c : cushion_defs(s)) {
        Mesh m{c.name, {Primitive{"MAT_Cushion"}}};
        std::vector<Polygon> outlines;
        for (const auto& l : s.levels)
            outlines.push_back(cushion_outline(c, s.cushion_depth, l.setback, s.tip_segments));
        for (size_t i = 0; i + 1 < outlines.size(); ++i) {
            add_loft(m.primitives[0], outlines[i], s.levels[i].height, outlines[i + 1],
                     s.levels[i + 1].height);
        }
        add_cap(m.primitives[0], outlines.back(), s.levels.back().height, true);
        add_cap(m.primitives[0], outlines.front(), s.levels.front().height, false);
        doc.add_root(doc.add_node(c.name, doc.add_mesh(m)));
    }

    if (s.pockets) {
        for (const auto& p : pocket_geoms(s)) {
            // The order of the three primitives matters, since the calls below fill them by index:
            // shaft, plate, rim.
            Mesh m{"Pocket_Shaft_" + p.name,
                   {Primitive{"MAT_Pocket"}, Primitive{"MAT_Pocket_Plate"}, Primitive{"MAT_Pocket_Rim"}}};
            add_shaft(s, p, m.primitives[0]);
            add_plate_and_rim(s, p, m.primitives[1], m.primitives[2]);
            doc.add_root(doc.add_node(m.name, doc.add_mesh(m)));
        }
    }
    return doc;
}

// Builds the model afresh on each call and passes on write_glb's result, with error handed through
// for its message.
bool write_table_model(const TableDesign& design, const std::string& path, std::string& error) {
    return build_table(design).write_glb(path, error);
}

}  // namespace velk::assetgen
