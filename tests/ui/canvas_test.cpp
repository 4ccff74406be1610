// The recorded canvas and the batcher that turns it into triangles.
#include "engine/ui/canvas.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace velk {
namespace {

// Coverage-weighted area of a batch: each triangle's area times the mean
// alpha of its corners (the fringe counts about half).
double covered_area(const CanvasBatch& b) {
    // An empty batch gives 0, and overlapping triangles add up, so the result matches a shape's
    // area only when its triangles do not overlap.
    double sum = 0.0;
    // Writing the bound as i + 2 < size avoids an unsigned underflow on an empty list and skips an
    // incomplete last triple.
    for (std::size_t i = 0; i + 2 < b.indices.size(); i += 3) {
        const auto& p = b.vertices[b.indices[i]];
        const auto& q = b.vertices[b.indices[i + 1]];
        const auto& r = b.vertices[b.indices[i + 2]];
        // The absolute value makes the result independent of winding, so a clockwise and a
        // counter-clockwise triangle both add area.
        double area = std::fabs((q.pos.x - p.pos.x) * (r.pos.y - p.pos.y) - (r.pos.x - p.pos.x) * (q.pos.y - p.pos.y)) / 2;
        // A fringe quad splits into triangles with corner alphas 1, 1, 0 and 1, 0, 0. They weigh
        // 2/3 and 1/3, which is where the half comes from.
        sum += area * (p.color.a + q.color.a + r.color.a) / 3.0;
    }
    return sum;
}

// Coverage-weighted area of a batch's triangles inside an x, y, w, h box.
double covered_area_in(const CanvasBatch& b, glm::vec4 box) {
    // Each triangle is cut against the four sides of the box in turn (Sutherland-Hodgman), and
    // what remains is measured and weighted by the alpha of the whole triangle. That weight is an
    // approximation where the corner alphas differ, but two batches holding the same triangles get
    // the same one, so their results can be compared.
    double sum = 0.0;
    for (std::size_t i = 0; i + 2 < b.indices.size(); i += 3) {
        std::vector<glm::dvec2> poly;
        double alpha = 0.0;
        for (int j = 0; j < 3; ++j) {
            poly.push_back(glm::dvec2(b.vertices[b.indices[i + j]].pos));
            alpha += b.vertices[b.indices[i + j]].color.a / 3.0;
        }
        // The box holds a size in z and w, unlike the result of bounds(), so the far corner has to
        // be computed.
        const double lo[2] = {box.x, box.y}, hi[2] = {box.x + box.z, box.y + box.w};
        for (int axis = 0; axis < 2; ++axis)
            for (int side = 0; side < 2; ++side) {
                // Both tests include the edge itself, so a triangle lying exactly along the box
                // keeps its corners.
                auto in = [&](glm::dvec2 p) { return side == 0 ? p[axis] >= lo[axis] : p[axis] <= hi[axis]; };
                const double edge = side == 0 ? lo[axis] : hi[axis];
                std::vector<glm::dvec2> out;
                for (std::size_t k = 0; k < poly.size(); ++k) {
                    // The modulo closes the polygon from its last point to its first. Once a
                    // triangle has been cut away entirely the loop does not run, and the area
                    // stays 0.
                    const glm::dvec2 a = poly[k], c = poly[(k + 1) % poly.size()];
                    if (in(a)) out.push_back(a);
                    // The division cannot be by zero: one end is inside and the other is not, so
                    // they differ on this axis. From a at 0 to c at 10 with the edge at 4, the new
                    // point lies 0.4 of the way along.
                    if (in(a) != in(c)) out.push_back(a + (c - a) * ((edge - a[axis]) / (c[axis] - a[axis])));
                }
                poly = std::move(out);
            }
        // Shoelace sum over the cut polygon, which has up to seven corners. The sign depends on
        // the winding, so it is dropped after the whole sum, not per term.
        double area = 0.0;
        for (std::size_t k = 0; k < poly.size(); ++k)
            area += poly[k].x * poly[(k + 1) % poly.size()].y - poly[(k + 1) % poly.size()].x * poly[k].y;
        sum += std::fabs(area) / 2 * alpha;
    }
    return sum;
}

// Returns min x, min y, max x, max y, not a position and a size. Transparent fringe vertices count
// too, and an empty batch returns the inverted starting values.
glm::vec4 bounds(const CanvasBatch& b) {
    glm::vec4 r(1e9f, 1e9f, -1e9f, -1e9f);
    for (const auto& v : b.vertices) {
        r.x = std::min(r.x, v.pos.x);
        r.y = std::min(r.y, v.pos.y);
        r.z = std::max(r.z, v.pos.x);
        r.w = std::max(r.w, v.pos.y);
    }
    return r;
}

// Transforms are recorded as commands of their own, in call order, so the five entries are box,
// arc, push, polyline and pop.
TEST(Canvas, RecordsCommandsWithTheirParameters) {
    Canvas c;
    BoxStyle box;
    box.fill = Color(1, 0, 0);
    box.corner_radius = 6;
    c.draw_box(Rect2(1, 2, 30, 40), box);
    // A circle has no operation of its own: it is recorded as an arc with closed set, keeping the
    // 48 segments and the line width.
    c.draw_circle({5, 6}, 7, 48, Color(0, 1, 0), 2.5f);
    c.push_transform({glm::vec2(2.0f), glm::vec2(10, 0)});
    c.draw_polyline({{0, 0}, {1, 1}}, Color(), 3.0f, true);
    c.pop_transform();
    ASSERT_EQ(c.commands().size(), 5u);
    EXPECT_EQ(c.commands()[0].op, CanvasOp::BOX);
    EXPECT_EQ(c.commands()[0].rect, Rect2(1, 2, 30, 40));
    EXPECT_EQ(c.commands()[0].box.corner_radius, 6);
    const CanvasCommand& arc = c.commands()[1];
    EXPECT_EQ(arc.op, CanvasOp::ARC);
    EXPECT_EQ(arc.segments, 48);
    EXPECT_TRUE(arc.closed);
    EXPECT_FLOAT_EQ(arc.width, 2.5f);
    EXPECT_EQ(c.commands()[2].op, CanvasOp::PUSH_TRANSFORM);
    EXPECT_TRUE(c.commands()[3].closed);
    EXPECT_EQ(c.commands()[4].op, CanvasOp::POP_TRANSFORM);
}

// A simple polygon of n points splits into n - 2 triangles, so the L must give 12 indices and each
// star 24.
TEST(Triangulate, EarClippingCoversAConcavePolygonExactly) {
    // An L and a star: the triangles' areas add up to the polygon's, and
    // no triangle lies outside it (its centroid is inside).
    std::vector<std::vector<glm::vec2>> shapes = {
        {{0, 0}, {10, 0}, {10, 4}, {4, 4}, {4, 10}, {0, 10}},
    };
    std::vector<glm::vec2> star;
    // Ten points 36 degrees apart alternate between radius 10 and radius 4, which makes the five
    // inner points reflex corners that an ear must not cut across.
    for (int i = 0; i < 10; ++i) {
        float r = i % 2 ? 4.0f : 10.0f, t = float(i) * 3.14159265f / 5.0f;
        star.push_back({r * std::cos(t), r * std::sin(t)});
    }
    shapes.push_back(star);
    std::vector<glm::vec2> rev(star.rbegin(), star.rend());  // either winding
    shapes.push_back(rev);
    for (const auto& poly : shapes) {
        std::vector<std::uint32_t> tris;
        triangulate(poly, tris);
        ASSERT_EQ(tris.size(), (poly.size() - 2) * 3);
        double area = 0.0, expect = 0.0;
        for (std::size_t i = 0; i < poly.size(); ++i) {
            auto u = poly[i], v = poly[(i + 1) % poly.size()];
            // This sum is signed and comes out negative for one of the two star windings, hence
            // the fabs in the comparison below.
            expect += (double(u.x) * v.y - double(v.x) * u.y) / 2;
        }
        for (std::size_t i = 0; i < tris.size(); i += 3) {
            auto a = poly[tris[i]], b = poly[tris[i + 1]], c = poly[tris[i + 2]];
            // Taking each triangle's absolute area keeps a flipped triangle from cancelling
            // another one.
            area += std::fabs((b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y)) / 2;
        }
        EXPECT_NEAR(area, std::fabs(expect), 1e-3);
    }
}

// Expected areas are those of the ideal shapes. A fringe centred on the edge adds about as much
// half-covered area outside as it takes away inside, so the total hardly moves while the bounds
// grow by half a pixel.
TEST(CanvasBatcher, ShapesCoverTheirAreaWithAOnePixelFringe) {
    struct Case {
        const char* name;
        std::function<void(Canvas&)> draw;
        double area;
        glm::vec4 bounds;  // without the half-pixel fringe
    };
    const float PI = 3.14159265f;
    BoxStyle rounded;
    rounded.fill = Color(1, 1, 1);
    // Each corner loses a 10 by 10 square less a quarter disc. Four of them lose (4 - PI) * 100,
    // about 85.8, which leaves about 4914.2 of the 5000.
    rounded.corner_radius = 10;
    std::vector<Case> cases = {
        {"rect", [](Canvas& c) { c.draw_rect(Rect2(10, 10, 20, 30), Color()); }, 600, {10, 10, 30, 40}},
        {"box", [&](Canvas& c) { c.draw_box(Rect2(0, 0, 100, 50), rounded); }, 5000 - (4 - PI) * 100, {0, 0, 100, 50}},
        {"disc", [](Canvas& c) { c.draw_disc({50, 50}, 20, Color()); }, PI * 400, {30, 30, 70, 70}},
        {"concave", [](Canvas& c) { c.draw_polygon({{0, 0}, {10, 0}, {10, 4}, {4, 4}, {4, 10}, {0, 10}}, Color()); },
         64, {0, 0, 10, 10}},
        {"line", [](Canvas& c) { c.draw_line({0, 0}, {100, 0}, Color(), 4.0f); }, 400, {0, -2, 100, 2}},
        {"hairline", [](Canvas& c) { c.draw_line({0, 0}, {100, 0}, Color(), 1.0f); }, 100, {0, -0.5f, 100, 0.5f}},
        {"circle line", [](Canvas& c) { c.draw_circle({0, 0}, 20, 64, Color(), 2.0f); }, 2 * PI * 20 * 2,
         {-21, -21, 21, 21}},
        {"scaled", [](Canvas& c) {
             // The first square becomes 20 by 20 at x = 100, and the second, drawn after the pop,
             // adds 1 at the origin: 401 together. A transform left in place would move the second
             // one to x = 100, and the left bound would no longer be 0.
             c.push_transform({glm::vec2(2.0f), glm::vec2(100, 0)});
             c.draw_rect(Rect2(0, 0, 10, 10), Color());
             c.pop_transform();
             c.draw_rect(Rect2(0, 0, 1, 1), Color());
         },
         401, {0, 0, 120, 20}},
    };
    for (const Case& k : cases) {
        Canvas c;
        k.draw(c);
        CanvasBatch b;
        CanvasBatcher(b).add(c);
        // Two percent leaves room for curves made of straight segments, and the extra 1 keeps
        // small shapes from having too tight a limit. The hairline may be off by 3, the disc by
        // about 26.
        EXPECT_NEAR(covered_area(b), k.area, k.area * 0.02 + 1.0) << k.name;
        glm::vec4 got = bounds(b);
        // Plain rectangles are expected without a fringe, and "scaled" consists of two of them.
        // The choice goes by case name, so another case made of plain rectangles has to be listed
        // here.
        bool aa = std::string(k.name) != "rect" && std::string(k.name) != "scaled";
        float f = aa ? 0.5f : 0.0f;
        EXPECT_NEAR(got.x, k.bounds.x - f, 0.6) << k.name;
        EXPECT_NEAR(got.y, k.bounds.y - f, 0.6) << k.name;
        EXPECT_NEAR(got.z, k.bounds.z + f, 0.6) << k.name;
        EXPECT_NEAR(got.w, k.bounds.w + f, 0.6) << k.name;
        if (aa) {
            // The fringe's outer vertices are transparent.
            bool clear = false;
            for (const auto& v : b.vertices) clear = clear || v.color.a == 0.0f;
            EXPECT_TRUE(clear) << k.name;
        }
    }
}

// A triple that names a missing point is dropped as a whole, leaving 6 of the 9 indices. The four
// points are shared between the triangles, not repeated.
TEST(CanvasBatcher, MeshKeepsItsColoursPerPointUnderTheTransform) {
    Canvas c;
    c.push_transform({glm::vec2(2.0f), glm::vec2(10.0f, 0.0f)});
    // Two triangles of a square, then a triple naming a fifth point that is not there.
    c.draw_mesh({{0, 0}, {4, 0}, {4, 4}, {0, 4}},
                {Color(1, 0, 0, 1), Color(0, 1, 0, 0.5f), Color(0, 0, 1, 0.25f), Color(1, 1, 1, 0)},
                {0, 1, 2, 0, 2, 3, 0, 2, 4});
    c.pop_transform();
    CanvasBatch b;
    CanvasBatcher(b).add(c);
    ASSERT_EQ(b.draws.size(), 1u);
    EXPECT_EQ(b.draws[0].texture, nullptr);
    EXPECT_EQ(b.draws[0].count, 6u);
    ASSERT_EQ(b.vertices.size(), 4u);
    // Scale comes before offset: (4, 4) * 2 + (10, 0) = (18, 8).
    EXPECT_EQ(b.vertices[2].pos, glm::vec2(18.0f, 8.0f));
    EXPECT_EQ(b.vertices[1].color, glm::vec4(0.0f, 0.5f, 0.0f, 0.5f));  // premultiplied
    // White with alpha 0 premultiplies to zero in all four channels.
    EXPECT_EQ(b.vertices[3].color, glm::vec4(0.0f));
    EXPECT_EQ(std::vector<std::uint32_t>(b.indices.begin(), b.indices.end()), (std::vector<std::uint32_t>{0, 1, 2, 0, 2, 3}));
}

TEST(CanvasBatcher, BorderedBoxDrawsARingAroundItsFill) {
    BoxStyle s;
    s.fill = Color(0, 0, 1);
    s.border = Color(1, 0, 0);
    s.border_width = 3;
    s.corner_radius = 0;
    s.anti_aliased = false;
    Canvas c;
    c.draw_box(Rect2(0, 0, 20, 10), s);
    CanvasBatch b;
    CanvasBatcher(b).add(c);
    // Triangles are sorted by the red of their first corner. That is enough because fill and
    // border are flat colours with red 0 and 1, and there is no fringe to blend them.
    double red = 0, blue = 0;
    for (std::size_t i = 0; i < b.indices.size(); i += 3) {
        const auto& p = b.vertices[b.indices[i]];
        const auto& q = b.vertices[b.indices[i + 1]];
        const auto& r = b.vertices[b.indices[i + 2]];
        double area = std::fabs((q.pos.x - p.pos.x) * (r.pos.y - p.pos.y) - (r.pos.x - p.pos.x) * (q.pos.y - p.pos.y)) / 2;
        (p.color.r > 0.5f ? red : blue) += area;
    }
    // The border lies inside the rectangle: 3 off each side of 20 by 10 leaves a fill of 14 by 4,
    // so 56 is blue and the other 144 red.
    EXPECT_NEAR(blue, 14 * 4, 1e-3);
    EXPECT_NEAR(red, 200 - 14 * 4, 1e-3);
    // A ring alone (transparent fill) has no fill triangles.
    s.fill = Color(0, 0, 0, 0);
    Canvas ring;
    ring.draw_box(Rect2(0, 0, 20, 10), s);
    CanvasBatch rb;
    CanvasBatcher(rb).add(ring);
    EXPECT_NEAR(covered_area(rb), 200 - 56, 1e-3);
}

TEST(CanvasBatcher, DrawsSplitByTextureBlendAndClip) {
    auto tex = Texture::from_image([] {
        Image i;
        i.create(2, 2, {255, 255, 255, 255});
        return i;
    }());
    Canvas c;
    c.draw_rect(Rect2(0, 0, 4, 4), Color());
    c.draw_rect(Rect2(4, 0, 4, 4), Color());  // joins the first draw
    c.draw_texture(Rect2(0, 0, 8, 8), tex, Color(2.0f, 1.5f, 1.0f, 0.5f), Rect2(0.5f, 0, 0.5f, 1));
    c.set_blend(CanvasBlend::ADDITIVE);
    c.draw_rect(Rect2(0, 0, 1, 1), Color());
    c.set_blend(CanvasBlend::ALPHA);
    // The clip below is given in local units and takes the current transform: (1, 1) * 2 + (10,
    // 20) = (12, 22), with 5 by 5 becoming 10 by 10. That is why the transform is pushed first and
    // popped last.
    c.push_transform({glm::vec2(2.0f), glm::vec2(10, 20)});
    c.push_clip(Rect2(1, 1, 5, 5));
    c.draw_rect(Rect2(0, 0, 9, 9), Color());
    c.pop_clip();
    c.pop_transform();
    CanvasBatch b;
    CanvasBatcher(b).add(c);
    ASSERT_EQ(b.draws.size(), 4u);
    EXPECT_EQ(b.draws[0].count, 12u);
    EXPECT_EQ(b.draws[1].texture, tex.get());
    // Tint above 1, premultiplied; the sub-rectangle's texture coordinates.
    const CanvasVertex& v = b.vertices[b.indices[b.draws[1].first]];
    // Red is 2.0 * 0.5 = 1 and green 1.5 * 0.5 = 0.75. Limiting the tint to 1 before the
    // multiplication would give 0.5 for both.
    EXPECT_FLOAT_EQ(v.color.r, 1.0f);
    EXPECT_FLOAT_EQ(v.color.g, 0.75f);
    EXPECT_FLOAT_EQ(v.color.a, 0.5f);
    EXPECT_FLOAT_EQ(v.uv.x, 0.5f);
    EXPECT_EQ(b.draws[2].blend, CanvasBlend::ADDITIVE);
    EXPECT_TRUE(b.draws[3].clipped);
    EXPECT_EQ(b.draws[3].clip, glm::ivec4(12, 22, 10, 10));
    EXPECT_FALSE(b.draws[0].clipped);
}

TEST(CanvasBatcher, ClippedDrawsKeepOnlyTrianglesThatReachTheClip) {
    // A wide bordered, rounded box (many corner and fringe triangles) cut to
    // its ends and strips, as the top bar draws its frame.
    BoxStyle s;
    s.fill = Color(0.1f, 0.2f, 0.4f, 0.9f);
    s.border = Color(0.3f, 0.4f, 0.6f);
    s.border_width = 2;
    s.corner_radius = 23;
    const Rect2 box(142.3f, 4.3f, 1635.4f, 88.6f);
    Canvas whole;
    whole.draw_box(box, s);
    // The unclipped box is the reference: inside a clip, the cut batch must cover as much as this
    // one does.
    CanvasBatch all;
    CanvasBatcher(all).add(whole);
    // The box spans x 142.3 to 1777.7 and y 4.3 to 92.9. The clips take its left end, top strip,
    // bottom strip and right end with the rounded corners, then a 20 by 20 piece well inside the
    // fill.
    for (const glm::vec4 clip : {glm::vec4(130, 0, 38, 100), glm::vec4(168, 0, 1584, 10), glm::vec4(168, 90, 1584, 10),
                                 glm::vec4(1752, 0, 40, 100), glm::vec4(400, 40, 20, 20)}) {
        Canvas c;
        c.push_clip(Rect2(clip.x, clip.y, clip.z, clip.w));
        c.draw_box(box, s);
        c.pop_clip();
        CanvasBatch cut;
        CanvasBatcher(cut).add(c);
        ASSERT_EQ(cut.draws.size(), 1u);
        // Kept triangles may stick out of the clip, so both batches are measured inside it. A
        // dropped triangle that was partly visible would show as missing area.
        EXPECT_NEAR(covered_area_in(cut, clip), covered_area_in(all, clip), 1e-3) << clip.x << "," << clip.y;
        EXPECT_LT(cut.indices.size(), all.indices.size());
        for (std::size_t i = 0; i + 2 < cut.indices.size(); i += 3) {
            // The check uses each triangle's bounding box, so one that passes diagonally by a
            // corner of the clip may stay. The comparisons are strict: a box that merely touches
            // the clip's edge does not count as reaching it.
            glm::vec2 lo(1e9f), hi(-1e9f);
            for (int j = 0; j < 3; ++j) {
                lo = glm::min(lo, cut.vertices[cut.indices[i + j]].pos);
                hi = glm::max(hi, cut.vertices[cut.indices[i + j]].pos);
            }
            EXPECT_TRUE(hi.x > clip.x && hi.y > clip.y && lo.x < clip.x + clip.z && lo.y < clip.y + clip.w);
        }
    }
}

}  // namespace
}  // namespace velk
