// The chalk controller on the live table: chalking with and without the
// card, the refusals, the switch, miscues and the low-chalk reminder.
#include <gtest/gtest.h>

#include "engine/core/scene_tree.h"
#include "engine/core/switches.h"
#include "engine/scene/viewport.h"
#include "engine/ui/gui.h"
#include "fixtures/scenes/live_table.h"
#include "game/chalk/chalk_controller.h"
#include "game/chalk/chalk_overlay.h"
#include "game/input/shot_input.h"
#include "game/rules/rules_factory.h"
#include "game/rules/ruleset.h"
#include "game/rules/shot_result.h"
#include "game/scene/game_scene.h"
#include "game/table/table_view.h"
#include "game/ui/spin_selector.h"
#include "settings/settings_fixture.h"

namespace velk {
namespace {

// Puts the chalk controller on a live table under a game scene whose answers the tests set by
// hand. ChalkRoot is both the node that holds the table and the interface the controller talks to:
// clock, intro and rules go in, while messages and button updates are recorded on the way out. The
// fixture builds table, controller and card together, and the tests drive them with key C, direct
// calls and 1/60 s steps. Chalk levels are written straight into the controller's state before
// each scenario.
struct ChalkRoot : Node3D, GameScene {
    // Empty until a test sets it, which tells the controller that there is no turn clock.
    std::optional<TurnClock> clock;
    bool intro = false;
    // Borrowed: the test that sets it keeps the rules object alive, and null means no match rules.
    Ruleset* rules = nullptr;
    Signal<const ShotResult&> results;
    struct Panel : GameHost::TopPanel {
        // Has no value until the ChalkRoot constructor sets it, and show_message() writes through
        // it unchecked.
        std::vector<std::pair<std::string, std::string>>* out;
        void show_message(const std::string& key, const std::vector<std::string>&, const std::string& kind,
                          bool) override {
            out->push_back({key, kind});
        }
        void _apply_targets() override {}
        void clear_strip() override {}
    } panel;
    std::vector<std::pair<std::string, std::string>> messages;
    // messages is declared after panel, but the constructor body runs once all members are built,
    // so its address can be handed over here.
    ChalkRoot() { panel.out = &messages; }
    TopPanel* top_panel() override { return &panel; }
    // Counts calls so that a test can tell whether a frame touched the button at all.
    int button_updates = 0;
    TableView* table_view() override { return get_node_or_null<TableView>("TableView"); }
    ShotInput* shot_input() override { return get_node_or_null<ShotInput>("ShotInput"); }
    std::optional<TurnClock> turn_clock() const override { return clock; }
    bool intro_active() const override { return intro; }
    Ruleset* match_rules() override { return rules; }
    Signal<const ShotResult&>* result_applied_signal() override { return &results; }
    void set_chalk_button_state(double, bool, bool) override { ++button_updates; }
};

class ChalkControllerTest : public test::SettingsTest {
protected:
    void SetUp() override {
        SettingsTest::SetUp();
        // 24 frames at 16 per second make a card of 1.5 s, and the rub starts at frame 5, which is
        // 5 / 16 = 0.3125 s. The timing checks below rest on these numbers.
        ChalkOverlay::use_meta(ChalkAnimMeta{16.0, 24, 5, 5, 256, 256, 5, 17});
        gui = std::make_unique<Gui>(tree, glm::vec2(1920, 1080));
        main_view = Viewport::create_main(tree, {1920, 1080});
        build();
    }
    void TearDown() override {
        // The switch outlives a single test, so it is cleared here even when the test that set it
        // has failed.
        Switches::unset("chalk_disabled");
        SettingsTest::TearDown();
    }
    // Builds a fresh table, input, controller and card, and may be called again within a test.
    // Both statements after the if belong to it: queue_free() only marks the old node, and the
    // step lets it go before another node named Game is added.
    void build() {
        if (root) root->queue_free(), tree.step(0.0);
        auto r = std::make_unique<ChalkRoot>();
        r->set_name("Game");
        // Kept before r is moved into the tree, which owns the node from then on.
        root = r.get();
        const test::LiveTable table = test::add_live_table(root);
        ASSERT_TRUE(table.view);
        view = table.view;
        input = table.input;
        spin = table.spin;
        Control* hud = table.hud;
        tree.root()->add_child(std::move(r));
        hud->set_anchors_and_offsets_preset(LayoutPreset::FULL_RECT);
        hud->apply_anchors();
        hud->mouse_filter = MouseFilter::IGNORE;
        chalk = root->add_child(std::make_unique<ChalkController>());
        chalk->setup(root, view, input, spin, nullptr);
        overlay = hud->add_child(std::make_unique<ChalkOverlay>());
        // The controller is set up without a card and gets it afterwards, so the two can be
        // created in this order.
        chalk->set_overlay(overlay);
        tree.step(0.0);
    }
    void key_c() {
        KeyEvent e;
        e.keycode = e.physical_keycode = Key::C;
        e.pressed = true;
        tree.push_input(e);
    }
    void frame() { tree.step(1.0 / 60.0); }

    SceneTree tree;
    std::unique_ptr<Gui> gui;
    std::unique_ptr<Viewport> main_view;
    ChalkRoot* root = nullptr;
    TableView* view = nullptr;
    ShotInput* input = nullptr;
    SpinSelector* spin = nullptr;
    ChalkController* chalk = nullptr;
    ChalkOverlay* overlay = nullptr;
};

TEST_F(ChalkControllerTest, KeyCPlaysTheCardAndRefills) {
    root->clock = GameScene::TurnClock{true, true, 30.0, 1};
    chalk->state.levels = {0.4f, 1.0f};
    key_c();
    ASSERT_TRUE(chalk->chalking);
    EXPECT_TRUE(input->chalk_locked);
    EXPECT_TRUE(overlay->active);
    // Negative means no puff yet; the loop stores only the first frame that reports one.
    double puff_at = -1;
    // The 3 s limit ends the loop if the chalking never finishes by itself.
    while (chalk->chalking && chalk->chalk_time < 3.0) {
        frame();
        if (puff_at < 0 && chalk->puff_given()) puff_at = chalk->chalk_time;
    }
    EXPECT_GE(puff_at, 0.3125);
    // The time moves in whole frames, so the puff can come up to one frame late: 18 frames are 0.3
    // s, too early, and the 19th is 0.3167 s.
    EXPECT_LT(puff_at, 0.3125 + 1.0 / 60.0);
    EXPECT_GE(chalk->chalk_time, 1.5);
    EXPECT_LT(chalk->chalk_time, 1.5 + 1.0 / 60.0);
    EXPECT_FALSE(chalk->chalking);
    EXPECT_FALSE(input->chalk_locked);
    EXPECT_DOUBLE_EQ(chalk->state.level(0), 1.0);
    EXPECT_FALSE(overlay->active);
}

TEST_F(ChalkControllerTest, LastSecondsOfTheClock) {
    // Exactly 5.0 s left: refilled at once, no card.
    root->clock = GameScene::TurnClock{true, true, 5.0, 1};
    chalk->state.levels = {0.3f, 1.0f};
    EXPECT_TRUE(chalk->start_chalking());
    EXPECT_FALSE(chalk->chalking);
    EXPECT_FALSE(overlay->active);
    EXPECT_DOUBLE_EQ(chalk->state.level(0), 1.0);
    // Begun with 6 s left: ends, full, when the clock reaches 5 s.
    root->clock->time_left = 6.0;
    chalk->state.levels = {0.3f, 1.0f};
    ASSERT_TRUE(chalk->start_chalking());
    // 30 frames bring the clock from 6.0 to about 5.5 s. The second loop needs about 30 more to
    // reach 5.0, so the chalking ends near 1 s, before the card's own 1.5 s are over.
    for (int i = 0; i < 30; ++i) {
        frame();
        root->clock->time_left -= 1.0 / 60.0;
    }
    for (int i = 0; i < 40 && chalk->chalking; ++i) {
        frame();
        root->clock->time_left -= 1.0 / 60.0;
    }
    EXPECT_FALSE(chalk->chalking);
    EXPECT_LE(root->clock->time_left, 5.0 + 1e-9);
    EXPECT_GT(root->clock->time_left, 5.0 - 2.0 / 60.0);
    EXPECT_DOUBLE_EQ(chalk->state.level(0), 1.0);
}

// Tries each reason on its own in a fresh scene, so no refusal can come from the case before. Both
// ways in are checked, the direct call and key C, and the level must stay at 0.5.
TEST_F(ChalkControllerTest, RefusedWhenChalkingMustNotStart) {
    auto rules = RulesFactory::create("8ball");
    struct Case {
        const char* name;
        std::function<void()> arrange;
    };
    const Case cases[] = {
        {"opening animation", [&] { root->intro = true; }},
        {"computer's turn", [&] { input->ai_locked = true; }},
        {"game over", [&] { rules->phase = Phase::GAME_OVER; root->rules = rules.get(); }},
        {"pulling the cue", [&] { input->locked = input->aim_free_pulling = true; }},
        {"not aiming", [&] { view->set_game_state(TableView::State::SHOOTING); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        build();
        chalk->state.levels = {0.5f, 1.0f};
        c.arrange();
        EXPECT_FALSE(chalk->can_chalk());
        EXPECT_FALSE(chalk->start_chalking());
        key_c();
        EXPECT_FALSE(chalk->chalking);
        EXPECT_DOUBLE_EQ(chalk->state.level(0), 0.5);
    }
    // Locked alone (a touch gesture, not a pull) does not block chalking.
    build();
    input->locked = true;
    EXPECT_TRUE(chalk->can_chalk());
}

TEST_F(ChalkControllerTest, SwitchedOffChangesNothing) {
    Switches::set("chalk_disabled");
    // SetUp() has already built a controller with the switch off, so the scene is built again with
    // it on.
    build();
    const ShotAdjustment r = chalk->adjust_shot({1, 0}, 4.0, {0.02, 0.0}, 0.0, 0.7);
    EXPECT_DOUBLE_EQ(r.limit, 1.0);
    EXPECT_EQ(r.meta.chalk_limit, 0.0);
    EXPECT_FALSE(r.meta.miscue);
    // The shot is not even counted, so a switched-off controller leaves its own state untouched.
    EXPECT_EQ(chalk->state.shot_counter, 0);
    const int updates = root->button_updates;
    frame();
    EXPECT_EQ(root->button_updates, updates);
    EXPECT_FALSE(chalk->start_chalking());
}

TEST_F(ChalkControllerTest, MiscueIsAnnouncedAsAFoul) {
    chalk->state.levels = {0.0f, 1.0f};
    ShotAdjustment r;
    // No chalk and a hit at 0.6 of the ball radius make a miscue likely but not certain on one
    // shot, so up to 50 are tried and the loop stops at the first.
    for (int i = 0; i < 50 && !r.miscue; ++i) r = chalk->adjust_shot({1, 0}, 5.0, {0.0, 0.6 * C::R}, 0.0, 1.0);
    ASSERT_TRUE(r.miscue);
    ASSERT_FALSE(root->messages.empty());
    EXPECT_EQ(root->messages.back(), (std::pair<std::string, std::string>{"MSG_MISCUE", "foul"}));
}

TEST_F(ChalkControllerTest, LowChalkReminderOnceAfterAResult) {
    auto rules = RulesFactory::create("8ball");
    root->rules = rules.get();
    chalk->state.levels = {0.1f, 1.0f};
    ShotResult res;
    root->results.emit(res);
    // 140 frames are 2.33 s, before the 2.5 s delay is over; the 20 after them reach 2.67 s, and
    // the reminder must have come.
    for (int i = 0; i < 140; ++i) frame();
    EXPECT_TRUE(root->messages.empty());  // 2.5 s not yet
    for (int i = 0; i < 20; ++i) frame();
    ASSERT_EQ(root->messages.size(), 1u);
    EXPECT_EQ(root->messages[0].first, "MSG_CHALK_LOW");
    root->results.emit(res);
    for (int i = 0; i < 200; ++i) frame();
    EXPECT_EQ(root->messages.size(), 1u);  // once until the next refill
    // The reminder dies with the controller.
    chalk->state.chalk(0);
    // The level drops again without another reminder having been shown, so the next result would
    // start one.
    chalk->state.levels = {0.1f, 1.0f};
    chalk->start_chalking();
    chalk->cancel_chalking();  // refilled: the flag clears
    chalk->state.levels = {0.1f, 1.0f};
    root->results.emit(res);
    // Freed while a reminder is waiting. The 200 frames that follow are 3.33 s, well past the
    // delay, so a callback that survived would add a second message.
    chalk->queue_free();
    for (int i = 0; i < 200; ++i) frame();
    EXPECT_EQ(root->messages.size(), 1u);
}

}  // namespace
}  // namespace velk
