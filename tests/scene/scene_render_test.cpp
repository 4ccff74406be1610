// The scene drawn offscreen on Mesa's software renderer, probed by pixel.
#include <gtest/gtest.h>

#include <array>
#include <filesystem>

#include "engine/core/scene_tree.h"
#include "engine/render/primitives.h"
#include "engine/scene/immediate_mesh.h"
#include "fixtures/scenes/pool_table_scene.h"
#include "render/gl_fixture.h"

namespace velk {
namespace {

using test::PoolTableScene;
using SceneRender = test::GlTest;

constexpr float R = PoolTableScene::R;

glm::vec3 probe(const Image& img, glm::vec2 px, int r = 1) {
    glm::vec4 c = img.average(int(std::lround(px.x)), int(std::lround(px.y)), r);
    return glm::vec3(c) / 255.0f;
}

// Index of the candidate colour nearest to c, after evening out brightness
// (lighting scales a colour; it should not change which one it is).
int nearest(glm::vec3 c, const std::vector<glm::vec3>& candidates) {
    auto norm = [](glm::vec3 v) {
        float m = std::max({v.r, v.g, v.b, 1e-3f});
        return glm::vec4(v / m, m);
    };
    int best = -1;
    float best_d = 1e9f;
    glm::vec4 nc = norm(c);
    for (std::size_t i = 0; i < candidates.size(); ++i) {
        glm::vec4 nk = norm(candidates[i]);
        glm::vec4 d = nc - nk;
        d.w *= 0.5f;  // brightness counts, a little
        float dist = glm::dot(d, d);
        if (dist < best_d) {
            best_d = dist;
            best = int(i);
        }
    }
    return best;
}

const glm::vec3 SUN{0.9f, -1.0f, -0.3f};  // where the light travels

struct TableView {
    SceneTree tree;
    Viewport* view;
    std::unique_ptr<PoolTableScene> scene;
    // generated: the game's table and ball models, else the mesh-built table.
    explicit TableView(glm::ivec2 size, bool generated = false) {
        view = tree.root()->make_child<Viewport>("TableView");
        view->set_size(size);
        std::string err;
        if (generated) {
            scene = PoolTableScene::load_generated(view, &err);
            EXPECT_TRUE(scene) << err;
            if (!scene) scene = std::make_unique<PoolTableScene>(view);
        } else {
            scene = std::make_unique<PoolTableScene>(view);
        }
        // A lower sun from the left and the camera's side, so the cue ball's
        // shadow falls beside it and the balls' near sides are lit.
        scene->sun->set_transform(Transform3D::looking_at({0, 0, 0}, SUN));
    }
    Image draw(GlBackend& gl) {
        view->render(gl);
        Image img;
        EXPECT_TRUE(view->get_image(gl, img));
        return img;
    }
    glm::vec2 at(glm::vec3 p) const { return scene->camera->unproject_position(p); }
};

TEST_F(SceneRender, GeneratedPoolTableShowsClothBallsAndWoodWhereTheyAre) {
    TableView t({640, 360}, true);
    EXPECT_EQ(t.scene->camera->get_viewport(), t.view);
    Image drawn = t.draw(gl());
    std::string path = (std::filesystem::temp_directory_path() / "velk_pool_table.png").string();
    std::string err;
    ASSERT_TRUE(t.view->save_png(gl(), path, &err)) << err;
    Image img;
    ASSERT_TRUE(image_io::load_png(path, img, &err)) << err;
    ASSERT_EQ(img.width, 640);
    ASSERT_EQ(img.height, 360);

    const PoolTableScene& s = *t.scene;
    // The palette to tell apart: the sixteen balls' colours, cloth, wood.
    std::vector<glm::vec3> palette(s.ball_colors.begin(), s.ball_colors.begin() + 9);
    palette.push_back(s.cloth_color);
    palette.push_back(s.wood_color);
    const int CLOTH = 9, WOOD = 10;
    EXPECT_EQ(s.table->get_node_or_null("Playing_Surface") != nullptr, true);
    EXPECT_EQ(nearest(probe(img, t.at({0, 0, 0}), 2), palette), CLOTH);
    EXPECT_EQ(nearest(probe(img, t.at(s.wood_point()), 1), palette), WOOD);
    // The balls share one lighting: seen colour = a * albedo + b. Fit it,
    // then each ball must be nearest its own colour under it.
    std::array<glm::vec3, 16> got{};
    for (int i = 0; i < 16; ++i) {
        glm::vec3 centre = s.balls[std::size_t(i)]->global_position();
        // A point of the ball's top (on a stripe's band), off the highlight.
        glm::vec3 top = centre + glm::normalize(glm::vec3(-0.2f, 1.0f, 0.0f)) * R;
        got[std::size_t(i)] = probe(img, t.at(top), 0);
    }
    double sx = 0, sy = 0, sxx = 0, sxy = 0, n = 0;
    for (int i = 0; i < 16; ++i)
        for (int c = 0; c < 3; ++c) {
            double x = s.ball_colors[std::size_t(i)][c], y = got[std::size_t(i)][c];
            sx += x, sy += y, sxx += x * x, sxy += x * y, n += 1;
        }
    float a = float((n * sxy - sx * sy) / (n * sxx - sx * sx));
    float b = float((sy - a * sx) / n);
    EXPECT_GT(a, 0.4f);
    EXPECT_LT(a, 1.3f);
    for (int i = 0; i < 16; ++i) {
        int best = -1;
        float best_d = 1e9f;
        for (int k = 0; k < 16; ++k) {
            glm::vec3 d = got[std::size_t(i)] - (a * s.ball_colors[std::size_t(k)] + b);
            if (glm::dot(d, d) < best_d) best_d = glm::dot(d, d), best = k;
        }
        // A stripe shares its colour with its solid: compare colours.
        EXPECT_EQ(s.ball_colors[std::size_t(best)], s.ball_colors[std::size_t(i)]) << "ball " << i;
        EXPECT_LT(best_d, 0.02f) << "ball " << i;
    }

    // The cue ball's shadow darkens the cloth away from the sun, not toward it.
    glm::vec3 cue = s.balls[0]->global_position();
    glm::vec3 away{SUN.x / -SUN.y, 0.0f, SUN.z / -SUN.y};  // the centre's shadow, per metre of height
    glm::vec3 ground{cue.x, 0.0f, cue.z};
    glm::vec3 shade = probe(img, t.at(ground + away * (1.8f * R)), 0);
    glm::vec3 sunny = probe(img, t.at(ground - glm::normalize(away) * (2.5f * R)), 0);
    EXPECT_LT(shade.g, sunny.g * 0.8f);
    std::filesystem::remove(path);
}

TEST_F(SceneRender, ReflectionsOfThePanoramaBrightenTheBalls) {
    TableView t({640, 360});
    // The point of the black ball that mirrors a soft box of the studio
    // panorama to the camera.
    glm::vec3 eight = t.scene->balls[8]->global_position();
    glm::vec2 px = t.at(eight + glm::normalize(glm::vec3(0.255f, 0.963f, 0.077f)) * R);
    Image with = t.draw(gl());
    t.scene->environment->reflection = ReflectionSource::NONE;
    Image without = t.draw(gl());
    EXPECT_GT(probe(with, px, 0).r, probe(without, px, 0).r + 0.1f);
}

TEST_F(SceneRender, QualityLevelsSwitchAtRunTime) {
    TableView t({640, 360});
    std::vector<Image> pictures;
    for (int round = 0; round < 2; ++round)
        for (const auto& q : test::QUALITY_LEVELS) {
            test::apply_quality(*t.scene, *t.view, q);
            Image img = t.draw(gl());
            RenderStats st = gl().last_stats();
            EXPECT_EQ(st.internal_size, glm::ivec2(glm::vec2(640, 360) * q.settings.scale)) << q.name;
            EXPECT_EQ(st.samples, msaa_samples(q.settings.msaa)) << q.name;
            EXPECT_EQ(st.shadow_draw_calls > 0, q.shadows) << q.name;
            EXPECT_EQ(img.width, 640) << q.name;  // the picture keeps its size
            // The cloth stays cloth in every preset.
            glm::vec3 c = probe(img, t.at({0, 0, 0}), 2);
            EXPECT_GT(c.g, c.r + 0.2f) << q.name;
            if (round == 0) pictures.push_back(img);
        }
    EXPECT_NE(pictures[0].pixels, pictures[1].pixels);
    EXPECT_NE(pictures[1].pixels, pictures[2].pixels);
}

TEST_F(SceneRender, ImmediateLinesWithVertexColoursDrawOverTheScene) {
    SceneTree tree;
    auto* view = tree.root()->make_child<Viewport>("View");
    view->set_size({96, 64});
    view->settings.clear_color = {0, 0, 0, 1};
    auto grey = std::make_shared<StandardMaterial>();
    grey->albedo = {0.5f, 0.5f, 0.5f, 1};
    grey->unshaded = true;
    view->make_child<MeshInstance3D>("Wall")->set_mesh(primitives::box({10, 10, 0.1f}, grey));
    // The guide: behind the wall, yet drawn over it, half transparent.
    auto guide_mat = std::make_shared<StandardMaterial>();
    guide_mat->unshaded = true;
    guide_mat->vertex_color_use_as_albedo = true;
    guide_mat->transparent = true;
    guide_mat->no_depth_test = true;
    guide_mat->render_priority = 1;
    auto guide = std::make_shared<ImmediateMesh>();
    auto* guide_node = view->make_child<MeshInstance3D>("Guide");
    guide_node->set_mesh(guide);
    auto* cam = view->make_child<Camera3D>("Cam");
    cam->set_position({0, 0, 3});
    cam->fov = 40.0f;

    auto brightest_red = [](const Image& img, int x) {
        int best = 0;
        for (int y = 28; y < 36; ++y) best = std::max(best, int(img.pixel(x, y).r) - int(img.pixel(x, y).g));
        return best;
    };
    Image img;
    for (int frame = 0; frame < 3; ++frame) {
        // Rebuilt every frame, as the aiming guide is.
        guide->clear_surfaces();
        guide->surface_begin(Primitive::LINES, guide_mat);
        guide->surface_set_color({1, 0, 0, 0.5f});
        guide->surface_add_vertex({-0.5f, 0.0f, -1.0f});
        guide->surface_add_vertex({0.5f, 0.0f, -1.0f});
        guide->surface_end();
        guide_node->set_mesh(guide);
        ASSERT_TRUE(view->render(gl()));
        ASSERT_TRUE(view->get_image(img));
    }
    // Half red over the grey wall: r about 0.75, g about 0.25.
    EXPECT_GT(brightest_red(img, 48), 80);
    EXPECT_LT(brightest_red(img, 48), 200);
    EXPECT_EQ(brightest_red(img, 5), 0);  // past the line's ends only the wall
    glm::u8vec4 wall = img.pixel(48, 10);
    EXPECT_NEAR(wall.r, 128, 12);
}

TEST_F(SceneRender, OffscreenViewTextureShowsInTheMainView) {
    SceneTree tree;
    Viewport main("Main");
    main.set_world_root(tree.root());
    main.set_size({96, 96});
    main.settings.clear_color = {0, 0, 0, 1};
    Viewport::set_main(&tree, &main);

    // The offscreen world: a red ball before its own camera.
    auto* icon = tree.root()->make_child<Viewport>("Icon");
    icon->set_size({32, 32});
    icon->settings.clear_color = {0, 0, 1, 1};
    auto red = std::make_shared<StandardMaterial>();
    red->albedo = {1, 0, 0, 1};
    red->unshaded = true;
    auto* ball = icon->make_child<MeshInstance3D>("Ball");
    ball->set_mesh(primitives::sphere(1.0f, 16, 8, red));
    icon->make_child<Camera3D>("Cam")->set_position({0, 0, 4});

    // The main world: a quad showing the icon's texture, filling the view.
    auto shown = std::make_shared<StandardMaterial>();
    shown->albedo_texture = icon->texture();
    shown->unshaded = true;
    auto* quad = tree.root()->make_child<MeshInstance3D>("Quad");
    quad->set_mesh(primitives::quad({2, 2}, shown));
    auto* cam = tree.root()->make_child<Camera3D>("MainCam");
    cam->projection = Camera3D::Projection::ORTHOGONAL;
    cam->size = 2.0f;
    cam->set_position({0, 0, 1});
    EXPECT_TRUE(cam->is_current());

    EXPECT_FALSE(main.has_rendering());  // not drawn yet
    ASSERT_TRUE(main.render(gl()));
    EXPECT_TRUE(main.has_rendering());
    EXPECT_TRUE(icon->has_rendering());
    Image img;
    ASSERT_TRUE(main.get_image(img));
    glm::u8vec4 mid = img.pixel(48, 48), corner = img.pixel(4, 4);
    EXPECT_GT(mid.r, 200);
    EXPECT_LT(mid.b, 60);
    EXPECT_GT(corner.b, 200);  // the icon's own background
    EXPECT_LT(corner.r, 60);
    Viewport::set_main(&tree, nullptr);
}

}  // namespace
}  // namespace velk
