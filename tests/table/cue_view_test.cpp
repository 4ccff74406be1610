// The cue's pose behind the cue ball and when it shows.
#include <gtest/gtest.h>

#include "game/coords.h"
#include "game/game_constants.h"
#include "game/table/cue_view.h"
#include "table/table_scene.h"

namespace velk::test {
namespace {

namespace GC = game_constants;

TEST(CueViewPose, TipSitsOnTheBallFaceBackedOffByTheGap) {
    const glm::dvec3 c{0.3, C::R, -0.2};
    const glm::dvec3 dir{0.0, 0.0, -1.0};  // table +y
    const Vec2 d{0.0, 1.0};
    struct Case {
        const char* name;
        Vec2 offset;
        double elevation, gap;
        glm::dvec3 tip;
    };
    const double R = C::R;
    const std::vector<Case> cases = {
        {"flat, centre, no power", {0, 0}, 0.0, GC::CUE_GAP_BASE, c - dir * (R + 0.015)},
        {"full power", {0, 0}, 0.0, GC::CUE_MAX_GAP, c - dir * (R + 0.265)},
        // right of a stroke along table +y is table +x, scene +x
        {"side", {0.01, 0}, 0.0, 0.0, c + glm::dvec3(0.01, 0, 0) - dir * std::sqrt(R * R - 1e-4)},
        {"offset beyond the ball", {R, 0.01}, 0.0, 0.02, c + glm::dvec3(R, 0.01, 0) - dir * 0.02},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        const Transform3D t = CueView::pose(c, dir, d, k.offset, k.elevation, k.gap);
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(t.origin[i], k.tip[i], 1e-6);
        // local x runs from the tip back toward the butt
        EXPECT_NEAR(glm::dot(glm::dvec3(t.basis[0]), -dir), 1.0, 1e-6);
        EXPECT_NEAR(t.basis[1].y, 1.0f, 1e-6);
    }
    // Raised by e: the butt rises behind the ball, the tip presses down into it.
    const double e = 0.3;
    const Transform3D t = CueView::pose(c, dir, d, {0, 0}, e, 0.1);
    EXPECT_NEAR(t.basis[0].y, std::sin(e), 1e-6);
    EXPECT_GT(t.origin.y, c.y);
    EXPECT_NEAR(glm::determinant(t.basis), 1.0f, 1e-5);
}

class CueViewTest : public TableSceneTest {};

TEST_F(CueViewTest, ShownWhileAimingAndStrikingAndClosesTheGap) {
    add_view();
    auto* cue = game->add_child(std::make_unique<CueView>());
    CueAim aim;
    aim.power = 1.0;
    cue->aim_source = [&] { return aim; };
    tree.step(1.0 / 60.0);
    ASSERT_TRUE(cue->is_visible());
    const glm::dvec3 c = view->cue_ball_scene();
    EXPECT_NEAR(c.x - cue->position().x, C::R + GC::CUE_MAX_GAP, 1e-5);
    view->strike_start_gap = GC::CUE_MAX_GAP;
    view->strike_cue({1, 0, 0}, 3.0, {0, 0});
    view->step_frame(0.03);
    cue->update_pose();
    EXPECT_NEAR(c.x - cue->position().x, C::R + GC::CUE_MAX_GAP * 0.5, 1e-5);
    cue->extra_back = 0.4;
    cue->update_pose();
    EXPECT_NEAR(c.x - cue->position().x, C::R + GC::CUE_MAX_GAP * 0.5 + 0.4, 1e-5);
    cue->extra_back = 0;
    view->step_frame(0.031);  // struck: balls move, the cue goes
    cue->update_pose();
    EXPECT_FALSE(cue->is_visible());
    for (auto s : {TableView::State::PLACING, TableView::State::GAME_OVER}) {
        view->set_game_state(s);
        cue->update_pose();
        EXPECT_FALSE(cue->is_visible());
    }
    view->set_game_state(TableView::State::AIMING);
    cue->intro_hidden = true;
    cue->update_pose();
    EXPECT_FALSE(cue->is_visible());
    cue->intro_hidden = false;
    cue->chalk_pose = Transform3D(glm::mat3(1.0f), {0.0f, 1.0f, 0.0f});
    cue->chalk_blend = 1.0;
    cue->update_pose();
    EXPECT_NEAR(cue->position().y, 1.0f, 1e-6);
}

}  // namespace
}  // namespace velk::test
