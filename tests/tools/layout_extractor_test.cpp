// The extractor's geometric steps on small hand-made inputs, and the runs it
// must refuse: a model it cannot make a usable layout of is reported by name
// and nothing is written.
#include "tools/layout_extractor.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "assetgen/table_model.h"
#include "tools/layout_writer.h"

namespace velk::tools {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;

using X = LayoutExtractor;

Surface triangles(std::vector<Vec3d> pts) {
    Surface s;
    s.positions = std::move(pts);
    for (uint32_t i = 0; i < s.positions.size(); ++i) s.indices.push_back(i);
    return s;
}

TEST(LayoutExtractorCut, VertexAtTheHeightCountsAboveAndFlatTrianglesAddNothing) {
    // One triangle across the plane: two crossings, one segment.
    auto segs = X::cut_at_height(triangles({{0, -1, 0}, {1, 1, 0}, {0, 1, 1}}), 0.0);
    ASSERT_EQ(segs.size(), 1u);
    // A vertex exactly at the height is above: one vertex below and two at
    // the height cross at those two; nothing below crosses nowhere.
    EXPECT_TRUE(X::cut_at_height(triangles({{0, 0, 0}, {1, -1, 0}, {0, 0, 1}}), 0.0).size() == 1u);
    EXPECT_TRUE(X::cut_at_height(triangles({{0, 0, 0}, {1, 1, 0}, {0, 1, 1}}), 0.0).empty());
    // A triangle lying in the plane.
    EXPECT_TRUE(X::cut_at_height(triangles({{0, 0, 0}, {1, 0, 0}, {0, 0, 1}}), 0.0).empty());
    // One vertex at the height, two below: both crossings are that vertex,
    // one key, no segment.
    EXPECT_TRUE(X::cut_at_height(triangles({{0, 0, 0}, {1, -1, 0}, {0, -1, 1}}), 0.0).empty());
}

TEST(LayoutExtractorChain, ClosedLoopsOnceAndDeadEndsLoseTheirLastPoint) {
    const Vec2 a{0, 0}, b{1, 0}, c{1, 1}, d{0, 1};
    // A square given out of order, with its segments in either direction.
    auto chains = X::chain_segments({{a, b}, {c, d}, {c, b}, {a, d}});
    ASSERT_EQ(chains.size(), 1u);
    EXPECT_EQ(chains[0].size(), 4u);
    EXPECT_DOUBLE_EQ(std::abs(X::_area(chains[0])), 1.0);
    // An open path a-b-c stops without c.
    chains = X::chain_segments({{a, b}, {b, c}});
    ASSERT_EQ(chains.size(), 1u);
    ASSERT_EQ(chains[0].size(), 2u);
    EXPECT_EQ(chains[0][1].x, b.x);
    EXPECT_EQ(chains[0][1].y, b.y);
    // Of two loops the larger one is taken.
    const Chain big = X::_largest_loop(
        {{{5, 5}, {5.1, 5}}, {{5.1, 5}, {5, 5.1}}, {{5, 5.1}, {5, 5}}, {a, b}, {b, c}, {c, d}, {d, a}});
    EXPECT_EQ(big.size(), 4u);
}

TEST(LayoutExtractorSimplify, DropsPointsWithinTheToleranceOnly) {
    // A square with a point 0.05 mm off its bottom edge and one 1 mm off its top.
    const std::vector<Vec2> pts{{0, 0}, {0.5, 0.00005}, {1, 0}, {1, 1}, {0.5, 1.001}, {0, 1}};
    const auto out = X::_simplify_closed(pts, 0.0001);
    EXPECT_EQ(out.size(), 5u);
    for (const Vec2& p : out) EXPECT_FALSE(p.x == 0.5 && p.y < 0.5);
    EXPECT_EQ(X::_douglas_peucker({{0, 0}, {1, 1}}, 0.1).size(), 2u);
    EXPECT_DOUBLE_EQ(X::_seg_dist({2, 1}, {0, 0}, {1, 0}), std::sqrt(2.0));
    EXPECT_DOUBLE_EQ(X::_seg_dist({3, 4}, {0, 0}, {0, 0}), 5.0);
}

CushionRecord cushion(const std::string& name, Vec2 lo, Vec2 hi) {
    CushionRecord c;
    c.name = name;
    c.tip_lo = lo;
    c.tip_hi = hi;
    c.points = {lo, hi};
    return c;
}

TEST(LayoutExtractorPockets, NamesAndNormalsFromTheMouth) {
    // Two cushions whose near tips make a mouth at x = 0.5 exactly, y = 0: a
    // side pocket, "B" for y = 0; the far tips make a corner mouth at x > 0.5.
    const auto pockets = X::_build_pockets(
        {cushion("Cushion_A", {0.45, -0.1}, {1.4, -0.2}), cushion("Cushion_B", {0.55, 0.1}, {1.5, 0.2})});
    ASSERT_EQ(pockets.size(), 2u);
    EXPECT_EQ(pockets[0].name, "Corner_BR");  // mid (1.45, 0)
    EXPECT_EQ(pockets[1].name, "Side_B");
    EXPECT_DOUBLE_EQ(pockets[1].mid.x, 0.5);
    // The normal points toward the table's centre.
    for (const auto& p : pockets) EXPECT_LT(p.normal.x * p.mid.x + p.normal.y * p.mid.y, 0.0) << p.name;
    EXPECT_EQ(pockets[1].cushion_a, "Cushion_A");
    EXPECT_EQ(pockets[1].cushion_b, "Cushion_B");
}

TEST(LayoutWriter, SixDecimalsNoNegativeZeroTabsAndNoFinalNewline) {
    Json doc = Json::object();
    doc["units"] = "meters";
    doc["a"] = -0.0000004;
    doc["b"] = 1.23456749;
    doc["c"] = -2.0000006;
    doc["n"] = 3;
    doc["p"] = Json::array({0.1234566, true});
    const std::string text = layout_text(doc);
    EXPECT_EQ(
        text,
        "{\n\t\"units\": \"meters\",\n\t\"a\": 0.0,\n\t\"b\": 1.234567,\n\t\"c\": -2.000001,\n\t\"n\": 3,\n"
        "\t\"p\": [\n\t\t0.123457,\n\t\ttrue\n\t]\n}");
}

class TempDir {
public:
    TempDir() {
        path = fs::temp_directory_path() /
               ("velk_extractor_" +
                std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(path);
        fs::create_directories(path / "models");
    }
    ~TempDir() { fs::remove_all(path); }
    fs::path path;
};

struct Refusal {
    const char* what;
    assetgen::TableDesign design;
    std::vector<const char*> named;  // texts the error output must hold
};

assetgen::TableDesign high_nose() {
    // The rubber's nose raised above the band where a ball can touch it.
    assetgen::TableDesign d = assetgen::pool_table_design();
    d.levels = {{0.020, 0.0}, {0.0, 0.0485}, {0.008, 0.0495}};
    return d;
}

TEST(LayoutExtractorRun, RefusesAnUnusableModelNamingWhyAndWritesNothing) {
    const Refusal cases[] = {
        {"four cushions, no pockets",
         assetgen::carom_table_design(),
         {"no mesh Cushion_Top_Left", "4 pockets instead of 6", "0 hole contours instead of 6",
          "is not finite"}},
        {"nose too high", high_nose(), {"outside the nose band"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir tmp;
        std::string error;
        ASSERT_TRUE(assetgen::write_table_model(c.design,
                                                (tmp.path / "models" / "billiard_table.glb").string(), error))
            << error;
        const fs::path target = tmp.path / "out.json";
        std::ostringstream out, err;
        EXPECT_EQ(run_extractor(pool_extractor_config(), tmp.path.string(), tmp.path.string(),
                                target.string(), out, err),
                  1);
        EXPECT_THAT(err.str(), HasSubstr("layout not written"));
        for (const char* n : c.named) EXPECT_THAT(err.str(), HasSubstr(n));
        EXPECT_THAT(out.str(), Not(HasSubstr("yazildi")));
        EXPECT_FALSE(fs::exists(target));
    }
}

TEST(LayoutExtractorRun, AFailedWriteOrAMissingModelIsNoSuccess) {
    TempDir tmp;
    std::string error;
    std::ostringstream out, err;
    // No model at all.
    EXPECT_EQ(run_extractor(pool_extractor_config(), tmp.path.string(), tmp.path.string(), "", out, err), 1);
    EXPECT_THAT(err.str(), HasSubstr("billiard_table.glb"));
    EXPECT_THAT(out.str(), Not(HasSubstr("yazildi")));

    // A good model, but the file's folder does not exist.
    ASSERT_TRUE(assetgen::write_table_model(assetgen::pool_table_design(),
                                            (tmp.path / "models" / "billiard_table.glb").string(), error))
        << error;
    out.str("");
    err.str("");
    const fs::path target = tmp.path / "missing" / "table_layout.json";
    EXPECT_EQ(run_extractor(pool_extractor_config(), tmp.path.string(), tmp.path.string(), target.string(),
                            out, err),
              1);
    EXPECT_THAT(err.str(), HasSubstr("layout not written"));
    EXPECT_THAT(out.str(), HasSubstr("=== Cepler"));
    EXPECT_THAT(out.str(), Not(HasSubstr("yazildi")));
    EXPECT_FALSE(fs::exists(target));

    // Into the resource root's own place, the path printed is the resource path.
    out.str("");
    err.str("");
    fs::create_directories(tmp.path / "scripts" / "physics");
    EXPECT_EQ(run_extractor(pool_extractor_config(), tmp.path.string(), tmp.path.string(), "", out, err), 0)
        << err.str();
    EXPECT_THAT(out.str(), HasSubstr("\nyazildi: scripts/physics/table_layout.json\n"));
    EXPECT_TRUE(fs::exists(tmp.path / "scripts" / "physics" / "table_layout.json"));
}

}  // namespace
}  // namespace velk::tools
