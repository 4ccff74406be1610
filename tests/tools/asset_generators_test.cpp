// The logo mask read back, the snooker model preview's pockets, the ball
// atlases' colours, and the generators giving the same files every time.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "assetgen/assetgen.h"
#include "assetgen/chalk_anim.h"
#include "assetgen/hud_icons.h"
#include "assetgen/sounds.h"
#include "engine/core/paths.h"
#include "engine/core/scene_tree.h"
#include "engine/render/image.h"
#include "engine/scene/camera_3d.h"
#include "engine/scene/model_scene.h"
#include "engine/scene/viewport.h"
#include "game/table/ball_look.h"
#include "render/gl_fixture.h"
#include "tools/logo_mask.h"
#include "tools/snooker_model_preview.h"
#include "tools/studio_env.h"

namespace velk::tools {
namespace {

// A file that cannot be opened reads as an empty string. Two missing files would therefore compare
// equal, which is why the byte comparisons below also check that one side is not empty.
std::string read_bytes(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The largest difference in one channel: (10, 20, 30) against (12, 20, 25) gives 5. Signed ints
// matter, as bytes would wrap below zero.
int max_diff(glm::ivec3 a, glm::ivec3 b) {
    const glm::ivec3 d = glm::abs(a - b);
    return std::max(d.r, std::max(d.g, d.b));
}

// Pictures saved here are for looking at. The checks work on the images in memory.
std::string picture(const std::string& name) {
    auto dir = std::filesystem::path(VELK_TEST_OUTPUT) / "tools";
    std::filesystem::create_directories(dir);
    return (dir / name).string();
}

using LogoMaskTest = test::GlTest;

TEST_F(LogoMaskTest, WhiteWithTheLogosCoverageAndHolesForTheText) {
    const Image render = LogoMask::render(gl());
    ASSERT_EQ(render.width, 1680);
    ASSERT_EQ(render.height, 1200);
    ASSERT_TRUE(image_io::save_png(picture("logo_render.png"), render));
    LogoMask::Box used;
    const Image mask = LogoMask::make_mask(render, &used);
    ASSERT_TRUE(image_io::save_png(picture("logo_mask.png"), mask));
    ASSERT_EQ(mask.width, 1024);
    // The height follows from the used rectangle and its margin.
    const int x0 = std::max(0, used.x - 8), y0 = std::max(0, used.y - 8);
    // The crop is the used box with 8 pixels on each side, clamped to the render. With a box from
    // 44 to 1636, x0 is 36 and cw is 1644 - 36 = 1608, so the mask is scaled by 1024 / 1608, about
    // 0.637, in both directions.
    const int cw = std::min(1680, used.x + used.w + 8) - x0, ch = std::min(1200, used.y + used.h + 8) - y0;
    EXPECT_EQ(mask.height, int(std::lround(ch * 1024.0 / cw)));
    // The ribbon's tails reach 11 and 409 design units: 44 and 1636 pixels.
    EXPECT_NEAR(used.x, 44, 2);
    EXPECT_NEAR(used.x + used.w, 1636, 2);
    // The colour is white even where alpha is 0. Only alpha carries the shape, so a filtered
    // sample at an edge mixes in no other colour.
    for (size_t i = 0; i < mask.pixels.size(); i += 4) {
        ASSERT_EQ(mask.pixels[i], 255);
        ASSERT_EQ(mask.pixels[i + 1], 255);
        ASSERT_EQ(mask.pixels[i + 2], 255);
    }
    // A render pixel deep inside a shape (its 7 x 7 block all one kind) maps
    // to opaque white, deep inside the text or where nothing was drawn to 0.
    const double k = 1024.0 / cw;
    int white = 0, text = 0, clear = 0;
    // Starting and stopping 4 pixels inside the crop keeps the 7 x 7 block, which reaches 3 pixels
    // each way, within it.
    for (int y = y0 + 4; y < y0 + ch - 4; y += 5)
        for (int x = x0 + 4; x < x0 + cw - 4; x += 5) {
            // The flags start true and one pixel that differs clears them. A block across an edge
            // ends with none set and is not checked, since scaling gives in-between alphas there.
            bool all_white = true, all_black = true, all_clear = true;
            for (int dy = -3; dy <= 3; ++dy)
                for (int dx = -3; dx <= 3; ++dx) {
                    glm::u8vec4 p = render.pixel(x + dx, y + dy);
                    all_white &= p.a == 255 && p.r == 255;
                    all_black &= p.a == 255 && p.r == 0;
                    all_clear &= p.a == 0;
                }
            // Maps the pixel's centre, not its corner. At a scale of 0.637, x = x0 + 104 gives
            // 104.5 * 0.637 = 66.5, so column 66.
            const int mx = int((x - x0 + 0.5) * k), my = int((y - y0 + 0.5) * k);
            // The samples end far enough inside the crop to land in a mask of the expected height.
            // This keeps pixel() in range when the height check above has failed, as an EXPECT
            // does not stop the test.
            if (mx >= mask.width || my >= mask.height) continue;
            const int a = mask.pixel(mx, my).a;
            if (all_white) {
                EXPECT_GE(a, 250) << x << "," << y;
                ++white;
            } else if (all_black) {
                EXPECT_LE(a, 5) << "inside the text " << x << "," << y;
                ++text;
            } else if (all_clear) {
                EXPECT_LE(a, 5) << "where nothing was drawn " << x << "," << y;
                ++clear;
            }
        }
    // Without these counts a blank render would pass, because the checks in the loop run only for
    // blocks of a known kind.
    EXPECT_GT(white, 1000);
    EXPECT_GT(text, 50);
    EXPECT_GT(clear, 1000);
}

TEST_F(LogoMaskTest, ToolWritesTheMaskAndTheBuildsCopyIsTheSame) {
    const auto dir = std::filesystem::path(testing::TempDir()) / "logo_mask_tool";
    // A mask left by an earlier run could hide that the tool wrote nothing.
    std::filesystem::remove_all(dir);
    std::ostringstream out, err;
    ASSERT_EQ(logo_mask_main(dir.string(), out, err, &gl()), 0) << err.str();  // creates assets/table
    EXPECT_EQ(out.str().rfind("kullanilan alan: (", 0), 0u) << out.str();
    // The match stops after "1024x", because the height depends on the used box.
    EXPECT_NE(out.str().find(" / (1680, 1200)\nlogo maskesi yazildi: assets/table/logo_mask.png 1024x"), std::string::npos)
        << out.str();
    // Rendered again, and by the build: the same bytes.
    const std::string mine = read_bytes(dir / LogoMask::OUT);
    EXPECT_FALSE(mine.empty());
    EXPECT_EQ(mine, read_bytes(std::filesystem::path(VELK_RES_ROOT) / LogoMask::OUT));

    // A resource root that is a file: an error line and exit 1, never "written".
    const auto blocked = dir / "not_a_folder";
    // This needs the first run to have made the folder: an ofstream creates the file but not its
    // parents.
    std::ofstream(blocked) << "x";
    // Fresh streams, so the success line of the first run cannot be found in this one's output.
    std::ostringstream out2, err2;
    EXPECT_EQ(logo_mask_main(blocked.string(), out2, err2, &gl()), 1);
    EXPECT_EQ(out2.str().find("yazildi"), std::string::npos);
    EXPECT_NE(err2.str().find("logo maskesi yazilamadi: assets/table/logo_mask.png"), std::string::npos) << err2.str();
}

// Run where the resource root has no fonts: the word cannot be drawn, so
// nothing is written and the tool fails.
TEST(LogoMaskTool, WithoutTheBrandFontItFails) {
    const auto dir = std::filesystem::path(testing::TempDir()) / "logo_mask_no_font";
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    // The variable is set for this one command, so the test process keeps its own resource root.
    // Both output streams go to one file, where the error line is looked for.
    const std::string cmd = "VELK_RES_ROOT='" + dir.string() + "' '" VELK_MAKE_LOGO_MASK "' > '" + (dir / "out.txt").string() +
                            "' 2>&1";
    const int status = std::system(cmd.c_str());
    // The exit code in the status means something only if the process ended by itself and not by a
    // signal.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_NE(read_bytes(dir / "out.txt").find("logo maskesi yazilamadi: assets/table/logo_mask.png: the brand font"),
              std::string::npos)
        << read_bytes(dir / "out.txt");
    EXPECT_FALSE(std::filesystem::exists(dir / LogoMask::OUT));
}

using SnookerPreviewTest = test::GlTest;

TEST_F(SnookerPreviewTest, PocketsShowTheirVertexColours) {
    std::string error;
    auto scene = make_snooker_preview_scene(&error);
    ASSERT_TRUE(scene) << error;
    SceneTree tree;
    auto view = Viewport::create_main(tree, {1600, 900});
    // The tree takes ownership of the scene. The plain pointer is good only while the tree keeps
    // the node.
    SnookerModelPreview* root = tree.root()->add_child(std::move(scene));
    EXPECT_EQ(root->recoloured, 6) << "the six pocket shafts";
    int other = 0, vertex = 0;
    model_scene::for_each_mesh_instance(root->get_node("Table"), [&](MeshInstance3D& mi) {
        for (int s = 0; s < mi.surface_count(); ++s) {
            // The cast gives null for an empty slot as well as for another material type, and both
            // are skipped.
            auto* m = dynamic_cast<StandardMaterial*>(mi.active_material(s).get());
            if (!m) continue;
            if (m->name == SnookerModelPreview::POCKET_MATERIAL) {
                EXPECT_TRUE(m->vertex_color_use_as_albedo);
                ++vertex;
            } else {
                // Vertex colours must stay off everywhere else: the recolouring may touch the
                // pocket material only.
                EXPECT_FALSE(m->vertex_color_use_as_albedo) << m->name;
                ++other;
            }
        }
    });
    EXPECT_EQ(vertex, 6);
    // Shows that the other branch really ran, and that more than the pockets was looked at.
    EXPECT_GT(other, 6);
    tree.step(1.0 / 60.0);
    view->render(gl());
    Image img;
    ASSERT_TRUE(view->get_image(gl(), img));
    ASSERT_TRUE(image_io::save_png(picture("snooker_model_preview.png"), img));
    // Looking down a pocket: the shaft's grey, lighter at the top than the
    // flat pocket colour (0x16) the model gives it.
    auto* cam = root->get_node<Camera3D>("Camera");
    int lit = 0;
    model_scene::for_each_mesh_instance(root->get_node("Table"), [&](MeshInstance3D& mi) {
        if (mi.name().rfind("Pocket_Shaft", 0) != 0) return;
        const Aabb box = mi.aabb();
        // The middle of the mesh's own box, moved into world space. Only its x and z are used: the
        // point projected to the screen lies at height 0 above or below it.
        const glm::vec3 c = mi.global_transform().xform((box.min + box.max) * 0.5f);
        const glm::vec2 p = cam->unproject_position({c.x, 0.0f, c.z});
        const glm::u8vec4 pixel = img.pixel(int(p.x), int(p.y));
        // 0x16 is 22, so red must beat the flat colour by at least 5, and neighbouring channels
        // may differ by at most 5. (40, 38, 36) counts as lit grey, (22, 22, 22) does not.
        if (pixel.r > 26 && std::abs(int(pixel.r) - int(pixel.g)) < 6 && std::abs(int(pixel.g) - int(pixel.b)) < 6) ++lit;
    });
    // One pixel stands for a whole shaft, so four of the six are enough.
    EXPECT_GE(lit, 4);
}

TEST(BallAtlases, EveryCellShowsItsBallsColour) {
    Image normal, blind;
    ASSERT_TRUE(image_io::load_png(Paths::res(BallLook::ATLAS_PATH).string(), normal));
    ASSERT_TRUE(image_io::load_png(Paths::res(BallLook::ATLAS_CB_PATH).string(), blind));
    // Reads one pixel of a ball's cell in a grid of four columns, with u and v running from 0 to 1
    // inside the cell. In an atlas 1024 wide a cell is 256, so ball 6 is in column 2, row 1, and
    // (0.25, 0.5) is pixel (576, 384).
    auto at = [](const Image& img, int id, double u, double v) {
        const int cell = img.width / 4;
        return glm::ivec3(glm::ivec4(img.pixel((id % 4) * cell + int(u * cell), (id / 4) * cell + int(v * cell))));
    };
    for (int id = 0; id < 16; ++id) {
        SCOPED_TRACE(id);
        const glm::ivec3 cb = at(blind, id, 0.25, 0.5);
        // The palette holds channels from 0 to 1, so 0.2 becomes 51 before it is compared with the
        // atlas bytes.
        const glm::ivec3 want = glm::ivec3(glm::round(BallPalette::color_of(id) * 255.0f));
        EXPECT_LE(max_diff(cb, want), 2) << cb.r << "," << cb.g << "," << cb.b;
        // Ball 9 is compared with 1, and so on up to 15 with 7. Lower ids have no stripe to check.
        if (id >= 9) {
            // A stripe: white at the pole, the band in the colour of the solid eight lower.
            EXPECT_LE(max_diff(at(normal, id, 0.25, 0.5), at(normal, id - 8, 0.25, 0.5)), 2);
            EXPECT_LE(max_diff(at(normal, id, 0.25, 0.08), glm::ivec3(255)), 30) << "the stripe ball's white";
            EXPECT_LE(max_diff(at(blind, id, 0.25, 0.5), at(blind, id - 8, 0.25, 0.5)), 2);
        }
    }
}

TEST(Generators, TwoRunsWriteTheSameFiles) {
    // The generator also writes ball atlases, to assets/balls beside the folder it is given. Each
    // run therefore needs a parent of its own, or the second would overwrite the first one's
    // atlases.
    const auto a = std::filesystem::path(testing::TempDir()) / "gen_a" / "models";
    const auto b = std::filesystem::path(testing::TempDir()) / "gen_b" / "models";
    std::filesystem::remove_all(a.parent_path());
    std::filesystem::remove_all(b.parent_path());
    std::string error;
    ASSERT_TRUE(assetgen::generate_models(a.string(), error)) << error;
    ASSERT_TRUE(assetgen::generate_models(b.string(), error)) << error;
    std::vector<std::filesystem::path> files;
    // Paths are kept relative to the parent folder, so one list serves both runs and the build's
    // resource root.
    for (const std::string& f : assetgen::generated_model_files()) files.push_back(std::filesystem::path("models") / f);
    files.push_back("assets/balls/ball_atlas_albedo.png");
    files.push_back("assets/balls/ball_atlas_albedo_cb.png");
    for (const auto& f : files) {
        const std::string one = read_bytes(a.parent_path() / f);
        EXPECT_FALSE(one.empty()) << f;
        EXPECT_EQ(one, read_bytes(b.parent_path() / f)) << f;
        EXPECT_EQ(one, read_bytes(std::filesystem::path(VELK_RES_ROOT) / f)) << "the build's copy: " << f;
    }
    // The studio picture is not among the files above, so two paintings are compared in memory,
    // value for value.
    const FloatImage p1 = StudioEnv::paint(), p2 = StudioEnv::paint();
    EXPECT_EQ(p1.pixels, p2.pixels);
}

// A generator whose folder cannot be made stops at once and names the folder.
TEST(Generators, AFolderThatCannotBeMadeIsNamed) {
    const auto root = std::filesystem::path(testing::TempDir()) / "gen_blocked";
    std::filesystem::remove_all(root);
    std::filesystem::create_directories(root);
    // A folder can never be made beneath a plain file, whatever rights the user running the test
    // has.
    std::ofstream(root / "file") << "not a folder";
    const std::string under = (root / "file" / "out").string();
    const struct {
        const char* name;
        // The generators share this signature: the output root goes in, false comes back on
        // failure with the reason in the second argument.
        bool (*run)(const std::string&, std::string&);
        // The folder the message must name. The models go straight into the given root, the others
        // into a subfolder of it.
        std::string folder;
    } cases[] = {
        {"models", assetgen::generate_models, under},
        {"sounds", assetgen::generate_sounds, under + "/sounds/ball_ball"},
        {"chalk card", assetgen::write_chalk_anim, under + "/ui/hand"},
        {"hud icons", assetgen::write_hud_icons, under + "/ui/hand"},
    };
    for (const auto& c : cases) {
        std::string error;
        EXPECT_FALSE(c.run(under, error)) << c.name;
        // Only the beginning is compared. What follows the colon is the reason, whose wording is
        // left open.
        EXPECT_EQ(error.rfind("cannot create " + c.folder + ": ", 0), 0u) << c.name << ": " << error;
    }
}

}  // namespace
}  // namespace velk::tools
