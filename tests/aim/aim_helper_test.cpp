// The aiming guide on the live table: what it draws by aid level, elevation
// and legality, and that an unchanged frame runs no probe.
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/core/scene_tree.h"
#include "engine/scene/camera_3d.h"
#include "engine/scene/immediate_mesh.h"
#include "engine/scene/viewport.h"
#include "fixtures/scenes/live_table.h"
#include "game/aim/aim_helper.h"
#include "game/game_constants.h"
#include "game/input/shot_input.h"
#include "game/rules/rules_factory.h"
#include "game/rules/ruleset.h"
#include "game/scene/game_scene.h"
#include "game/table/table_view.h"
#include "settings/settings_fixture.h"

namespace velk {
namespace {

struct AimRoot : Node3D, GameScene {
    int level = 0;
    Ruleset* rules = nullptr;
    std::vector<int> nominated;
    TableView* table_view() override { return get_node_or_null<TableView>("TableView"); }
    ShotInput* shot_input() override { return get_node_or_null<ShotInput>("ShotInput"); }
    std::optional<int> aim_aid_level() const override { return level; }
    Ruleset* match_rules() override { return rules; }
    void nominate_aimed_snooker(int id) override { nominated.push_back(id); }
};

class AimHelperTest : public test::SettingsTest {
protected:
    void SetUp() override {
        SettingsTest::SetUp();
        main_view = Viewport::create_main(tree, {1920, 1080});
        auto r = std::make_unique<AimRoot>();
        r->set_name("Game");
        root = r.get();
        const test::LiveTable table = test::add_live_table(root);
        ASSERT_TRUE(table.view);
        view = table.view;
        input = table.input;
        guide = root->add_child(std::make_unique<AimHelper>());
        cam = root->make_child<Camera3D>("Camera");
        cam->fov = 35.0f;
        cam->set_position({0.0f, 3.4f, 0.0f});
        cam->look_at({0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, -1.0f});
        tree.root()->add_child(std::move(r));
        cam->make_current();
        tree.step(0.0);
        ASSERT_TRUE(view->sim);
    }
    // Only the cue ball and the listed balls stay on the table.
    void keep(std::initializer_list<std::pair<int, Vec2>> balls, Vec2 cue) {
        for (SimBall& b : view->sim->balls)
            if (b.id != 0) b.state = SimBall::POCKETED;
        for (const auto& [id, p] : balls) view->revive_ball(id, p);
        view->revive_ball(0, cue);
    }
    void aim_at(Vec2 dir) { input->aim_angle = std::atan2(dir.y, dir.x); }

    SceneTree tree;
    std::unique_ptr<Viewport> main_view;
    AimRoot* root = nullptr;
    TableView* view = nullptr;
    ShotInput* input = nullptr;
    AimHelper* guide = nullptr;
    Camera3D* cam = nullptr;
};

constexpr int RING_VERTICES = AimHelper::RING_SEGMENTS * 2 * 3;

TEST_F(AimHelperTest, CushionReboundFollowsTheAidLevel) {
    keep({}, {0, 0});
    aim_at({1, 0.4});
    struct Case {
        int level;
        double max_len;
        bool rebound;
    };
    for (const Case c : {Case{0, 0.5, true}, Case{1, 0.15, true}, Case{2, 0, false}}) {
        SCOPED_TRACE(c.level);
        root->level = c.level;
        guide->update(0.0);
        EXPECT_EQ(guide->last_event.kind, "cushion");
        EXPECT_EQ(bool(guide->last_reflection), c.rebound);
        if (c.rebound) {
            EXPECT_LE(guide->last_reflection->length, c.max_len + 1e-12);
            EXPECT_GT(guide->last_reflection->length, C::R);
            EXPECT_EQ(guide->line_vertices(), 2 + 2 * AimHelper::REFLECTION_STEPS);
        } else {
            EXPECT_EQ(guide->line_vertices(), 2);
        }
        EXPECT_EQ(guide->core_vertices(), RING_VERTICES);
    }
}

TEST_F(AimHelperTest, PocketShowsRingOnlyAndHighElevationTheLine) {
    const TableLayout& L = view->layout;
    const Vec2 cue{0.6, 0.25};
    keep({}, cue);
    aim_at(Vec2{L.nose_x, L.nose_y} - cue);
    input->elevation_deg = 14.9;
    guide->update(0.0);
    ASSERT_EQ(guide->last_event.kind, "pocket");
    EXPECT_EQ(guide->line_vertices(), 2);
    EXPECT_EQ(guide->core_vertices(), RING_VERTICES);
    const glm::dvec3 near_edge = guide->lines()[1].p;
    input->elevation_deg = 15.0;
    guide->update(0.0);
    EXPECT_EQ(guide->core_vertices(), 0);
    ASSERT_EQ(guide->line_vertices(), 2);
    const glm::dvec3 centre = guide->lines()[1].p;
    EXPECT_NEAR(glm::distance(centre, near_edge), C::R, 1e-6);  // the line runs on to the ghost centre
    // The computer's pretend aim keeps the full guide at any elevation.
    input->set_ai_turn(true);
    guide->theatre_on = true;
    guide->update(0.0);
    EXPECT_EQ(guide->core_vertices(), RING_VERTICES);
}

// On the phone every line piece becomes a core ribbon of a set width on the
// screen inside a wider, fainter halo; the ring gets a halo band too.
TEST_F(AimHelperTest, TouchModeDrawsRibbonsOfAScreenWidth) {
    keep({}, {0, 0});
    aim_at({1, 0.4});
    root->level = 2;  // no rebound: the line is one piece
    input->mode = ShotInput::Mode::TOUCH;
    guide->update(0.0);
    ASSERT_TRUE(guide->mobile_style);
    EXPECT_EQ(guide->line_vertices(), 0);
    ASSERT_EQ(guide->core_vertices(), 6 + RING_VERTICES);
    ASSERT_EQ(guide->halo_vertices(), 6 + RING_VERTICES);
    const double core_px = std::max(GC::AIM_LINE_WIDTH_MOBILE_SCALE * 1080, GC::AIM_LINE_MIN_PX_MOBILE);
    // The ring's bands come first; the line's ribbon is the last quad, whose
    // first and last corners lie across it.
    auto across_px = [&](const std::vector<AimHelper::Vertex>& v) {
        const size_t q = v.size() - 6;
        return double(glm::distance(cam->unproject_position(glm::vec3(v[q].p)),
                                    cam->unproject_position(glm::vec3(v[q + 5].p))));
    };
    EXPECT_NEAR(across_px(guide->core()), core_px, 0.02 * core_px);
    EXPECT_NEAR(across_px(guide->halo()), core_px * GC::AIM_HALO_WIDTH_FACTOR, 0.02 * core_px);
    const double line_alpha = AimHelper::LINE_COLOR.a;
    EXPECT_NEAR(guide->core().back().c.a, std::min(line_alpha * GC::AIM_CORE_ALPHA_MOBILE / 0.5, 1.0), 1e-9);
    EXPECT_NEAR(guide->halo().back().c.a, line_alpha * GC::AIM_HALO_ALPHA / 0.5, 1e-9);
    // Back to the mouse: thin lines and no halo.
    input->mode = ShotInput::Mode::MOUSE;
    guide->update(0.0);
    EXPECT_FALSE(guide->mobile_style);
    EXPECT_EQ(guide->line_vertices(), 2);
    EXPECT_EQ(guide->halo_vertices(), 0);
    EXPECT_EQ(guide->core_vertices(), RING_VERTICES);
}

TEST_F(AimHelperTest, UnchangedFrameRunsNoProbe) {
    keep({{1, {0.635, 0}}}, {-0.635, 0});
    aim_at({1, 0});
    guide->update(0.0);
    EXPECT_EQ(guide->last_event.kind, "ball");
    EXPECT_NEAR(guide->last_event.pos.x, 0.635 - 2 * C::R, 1e-6);
    EXPECT_FALSE(guide->last_post.cue);
    const int sims = guide->probe().sims_run;
    guide->update(0.1);
    guide->update(0.2);
    EXPECT_EQ(guide->probe().sims_run, sims);
    aim_at({1, 0.001});
    guide->update(0.3);
    EXPECT_GT(guide->probe().sims_run, sims);
}

TEST_F(AimHelperTest, IllegalFirstBallPulsesWithASlash) {
    auto rules = RulesFactory::create("8ball");
    rules->phase = Phase::PLAYING;
    rules->current_player = 0;
    root->rules = rules.get();
    keep({{8, {0.3, 0}}}, {-0.3, 0});
    aim_at({1, 0});
    for (double t : {0.0, 0.1, 0.25, 0.4, 0.6}) {
        guide->update(t);
        ASSERT_TRUE(guide->first_contact_illegal);
        EXPECT_EQ(guide->core_vertices(), RING_VERTICES + 6);  // the ring and its slash
        const double k = guide->lines()[0].c.a / AimHelper::LINE_COLOR.a;
        EXPECT_GE(k, 0.3 - 1e-9);
        EXPECT_LE(k, 1.0 + 1e-9);
    }
    EXPECT_EQ(root->nominated.back(), 8);
    // Clear at the start of every frame: a legal ball right after shows no warning.
    keep({{3, {0.3, 0}}}, {-0.3, 0});
    guide->update(0.7);
    EXPECT_FALSE(guide->first_contact_illegal);
    EXPECT_EQ(guide->core_vertices(), RING_VERTICES);
    // Outside aiming nothing is drawn, and the flag is clear.
    keep({{8, {0.3, 0}}}, {-0.3, 0});
    guide->help_enabled = false;
    guide->update(0.8);
    EXPECT_FALSE(guide->first_contact_illegal);
    EXPECT_EQ(guide->line_vertices() + guide->core_vertices(), 0);
}

}  // namespace
}  // namespace velk
