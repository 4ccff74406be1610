// The game scene root on the shipped tables: start-up, the camera rig at
// 1920 x 1080, set-up, settings and keys.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/scene/camera_3d.h"
#include "game/aim/aim_helper.h"
#include "game/ai/ai_player.h"
#include "game/app_settings.h"
#include "game/flow/match_config.h"
#include "game/hud/elevation_bar.h"
#include "game/hud/power_bar.h"
#include "game/hud/turn_timer.h"
#include "game/input/shot_input.h"
#include "game/match/intro_animation.h"
#include "game/match/match_controller.h"
#include "game/table/cue_view.h"
#include "game/table/table_look.h"
#include "game/table/table_view.h"
#include "game/touch/spin_panel.h"
#include "game/touch/touch_button.h"
#include "game/touch/touch_hud.h"
#include "game/ui/spin_selector.h"
#include "engine/resource/resource_loader.h"
#include "game_scene/scene_fixture.h"

namespace velk {
namespace {

using GameTableTest = test::SceneTest;

// Direct children only, in child order; deeper nodes are not visited.
std::vector<std::string> child_names(const Node* n) {
    std::vector<std::string> out;
    for (int i = 0; i < n->child_count(); ++i) out.push_back(n->child(i)->name());
    return out;
}

// The names in want that appear in have, in have's order.
std::vector<std::string> in_order(const std::vector<std::string>& have, const std::vector<std::string>& want) {
    // Names outside want are dropped, and a name that occurs twice in have is kept twice, so a
    // part created twice makes the comparisons below fail.
    std::vector<std::string> out;
    for (const auto& h : have)
        if (std::find(want.begin(), want.end(), h) != want.end()) out.push_back(h);
    return out;
}

TEST_F(GameTableTest, StartUpCreatesThePartsInOrder) {
    ASSERT_TRUE(make());
    const std::vector<std::string> root_order{"SoundManager", "MatchController", "TurnTimer", "ChalkController",
                                              "Haptics", "AIPlayer", "Intro", "PocketCall", "BallIcons"};
    // The expected list is root_order cut down to the nodes that exist, so an absent part is
    // tolerated here while two parts in the wrong order are not.
    std::vector<std::string> expect_root;
    for (const auto& n : root_order)
        if (root->get_node_or_null(n)) expect_root.push_back(n);
    EXPECT_EQ(in_order(child_names(root), root_order), expect_root);
    // Without this floor an almost empty scene would match its own short list. At most two of the
    // nine names may be absent.
    EXPECT_GE(expect_root.size(), 7u);
    const std::vector<std::string> hud_order{"SpinSelector", "ElevationBar", "PowerBar", "RulesDebugLabel",
                                             "PocketedTray", "TopPanel", "TimerHUD", "ChalkButton", "CameraButton",
                                             "TouchHUD", "HandOverlay", "ChalkOverlay"};
    const auto hud = in_order(child_names(root->hud), hud_order);
    // front() and back() on an empty vector are undefined, so the test has to stop here if no
    // control is found.
    ASSERT_FALSE(hud.empty());
    EXPECT_EQ(hud.front(), "SpinSelector");
    EXPECT_EQ(hud.back(), "ChalkOverlay");  // over every control made before it
    // Compares each neighbouring pair by its position in hud_order. The strict less-than also
    // rejects the same control appearing twice in a row.
    for (size_t i = 1; i < hud.size(); ++i)
        EXPECT_LT(std::find(hud_order.begin(), hud_order.end(), hud[i - 1]),
                  std::find(hud_order.begin(), hud_order.end(), hud[i]));
    EXPECT_TRUE(root->parts.match_ctl && root->parts.chalk_ctl && root->parts.ai && root->parts.intro &&
                root->parts.pocket_call && root->parts.chalk_overlay && root->parts.sound);
    // Without the opening animation the input works and the cue shows from the first frame.
    EXPECT_TRUE(root->input->enabled);
    EXPECT_FALSE(root->cue->intro_hidden);
}

TEST_F(GameTableTest, OpeningAnimationTakesTheInputFirst) {
    // Passing true leaves the intro_no_autoplay switch unset. The checks follow directly, since
    // make() has already run one zero-length step and further frames would move the animation on.
    ASSERT_TRUE(make(true));
    EXPECT_FALSE(root->input->enabled);
    EXPECT_TRUE(root->cue->intro_hidden);
    EXPECT_TRUE(root->intro_busy());
}

TEST_F(GameTableTest, CameraFitAtFullHd) {
    ASSERT_TRUE(make());
    // The margins are the same on opposite sides: 57.6 is 3% of 1920 and 151.2 is 14% of 1080,
    // which leaves 1920 - 115.2 = 1804.8 by 1080 - 302.4 = 777.6.
    const ViewRect a = root->available_rect({1920, 1080});
    EXPECT_NEAR(a.x, 57.6, 1e-9);
    EXPECT_NEAR(a.y, 151.2, 1e-9);
    EXPECT_NEAR(a.w, 1804.8, 1e-9);
    EXPECT_NEAR(a.h, 777.6, 1e-9);
    EXPECT_NEAR(root->rig.top_distance, 3.4077, 1e-4);
    EXPECT_NEAR(root->game_camera->transform().origin.y, 3.4577, 1e-4);
    EXPECT_NEAR(root->table_ball_px({1920, 1080}), 37.90, 0.01);
    // The height left for the table divided by the frame's height gives the scale in pixels per
    // world unit. This guards the constant itself, as a changed TABLE_FRAME_H would shift the
    // camera numbers too.
    EXPECT_NEAR(777.6 / GC::TABLE_FRAME_H, 502.59, 0.01);
    // Gauges in the bottom band.
    const Rect2 p = root->power_bar->rect(), e = root->elevation_bar->rect(), s = root->spin->rect();
    // The free area ends at 151.2 + 777.6 = 928.8, so the band below it is centred on y = 1004.4.
    // All three gauges share that middle: 992.52 + 11.88, 951.48 + 52.92 and 949.4 + 55. The power
    // bar is also centred across the view, at 676.82 + 283.18 = 960.
    EXPECT_NEAR(p.pos.x, 676.82, 0.01);
    EXPECT_NEAR(p.pos.y, 992.52, 0.01);
    EXPECT_NEAR(p.size.x, 566.35, 0.01);
    EXPECT_NEAR(p.size.y, 23.76, 0.01);
    EXPECT_NEAR(e.pos.x, 1262.38, 0.01);
    EXPECT_NEAR(e.pos.y, 951.48, 0.01);
    EXPECT_NEAR(e.size.x, 14.04, 0.01);
    EXPECT_NEAR(e.size.y, 105.84, 0.01);
    // The right edge, 1752.4 + 110 = 1862.4, lines up with the right edge of the free area, 57.6 +
    // 1804.8.
    EXPECT_NEAR(s.pos.x, 1752.4, 0.01);
    EXPECT_NEAR(s.pos.y, 949.4, 0.01);
    EXPECT_NEAR(s.size.x, 110, 0.01);
    // No room: the last placement stays.
    const Transform3D before = root->game_camera->transform();
    // The transform is compared only once the full size is back, and by exact equality, so passing
    // through a one-pixel view must leave no trace in the placement.
    main_view->set_size({1, 1});
    main_view->set_size({1920, 1080});
    EXPECT_EQ(root->game_camera->transform(), before);
}

TEST_F(GameTableTest, ZoomStepsEaseAndClampThePan) {
    ASSERT_TRUE(make());
    // Each wheel step multiplies the target by 1.12. Five steps give about 1.762; a sixth would
    // give 1.974 and is cut to the upper limit of 1.8.
    for (int i = 0; i < 5; ++i) root->zoom_wheel(+1, {960, 540});
    EXPECT_NEAR(root->rig.zoom_target, std::pow(1.12, 5), 1e-9);
    root->zoom_wheel(+1, {960, 540});
    EXPECT_DOUBLE_EQ(root->rig.zoom_target, 1.8);
    // Target and current zoom are written directly to get a known gap of 0.12. One 1/60 s step
    // closes about 18.1% of it, 0.02175, which matches an exponential approach at a rate of 12 per
    // second.
    root->rig.zoom_target = 1.12;
    root->rig.zoom = 1.0;
    tree.step(1.0 / 60.0);
    EXPECT_NEAR(root->rig.zoom, 1.02175, 1e-5);
    // An anchor at the table's corner at zoom 1.8: the centre is held inside the frame.
    root->rig.zoom = root->rig.zoom_target = 1.8;
    // Putting this point under the middle of the screen would need the view centred near x 1.3, z
    // 0.7. The clamp stops it at 0.4111 and 0.3438; abs() leaves the side unchecked.
    root->rig.anchor_point = {1.3, C::R, 0.7};
    root->rig.anchor_screen = {960, 540};
    root->rig.anchor_valid = true;
    root->apply_camera();
    const glm::vec3 o = root->game_camera->transform().origin;
    EXPECT_NEAR(std::abs(o.x), 0.4111, 2e-4);
    EXPECT_NEAR(std::abs(o.z), 0.3438, 2e-4);
    // An anchor near the centre stays under the pointer.
    root->rig.anchor_point = {0.2, C::R, 0.1};
    // The pointer is 40 px right of and 20 px below the middle, so the pan has to account for the
    // offset and not simply centre the anchor.
    root->rig.anchor_screen = {1000, 560};
    root->apply_camera();
    // Here unproject_position maps a world point to screen pixels, which allows a direct
    // comparison with anchor_screen.
    const glm::vec2 px = root->game_camera->unproject_position(glm::vec3(root->rig.anchor_point));
    EXPECT_NEAR(px.x, 1000, 0.5);
    EXPECT_NEAR(px.y, 560, 0.5);
}

TEST_F(GameTableTest, TiltBlendsOverItsTimeAndZoomNeverRefits) {
    ASSERT_TRUE(make());
    root->set_camera_view(GC::CAMERA_TILTED, true);
    // A single long step lands exactly on the middle of the change, which frames() could not do:
    // 0.225 s is 13.5 frames of 1/60 s.
    tree.step(0.225);
    EXPECT_NEAR(root->rig.view_blend, 0.5, 1e-9);
    // The camera looks along its negative z axis, so the arcsine of that direction's y is the
    // pitch, with -90 degrees pointing straight down.
    const glm::vec3 fwd = -root->game_camera->transform().basis[2];
    EXPECT_NEAR(std::asin(fwd.y) * 180 / M_PI, -74.0, 1e-3);
    frames(0.5);
    EXPECT_DOUBLE_EQ(root->rig.view_blend, 1.0);
    // Taken after the blend has reached 1, so fits made during the change of view do not count
    // against the zoom.
    const int fits = root->tilt_fits;
    root->zoom_wheel(+1, {900, 500});
    frames(0.5);
    EXPECT_EQ(root->tilt_fits, fits);
}

TEST_F(GameTableTest, TouchModeLocksTheZoom) {
    ASSERT_TRUE(make());
    root->input->set_mode(ShotInput::Mode::TOUCH);
    root->zoom_wheel(+1, {960, 540});
    root->zoom_home();
    EXPECT_DOUBLE_EQ(root->rig.zoom_target, 1.0);
    // Only the zoom is locked in touch mode; the change of view still works.
    root->toggle_camera_view();
    EXPECT_EQ(root->rig.camera_view, GC::CAMERA_TILTED);
    // Called without insets. The area is symmetric again: 259.2 is left free on both sides, 1920 -
    // 518.4 = 1401.6, and the margin m above and below, 1080 - 38.88 = 1041.12.
    const TouchRects r = TouchLayout::compute({1920, 1080});
    EXPECT_NEAR(r.u, 64, 1e-9);
    EXPECT_NEAR(r.m, 19.44, 1e-9);
    EXPECT_NEAR(r.avail.x, 259.2, 1e-9);
    EXPECT_NEAR(r.avail.w, 1401.6, 1e-9);
    EXPECT_NEAR(r.avail.h, 1041.12, 1e-9);
}

// The phone controls see the root's camera view, insets override and turn
// clock through the host they were given.
TEST_F(GameTableTest, PhoneControlsReadTheRoot) {
    ASSERT_TRUE(make());
    root->apply_match_config(MatchConfig::two_players("Ann", "Bo"));
    root->input->set_mode(ShotInput::Mode::TOUCH);
    TouchHUD* hud = root->parts.touch_hud;
    ASSERT_TRUE(hud && hud->is_visible());
    // The icon is read after a frame has passed, here and again after the button press below.
    frames(1.0 / 60);
    EXPECT_EQ(hud->cam_btn->icon(), "camera_tilt");  // from the top view the button offers the tilt
    hud->cam_btn->pressed.emit();
    EXPECT_EQ(root->rig.camera_view, GC::CAMERA_TILTED);
    frames(1.0 / 60);
    EXPECT_EQ(hud->cam_btn->icon(), "camera_top");

    const UILayout::Insets notch{120, 0, 40, 30};
    root->flow_insets = notch;
    // The new insets are expected in the panel and in the touch rectangles right after this call,
    // with no frame in between.
    root->fit_camera();
    EXPECT_EQ(hud->panel->insets_override, std::optional<UILayout::Insets>(notch));
    ASSERT_TRUE(hud->rects);
    const TouchRects want = TouchLayout::compute({1920, 1080}, UILayout::safe_insets({1920, 1080}, notch));
    EXPECT_NEAR(hud->rects->power.x, want.power.x, 1e-9);
    // Shows that the notch really moves the power control. If both layouts agreed, the check above
    // would also pass with the insets ignored.
    EXPECT_NE(want.power.x, TouchLayout::compute({1920, 1080}).power.x);

    // The spin panel stays shut in the turn clock's last seconds.
    TurnTimer* timer = root->parts.turn_timer;
    ASSERT_TRUE(timer && timer->is_running());
    // The clock is set by hand and no frame runs before open(), so the value cannot tick on.
    // open() reports whether the panel opened.
    timer->time_left = GC::TURN_WARNING_SECONDS - 1;
    EXPECT_FALSE(hud->panel->open());
    timer->time_left = GC::TURN_WARNING_SECONDS + 5;
    EXPECT_TRUE(hud->panel->open());
}

TEST_F(GameTableTest, ClothThemes) {
    ASSERT_TRUE(make());
    AppSettings::set_value(AppSettings::CLOTH_THEME, AppSettings::Value(1));
    // A known online theme wins over the player's own setting of 1, and has to survive every new
    // rack.
    root->online_cloth_theme = "blue";
    for (int rack = 0; rack < 3; ++rack) {
        root->parts.match_ctl->set_game_mode("8ball", true);
        EXPECT_EQ(root->resolved_cloth(), "blue");
    }
    // An online name that is not accepted falls back to the setting, so the result equals the one
    // for theme 1.
    root->online_cloth_theme = "purple";
    root->refresh_cloth_theme();
    EXPECT_EQ(root->resolved_cloth(), TableLook::resolve_theme(1, 0));
    AppSettings::set_value(AppSettings::CLOTH_THEME, AppSettings::Value(0));
    root->online_cloth_theme.clear();
    // With the setting at 0 the cloth follows from the match seed. Refreshing twice must therefore
    // give the same cloth, not a new pick.
    root->parts.match_ctl->match_seed = 4242;
    root->refresh_cloth_theme();
    const std::string first = root->resolved_cloth();
    root->refresh_cloth_theme();
    EXPECT_EQ(root->resolved_cloth(), first);
    EXPECT_EQ(first, TableLook::resolve_theme(0, 4242));
}

TEST_F(GameTableTest, SetUpAndKeys) {
    ASSERT_TRUE(make());
    MatchConfig cfg = MatchConfig::single(2, "8ball");
    cfg.names = {"", "Ann"};
    root->apply_match_config(cfg);
    // Runs after the match set-up on purpose: the user's settings must not undo the opponent or
    // the aid level that the config chose.
    root->apply_user_settings();
    EXPECT_TRUE(root->parts.ai->enabled);
    EXPECT_EQ(root->parts.ai->difficulty, 2);
    EXPECT_EQ(root->aid_level(), 2);
    // H twice restores the guide; the setting is untouched.
    const bool saved = AppSettings::get_bool(AppSettings::AIM_HELPER);
    key(Key::H);
    EXPECT_FALSE(root->guide->help_enabled);
    key(Key::H);
    EXPECT_TRUE(root->guide->help_enabled);
    EXPECT_EQ(AppSettings::get_bool(AppSettings::AIM_HELPER), saved);
    // F2: free camera; R, V and Home are dead there; F4 still works.
    key(Key::F2);
    ASSERT_TRUE(root->rig.free_mode);
    EXPECT_FALSE(root->input->enabled);
    const int view_before = root->rig.camera_view;
    key(Key::V);
    EXPECT_EQ(root->rig.camera_view, view_before);
    const int shots = int(root->view->shots.size());
    key(Key::R);
    EXPECT_EQ(int(root->view->shots.size()), shots);
    // F4 has to change something while free mode is on, which shows that the dead keys are blocked
    // one by one and not by dropping all input.
    const auto style = root->view->cue_ball_settings->style();
    key(Key::F4);
    EXPECT_NE(root->view->cue_ball_settings->style(), style);
    key(Key::F2);
    EXPECT_FALSE(root->rig.free_mode);
    EXPECT_TRUE(root->input->enabled);
    // Snooker, then 8-ball: the pool table and its clearance come back.
    root->apply_match_config(MatchConfig::single(1, "snooker"));
    EXPECT_FALSE(root->table->is_visible());
    root->apply_match_config(MatchConfig::single(1, "8ball"));
    EXPECT_TRUE(root->table->is_visible());
    // The snooker table stays in the tree once made and is only hidden, so code that looks it up
    // by name must check its visibility as well.
    auto* snooker = root->get_node_or_null<Node3D>("SnookerTable");
    ASSERT_TRUE(snooker);
    EXPECT_FALSE(snooker->is_visible());
}

TEST_F(GameTableTest, AFreedSceneHearsNothing) {
    ASSERT_TRUE(make());
    root->apply_user_settings();
    root->queue_free();
    // queue_free() only marks the node; this zero-length step carries out the deletion.
    tree.step(0.0);
    // TearDown calls queue_free() on root if it is set, which would touch freed memory here.
    root = nullptr;
    // Two settings changes, a resize and a frame each reach listeners the scene may have
    // connected. One left connected would run on a deleted object.
    AppSettings::set_value(AppSettings::AIM_HELPER, AppSettings::Value(false));
    AppSettings::set_value(AppSettings::COLOR_BLIND, AppSettings::Value(true));
    main_view->set_size({1280, 720});
    tree.step(1.0 / 60.0);
    SUCCEED();  // the sanitiser build would catch a call into the freed scene
}

}  // namespace
}  // namespace velk

namespace velk {
namespace {

TEST_F(GameTableTest, BackgroundLoaderMakesTheScene) {
    SceneBuilder::register_game_scene();
    auto packed = ResourceLoader::load(SceneBuilder::SCENE_PATH);
    ASSERT_TRUE(packed);
    // The node is owned by this pointer and never enters the tree, and root stays null, so
    // TearDown leaves it alone. The children found below must therefore exist before the scene
    // enters a tree.
    std::unique_ptr<Node> node = packed->instantiate();
    auto* table = dynamic_cast<GameTable*>(node.get());
    ASSERT_TRUE(table);
    EXPECT_TRUE(table->get_node_or_null("HUD/SpinSelector"));
    EXPECT_TRUE(table->get_node_or_null("GameCamera"));
}

}  // namespace
}  // namespace velk
