// The small menu screens: splash layout and finishing, the main menu's two
// layouts, the pause menu's buttons, the loading dots and bar, the dialog's
// answers and the build stamp's readings.
#include <gtest/gtest.h>

#include <fstream>

#include "engine/core/paths.h"
#include "engine/ui/containers.h"
#include "game/flow/build_info.h"
#include "game/flow/confirm_dialog.h"
#include "game/flow/flow_button.h"
#include "game/flow/loading_screen.h"
#include "game/flow/logo_mark.h"
#include "game/flow/main_menu.h"
#include "game/flow/pause_menu.h"
#include "game/flow/splash_screen.h"
#include "game/flow/ui_kit.h"
#include "screens/screen_scene.h"

namespace velk {
namespace {

using test::ScreenScene;

// The scale comes out as the safe area's height over 560, held between 0.5 and 1.6. Height is the
// shorter side in each case here, so the test doesn't tell which of the two the screen reads.
TEST(SplashScreen, ScaleAndLayoutFollowTheSafeArea) {
    struct Case {
        glm::vec2 view;
        double scale;
        glm::vec2 logo;
    };
    // 1000 / 560 would be 1.79 and is held at 1.6; 200 / 560 would be 0.36 and is raised to 0.5;
    // 720 / 560 = 1.286 lies between the limits and passes through. The logo is 420 x 300 times
    // that scale, so 1.6 gives 672 x 480.
    for (Case k : {Case{{1000, 1000}, 1.6, {672, 480}}, Case{{200, 200}, 0.5, {210, 150}},
                   Case{{1280, 720}, 720.0 / 560.0, {420 * 720.0 / 560.0, 300 * 720.0 / 560.0}}}) {
        ScreenScene scene(k.view);
        auto* s = scene.add(std::make_unique<SplashScreen>());
        SplashScreen::Layout l = s->layout();
        EXPECT_NEAR(l.scale, k.scale, 1e-9) << k.view.x;
        EXPECT_NEAR(s->logo()->size().x, k.logo.x, 0.01) << k.view.x;
        EXPECT_NEAR(s->logo()->size().y, k.logo.y, 0.01) << k.view.x;
        // Centred, its top 0.62 of its height above the middle.
        EXPECT_NEAR(s->logo()->position().x + s->logo()->size().x / 2, k.view.x / 2, 0.01);
        EXPECT_NEAR(s->logo()->position().y, k.view.y / 2 - 0.62 * k.logo.y, 0.01);
        // The name and the bar hang from the logo's bottom edge. For the 1000 px view the logo's
        // top is 500 - 0.62 * 480 = 202.4, the baseline 202.4 + 480 + 41.6 = 724 and the bar's top
        // 724 + 54.4 = 778.4.
        EXPECT_NEAR(l.name_baseline, s->logo()->position().y + k.logo.y + 26 * k.scale, 0.01);
        EXPECT_NEAR(l.bar.pos.y, l.name_baseline + 34 * k.scale, 0.01);
        // At scale 0.5 the bar would be 2.5 px high, so the 4 px minimum applies; at 1.6 it is 8
        // px.
        EXPECT_NEAR(l.bar.size.y, std::max(4.0, 5 * k.scale), 1e-4);
        // The 200 px view asks for 68 px and gets the 220 px minimum, wider than the view itself.
        // std::clamp needs its upper limit to be no smaller than the lower one, which holds
        // because the lowest scale, 0.5, still gives 260.
        EXPECT_NEAR(l.bar.size.x, std::clamp(0.34 * k.view.x, 220.0, 520 * k.scale), 0.01);
    }
    // Insets shrink the area the splash is laid out in.
    ScreenScene scene({1000, 1000});
    auto splash = std::make_unique<SplashScreen>();
    // Set before the splash joins the scene, so its layout there already uses it. The two 200 px
    // insets take 400 off one axis and leave 600, hence 600 / 560 below.
    splash->insets_override = UILayout::Insets{0, 200, 0, 200};
    auto* s = scene.add(std::move(splash));
    EXPECT_NEAR(s->layout().scale, 600.0 / 560.0, 1e-9);
}

// Time, a click and a keystroke all end in the same finished signal, which may be sent once per
// splash. Each part gets its own scene because a finished splash can't be used again.
TEST(SplashScreen, FinishesOnceByTimeOrPress) {
    ScreenScene scene({1280, 720});
    auto* s = scene.add(std::make_unique<SplashScreen>());
    int finished = 0;
    s->finished.connect([&] { ++finished; });
    for (int i = 0; i < 100; ++i) scene.step(0.017);  // 1.7 s
    EXPECT_EQ(finished, 0);
    EXPECT_NEAR(s->progress(), (1.7 + 1.0 / 60.0) / 1.8, 1e-6);  // with the frame of adding it
    // 1.7 s plus the adding frame is 1.717 s; another 0.11 s makes 1.827 s and passes the 1.8 s
    // limit.
    scene.step(0.11);
    EXPECT_EQ(finished, 1);
    EXPECT_TRUE(s->done);
    // Neither a direct finish() nor further time may send the signal again once done is set.
    s->finish();
    scene.step(1.0);
    EXPECT_EQ(finished, 1);

    // A click finishes it at once; a second click and a key do nothing more.
    ScreenScene again({1280, 720});
    auto* t = again.add(std::make_unique<SplashScreen>());
    int n = 0;
    t->finished.connect([&] { ++n; });
    MouseButtonEvent press;
    press.position = {640, 360};
    press.button = MouseButton::LEFT;
    press.pressed = true;
    // The count is read with no step in between, so the signal has to go out while the event is
    // being handled, not on the next frame.
    again.tree.push_input(press);
    EXPECT_EQ(n, 1);
    again.tree.push_input(press);
    KeyEvent key;
    key.keycode = Key::A;
    key.pressed = true;
    again.tree.push_input(key);
    EXPECT_EQ(n, 1);

    // An unhandled keystroke finishes it; a repeat does not.
    ScreenScene keys({1280, 720});
    auto* u = keys.add(std::make_unique<SplashScreen>());
    // Reuses the key event from above with echo set, which marks a key being held down. The same
    // event without echo then finishes the splash, so echo alone makes the difference.
    key.echo = true;
    keys.tree.push_input(key);
    EXPECT_FALSE(u->done);
    key.echo = false;
    keys.tree.push_input(key);
    EXPECT_TRUE(u->done);

    // With an override the bar stays where it is told.
    ScreenScene half({1280, 720});
    auto* h = half.add(std::make_unique<SplashScreen>());
    // Without the override, one second plus the adding frame would give 1.017 / 1.8 = 0.565
    // instead of 0.5.
    h->progress_override = 0.5;
    half.step(1.0);
    EXPECT_DOUBLE_EQ(h->progress(), 0.5);
}

// Both views are 1000 px high, so only the width moves the aspect across the limit: 1450 / 1000 =
// 1.45 still counts as wide, 1440 / 1000 = 1.44 does not.
TEST(MainMenu, TwoColumnsFromAspectOneAndFortyFive) {
    struct Case {
        glm::vec2 view;
        int columns;
        glm::vec2 mode, small, logo;
    };
    for (Case k : {Case{{1450, 1000}, 2, {285, 150}, {190, 62}, {330, 236}},
                   Case{{1440, 1000}, 1, {470, 92}, {150, 62}, {420, 300}}}) {
        ScreenScene scene(k.view);
        auto* m = scene.add(std::make_unique<MainMenu>());
        EXPECT_EQ(m->wide, k.columns == 2);
        EXPECT_EQ(m->grid->columns(), k.columns);
        EXPECT_EQ(m->btn_single->size(), k.mode);
        EXPECT_EQ(m->btn_settings->size(), k.small);
        EXPECT_EQ(m->logo->size(), k.logo);
        // Side by side, or stacked.
        const glm::vec2 a = m->btn_single->get_global_position(), b = m->btn_online->get_global_position();
        if (k.columns == 2) {
            EXPECT_FLOAT_EQ(a.y, b.y);
            EXPECT_GT(b.x, a.x);
        } else {
            EXPECT_FLOAT_EQ(a.x, b.x);
            EXPECT_GT(b.y, a.y);
        }
        // The stamp is not scaled and sits 10 px / 6 px in from the corner.
        EXPECT_EQ(m->stamp->scale(), glm::vec2(1.0f));
        // Position plus size is the stamp's far corner only while its scale is 1, which the line
        // before makes sure of.
        EXPECT_NEAR(m->stamp->position().x + m->stamp->size().x, k.view.x - 10, 0.01);
        EXPECT_NEAR(m->stamp->position().y + m->stamp->size().y, k.view.y - 6, 0.01);
    }
}

TEST(MainMenu, ButtonsSendTheirActionsAndExitCanHide) {
    ScreenScene scene({1280, 720});
    auto menu = std::make_unique<MainMenu>();
    // Called before the menu is in the scene; the later call with true covers a menu already in
    // it.
    menu->set_show_exit(false);
    auto* m = scene.add(std::move(menu));
    std::vector<std::string> sent;
    m->action.connect([&](const std::string& name, const std::any& arg) {
        EXPECT_FALSE(arg.has_value());
        sent.push_back(name);
    });
    EXPECT_FALSE(m->btn_exit->is_visible());
    EXPECT_TRUE(m->btn_profile->is_visible());
    EXPECT_TRUE(m->btn_settings->is_visible());
    // The exit button is activated while hidden and still sends "exit": hiding takes it off the
    // screen but does not block activate().
    for (FlowButton* b : {m->btn_single, m->btn_online, m->btn_profile, m->btn_settings, m->btn_exit}) b->activate();
    EXPECT_EQ(sent, (std::vector<std::string>{"single", "online", "profile", "settings", "exit"}));
    m->set_show_exit(true);
    EXPECT_TRUE(m->btn_exit->is_visible());
    EXPECT_EQ(m->btn_single->kind(), FlowButton::Kind::BLUE);
    EXPECT_EQ(m->btn_online->kind(), FlowButton::Kind::GREEN);
    m->focus_default();
    EXPECT_TRUE(m->btn_single->has_focus());
}

TEST(PauseMenu, OnlineMatchHasNoRestart) {
    for (bool online : {false, true}) {
        ScreenScene scene({1280, 720});
        auto p = std::make_unique<PauseMenu>();
        // The flag is set before the menu is added, so the buttons found afterwards already
        // reflect it.
        p->online_match = online;
        auto* m = scene.add(std::move(p));
        std::vector<std::string> sent;
        m->action.connect([&](const std::string& name, const std::any&) { sent.push_back(name); });
        std::vector<std::string> want = {"resume", "restart", "settings", "quit"};
        if (online) want.erase(want.begin() + 1);
        ASSERT_EQ(m->buttons().size(), want.size());
        for (FlowButton* b : m->buttons()) {
            EXPECT_EQ(b->size(), glm::vec2(420, 72));
            b->activate();
        }
        // The buttons were activated in the order buttons() returns them, so this pins both the
        // action names and their order from top to bottom of the list.
        EXPECT_EQ(sent, want);
        EXPECT_EQ(m->btn_resume->sound_kind, "confirm");
        EXPECT_DOUBLE_EQ(m->bg_alpha(), 0.74);
        EXPECT_DOUBLE_EQ(m->max_scale, 1.0);
        m->focus_default();
        EXPECT_TRUE(m->btn_resume->has_focus());
    }
}

TEST(LoadingScreen, DotsSweepAndTheBarIsClamped) {
    // Brightness falls from 1 to 0.25 over two dots, which puts the neighbour halfway at 0.625.
    // Dot 4 is at 0.25 although dot 0 is lit, so the glow does not wrap round the row.
    const double at0[] = {1.0, 0.625, 0.25, 0.25, 0.25};
    for (int i = 0; i < 5; ++i) EXPECT_DOUBLE_EQ(LoadingDots::dot_alpha(i, 0.0), at0[i]) << i;
    // One dot further every 0.4 s, again from the left every 2 s.
    EXPECT_DOUBLE_EQ(LoadingDots::dot_alpha(1, 0.4), 1.0);
    EXPECT_DOUBLE_EQ(LoadingDots::dot_alpha(4, 1.6), 1.0);
    EXPECT_NEAR(LoadingDots::dot_alpha(0, 2.0), 1.0, 1e-12);

    ScreenScene scene({1280, 720});
    auto* l = scene.add(std::make_unique<LoadingScreen>());
    EXPECT_DOUBLE_EQ(l->bg_alpha(), 0.35);
    // Values outside 0 to 1 are cut to the nearer end, and the screen and its bar must agree on
    // the result.
    for (auto [in, out] : {std::pair{1.3, 1.0}, {-0.2, 0.0}, {0.4, 0.4}}) {
        l->set_progress(in);
        EXPECT_DOUBLE_EQ(l->progress(), out);
        EXPECT_DOUBLE_EQ(l->bar->progress, out);
    }
    // The dots run on the screen's own time, frame by frame.
    scene.step(0.25);
    EXPECT_NEAR(l->dots->time, 0.25 + 1.0 / 60.0, 1e-9);
}

TEST(ConfirmDialog, AnswersAndBackHook) {
    std::vector<std::string> sounds;
    // The hook holds a reference to the local vector, so it has to be cleared with the same key
    // before the test returns.
    UIKit::set_sound_hook(&sounds, [&](std::string_view k) { sounds.emplace_back(k); });
    for (const char* kind : {"exit", "quit_match"}) {
        ScreenScene scene({1280, 720});
        auto* d = scene.add(std::make_unique<ConfirmDialog>(kind));
        EXPECT_EQ(d->message_key(), std::string(kind) == "exit" ? "CONFIRM_EXIT_MSG" : "CONFIRM_QUIT_MATCH_MSG");
        std::vector<bool> answers;
        d->answered.connect([&](bool yes) { answers.push_back(yes); });
        // Drops whatever was recorded before this point, so only the three answers below are
        // compared.
        sounds.clear();
        d->btn_yes->activate();
        d->btn_no->activate();
        // Going back counts as a "no": it sends false, plays "back" and returns true. The dialog
        // doesn't lock after its first answer, which is why three answers arrive.
        EXPECT_TRUE(d->on_back());
        EXPECT_EQ(answers, (std::vector<bool>{true, false, false}));
        EXPECT_EQ(sounds, (std::vector<std::string>{"confirm", "back", "back"}));
        d->focus_default();
        EXPECT_TRUE(d->btn_no->has_focus());
        EXPECT_EQ(d->btn_yes->size(), glm::vec2(200, 66));
    }
    UIKit::clear_sound_hook(&sounds);
}

TEST(BuildInfo, StampReadsTheFileOrSaysDev) {
    // The process id in the folder name keeps test runs going on at the same time apart.
    auto dir = std::filesystem::temp_directory_path() / ("velk_stamp_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const auto file = (dir / "build_info.json").string();
    struct Case {
        const char* content;  // null: no file
        const char* text;
    };
    // A missing file, broken JSON, an array instead of an object and an object without "built" all
    // fall back to "dev". Other keys are ignored, and a number is printed as text.
    for (Case k : {Case{nullptr, "v0.1.0 | dev"}, Case{"{not json", "v0.1.0 | dev"}, Case{"[]", "v0.1.0 | dev"},
                   Case{"{}", "v0.1.0 | dev"}, Case{R"({"built":"X"})", "v0.1.0 | X"},
                   Case{R"({"built":"abc123 2026-12-31T11:00Z","x":1})", "v0.1.0 | abc123 2026-12-31T11:00Z"},
                   Case{R"({"built":20261231.5})", "v0.1.0 | 20261231.5"}, Case{R"({"built":""})", "v0.1.0 | dev"}}) {
        std::filesystem::remove(file);
        // The stream is a temporary, so it is flushed and closed at the end of this statement,
        // before BuildInfo::text opens the file.
        if (k.content) std::ofstream(file) << k.content;
        EXPECT_EQ(BuildInfo::text(file), k.text) << (k.content ? k.content : "no file");
    }
    auto label = BuildInfo::make_label(15, file);
    EXPECT_EQ(label->name(), "BuildStamp");
    EXPECT_EQ(label->displayed_text(), "v0.1.0 | dev");
    EXPECT_FALSE(label->auto_translate());
    EXPECT_FLOAT_EQ(label->color().a, 0.55f);
    EXPECT_FLOAT_EQ(label->outline_size(), 0.0f);
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace velk
