/*
 * Builds the ball sets as glTF documents with one mesh and one root node for a ball. Pool balls
 * share a single material and differ by the atlas cell their texture coordinates point to, while
 * snooker balls take a plain material by colour. Table positions (x, y) become model positions (x,
 * radius, -y), which rests the balls on the plane of height 0.
 */
#include "ball_models.h"

#include <fmt/format.h>

#include <array>

#include "ball_atlas.h"
#include "shapes.h"

namespace velk::assetgen {

namespace {

// Rack slots row by row from the apex: rows of 1 to 5 balls, 8 in the middle
// of the third row, a solid and a stripe in the back corners.
constexpr std::array<std::array<int, 5>, 5> RACK_ROWS{{
    {1, 0, 0, 0, 0},
    {9, 2, 0, 0, 0},
    {10, 8, 3, 0, 0},
    {11, 4, 12, 5, 0},
    {6, 13, 14, 7, 15},
}};

// Rack spacing on the ball model: rows 0.0495 apart, balls 0.0572 apart
// across a row (a few micrometres of gap between neighbours).
constexpr double ROW_STEP = 0.0495;
// Against a ball diameter of 0.05715 this leaves 0.00005 between neighbours in a row. Between rows
// the distance is the root of 0.0495² + 0.0286², about 0.05717, so a smaller step soon makes balls
// overlap.
constexpr double ACROSS_STEP = 0.0572;
constexpr Vec2 FOOT{0.635, 0.0};
constexpr Vec2 HEAD{-0.635, 0.0};

std::array<double, 4> snooker_color(int id) {
    // Ids 1 to 15 are the reds, 16 to 21 the colours, and any other id gets the cue ball's white.
    if (id >= 1 && id <= 15) return srgb(0xC8, 0x14, 0x1A);
    switch (id) {
        case 16:
            return srgb(0xF2, 0xC4, 0x18);
        case 17:
            return srgb(0x11, 0x7A, 0x3C);
        case 18:
            return srgb(0x6B, 0x3B, 0x1E);
        case 19:
            return srgb(0x1B, 0x48, 0xB0);
        case 20:
            return srgb(0xF0, 0x7C, 0xA0);
        case 21:
            return srgb(0x12, 0x12, 0x12);
        default:
            return srgb(0xF4, 0xF1, 0xE6);
    }
}

Mesh ball_mesh(const std::string& name, const std::string& material, const std::string& cap_material,
               double r, bool stripe) {
    Mesh m{name, {Primitive{material}}};
    if (stripe) {
        m.primitives.push_back(Primitive{cap_material});
        add_sphere(m.primitives[0], m.primitives[1], r, STRIPE_BAND, 7, 6, 32);
    } else {
        // Passing the same primitive for band and caps keeps the whole ball in primitives[0],
        // which build_pool_balls relies on when it remaps only that primitive's coordinates.
        add_sphere(m.primitives[0], m.primitives[0], r, STRIPE_BAND, 7, 6, 32);
    }
    return m;
}

}  // namespace

std::map<int, Vec2> pool_rack_positions() {
    std::map<int, Vec2> out;
    out[0] = HEAD;
    for (int k = 0; k < 5; ++k) {
        for (int j = 0; j <= k; ++j) {
            // k / 2.0 - j centres a row on the long axis, and the division must not be an integer
            // one or odd rows would shift. The 8, at k = 2 and j = 1, lands on (0.734, 0).
            out[RACK_ROWS[k][j]] = {FOOT.x + k * ROW_STEP, (k / 2.0 - j) * ACROSS_STEP};
        }
    }
    return out;
}

GltfDocument build_pool_balls() {
    GltfDocument doc;
    // One material for every ball: the atlas holds each ball's picture in its cell.
    doc.add_material({POOL_BALL_MATERIAL, {1.0, 1.0, 1.0, 1.0}, 0.0, 0.12}, ATLAS_URI_FROM_MODELS);
    // The map runs in id order, so the nodes come out as Ball_00 to Ball_15.
    for (const auto& [id, p] : pool_rack_positions()) {
        const std::string name = fmt::format("Ball_{:02d}", id);
        Mesh m = ball_mesh(name, POOL_BALL_MATERIAL, POOL_BALL_MATERIAL, POOL_BALL_MODEL_RADIUS, false);
        // The sphere's own coordinates span the full 0..1 picture and are squeezed here into the
        // ball's cell.
        for (auto& uv : m.primitives[0].uvs) uv = atlas_uv(id, uv[0], uv[1]);
        doc.add_root(doc.add_node(name, doc.add_mesh(m), {p.x, POOL_BALL_MODEL_RADIUS, -p.y}));
    }
    return doc;
}

GltfDocument build_snooker_balls(const std::map<int, Vec2>& rack) {
    GltfDocument doc;
    doc.add_material({"MAT_Snooker_Cue", snooker_color(0), 0.0, 0.12});
    doc.add_material({"MAT_Snooker_Red", snooker_color(1), 0.0, 0.12});
    const char* names[] = {"Yellow", "Green", "Brown", "Blue", "Pink", "Black"};
    for (int id = 16; id <= 21; ++id) {
        doc.add_material({fmt::format("MAT_Snooker_{}", names[id - 16]), snooker_color(id), 0.0, 0.12});
    }
    for (const auto& [id, p] : rack) {
        // Rack ids must stay within 0..21, since id - 16 indexes the six names. The material names
        // built here have to match the ones added above.
        const std::string material = id == 0   ? "MAT_Snooker_Cue"
                                     : id < 16 ? "MAT_Snooker_Red"
                                               : fmt::format("MAT_Snooker_{}", names[id - 16]);
        const std::string name = fmt::format("Snooker_Ball_{:02d}", id);
        const Mesh m = ball_mesh(name, material, material, SNOOKER_BALL_MODEL_RADIUS, false);
        doc.add_root(doc.add_node(name, doc.add_mesh(m), {p.x, SNOOKER_BALL_MODEL_RADIUS, -p.y}));
    }
    return doc;
}

}  // namespace velk::assetgen
