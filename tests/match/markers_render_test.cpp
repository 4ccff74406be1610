// The pocket-call markers drawn offscreen on the shipped table: red, cyan and
// amber neon rings in the pockets, the beam over the called pocket, and the
// rings under the callable balls. The pictures are kept for people to look at.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>

#include "engine/core/scene_tree.h"
#include "engine/render/image.h"
#include "engine/scene/viewport.h"
#include "fixtures/scenes/free_play_scene.h"
#include "game/call/pocket_call.h"
#include "game/coords.h"
#include "game/game_constants.h"
#include "game/match/intro_animation.h"
#include "game/match/match_controller.h"
#include "game/match/pocketed_tray.h"
#include "engine/ui/canvas.h"
#include "engine/core/switches.h"
#include "game/rules/eight_ball_rules.h"
#include "render/gl_fixture.h"
#include "settings/settings_fixture.h"

namespace velk::test {
namespace {

namespace GC = game_constants;

// Renders a full scene with match and pocket-call controllers into a viewport and judges the
// result by sampling pixels. Tests set the rules and ball state directly, step the tree so that
// the markers follow, then draw. Colour checks use thresholds rather than exact values.
class MarkersRender : public SettingsTest {
protected:
    static constexpr glm::ivec2 SIZE{1280, 720};
    void SetUp() override {
        SettingsTest::SetUp();
        // Skipping here leaves SetUp early and the test body does not run, so the null pointers
        // below are never used.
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
        // Borrows the controller's own rules object, so what a test writes through eight is what
        // the pocket call reads.
        eight = dynamic_cast<EightBallRules*>(ctl->rules.get());
        // Set by hand so that no break shot has to be played first.
        eight->phase = Phase::PLAYING;
    }
    // Draws the present state without stepping the tree, so two calls in a row differ only by what
    // the test changed between them.
    Image draw() {
        viewport->render(*HeadlessGl::get().backend);
        Image img;
        EXPECT_TRUE(viewport->get_image(*HeadlessGl::get().backend, img));
        return img;
    }
    void save(const Image& img, const std::string& name) {
        std::filesystem::create_directories(VELK_TEST_OUTPUT);
        std::string err;
        EXPECT_TRUE(image_io::save_png(std::string(VELK_TEST_OUTPUT) + "/" + name, img, &err)) << err;
    }
    // z is the height above the cloth in metres; it must match the thing being sampled or
    // perspective shifts the pixel.
    glm::vec2 at(Vec2 p, double z) const {
        return scene->camera->unproject_position(glm::vec3(Coords::vec_to_scene(p, z)));
    }
    // The brightest pixel (0..1) on the circle of radius r about a table point at the rings' height.
    glm::vec3 brightest_on_ring(const Image& img, Vec2 c, double r) const {
        glm::vec3 best{0.0f};
        // One sample every 5 degrees.
        for (int k = 0; k < 72; ++k) {
            const double a = k * 2.0 * M_PI / 72.0;
            const glm::vec2 s = at(c + Vec2{r * std::cos(a), r * std::sin(a)}, GC::CALL_NEON_PLANE_Y);
            const glm::vec3 px = glm::vec3(img.average(int(std::lround(s.x)), int(std::lround(s.y)), 0)) / 255.0f;
            // Brightness is the plain sum of the channels. A wholly black circle leaves the result
            // at zero.
            if (px.r + px.g + px.b > best.r + best.g + best.b) best = px;
        }
        return best;
    }
    void frames(double seconds) {
        // Summed steps of 0.05 carry rounding error, so 0.6 s is 12 steps or possibly one more. Do
        // not rely on an exact count.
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
    // The rules and the simulation each keep their own record of pocketed balls, so the seven
    // solids go down in both. With the first player's group cleared at this call level, the aid
    // asks for a pocket.
    for (int id = 1; id <= 7; ++id) {
        eight->down.insert(id);
        scene->view->sim->get_ball(id)->pocket(-1, 0.0);
    }
    ASSERT_EQ(call->kind(), "pocket");
    // One pocket picked and another hovered puts all three ring colours in a single picture:
    // amber, cyan, and red for the rest.
    call->pick("Corner_TL");
    call->set_bot_hover("Side_B");
    frames(0.6);
    ASSERT_TRUE(call->markers.beam()->is_visible());
    const Image with_beam = draw();
    save(with_beam, "velk_call_markers.png");
    // Per pocket, the pixel on its ring that shows the expected colour best.
    auto score_red = [](glm::vec3 c) { return c.r - std::max(c.g, c.b); };
    // Both green and blue must exceed red: (0.2, 0.9, 1.0) scores 0.7, while a red (1.0, 0.2, 0.2)
    // scores -0.8.
    auto score_cyan = [](glm::vec3 c) { return std::min(c.g, c.b) - c.r; };
    // Needs red and green together with little blue. An amber (1.0, 0.7, 0.1) scores 0.91 - 0.15 =
    // 0.76, pure red scores 0 and white -0.5, so neither can pass for amber.
    auto score_amber = [](glm::vec3 c) { return std::min(c.r, c.g * 1.3f) - c.b * 1.5f; };
    for (const PocketCall::Pocket& p : call->pockets()) {
        SCOPED_TRACE(p.name);
        const bool tl = p.name == "Corner_TL", hv = p.name == "Side_B";
        // The hovered ring is drawn larger, so its sampling circle grows by the same factor;
        // otherwise the samples would miss the line.
        const double r = p.hr * GC::CALL_NEON_HOLE_FILL * (hv ? 1.0 + GC::CALL_NEON_HOVER_GROW : 1.0);
        // Each lambda has its own type, so they are wrapped in std::function to give the
        // conditional one common type.
        auto score = tl ? std::function<float(glm::vec3)>(score_amber)
                        : hv ? std::function<float(glm::vec3)>(score_cyan) : std::function<float(glm::vec3)>(score_red);
        float best = -1.0f;
        for (int k = 0; k < 144; ++k) {
            const double a = k * 2.0 * M_PI / 144.0;
            const glm::vec2 s = at(p.hc + Vec2{r * std::cos(a), r * std::sin(a)}, GC::CALL_NEON_PLANE_Y);
            best = std::max(best, score(glm::vec3(with_beam.average(int(std::lround(s.x)), int(std::lround(s.y)), 0)) / 255.0f));
        }
        // The picked and the hovered pocket must reach 0.3, the red ones only 0.2.
        EXPECT_GT(best, tl || hv ? 0.3f : 0.2f) << (tl ? "amber" : hv ? "cyan" : "red");
    }
    // The beam: the same picture without it is darker and less blue over the pocket's rim.
    call->markers.beam()->hide();
    // No frame is stepped after hiding the beam, so the rings stand exactly as before and the beam
    // is the only difference.
    const Image without = draw();
    const PocketCall::Pocket& tl = *call->pocket("Corner_TL");
    double gain = 0.0;
    for (int k = 0; k < 36; ++k) {
        const double a = k * 2.0 * M_PI / 36.0;
        const glm::vec2 s = at(tl.hc + Vec2{0.072 * std::cos(a), 0.072 * std::sin(a)}, 0.0);
        gain += (with_beam.average(int(s.x), int(s.y), 1).b - without.average(int(s.x), int(s.y), 1).b) / 255.0;
    }
    // The mean gain in blue over 36 points must exceed 0.02, about 5 levels of 255.
    EXPECT_GT(gain / 36.0, 0.02) << "the beam brightens the pocket's surround";
}

TEST_F(MarkersRender, BallRings) {
    eight->call_level = 2;
    ASSERT_EQ(call->kind(), "ball");
    // Lays the balls out in two rows of seven, 0.13 m apart: ball 1 at (-0.77, 0.25) and ball 9
    // below it at (-0.77, -0.25). The eight is left out, hence the 14 marks expected.
    for (int id = 1; id <= 15; ++id)
        if (id != 8) scene->view->revive_ball(id, {-0.9 + 0.13 * (id % 8), id < 8 ? 0.25 : -0.25});
    frames(0.4);
    EXPECT_EQ(call->markers.ball_marks_drawn, 14);
    const Image img = draw();
    save(img, "velk_call_ball_rings.png");
    int ringed = 0;
    for (int id : call->candidates()) {
        const glm::vec3 c = brightest_on_ring(img, *call->ball_pos(id), C::R * GC::CALL_BALL_RING_MULT);
        // Requiring red below blue rejects white highlights, which would pass the two brightness
        // limits.
        if (c.b > 0.45f && c.g > 0.4f && c.r < c.b) ++ringed;
    }
    EXPECT_EQ(ringed, 14) << "a cyan ring round every callable ball";
}

TEST_F(MarkersRender, IntroHalfway) {
    // The switch is on only from creation to play(), and is cleared at once so that it does not
    // reach other tests. From there the test moves the animation itself with step().
    Switches::set("intro_manual");
    auto* intro = scene->game->add_child(std::make_unique<IntroAnimation>());
    intro->setup(scene->game, scene->view, nullptr, nullptr, scene->cue);
    intro->play();
    Switches::unset("intro_manual");
    ASSERT_TRUE(intro->playing);
    intro->step(0.95);  // the first rows have landed, the last ones are still to fall
    tree.step(1.0 / 60.0);  // the cue view hides its cue in its frame step
    EXPECT_FALSE(scene->cue->is_visible());
    const Image img = draw();
    save(img, "velk_intro_095.png");
    // The apex ball rests on the cloth; the last ball has not started.
    const int apex = intro->drop_order().front(), last = intro->drop_order().back();
    EXPECT_TRUE(scene->view->get_ball_node(apex)->is_visible());
    EXPECT_FALSE(scene->view->get_ball_node(last)->is_visible());
    EXPECT_FALSE(scene->view->get_ball_node(0)->is_visible()) << "the cue ball drops last";
    const Vec2 ap = scene->view->sim->get_ball(apex)->pos();
    // A resting ball's centre is one radius above the cloth.
    EXPECT_NEAR(scene->view->get_ball_node(apex)->position().y, C::R, 1e-6);
    const glm::vec3 at_apex = glm::vec3(img.average(int(at(ap, C::R).x), int(at(ap, C::R).y), 2)) / 255.0f;
    const glm::vec3 cloth = glm::vec3(img.average(int(at({0.0, -0.4}, 0).x), int(at({0.0, -0.4}, 0).y), 2)) / 255.0f;
    // The length of the RGB difference is compared, so a ball of any colour counts as long as it
    // stands out from the cloth.
    EXPECT_GT(glm::length(at_apex - cloth), 0.15f) << "a ball shows where the apex ball landed";
    intro->skip();
    EXPECT_TRUE(scene->view->get_ball_node(last)->is_visible());
}

TEST_F(MarkersRender, TrayStrip) {
    PocketedTray tray;
    tray.setup(scene->view, ctl);
    eight->groups = {Group::STRIPES, Group::SOLIDS};
    // The order is mixed on purpose for the row checks: each row keeps the order of falling, so
    // stripes give 12, 9 rather than 9, 12, and the eight is reported apart from both rows.
    for (int id : {3, 12, 8, 9, 5}) {
        scene->view->sim->get_ball(id)->pocket(-1, 0.0);
        tray.on_drop_finished(id);
    }
    Canvas cv;
    // The tray is not in the tree, so its drawing is carried by hand: canvas commands, then a
    // batch, then a target that is read back under the same id.
    tray.draw_into(cv);
    CanvasBatch batch;
    CanvasBatcher(batch).add(cv);
    ViewTarget t;
    t.id = 7771;
    t.size = {420, 40};
    CanvasTargetOptions o;
    o.clear = true;
    o.clear_color = {0.09f, 0.3f, 0.16f, 1.0f};
    HeadlessGl::get().backend->render_canvas(batch, t, o);
    Image img;
    ASSERT_TRUE(HeadlessGl::get().backend->read_view(t.id, img));
    save(img, "velk_tray.png");
    const TrayRows rows = tray.rows();
    EXPECT_EQ(rows.p1, (std::vector<int>{12, 9}));
    EXPECT_EQ(rows.p2, (std::vector<int>{3, 5}));
    EXPECT_TRUE(rows.eight);
    EXPECT_GT(tray.custom_minimum_size().x, 300.0f);
    // The first block's background is darker than the cloth.
    const glm::vec4 bg = img.average(3, 3, 1);
    // The clear colour's green is 0.3, or 76.5 of 255, and the block must stay below three
    // quarters of that, about 57.
    EXPECT_LT(bg.g, 0.3f * 255.0f * 0.75f);
}

}  // namespace
}  // namespace velk::test
