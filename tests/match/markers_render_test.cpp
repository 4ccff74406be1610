// The pocket-call markers drawn offscreen on the shipped table: red, cyan and
// amber neon rings in the pockets, the beam over the called pocket, and the
// rings under the callable balls. The pictures are kept for people to look at.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "engine/core/scene_tree.h"
#include "engine/render/image.h"
#include "engine/scene/viewport.h"
#include "fixtures/scenes/free_play_scene.h"
#include "game/call/pocket_call.h"
#include "game/coords.h"
#include "game/game_constants.h"
#include "game/match/match_controller.h"
#include "game/rules/eight_ball_rules.h"
#include "render/gl_fixture.h"
#include "settings/settings_fixture.h"

namespace velk::test {
namespace {

namespace GC = game_constants;

class MarkersRender : public SettingsTest {
protected:
    static constexpr glm::ivec2 SIZE{1280, 720};
    void SetUp() override {
        SettingsTest::SetUp();
        if (!HeadlessGl::get().backend) GTEST_SKIP() << "no headless GL context: " << HeadlessGl::get().error;
        viewport = tree.root()->make_child<Viewport>("View");
        viewport->set_size(SIZE);
        std::string err;
        scene = FreePlayScene::create(viewport, SIZE, "green", 2, &err);
        ASSERT_TRUE(scene) << err;
        ctl = scene->game->add_child(std::make_unique<MatchController>());
        ctl->setup(scene->game, scene->view, nullptr, nullptr);
        call = scene->game->add_child(std::make_unique<PocketCall>());
        call->setup(scene->game, scene->view, nullptr, ctl);
        eight = dynamic_cast<EightBallRules*>(ctl->rules.get());
        eight->phase = Phase::PLAYING;
    }
    Image draw() {
        viewport->render(*HeadlessGl::get().backend);
        Image img;
        EXPECT_TRUE(viewport->get_image(*HeadlessGl::get().backend, img));
        return img;
    }
    void save(const Image& img, const std::string& name) {
        std::filesystem::create_directories(VELK_TEST_OUTPUT);
        save_png(std::string(VELK_TEST_OUTPUT) + "/" + name, img);
    }
    glm::vec2 at(Vec2 p, double z) const {
        return scene->camera->unproject_position(glm::vec3(Coords::vec_to_scene(p, z)));
    }
    // The brightest pixel (0..1) on the circle of radius r about a table point at the rings' height.
    glm::vec3 brightest_on_ring(const Image& img, Vec2 c, double r) const {
        glm::vec3 best{0.0f};
        for (int k = 0; k < 72; ++k) {
            const double a = k * 2.0 * M_PI / 72.0;
            const glm::vec2 s = at(c + Vec2{r * std::cos(a), r * std::sin(a)}, GC::CALL_NEON_PLANE_Y);
            const glm::vec3 px = glm::vec3(img.average(int(std::lround(s.x)), int(std::lround(s.y)), 0)) / 255.0f;
            if (px.r + px.g + px.b > best.r + best.g + best.b) best = px;
        }
        return best;
    }
    void frames(double seconds) {
        for (double t = 0; t < seconds; t += 0.05) tree.step(0.05);
    }

    SceneTree tree;
    Viewport* viewport = nullptr;
    std::unique_ptr<FreePlayScene> scene;
    MatchController* ctl = nullptr;
    PocketCall* call = nullptr;
    EightBallRules* eight = nullptr;
};

TEST_F(MarkersRender, PocketRingsAndBeam) {
    eight->call_level = 1;
    eight->groups = {Group::SOLIDS, Group::STRIPES};
    for (int id = 1; id <= 7; ++id) {
        eight->down.insert(id);
        scene->view->sim->get_ball(id)->pocket(-1, 0.0);
    }
    ASSERT_EQ(call->kind(), "pocket");
    call->pick("Corner_TL");
    call->set_bot_hover("Side_B");
    frames(0.6);
    ASSERT_TRUE(call->markers.beam()->is_visible());
    const Image with_beam = draw();
    save(with_beam, "velk_call_markers.png");
    for (const PocketCall::Pocket& p : call->pockets()) {
        SCOPED_TRACE(p.name);
        const glm::vec3 c = brightest_on_ring(with_beam, p.hc, p.hr * GC::CALL_NEON_HOLE_FILL);
        if (p.name == "Corner_TL") {  // amber
            EXPECT_GT(c.r, 0.6f);
            EXPECT_GT(c.g, 0.35f);
            EXPECT_LT(c.b, c.g * 0.8f);
        } else if (p.name == "Side_B") {  // cyan, a little larger
            const glm::vec3 h = brightest_on_ring(with_beam, p.hc, p.hr * GC::CALL_NEON_HOLE_FILL * 1.08);
            EXPECT_GT(h.b, 0.5f);
            EXPECT_GT(h.g, 0.4f);
            EXPECT_LT(h.r, h.b * 0.6f);
        } else {  // red at 0.55
            EXPECT_GT(c.r, 0.3f);
            EXPECT_LT(c.g, c.r * 0.5f);
            EXPECT_LT(c.b, c.r * 0.5f);
        }
    }
    // The beam: the same picture without it is darker and less blue over the pocket's rim.
    call->markers.beam()->hide();
    const Image without = draw();
    const PocketCall::Pocket& tl = *call->pocket("Corner_TL");
    double gain = 0.0;
    for (int k = 0; k < 36; ++k) {
        const double a = k * 2.0 * M_PI / 36.0;
        const glm::vec2 s = at(tl.hc + Vec2{0.072 * std::cos(a), 0.072 * std::sin(a)}, 0.0);
        gain += (with_beam.average(int(s.x), int(s.y), 1).b - without.average(int(s.x), int(s.y), 1).b) / 255.0;
    }
    EXPECT_GT(gain / 36.0, 0.02) << "the beam brightens the pocket's surround";
}

TEST_F(MarkersRender, BallRings) {
    eight->call_level = 2;
    ASSERT_EQ(call->kind(), "ball");
    for (int id = 1; id <= 15; ++id)
        if (id != 8) scene->view->revive_ball(id, {-0.9 + 0.13 * (id % 8), id < 8 ? 0.25 : -0.25});
    frames(0.4);
    EXPECT_EQ(call->markers.ball_marks_drawn, 14);
    const Image img = draw();
    save(img, "velk_call_ball_rings.png");
    int ringed = 0;
    for (int id : call->candidates()) {
        const glm::vec3 c = brightest_on_ring(img, *call->ball_pos(id), C::R * GC::CALL_BALL_RING_MULT);
        if (c.b > 0.45f && c.g > 0.4f && c.r < c.b) ++ringed;
    }
    EXPECT_EQ(ringed, 14) << "a cyan ring round every callable ball";
}

}  // namespace
}  // namespace velk::test
