#include "physics/feature_grid.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>

#include "fixtures/physics/table_shots.h"
#include "physics/physics_constants.h"
#include "physics/table_layout.h"

namespace velk {
namespace {

bool has(const FeatureGrid::Mask& m, std::size_t i) { return (m[i / 64] >> (i % 64)) & 1; }

// What the table events keep: a feature whose box, grown by a ball's radius
// and their slack, meets the path's box, and a segment whose line the centre
// lies on or behind.
bool box_meets(double x0, double x1, double y0, double y1, double lx, double hx, double ly, double hy) {
    const double m = C::R + 1e-6;
    return x1 >= lx - m && x0 <= hx + m && y1 >= ly - m && y0 <= hy + m;
}

// Boxes and points all over and beyond the table, from points to whole-table
// spans, edges of cells included: the grid must name every feature the exact
// tests keep.
TEST(FeatureGrid, NamesEveryFeatureTheTestsKeepOnTheShippedTables) {
    using fixtures::ShippedTable;
    for (const ShippedTable which : {ShippedTable::POOL, ShippedTable::SNOOKER}) {
        TableLayout t;
        ASSERT_TRUE(fixtures::load_table(which, t));
        ASSERT_TRUE(t.grid.covers(t.segments.size(), t.vertices.size()));
        std::mt19937_64 rng(17 + static_cast<int>(which));
        std::uniform_real_distribution<double> pos(-1.0, 1.0), size(0.0, 0.6), unit(0.0, 1.0);
        int kept = 0;
        for (int trial = 0; trial < 20000; ++trial) {
            double lx = (t.nose_x + 0.3) * pos(rng), ly = (t.nose_y + 0.3) * pos(rng);
            // Now and then snap to a multiple of the cell size, or a point box.
            if (trial % 7 == 0) lx = std::round(lx * 10.0) / 10.0;
            const double sx = trial % 5 == 0 ? 0.0 : size(rng) * unit(rng);
            const double sy = trial % 5 == 0 ? 0.0 : size(rng) * unit(rng);
            const double hx = lx + sx, hy = ly + sy;
            const FeatureGrid::Mask segs = t.grid.segments_near(lx, hx, ly, hy);
            const FeatureGrid::Mask verts = t.grid.vertices_near(lx, hx, ly, hy);
            const FeatureGrid::Mask behind = t.grid.segments_behind(lx, ly);
            for (std::size_t i = 0; i < t.segments.size(); ++i) {
                const Seg& s = t.segments[i];
                if (box_meets(std::min(s.ax, s.bx), std::max(s.ax, s.bx), std::min(s.ay, s.by), std::max(s.ay, s.by),
                              lx, hx, ly, hy)) {
                    ++kept;
                    ASSERT_TRUE(has(segs, i)) << "segment " << i << " box " << lx << " " << hx << " " << ly << " " << hy;
                }
                const double gap = (lx - s.ax) * s.nx + (ly - s.ay) * s.ny - C::R;
                if (gap <= 1e-12) {
                    ASSERT_TRUE(has(behind, i)) << "segment " << i << " at " << lx << " " << ly;
                }
            }
            for (std::size_t i = 0; i < t.vertices.size(); ++i) {
                const Vec2 q = t.vertices[i];
                if (box_meets(q.x, q.x, q.y, q.y, lx, hx, ly, hy)) {
                    ASSERT_TRUE(has(verts, i)) << "vertex " << i << " box " << lx << " " << hx << " " << ly << " " << hy;
                }
            }
        }
        EXPECT_GT(kept, 1000);  // the boxes did reach the cushions
        // At the edges of the exact tests: boxes just within the grown box of
        // each feature, on each side, and centres just on the inner side of
        // each segment's line, all along the line across the table.
        const double in = C::R + 1e-6 - 1e-12;
        auto edges = [&](double x0, double x1, double y0, double y1, bool vertex, std::size_t i) {
            const double cx = 0.5 * (x0 + x1), cy = 0.5 * (y0 + y1);
            const double probes[4][4] = {{x1 + in, x1 + in, cy, cy},
                                         {x0 - in, x0 - in, cy, cy},
                                         {cx, cx, y1 + in, y1 + in},
                                         {cx, cx, y0 - in, y0 - in}};
            for (const auto& b : probes) {
                const FeatureGrid::Mask m = vertex ? t.grid.vertices_near(b[0], b[1], b[2], b[3])
                                                   : t.grid.segments_near(b[0], b[1], b[2], b[3]);
                ASSERT_TRUE(has(m, i)) << (vertex ? "vertex " : "segment ") << i << " at " << b[0] << " " << b[2];
            }
        };
        for (std::size_t i = 0; i < t.segments.size(); ++i) {
            const Seg& s = t.segments[i];
            edges(std::min(s.ax, s.bx), std::max(s.ax, s.bx), std::min(s.ay, s.by), std::max(s.ay, s.by), false, i);
            for (double along = -4.0; along <= 4.0; along += 0.003) {
                const double x = s.ax + s.ux * along + s.nx * (C::R - 1e-13);
                const double y = s.ay + s.uy * along + s.ny * (C::R - 1e-13);
                ASSERT_TRUE(has(t.grid.segments_behind(x, y), i)) << "segment " << i << " at " << x << " " << y;
            }
        }
        for (std::size_t i = 0; i < t.vertices.size(); ++i)
            edges(t.vertices[i].x, t.vertices[i].x, t.vertices[i].y, t.vertices[i].y, true, i);
        // It culls: a box in the middle of the table names no feature.
        const FeatureGrid::Mask mid = t.grid.segments_near(-0.1, 0.1, -0.1, 0.1);
        EXPECT_TRUE(std::all_of(mid.begin(), mid.end(), [](std::uint64_t w) { return w == 0; }));
    }
}

TEST(FeatureGrid, OddQueriesAndLayoutsFallBackToEveryFeature) {
    TableLayout t;
    ASSERT_TRUE(fixtures::load_table(fixtures::ShippedTable::POOL, t));
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const FeatureGrid::Mask all = t.grid.segments_near(nan, 0.0, 0.0, 0.0);
    const FeatureGrid::Mask off = t.grid.segments_behind(50.0, 0.0);
    for (std::size_t i = 0; i < t.segments.size(); ++i) {
        EXPECT_TRUE(has(all, i));
        EXPECT_TRUE(has(off, i));
    }
    EXPECT_FALSE(has(off, t.segments.size()));  // no bits past the last segment
    // A layout edited by hand is not covered until it is indexed again.
    t.segments.pop_back();
    EXPECT_FALSE(t.grid.covers(t.segments.size(), t.vertices.size()));
    t.index_features();
    EXPECT_TRUE(t.grid.covers(t.segments.size(), t.vertices.size()));
    EXPECT_FALSE(TableLayout().grid.covers(0, 0));
}

// The distance to the cushions found through the grid is the full scan's, to
// the bit, wherever the point is.
TEST(FeatureGrid, DistanceToCushionsEqualsTheFullScan) {
    using fixtures::ShippedTable;
    for (const ShippedTable which : {ShippedTable::POOL, ShippedTable::SNOOKER}) {
        TableLayout t;
        ASSERT_TRUE(fixtures::load_table(which, t));
        TableLayout scan = t;
        scan.grid = FeatureGrid();  // no grid: every segment
        std::mt19937_64 rng(5);
        std::uniform_real_distribution<double> u(-1.0, 1.0);
        for (int trial = 0; trial < 20000; ++trial) {
            // Mostly near the cushions, where the game asks.
            const double f = trial % 3 == 0 ? 1.0 : 0.9 + 0.1 * std::fabs(u(rng));
            const double x = (t.nose_x + 0.2) * (trial % 2 ? f : u(rng)) * (u(rng) < 0 ? -1 : 1);
            const double y = (t.nose_y + 0.2) * (trial % 2 ? u(rng) : f) * (u(rng) < 0 ? -1 : 1);
            ASSERT_EQ(t.distance_to_cushions(x, y), scan.distance_to_cushions(x, y)) << x << " " << y;
        }
    }
}

}  // namespace
}  // namespace velk
