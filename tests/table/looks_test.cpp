// Table look, ball look and palette, cue-ball styles and the applying half
// of the quality presets, on the generated table and ball models.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <filesystem>

#include "engine/core/switches.h"
#include "engine/render/image.h"
#include "game/quality/quality_apply.h"
#include "game/table/ball_look.h"
#include "game/table/table_look.h"
#include "table/color_science.h"
#include "table/table_scene.h"

namespace velk::test {
namespace {

// Each test starts with a fresh table model and a sun beside it under the game node. The base
// SetUp has to run first, since it provides the game node that both are added to.
class LooksTest : public TableSceneTest {
protected:
    void SetUp() override {
        TableSceneTest::SetUp();
        table = add_model("billiard_table.glb", "Table");
        sun = game->make_child<DirectionalLight3D>("Sun");
    }
    void TearDown() override {
        // The resource root and the switches are global, so a value left behind would reach
        // whichever test runs next in this process.
        Paths::set_res_root({});
        Switches::clear();
        TableSceneTest::TearDown();
    }
    // A resource root holding only a 200 x 100 logo mask.
    void use_fixture_mask() {
        Image mask;
        mask.create(200, 100, {255, 255, 255, 0});
        // The opaque part is 160 x 40, a ratio of 4:1, while the image is 2:1. A logo sized from
        // the opaque pixels instead of the whole image would therefore fail the size check in the
        // setup test.
        for (int y = 30; y < 70; ++y)
            for (int x = 20; x < 180; ++x) mask.set_pixel(x, y, {255, 255, 255, 255});
        const auto root = dir.path() / "res";
        std::filesystem::create_directories(root / "assets/table");
        // A failed ASSERT returns from this helper only. The calling test then goes on without the
        // fixture root, so the first failure reported is the one to read.
        ASSERT_TRUE(image_io::save_png((root / TableLook::LOGO_MASK_PATH).string(), mask));
        Paths::set_res_root(root);
    }
    // Counts the starting node as well as everything below it. A lookup by path returns a single
    // node and would not reveal a duplicate, which is what the tests need to rule out after
    // repeated setups.
    int count_named(Node* under, const std::string& name) {
        int n = under->name() == name;
        for (Node* c : under->children()) n += count_named(c, name);
        return n;
    }
    Node3D* table = nullptr;
    DirectionalLight3D* sun = nullptr;
};

TEST_F(LooksTest, ThemesResolveFromTheSettingOrTheSeed) {
    for (std::uint64_t seed : {0ull, 1ull, 77ull, 2147483647ull}) {
        EXPECT_EQ(TableLook::resolve_theme(1, seed), "green");
        EXPECT_EQ(TableLook::resolve_theme(2, seed), "blue");
        EXPECT_EQ(TableLook::resolve_theme(3, seed), "burgundy");
        // Setting 0 leaves the choice to the seed, and values outside 0..3 are treated the same
        // way. Equal seeds must give equal themes, so repeated calls are compared with each other
        // and not with a fixed name.
        const std::string random = TableLook::resolve_theme(0, seed);
        EXPECT_EQ(TableLook::resolve_theme(0, seed), random);
        EXPECT_EQ(TableLook::resolve_theme(4, seed), random);
        EXPECT_EQ(TableLook::resolve_theme(-1, seed), random);
        EXPECT_TRUE(TableLook::theme(random));
    }
    // Every theme comes up over the seeds.
    std::set<std::string> seen;
    for (std::uint64_t seed = 1; seed < 40; ++seed) seen.insert(TableLook::pick_theme(seed));
    // Exactly three distinct names over 39 seeds: a theme that can't be reached makes the set too
    // small, and an unexpected name makes it too large.
    EXPECT_EQ(seen.size(), 3u);
    EXPECT_EQ(TableLook::menu_theme(0), TableLook::menu_theme(0));
    EXPECT_EQ(TableLook::menu_theme(3), "burgundy");
    EXPECT_EQ(TableLook::logo_color("blue"), glm::vec4(0x27 / 255.0f, 0x4E / 255.0f, 0x7B / 255.0f, 1.0f));
}

TEST_F(LooksTest, SetupDressesMaterialsOnceAddsTheLogoAndSplitsTheWoodLight) {
    use_fixture_mask();
    auto original = [&](const char* name) {
        return std::dynamic_pointer_cast<StandardMaterial>(model_scene::find_material(table, name));
    };
    // Raw pointers are enough here, because these entries are only compared by address after the
    // setup and never dereferenced.
    std::map<std::string, const Material*> before;
    for (const char* name : {"MAT_Wood_Frame", "MAT_Pocket_Plate", "MAT_Pocket_Rim", "MAT_Cloth", "MAT_Cushion"})
        before[name] = original(name).get();
    // These are taken before setup and held as shared pointers, so the model's own values can
    // still be read once the table shows other materials. The expected results below are computed
    // from them.
    const auto plate0 = original("MAT_Pocket_Plate");
    const auto cloth0 = original("MAT_Cloth");
    const auto pocket0 = original("MAT_Pocket");
    ASSERT_TRUE(plate0 && cloth0 && pocket0);
    TableLook::setup(table, "blue", sun);
    // Calling twice also guards the scaled values. Each factor must be applied to the model's
    // value once: the plate's red is checked at 0.82 of the original, while scaling the copy again
    // would leave 0.6724.
    TableLook::setup(table, "burgundy", sun);  // the second call only changes the theme

    // One copy per listed material name, shared by its surfaces; others untouched.
    std::map<std::string, std::set<const Material*>> in_effect;
    // Collects the distinct material objects in effect under each name. A set of size 1 means that
    // all surfaces using the name share one object, so a later theme change has a single place to
    // write to.
    model_scene::for_each_mesh_instance(table, [&](MeshInstance3D& mi) {
        for (int s = 0; s < mi.surface_count(); ++s) in_effect[mi.active_material(s)->name].insert(mi.active_material(s).get());
    });
    for (const char* name : {"MAT_Wood_Frame", "MAT_Pocket_Plate", "MAT_Pocket_Rim", "MAT_Cloth", "MAT_Cushion"}) {
        ASSERT_EQ(in_effect[name].size(), 1u) << name;
        EXPECT_NE(*in_effect[name].begin(), before[name]) << name;  // a copy, the model's kept
    }
    // MAT_Pocket is the counter-example: it isn't dressed, so the very same object must still be
    // in use.
    EXPECT_EQ(*in_effect["MAT_Pocket"].begin(), pocket0.get());
    auto now = [&](const char* name) {
        return std::dynamic_pointer_cast<StandardMaterial>(model_scene::find_material(table, name));
    };
    const auto wood = now("MAT_Wood_Frame"), plate = now("MAT_Pocket_Plate"), rim = now("MAT_Pocket_Rim");
    EXPECT_TRUE(wood->clearcoat_enabled);
    EXPECT_FLOAT_EQ(wood->clearcoat, 1.0f);
    EXPECT_FLOAT_EQ(wood->clearcoat_roughness, 0.08f);
    EXPECT_FLOAT_EQ(plate->metallic, 0.85f);
    EXPECT_FLOAT_EQ(plate->roughness, 0.46f);
    EXPECT_FLOAT_EQ(rim->roughness, 0.52f);
    EXPECT_TRUE(plate->specular_disabled && rim->specular_disabled && !plate->emission_enabled);
    EXPECT_FLOAT_EQ(plate->albedo.r, plate0->albedo.r * 0.82f);
    EXPECT_FLOAT_EQ(plate->albedo.g, plate0->albedo.g * 0.8f);
    EXPECT_FLOAT_EQ(plate->albedo.b, plate0->albedo.b * 0.78f);
    EXPECT_FLOAT_EQ(now("MAT_Cloth")->specular, cloth0->specular * 0.72f);
    EXPECT_EQ(glm::vec3(now("MAT_Cloth")->albedo), glm::vec3(0x78, 0x1C, 0x2D) / 255.0f);
    EXPECT_EQ(glm::vec3(now("MAT_Cushion")->albedo), glm::vec3(0x60, 0x16, 0x24) / 255.0f);

    ASSERT_EQ(count_named(table, "Centre_Logo"), 1);
    auto* logo = table->get_node<MeshInstance3D>("Centre_Logo");
    const Aabb box = logo->aabb();
    EXPECT_NEAR(box.size().x, 1.143, 1e-6);
    // The width is fixed and the depth follows the mask: 1.143 * 100 / 200 = 0.5715.
    EXPECT_NEAR(box.size().z, 1.143 / 2, 1e-6);  // the mask's aspect
    EXPECT_NEAR(logo->position().y, 0.0002, 1e-7);
    EXPECT_FALSE(logo->casts_shadow());
    EXPECT_TRUE(logo->has_meta(TableLook::NEVER_CASTS_SHADOW));
    const auto* rec = TableLook::record_of(table);
    ASSERT_TRUE(rec && rec->logo_mat);
    EXPECT_EQ(rec->theme, "burgundy");
    EXPECT_EQ(rec->logo_mat->albedo, TableLook::logo_color("burgundy"));
    EXPECT_EQ(rec->logo_mat->render_priority, -1);
    EXPECT_TRUE(rec->logo_mat->transparent);

    ASSERT_EQ(count_named(game, "WoodSun"), 1);
    auto* wood_sun = game->get_node<DirectionalLight3D>("WoodSun");
    // Light and frame are paired through bit value 2. The frame sits on layer 2, WoodSun lights
    // only that layer and the sun gives the bit up, so the frame gets its direct light once, from
    // a light without specular. Changing one of the three alone would leave the wood unlit or lit
    // twice.
    EXPECT_EQ(wood_sun->cull_mask, 2u);
    EXPECT_EQ(wood_sun->specular, 0.0f);
    EXPECT_FALSE(wood_sun->shadow_enabled);
    EXPECT_EQ(sun->cull_mask & 2u, 0u);
    EXPECT_TRUE(sun->has_meta(TableLook::WOOD_SUN_META));
    EXPECT_EQ(table->get_node<MeshInstance3D>("Outer_Frame")->layers(), 2u);

    // Not a theme: nothing changes.
    TableLook::set_theme(table, "purple");
    EXPECT_EQ(TableLook::record_of(table)->theme, "burgundy");

    // A second table with the same sun: its own copies and logo, no second wood light.
    Node3D* second = add_model("billiard_table.glb", "Table2");
    TableLook::setup(second, "green", sun);
    EXPECT_EQ(count_named(game, "WoodSun"), 1);
    // The sun was already split for the first table, so this frame stays on layer 1 and no further
    // light is added.
    EXPECT_EQ(second->get_node<MeshInstance3D>("Outer_Frame")->layers(), 1u);
    EXPECT_EQ(count_named(second, "Centre_Logo"), 1);
    // The lambda still searches the first table. Were the copies shared between tables, setting up
    // the second in green would have recoloured this cloth too.
    EXPECT_EQ(glm::vec3(now("MAT_Cloth")->albedo), glm::vec3(0x78, 0x1C, 0x2D) / 255.0f);  // the first kept its theme
}

TEST_F(LooksTest, WithoutMaskOrUnderTheOffSwitch) {
    Paths::set_res_root(dir.path());  // no mask here
    TableLook::setup(table, "green", nullptr);
    EXPECT_EQ(count_named(table, "Centre_Logo"), 0);
    // A missing mask costs only the logo: the table is still dressed and recorded, and a null sun
    // is accepted.
    ASSERT_TRUE(TableLook::record_of(table));
    EXPECT_FALSE(TableLook::record_of(table)->logo);

    Node3D* other = add_model("billiard_table.glb", "Other");
    Switches::set(TableLook::OFF_SWITCH);
    TableLook::setup(other, "green", sun);
    // With the switch on, setup leaves no record and no wood light, although this time a sun was
    // passed in.
    EXPECT_FALSE(TableLook::record_of(other));
    EXPECT_EQ(count_named(game, "WoodSun"), 0);
    Environment env;
    // The switch is still set here, so the reflection source falls back to the background when
    // reflections are wanted and to none when they aren't.
    TableLook::apply_environment(&env, true);
    EXPECT_EQ(env.reflection, ReflectionSource::BACKGROUND);
    TableLook::apply_environment(&env, false);
    EXPECT_EQ(env.reflection, ReflectionSource::NONE);
}

TEST_F(LooksTest, BallLookSwitchesTheSharedAtlas) {
    Node* balls = game->get_node("Balls");
    // The view is not in this scene: apply is the only change.
    const int first = BallLook::apply(balls);
    // The return value counts the materials whose texture was changed, so a repeated call with the
    // same setting must give 0.
    EXPECT_EQ(first, 1);  // one material, shared by all sixteen balls
    EXPECT_EQ(BallLook::apply(balls), 0);
    auto mat = std::dynamic_pointer_cast<StandardMaterial>(
        game->get_node<MeshInstance3D>("Balls/Ball_05")->active_material(0));
    ASSERT_TRUE(mat && mat->albedo_texture);
    EXPECT_EQ(mat->albedo_texture, BallLook::atlas(false));
    AppSettings::set_value(AppSettings::COLOR_BLIND, AppSettings::Value(true));
    EXPECT_EQ(BallLook::apply(balls), 1);
    // The texture is swapped inside the material already in use. The pointer fetched before the
    // setting changed therefore sees the new atlas without another lookup.
    EXPECT_EQ(mat->albedo_texture, BallLook::atlas(true));
    EXPECT_EQ(BallLook::apply(balls), 0);
    AppSettings::set_value(AppSettings::COLOR_BLIND, AppSettings::Value(false));
    EXPECT_EQ(BallLook::apply(balls), 1);
    Switches::set(BallLook::OFF_SWITCH);
    AppSettings::set_value(AppSettings::COLOR_BLIND, AppSettings::Value(true));
    // The setting now asks for the other atlas, so without the switch this would be 1 again, as it
    // was above.
    EXPECT_EQ(BallLook::apply(balls), 0);

    // Matching has to allow for the forms a path can take: unresolved parent folders, and a
    // texture name prefixed with the model's name. A different prefix, as in the last case, must
    // not match.
    EXPECT_TRUE(BallLook::is_ball_atlas("/x/res/models/../assets/balls/ball_atlas_albedo.png"));
    EXPECT_TRUE(BallLook::is_ball_atlas("res/models/billiard_balls_ball_atlas_albedo.png"));
    EXPECT_FALSE(BallLook::is_ball_atlas("res/assets/balls/my_ball_atlas_albedo.png"));
}

// The generated atlases: one 4 x 4 grid, cell = ball id; the ball's colour
// away from its number discs, a white disc with dark digits facing +x, the
// colour-blind atlas in the palette's colours.
TEST_F(LooksTest, GeneratedAtlasesHoldEveryBall) {
    Image normal, blind;
    ASSERT_TRUE(image_io::load_png(Paths::res(BallLook::ATLAS_PATH).string(), normal));
    ASSERT_TRUE(image_io::load_png(Paths::res(BallLook::ATLAS_CB_PATH).string(), blind));
    ASSERT_EQ(normal.width, 1024);
    ASSERT_EQ(blind.height, 1024);
    // u and v are fractions of one cell. In a 1024 pixel atlas a cell is 256 wide, so ball 6 is in
    // column 2, row 1, and (0.25, 0.5) reads around pixel (576, 384).
    auto at = [](const Image& img, int id, double u, double v) {
        const int cell = img.width / 4;
        return glm::vec3(img.average((id % 4) * cell + int(u * cell), (id / 4) * cell + int(v * cell), 1)) / 255.0f;
    };
    for (int id = 0; id < 16; ++id) {
        SCOPED_TRACE(id);
        // A quarter turn from the discs, on the equator (a stripe's band).
        const glm::vec3 cb = at(blind, id, 0.25, 0.5);
        EXPECT_LT(glm::length(cb - BallPalette::color_of(id)), 0.02f);
        const glm::vec3 own = at(normal, id, 0.25, 0.5);
        if (id >= 1 && id <= 7) {
            EXPECT_GT(glm::length(own - cb), 0.05f);  // the atlases differ
        }
        // Around the disc centre facing +x: white paper and dark ink for a numbered ball.
        float lightest = 0, darkest = 1;
        // Digits differ in shape, so no single point is sure to hit ink. The scan covers about 8
        // pixels to either side and 20 up and down, and keeps the extremes.
        for (double du = -0.03; du <= 0.03; du += 0.005)
            for (double dv = -0.08; dv <= 0.08; dv += 0.01) {
                const glm::vec3 c = at(normal, id, 0.5 + du, 0.5 + dv);  // the disc facing -x
                const float l = (c.r + c.g + c.b) / 3.0f;
                lightest = std::max(lightest, l), darkest = std::min(darkest, l);
            }
        if (id == 0) {
            EXPECT_GT(darkest, 0.8f);  // the cue ball is plain
        } else {
            EXPECT_GT(lightest, 0.85f);
            EXPECT_LT(darkest, 0.3f);
        }
        // A stripe is white at its poles, a solid is its colour there.
        const glm::vec3 pole = at(normal, id, 0.25, 0.1);
        // Balls 0 and 8 fall through both branches, so their poles aren't checked.
        if (id >= 9) {
            EXPECT_GT(pole.r + pole.g + pole.b, 2.5f);
        } else if (id >= 1 && id <= 7) {
            EXPECT_LT(glm::length(pole - own), 0.05f);
        }
    }
}

TEST_F(LooksTest, PaletteStaysApartForColourBlindEyes) {
    // Ids wrap so that a stripe has the colour of the solid eight below it, and negative ids count
    // as 0. This is why the pair loop below stops at 8.
    EXPECT_EQ(BallPalette::color_of(16), BallPalette::color_of(0));
    EXPECT_EQ(BallPalette::color_of(12), BallPalette::color_of(4));
    EXPECT_EQ(BallPalette::color_of(-3), BallPalette::color_of(0));
    EXPECT_FALSE(BallPalette::enabled());
    struct Case {
        const char* vision;
        colour::Vision v;
        double measured;
    };
    for (const Case c : {Case{"normal", colour::Vision::NORMAL, 24.36}, Case{"deutan", colour::Vision::DEUTAN, 23.4},
                         Case{"protan", colour::Vision::PROTAN, 23.83}}) {
        SCOPED_TRACE(c.vision);
        double smallest = 1e9;
        for (int a = 1; a <= 8; ++a)
            for (int b = a + 1; b <= 8; ++b)
                smallest = std::min(smallest, colour::delta_e00(colour::seen(BallPalette::color_of(a), c.v),
                                                                colour::seen(BallPalette::color_of(b), c.v)));
        // The floor of 20 is the actual requirement. The second check pins the measured value to
        // within 0.5 in both directions, so even a palette change that widens the gap needs new
        // numbers in the table above.
        EXPECT_GE(smallest, 20.0);
        EXPECT_NEAR(smallest, c.measured, 0.5);
    }
}

TEST_F(LooksTest, CueBallStylesAndTheirMaterials) {
    auto s = std::make_shared<CueBallSettings>();
    int changes = 0;
    s->changed.connect([&] { ++changes; });
    s->set_style(CueBallStyle::COLOURED_DOTS);
    s->set_style(CueBallStyle::COLOURED_DOTS);
    // Setting the style that is already active must not emit the signal, so two calls count as one
    // change.
    EXPECT_EQ(changes, 1);
    s->next_style();
    EXPECT_EQ(s->style(), CueBallStyle::DOTS_6);
    EXPECT_EQ(CueBallMaterials::mode_of(CueBallStyle::DOTS_6), 1);
    EXPECT_EQ(CueBallMaterials::mode_of(CueBallStyle::PLAIN), 0);
    EXPECT_EQ(CueBallMaterials::axis_colors(CueBallStyle::COLOURED_DOTS)[1], cue_ball_colors::BLUE);
    EXPECT_TRUE(CueBallMaterials::axis_colors(CueBallStyle::PLAIN).empty());
    CueBallMaterials mats;
    auto dots = std::dynamic_pointer_cast<ShaderMaterial>(mats.get_material(CueBallStyle::COLOURED_DOTS));
    ASSERT_TRUE(dots);
    // std::get throws if the parameter holds another type, so this checks that mode is stored as
    // an int as well as its value.
    EXPECT_EQ(std::get<int>(*dots->get_shader_parameter("mode")), 3);
    EXPECT_EQ(std::get<glm::vec3>(*dots->get_shader_parameter("col_z")), cue_ball_colors::GREEN);
    EXPECT_TRUE(dots->get_shader_parameter("atlas"));

    // A stored style of 1 is PLAIN: the cue ball shows the model's own material.
    AppSettings::set_value(AppSettings::CUE_STYLE, AppSettings::Value(std::int64_t(1)));
    add_view();
    EXPECT_EQ(view->cue_ball_settings->style(), CueBallStyle::PLAIN);
    EXPECT_EQ(view->get_ball_node(0)->material_override, nullptr);
    view->cue_ball_settings->next_style();
    // Nothing but the settings object was touched, so the view itself has to react to the change
    // and replace the ball's material.
    EXPECT_TRUE(std::dynamic_pointer_cast<ShaderMaterial>(view->get_ball_node(0)->material_override));
}

TEST_F(LooksTest, QualityPresetsReachTheGameScene) {
    use_fixture_mask();
    auto* env_node = game->make_child<WorldEnvironment>("Environment");
    env_node->environment = std::make_shared<Environment>();
    add_view();
    TableLook::setup(table, "green", sun);
    auto viewport = Viewport::create_main(tree, {640, 360});
    auto* logo = table->get_node<MeshInstance3D>("Centre_Logo");
    auto* frame = table->get_node<MeshInstance3D>("Outer_Frame");
    auto* rack = game->get_node<MeshInstance3D>("Racks/Rack_Triangle");
    ASSERT_TRUE(logo && frame && rack);

    // Starts from the opposite value, so the check after HIGH proves that the preset wrote it.
    view->blob_shadows = false;
    QualityManager::apply_to_game(game, int(Preset::HIGH));
    EXPECT_TRUE(sun->shadow_enabled);
    EXPECT_EQ(sun->shadow_mode, DirectionalLight3D::ShadowMode::PARALLEL_4_SPLITS);
    EXPECT_FLOAT_EQ(sun->shadow_max_distance, 5.0f);
    EXPECT_EQ(viewport->settings.msaa, 2);  // four samples
    EXPECT_FALSE(viewport->settings.fxaa);
    EXPECT_EQ(viewport->settings.shadow_map_size, 4096);
    EXPECT_TRUE(frame->casts_shadow() && rack->casts_shadow());
    EXPECT_FALSE(logo->casts_shadow());  // left alone
    EXPECT_TRUE(view->blob_shadows);

    // The presets run one after another on the same scene. LOW therefore has to undo what HIGH
    // turned on, and MEDIUM has to bring the scale back from 0.75 to 1.
    QualityManager::apply_to_game(game, int(Preset::LOW));
    EXPECT_FALSE(sun->shadow_enabled);
    EXPECT_EQ(sun->shadow_mode, DirectionalLight3D::ShadowMode::ORTHOGONAL);
    EXPECT_FLOAT_EQ(viewport->settings.scale, 0.75f);
    EXPECT_EQ(viewport->settings.shadow_map_size, 1024);
    EXPECT_FALSE(frame->casts_shadow());
    EXPECT_EQ(env_node->environment->reflection, ReflectionSource::NONE);

    QualityManager::apply_to_game(game, int(Preset::MEDIUM));
    EXPECT_TRUE(viewport->settings.fxaa);
    EXPECT_FLOAT_EQ(viewport->settings.scale, 1.0f);

    // Outside the tree nothing changes.
    auto loose = std::make_unique<Node3D>("Loose");
    auto* loose_sun = loose->make_child<DirectionalLight3D>("Sun");
    // LOW would switch this shadow off, as it did for the sun in the tree, so a value of true
    // shows that the call did nothing.
    loose_sun->shadow_enabled = true;
    QualityManager::apply_to_game(loose.get(), int(Preset::LOW));
    EXPECT_TRUE(loose_sun->shadow_enabled);
}

}  // namespace
}  // namespace velk::test
