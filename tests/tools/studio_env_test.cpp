/*
 * Checks the painted panorama pixel by pixel, then the number parser, the command-line entry point
 * and the image the build leaves in the resource root. The expected surround colours are the base
 * argument times (0.107, 0.147, 0.214), so a base of 0.2 gives 0.0214, 0.0294, 0.0428. The last
 * two tests read an EXR back from disk, so they depend on the writer and the loader agreeing as
 * well as on the painting.
 */
#include "tools/studio_env.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/render/image.h"

namespace velk::tools {
namespace {

const float* px(const FloatImage& img, int x, int y) {
    // Four floats per pixel, rows stored from the top. The cast makes the multiplication run in
    // size_t; x and y are not range-checked.
    return &img.pixels[(static_cast<std::size_t>(y) * img.width + x) * 4];
}

void expect_rgba(const float* p, double r, double g, double b, double a, double tol = 1e-5) {
    EXPECT_NEAR(p[0], r, tol);
    EXPECT_NEAR(p[1], g, tol);
    EXPECT_NEAR(p[2], b, tol);
    EXPECT_NEAR(p[3], a, tol);
}

TEST(StudioEnv, BelowTheHorizonIsTheSurroundAndTheTopRowHoldsTheOverheadBox) {
    const FloatImage img = StudioEnv::paint();
    // Fatal checks, because the loops below index the pixels with these fixed sizes.
    ASSERT_EQ(img.width, 512);
    ASSERT_EQ(img.height, 256);
    for (int y = 128; y < 256; y += 9)
        for (int x = 0; x < 512; x += 31) expect_rgba(px(img, x, y), 0.01284, 0.01764, 0.02568, 1.0);

    float top = 0.0f, any = 0.0f;
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 512; ++x) {
            EXPECT_EQ(px(img, x, y)[3], 1.0f);
            any = std::max(any, px(img, x, y)[0]);
            if (y == 0) top = std::max(top, px(img, x, y)[0]);
        }
    EXPECT_EQ(top, any);  // the brightest pixel lies in the top row
    EXPECT_NEAR(top, 0.01284 + 4.5, 0.05);
}

TEST(StudioEnv, ArgumentsScaleTheSurroundAndTheBoxes) {
    const FloatImage base = StudioEnv::paint(0.2, 1.0);
    expect_rgba(px(base, 3, 200), 0.0214, 0.0294, 0.0428, 1.0);
    const FloatImage def = StudioEnv::paint();
    // Taking each image's own surround away leaves what the boxes add, which must not depend on
    // the base argument.
    EXPECT_NEAR(px(base, 256, 0)[0] - 0.0214, px(def, 256, 0)[0] - 0.01284, 1e-5);  // boxes unchanged

    const FloatImage dark = StudioEnv::paint(0.12, 0.0);
    for (int y = 0; y < 256; y += 5)
        for (int x = 0; x < 512; x += 7) expect_rgba(px(dark, x, y), 0.01284, 0.01764, 0.02568, 1.0);
}

TEST(StudioEnv, ArgumentsReadAsNumbersOrZero) {
    const struct { const char* text; double value; } cases[] = {
        {"0.2", 0.2}, {"1", 1.0}, {"-3.5", -3.5}, {"2.5x", 2.5}, {"abc", 0.0}, {"", 0.0},
        {"nan", 0.0}, {"inf", 0.0},
    };
    for (const auto& c : cases) EXPECT_DOUBLE_EQ(StudioEnv::read_number(c.text), c.value) << c.text;
}

TEST(StudioEnv, ToolWritesTheFileAndReportsAFailedWrite) {
    const auto dir = std::filesystem::path(testing::TempDir()) / "studio_env_tool";
    // Clears what an earlier run left, so the file read back below can only come from this call.
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    // Writable arrays, since argv holds char* and a string literal does not convert to that.
    char name[] = "gen_studio_env";
    char base[] = "0.2";
    char* argv[] = {name, base};
    std::ostringstream out, err;
    EXPECT_EQ(studio_env_main(2, argv, dir.string(), out, err), 0);  // creates assets/env
    EXPECT_EQ(out.str(), "studio env yazildi: assets/env/studio_reflect.exr err=0\n");
    FloatImage back;
    std::string error;
    ASSERT_TRUE(image_io::load_exr((dir / StudioEnv::OUT).string(), back, &error)) << error;
    ASSERT_EQ(back.width, 512);
    ASSERT_EQ(back.height, 256);
    // Row 250 lies below the horizon, so this pixel shows only the surround and proves that the
    // 0.2 argument was used.
    expect_rgba(px(back, 10, 250), 0.0214, 0.0294, 0.0428, 1.0);

    // A resource root that is a file: nothing written, an error line, exit 1.
    const auto blocked = dir / "not_a_folder";
    // The temporary stream closes at the end of this statement, so the file exists before the tool
    // runs.
    std::ofstream(blocked) << "x";
    std::ostringstream out2, err2;
    EXPECT_EQ(studio_env_main(1, argv, blocked.string(), out2, err2), 1);
    EXPECT_EQ(out2.str(), "");
    EXPECT_NE(err2.str().find("studio env yazilamadi: assets/env/studio_reflect.exr"), std::string::npos);
}

TEST(StudioEnv, TheBuildPaintsThePanoramaIntoTheResourceRoot) {
    FloatImage img;
    std::string error;
    ASSERT_TRUE(image_io::load_exr(std::string(VELK_RES_ROOT) + "/" + StudioEnv::OUT, img, &error)) << error;
    const FloatImage expected = StudioEnv::paint();
    ASSERT_EQ(img.pixels.size(), expected.pixels.size());
    // Compared without a tolerance: the values must survive the file format exactly, and a change
    // to the default painting needs the file generated again.
    EXPECT_EQ(img.pixels, expected.pixels);
}

}  // namespace
}  // namespace velk::tools
