// The coverage rasteriser and the chalking sprite sheet drawn with it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "assetgen/chalk_anim.h"
#include "assetgen/raster.h"

namespace velk::assetgen {
namespace {

double total(const std::vector<float>& cov) {
    double s = 0;
    for (float v : cov) s += v;
    return s;
}

TEST(Raster, CoverageMeasuresTheAreaOfShapes) {
    Raster r(64, 64);
    struct Case {
        const char* name;
        Path path;
        double area;
        double tol;
    };
    Case cases[] = {
        {"aligned square", Path().rect({8, 8}, {20, 20}), 400.0, 1e-3},
        {"square at half pixels", Path().rect({8.5, 8.25}, {10, 10}), 100.0, 1e-3},
        {"circle", Path().circle({32, 32}, 12), 3.14159265 * 144, 3.0},
        {"triangle", Path().polygon({{2, 2}, {40, 2}, {2, 30}}), 0.5 * 38 * 28, 1.0},
        // A hole wound the other way leaves a ring under non-zero winding.
        {"ring", Path().rect({4, 4}, {40, 40}).polygon({{14, 14}, {14, 34}, {34, 34}, {34, 14}}), 1600.0 - 400.0, 1e-3},
        {"outside the picture", Path().rect({-20, -20}, {10, 10}), 0.0, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto cov = r.coverage(c.path);
        EXPECT_NEAR(total(cov), c.area, c.tol);
        for (float v : cov) {
            ASSERT_GE(v, 0.0f);
            ASSERT_LE(v, 1.0f);
        }
    }
    // An edge half across a pixel column covers it by half.
    const auto half = r.coverage(Path().rect({10.5, 0}, {5, 10}));
    EXPECT_NEAR(half[5 * 64 + 10], 0.5, 1e-6);
    EXPECT_NEAR(half[5 * 64 + 11], 1.0, 1e-6);
}

TEST(Raster, FillsCompositeOverInStraightAlpha) {
    Raster r(8, 8);
    r.fill(Path().rect({0, 0}, {8, 8}), RColor{1, 0, 0, 1});
    r.fill(Path().rect({0, 0}, {4, 8}), RColor{0, 0, 1, 0.5});
    const Image img = r.to_image();
    EXPECT_EQ(img.pixel(6, 3), (glm::u8vec4{255, 0, 0, 255}));
    EXPECT_EQ(img.pixel(1, 3), (glm::u8vec4{128, 0, 128, 255}));
    Raster clear(4, 4);
    clear.fill(Path().rect({0, 0}, {2, 4}), RColor{0.2, 0.4, 0.6, 0.5});
    const glm::u8vec4 p = clear.to_image().pixel(0, 0);
    EXPECT_EQ(p, (glm::u8vec4{51, 102, 153, 128}));  // colour kept, alpha halved
    // A stroke unites its pieces: the overlap at a joint is not blended twice.
    Raster s(40, 40);
    s.stroke({{5, 20}, {20, 20}, {20, 35}}, 6, RColor{0, 0, 0, 0.5});
    EXPECT_NEAR(s.at(20, 20).a, 0.5, 1e-6);
}

TEST(ChalkAnim, SheetAndDescriptionAgree) {
    const Raster sheet = draw_chalk_atlas();
    EXPECT_EQ(sheet.width(), CHALK_COLUMNS * CHALK_FRAME_SIZE);
    EXPECT_EQ(sheet.height(), CHALK_ROWS * CHALK_FRAME_SIZE);
    const auto meta = nlohmann::json::parse(chalk_anim_json());
    EXPECT_EQ(meta["fps"], 16.0);
    EXPECT_EQ(meta["frame_count"], 24);
    EXPECT_EQ(meta["columns"], 5);
    EXPECT_EQ(meta["frame_size"][0], CHALK_FRAME_SIZE);
    EXPECT_EQ(meta["phases"]["rub"]["first_frame"], 5);
    EXPECT_EQ(meta["phases"]["rub"]["last_frame"], 17);
    // Every frame draws something; the unused cell stays empty; the hand is
    // over the tip while rubbing and away from it at the start.
    const int S = CHALK_FRAME_SIZE;
    auto alpha_sum = [&](int f) {
        double a = 0;
        const int ox = (f % CHALK_COLUMNS) * S, oy = (f / CHALK_COLUMNS) * S;
        for (int y = 0; y < S; y += 2)
            for (int x = 0; x < S; x += 2) a += sheet.at(ox + x, oy + y).a;
        return a;
    };
    for (int f = 0; f < CHALK_FRAMES; ++f) EXPECT_GT(alpha_sum(f), 100.0) << f;
    EXPECT_EQ(alpha_sum(24), 0.0);
    const int tip_x = int(0.46 * S), tip_y = int(0.5 * S) - int(0.03 * S);
    auto chalk_blue_at_tip = [&](int f) {
        const glm::dvec4 p = sheet.at((f % CHALK_COLUMNS) * S + tip_x, (f / CHALK_COLUMNS) * S + tip_y);
        return p.a > 0.5 && p.b / p.a > 0.5 && p.r / p.a < 0.4;
    };
    EXPECT_TRUE(chalk_blue_at_tip(10));
    EXPECT_FALSE(chalk_blue_at_tip(0));
    // Drawn the same twice: the sheet is deterministic.
    const Raster again = draw_chalk_frame(9, 64), once = draw_chalk_frame(9, 64);
    EXPECT_EQ(again.to_image().pixels, once.to_image().pixels);
    std::filesystem::create_directories(VELK_TEST_OUTPUT "/assetgen");
    image_io::save_png(VELK_TEST_OUTPUT "/assetgen/chalk_anim_atlas.png", sheet.to_image());
}

}  // namespace
}  // namespace velk::assetgen
