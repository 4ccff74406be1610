// The free-play table drawn offscreen (Mesa's software renderer), probed:
// cloth, every ball's atlas colour where it lies, the cue behind the cue
// ball, the colour-blind atlas, and a ball falling into a corner pocket
// frame by frame.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "engine/core/scene_tree.h"
#include "game/coords.h"
#include "engine/render/image.h"
#include "engine/scene/viewport.h"
#include "fixtures/scenes/free_play_scene.h"
#include "game/table/ball_look.h"
#include "game/table/table_look.h"
#include "render/gl_fixture.h"
#include "settings/settings_fixture.h"

namespace velk::test {
namespace {

glm::vec3 probe(const Image& img, glm::vec2 p, int r) {
    return glm::vec3(img.average(int(std::lround(p.x)), int(std::lround(p.y)), r)) / 255.0f;
}

int nearest(glm::vec3 c, const std::vector<glm::vec3>& palette) {
    int best = -1;
    float best_d = 1e9f;
    for (std::size_t i = 0; i < palette.size(); ++i) {
        glm::vec3 d = c - palette[i];
        if (glm::dot(d, d) < best_d) best_d = glm::dot(d, d), best = int(i);
    }
    return best;
}

// The atlas colour of a ball at the point its top shows: the cell's
// picture at the uv of the mesh vertex facing the scene's up.
glm::vec3 atlas_colour_on_top(const MeshInstance3D& ball, const Image& atlas) {
    const Surface& s = ball.mesh()->surfaces[0];
    const glm::mat3 rot = glm::mat3(ball.transform().basis);
    std::size_t best = 0;
    float best_dot = -2.0f;
    for (std::size_t k = 0; k < s.positions.size(); ++k) {
        const float d = glm::normalize(rot * s.positions[k]).y;
        if (d > best_dot) best_dot = d, best = k;
    }
    const glm::vec2 uv = s.uvs[best];
    return glm::vec3(atlas.average(int(uv.x * float(atlas.width)), int(uv.y * float(atlas.height)), 2)) / 255.0f;
}

// A fresh settings file (the view reads the colour-blind and cue-ball style settings).
class TableRender : public SettingsTest {
protected:
    static constexpr glm::ivec2 SIZE{1280, 720};
    void SetUp() override {
        SettingsTest::SetUp();
        if (!HeadlessGl::get().backend) GTEST_SKIP() << "no headless GL context: " << HeadlessGl::get().error;
        view = tree.root()->make_child<Viewport>("View");
        view->set_size(SIZE);
        std::string err;
        scene = FreePlayScene::create(view, SIZE, "blue", 2, &err);
        ASSERT_TRUE(scene) << err;
    }
    static GlBackend& gl() { return *HeadlessGl::get().backend; }
    Image draw() {
        view->render(gl());
        Image img;
        EXPECT_TRUE(view->get_image(gl(), img));
        return img;
    }
    glm::vec2 at(glm::vec3 p) const { return scene->camera->unproject_position(p); }
    MeshInstance3D* ball(int id) const { return dynamic_cast<MeshInstance3D*>(scene->view->get_ball_node(id)); }

    SceneTree tree;
    Viewport* view = nullptr;
    std::unique_ptr<FreePlayScene> scene;
};

TEST_F(TableRender, ClothBallsAndCueShowTheirColours) {
    scene->aim = {{1, 0, 0}, {1, 0}, 0.4, 0.0, {0, 0}};
    scene->cue->update_pose();
    // one frame only: a texture uploaded mid-frame must not displace the shadow map
    Image img = draw();
    const std::string path = (std::filesystem::temp_directory_path() / "velk_table_view.png").string();
    ASSERT_TRUE(image_io::save_png(path, img));

    Image atlas, atlas_cb;
    ASSERT_TRUE(image_io::load_png(Paths::res(BallLook::ATLAS_PATH).string(), atlas));
    ASSERT_TRUE(image_io::load_png(Paths::res(BallLook::ATLAS_CB_PATH).string(), atlas_cb));
    const glm::vec3 cloth = glm::vec3(TableLook::theme("blue")->cloth);
    const glm::vec3 seen_cloth = probe(img, at({0.3f, 0.0f, 0.3f}), 3);
    // Lit cloth keeps its hue: blue above green above red, near the theme colour.
    EXPECT_GT(seen_cloth.b, seen_cloth.g);
    EXPECT_GT(seen_cloth.g, seen_cloth.r);
    EXPECT_LT(glm::length(seen_cloth - cloth), 0.2f) << seen_cloth.r << " " << seen_cloth.g << " " << seen_cloth.b;

    // Every object ball shows its atlas colour: seen = a * colour + b over all balls,
    // and each ball is nearest its own colour under that fit.
    auto check_balls = [&](const Image& shot, const Image& pics, const char* which) {
        SCOPED_TRACE(which);
        std::vector<glm::vec3> want, got;
        for (int i = 1; i < 16; ++i) {
            want.push_back(atlas_colour_on_top(*ball(i), pics));
            got.push_back(probe(shot, at(ball(i)->position() + glm::vec3(0, 0.6f * float(C::R), 0)), 1));
        }
        double sx = 0, sy = 0, sxx = 0, sxy = 0, n = 0;
        for (std::size_t i = 0; i < want.size(); ++i)
            for (int c = 0; c < 3; ++c) sx += want[i][c], sy += got[i][c], sxx += want[i][c] * want[i][c],
                                        sxy += want[i][c] * got[i][c], n += 1;
        const float a = float((n * sxy - sx * sy) / (n * sxx - sx * sx)), b = float((sy - a * sx) / n);
        EXPECT_GT(a, 0.4f);
        std::vector<glm::vec3> fitted;
        for (auto w : want) fitted.push_back(a * w + b);
        for (std::size_t i = 0; i < got.size(); ++i) {
            const int k = nearest(got[i], fitted);
            EXPECT_LT(glm::length(want[std::size_t(k)] - want[i]), 0.05f) << "ball " << i + 1;
        }
        return got;
    };
    const auto normal = check_balls(img, atlas, "normal atlas");

    // The sun's shadow of the cue ball falls away from the sun, already in the first frame.
    const glm::vec3 ground{ball(0)->position().x, 0.0f, ball(0)->position().z};
    const glm::vec3 away = glm::normalize(glm::vec3(0.35f, 0.0f, 0.25f)) * (1.2f * float(C::R));
    const glm::vec3 shade = probe(img, at(ground + away), 0), sunny = probe(img, at(ground - away), 0);
    EXPECT_LT(shade.b, sunny.b * 0.85f) << shade.b << " " << sunny.b;

    // The cue ball wears the six red dots, one on top.
    const glm::vec3 cue_top = probe(img, at(ball(0)->position() + glm::vec3(0, float(C::R), 0)), 1);
    EXPECT_GT(cue_top.r, 2.0f * cue_top.g) << cue_top.r << " " << cue_top.g;
    // The cue lies behind it along the aim: the light shaft, then the dark butt.
    const glm::vec3 tip = scene->cue->position();
    const glm::vec3 shaft = probe(img, at(tip - glm::vec3(0.35f, 0, 0)), 0);
    const glm::vec3 butt = probe(img, at(tip - glm::vec3(1.0f, 0, 0)), 0);
    EXPECT_GT(shaft.r, 0.5f);
    EXPECT_GT(shaft.r, shaft.b * 1.2f);
    EXPECT_LT(butt.r, 0.35f);
    EXPECT_GT(butt.r, butt.b);

    // The colour-blind atlas changes the balls' colours.
    AppSettings::set_value(AppSettings::COLOR_BLIND, AppSettings::Value(true));
    EXPECT_EQ(BallLook::apply(scene->game->get_node("Balls")), 1);
    Image cb = draw();
    ASSERT_TRUE(image_io::save_png((std::filesystem::temp_directory_path() / "velk_table_view_cb.png").string(), cb));
    const auto blind = check_balls(cb, atlas_cb, "colour-blind atlas");
    // Ball 2 turns from dark blue to a light cyan.
    EXPECT_GT(blind[1].g, normal[1].g + 0.2f);
}

TEST_F(TableRender, CornerPocketDropFadesFrameByFrame) {
    // The cue ball rolls slowly into the corner pocket at +x, +y.
    TableView* tv = scene->view;
    const auto centres = tv->_pocket_centers();
    Vec2 corner = centres[0];
    for (Vec2 c : centres)
        if (c.x + c.y > corner.x + corner.y) corner = c;
    const Vec2 dir = Vec2{1.0, 1.0} / std::sqrt(2.0);
    const Vec2 start = corner - dir * 0.35;
    for (int i = 1; i < 16; ++i) tv->revive_ball(i, {-0.9 + 0.09 * (i % 8), -0.4 + 0.1 * (i / 8)});
    tv->revive_ball(0, start);
    int started = -1, finished = -1, frame = 0;
    tv->drops.drop_started.connect([&](int id, std::string, double) { started = frame; EXPECT_EQ(id, 0); });
    tv->drops.drop_finished.connect([&](int) { finished = frame; });
    tv->strike_cue(Coords::dir_to_scene(dir), 1.4, {0, 0});
    std::vector<float> brightness, transparency, size;
    Vec2 entry;
    for (frame = 0; frame < 240 && finished < 0; ++frame) {
        tree.step(1.0 / 60.0);
        if (started < 0) continue;
        if (frame == started) {
            entry = tv->sim->get_ball(0)->pos();
            EXPECT_FALSE(tv->get_blob_node(0)->is_visible());  // the shadow hides at once
        }
        Image img = draw();
        const glm::vec3 c = probe(img, at(ball(0)->position()), 1);
        brightness.push_back((c.r + c.g + c.b) / 3.0f);
        transparency.push_back(ball(0)->transparency);
        size.push_back(glm::length(ball(0)->transform().basis[0]));
    }
    ASSERT_GE(started, 0);
    ASSERT_GT(finished, started);
    EXPECT_NEAR((finished - started) / 60.0, 0.303, 1.5 / 60.0);
    ASSERT_GE(brightness.size(), 10u);
    EXPECT_GT(transparency[transparency.size() - 2], 0.3f);  // it faded
    EXPECT_LT(size[size.size() - 2], size[0] * 0.9f);       // and shrank
    EXPECT_LT(brightness[brightness.size() - 2], brightness[1]);
    // Afterwards no white ball is left where it went in.
    Image after = draw();
    const glm::vec3 c = probe(after, at(glm::vec3(Coords::vec_to_scene(entry, C::R))), 2);
    EXPECT_LT((c.r + c.g + c.b) / 3.0f, 0.45f);
    EXPECT_FALSE(ball(0)->is_visible());
}

}  // namespace
}  // namespace velk::test
