// The display's drawn pictures: the hand with its palm on the built-in
// hotspots and clear corners, the fresh and worn chalk cube, the same bytes
// on every run.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <unistd.h>

#include "assetgen/hud_icons.h"

namespace velk::assetgen {
namespace {

namespace fs = std::filesystem;

// Takes a position as a fraction of the picture, so one hotspot serves all sizes: 0.3 of 64 pixels
// is column 19. The raster keeps colour multiplied by alpha, which is divided out here; a fully
// clear pixel is returned as it is, to avoid dividing by zero. A fraction of 1.0 would land one
// past the last pixel.
glm::dvec4 straight(const Raster& r, P2 frac) {
    const glm::dvec4 p = r.at(int(frac.x * r.width()), int(frac.y * r.height()));
    return p.a > 0 ? glm::dvec4(p.r / p.a, p.g / p.a, p.b / p.a, p.a) : p;
}

// A file that cannot be opened gives an empty string, not an error.
std::string bytes(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(HudIcons, HandsHoldThePalmOnTheHotspotAndLeaveTheCornersClear) {
    for (bool grab : {false, true})
        for (int side : {HAND_SIZE, HAND_SMALL}) {
            SCOPED_TRACE(std::string(grab ? "grab " : "open ") + std::to_string(side));
            const Raster r = draw_hand(grab, side);
            ASSERT_EQ(r.width(), side);
            ASSERT_EQ(r.height(), side);
            const glm::dvec4 palm = straight(r, grab ? HAND_GRAB_PALM : HAND_OPEN_PALM);
            EXPECT_GT(palm.a, 0.99) << "solid skin on the palm";
            // Red over green over blue is the order of a skin tone, whatever its exact shade.
            EXPECT_GT(palm.r, palm.g);
            EXPECT_GT(palm.g, palm.b);
            // The ball sits at the upper left; the forearm leaves at the lower right.
            EXPECT_EQ(r.at(0, 0).a, 0.0);
            EXPECT_EQ(r.at(side - 1, 0).a, 0.0);
            EXPECT_EQ(r.at(0, side - 1).a, 0.0);
        }
    EXPECT_NE(draw_hand(true, HAND_SMALL).to_image().pixels, draw_hand(false, HAND_SMALL).to_image().pixels);
}

TEST(HudIcons, ChalkCubeFreshAndWorn) {
    const Raster fresh = draw_chalk_icon(false, CHALK_ICON_SIZE), worn = draw_chalk_icon(true, CHALK_ICON_SIZE);
    const glm::dvec4 face = straight(fresh, {0.3, 0.6});
    EXPECT_GT(face.a, 0.99);
    EXPECT_GT(face.b, face.r + 0.3) << "a blue cube";
    EXPECT_EQ(fresh.at(2, 2).a, 0.0);
    EXPECT_EQ(worn.at(CHALK_ICON_SIZE - 3, 2).a, 0.0);
    // Beside the fresh cup, the worn one is already hollowed.
    const glm::dvec4 cup_fresh = straight(fresh, {0.64, 0.32}), cup_worn = straight(worn, {0.64, 0.32});
    // The same point in both pictures must lose at least 0.1 of blue when worn.
    EXPECT_LT(cup_worn.b, cup_fresh.b - 0.1);
}

// Writes the whole set into two sibling folders and compares the files byte by byte, so the PNG
// encoding has to repeat as well as the drawing. The process id keeps parallel runs apart.
TEST(HudIcons, TwoGenerationsWriteTheSameFiles) {
    const fs::path root = fs::temp_directory_path() / ("velk_hud_icons_" + std::to_string(::getpid()));
    std::string err;
    ASSERT_TRUE(write_hud_icons((root / "a").string(), err)) << err;
    ASSERT_TRUE(write_hud_icons((root / "b").string(), err)) << err;
    const struct {
        const char* name;
        int side;
    } files[] = {{"hand_open.png", HAND_SIZE},       {"hand_grab.png", HAND_SIZE},
                 {"hand_open_128.png", HAND_SMALL},  {"hand_grab_128.png", HAND_SMALL},
                 {"chalk_icon.png", CHALK_ICON_SIZE}, {"chalk_icon_worn.png", CHALK_ICON_SIZE}};
    for (const auto& f : files) {
        SCOPED_TRACE(f.name);
        const fs::path a = root / "a" / "ui" / "hand" / f.name;
        Image img;
        ASSERT_TRUE(image_io::load_png(a.string(), img));
        EXPECT_EQ(img.width, f.side);
        EXPECT_EQ(img.height, f.side);
        const std::string first = bytes(a);
        // Two unreadable files would both read as empty and compare equal, so emptiness is ruled
        // out first.
        EXPECT_FALSE(first.empty());
        EXPECT_EQ(first, bytes(root / "b" / "ui" / "hand" / f.name));
    }
    fs::remove_all(root);
    // Cleared so that any text found afterwards comes from the failing call. No directory can be
    // created under /proc, not even by root, which makes the failure dependable.
    err.clear();
    EXPECT_FALSE(write_hud_icons("/proc/velk_no_such_place", err));
    EXPECT_FALSE(err.empty());
}

}  // namespace
}  // namespace velk::assetgen
