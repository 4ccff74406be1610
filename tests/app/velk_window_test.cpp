// The whole game in a real window under X (Xvfb when there is no display),
// driven by real X input through XTest, every screen screenshot-probed at
// known pixels: the menus, a match against the computer played to its end,
// the result, the settings and the way out. The pictures go to
// test-output/app/ for people to look at.
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>

#include "app/desktop_player.h"
#include "app/velk_app.h"
#include "game/ai/ai_player.h"
#include "engine/core/clock.h"
#include "engine/core/paths.h"
#include "engine/ui/label.h"
#include "game/app_settings.h"
#include "game/flow/confirm_dialog.h"
#include "game/flow/flow_button.h"
#include "game/flow/flow_choice.h"
#include "game/flow/flow_game.h"
#include "game/flow/main_menu.h"
#include "game/flow/mode_preview.h"
#include "game/flow/mode_setup.h"
#include "game/flow/pause_menu.h"
#include "game/flow/quit_fade.h"
#include "game/flow/result_screen.h"
#include "game/flow/settings_screen.h"
#include "game/flow/splash_screen.h"
#include "platform/xvfb.h"

namespace velk {
namespace {

namespace fs = std::filesystem;
using S = AppFlow::State;

class VelkWindow : public ::testing::Test {
protected:
    void SetUp() override {
        // The game's time is counted by frames, so the game plays the same
        // however long the software renderer takes over each.
        set_clock(&clock);
        std::string why;
        if (!test::DisplayForTests::ensure(&why)) GTEST_SKIP() << "no display for a window: " << why;
        dir = fs::temp_directory_path() / ("velk_window_" + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
        Paths::set_user_data_dir(dir);
        AppSettings::set_path((dir / "settings.cfg").string());
        AppSettings::set_value(AppSettings::LANGUAGE, AppSettings::Value(std::string("en")), false);
        AppSettings::set_value(AppSettings::CLOTH_THEME, AppSettings::Value(int64_t(1)), false);
        out = fs::path(VELK_TEST_OUTPUT) / "app";
        fs::create_directories(out);
        AppOptions o;
        o.vsync = false;
        // A small window: the software renderer draws it quicker.
        o.size = {960, 540};
        // The splash waits for the keystroke.
        o.configure = [](AppFlow& root) { root.splash_time = 60.0; };
        app = VelkApp::create(o, &why);
        ASSERT_TRUE(app) << why;
    }
    void TearDown() override {
        app.reset();
        set_clock(nullptr);
        Paths::set_user_data_dir({});
        std::error_code ec;
        fs::remove_all(dir, ec);
    }

    // One frame of dt on the counting clock.
    bool frame() {
        clock.advance_seconds(dt);
        return app->frame();
    }
    bool frames_until(const std::function<bool()>& done, int max_frames = 600) {
        for (int i = 0; i < max_frames; ++i) {
            if (done()) return true;
            if (!frame()) return done();
            SDL_Delay(5);
        }
        return done();
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) frame();
    }
    Image shot(const std::string& name) {
        std::string path = (out / (name + ".png")).string();
        bool saved = false;
        app->loop()->request_screenshot(path, [&](bool ok, const std::string&) { saved = ok; });
        frame();
        Image img;
        if (saved) image_io::load_png(path, img);
        return img;
    }
    // A real click in the middle of a control (or at a point of it).
    void click(Control* c, glm::vec2 at_fraction = {0.5f, 0.5f}) {
        ASSERT_NE(c, nullptr);
        Rect2 r = c->get_global_rect();
        glm::ivec2 p = app->window()->position() + glm::ivec2(r.pos + r.size * at_fraction);
        ASSERT_TRUE(test::x_move_pointer(p.x, p.y)) << "the X server has no XTest";
        frames(4);
        ASSERT_TRUE(test::x_click());
        frames(3);
    }
    AppFlow& root() { return app->root(); }
    template <class T>
    T* screen() {
        return dynamic_cast<T*>(root().screen());
    }

    ManualClock clock{SystemClock().monotonic_usec(), SystemClock().unix_msec()};
    double dt = 1.0 / 30.0;
    fs::path dir, out;
    std::unique_ptr<VelkApp> app;
};

glm::ivec3 rgb(const Image& img, int x, int y) {
    glm::u8vec4 p = img.pixel(x, y);
    return {p.r, p.g, p.b};
}

bool near(glm::ivec3 a, glm::ivec3 b, int tol) {
    return std::abs(a.x - b.x) <= tol && std::abs(a.y - b.y) <= tol && std::abs(a.z - b.z) <= tol;
}

TEST_F(VelkWindow, MenusAMatchToItsEndAndTheResult) {
    // The splash: the banded gradient and the gold time bar.
    ASSERT_TRUE(frames_until([&] { return root().state == S::SPLASH; }));
    auto* splash = screen<SplashScreen>();
    ASSERT_NE(splash, nullptr);
    SplashScreen::Layout lay = splash->layout();
    ASSERT_TRUE(frames_until([&] { return splash->progress() * lay.bar.size.x >= 8.0; }, 2000));
    Image s = shot("01_splash");
    ASSERT_FALSE(s.empty());
    glm::ivec3 top = rgb(s, 4, 4), bottom = rgb(s, 4, s.height - 4);
    EXPECT_TRUE(near(top, {5, 18, 41}, 4)) << top.x << "," << top.y << "," << top.z;
    EXPECT_TRUE(near(bottom, {10, 36, 76}, 4)) << bottom.x << "," << bottom.y << "," << bottom.z;
    glm::ivec3 bar = rgb(s, int(lay.bar.pos.x + 3), int(lay.bar.pos.y + lay.bar.size.y / 2));
    EXPECT_TRUE(near(bar, {255, 201, 61}, 12)) << bar.x << "," << bar.y << "," << bar.z;

    // A keystroke: the main menu over the menu background.
    const char* space[] = {"space"};
    ASSERT_TRUE(test::x_type_keys(space, 1));
    ASSERT_TRUE(frames_until([&] { return root().state == S::MENU; }));
    auto* menu = screen<MainMenu>();
    ASSERT_NE(menu, nullptr);
    EXPECT_TRUE(root().has_background());
    frames(10);
    Image m = shot("02_main_menu");
    Rect2 single = menu->btn_single->get_global_rect(), online = menu->btn_online->get_global_rect();
    glm::ivec3 blue = rgb(m, int(single.end().x - 12), int(single.pos.y + single.size.y * 0.75f));
    glm::ivec3 green = rgb(m, int(online.end().x - 12), int(online.pos.y + online.size.y * 0.75f));
    EXPECT_GT(blue.z, blue.x + 60) << "no blue single-player button";
    EXPECT_GT(green.y, green.x + 50) << "no green online button";
    // The green cloth of the orbiting table under the vignette: a good share of the picture.
    int cloth_px = 0;
    for (int y = 0; y < m.height; y += 4)
        for (int x = 0; x < m.width; x += 4) {
            glm::ivec3 c = rgb(m, x, y);
            if (c.y > c.x + 30 && c.y > c.z + 10 && c.y < 200) ++cloth_px;
        }
    EXPECT_GT(cloth_px, (m.width / 4) * (m.height / 4) / 20) << "too little green cloth behind the menu";
    EXPECT_LT(rgb(m, 4, 4).y, 20) << "the vignette darkens the corner";

    // MENU_SINGLE: the set-up screen; "›" once shows 9-ball on blue cloth.
    click(menu->btn_single);
    ASSERT_TRUE(frames_until([&] { return root().state == S::SETUP; }));
    EXPECT_FALSE(root().has_background());
    auto* setup = screen<ModeSetup>();
    ASSERT_NE(setup, nullptr);
    frames(5);
    click(setup->next);
    EXPECT_EQ(setup->game_mode, "9ball");
    frames(10);
    Image p = shot("03_setup_9ball");
    Rect2 pr = setup->preview->get_global_rect();
    glm::ivec3 cloth = rgb(p, int(pr.pos.x + pr.size.x * 0.5f), int(pr.pos.y + pr.size.y * 0.62f));
    EXPECT_GT(cloth.z, cloth.x + 30) << "no blue cloth in the preview: " << cloth.x << "," << cloth.y << "," << cloth.z;

    // A click on the table chooses 9-ball; the easy card starts the game.
    click(setup->preview);
    ASSERT_TRUE(frames_until([&] { return setup->difficulty_stage; }));
    frames(5);
    click(setup->cards[0]);
    ASSERT_TRUE(frames_until([&] { return root().state == S::GAME; }, 2000)) << root().state_name();
    EXPECT_EQ(root().config, MatchConfig::single(0, "9ball"));
    auto* game = dynamic_cast<GameTable*>(root().game());
    ASSERT_NE(game, nullptr);
    // The opening rack takes a press as "skip", as a player may.
    ASSERT_TRUE(frames_until([&] { return game->intro_playing(); }, 60));
    const glm::ivec2 middle = app->window()->position() + app->window()->size() / 2;
    test::x_move_pointer(middle.x, middle.y);
    ASSERT_TRUE(test::x_click());
    ASSERT_TRUE(frames_until([&] { return !game->intro_playing(); }, 300)) << "the press did not skip the rack";
    frames(10);
    Image g = shot("04_game");
    // The green cloth fills the middle of the view; the menu button sits bottom left.
    glm::ivec3 mid = rgb(g, g.width / 2, g.height / 2 + 40);
    EXPECT_GT(mid.y, mid.x + 30) << "no cloth in the middle: " << mid.x << "," << mid.y << "," << mid.z;
    ASSERT_TRUE(root().hamburger()->is_visible());
    // The menu button pauses; "resume" plays on.
    click(root().hamburger());
    ASSERT_TRUE(frames_until([&] { return root().state == S::PAUSED; }));
    EXPECT_TRUE(app->tree().is_paused());
    frames(5);
    shot("05_pause_menu");
    click(screen<PauseMenu>()->btn_resume);
    ASSERT_TRUE(frames_until([&] { return root().state == S::GAME; }));
    EXPECT_FALSE(app->tree().is_paused());

    // The match to its end: the scripted player at the desktop controls
    // against the computer. A fifth of a second a frame (as on a machine
    // that draws five frames a second; the table still steps its balls by at
    // most 50 ms a frame) with the balls at ten times their speed keeps a
    // whole game within a minute on the software renderer.
    dt = 0.2;
    game->view->time_scale = 10.0;
    // The computer's thinking is measured on a counting clock too, so its
    // turns take the same frames however slow this build is.
    int64_t ai_clock = 0;
    ASSERT_NE(game->parts.ai, nullptr);
    game->parts.ai->clock_us = [&ai_clock] { return ai_clock += 5; };
    test::DesktopPlayer player(glm::vec2(app->window()->size()));
    const glm::ivec2 origin = app->window()->position();
    int computer_shots = 0;
    game->view->shot_fired.connect([&](const ShotRecord&) {
        if (game->input->ai_locked) ++computer_shots;
    });
    bool mid_shot = false;
    for (int i = 0; i < 3000 && root().state == S::GAME; ++i) {
        if (auto a = player.next(*game)) {
            const glm::ivec2 at = origin + glm::ivec2(glm::round(a->at));
            ASSERT_TRUE(test::x_move_pointer(at.x, at.y));
            if (a->kind != test::PointerAction::MOVE) {
                ASSERT_TRUE(test::x_button(1, a->kind == test::PointerAction::PRESS));
            }
        }
        if (!mid_shot && player.shots == 2 && game->view->state == TableView::State::SHOOTING) {
            mid_shot = true;
            shot("06_shot_rolling");
        }
        frame();
    }
    ASSERT_EQ(root().state, S::RESULT) << root().state_name() << " after " << player.shots << " shots";
    dt = 1.0 / 30.0;
    const ShotResult& last = *game->parts.match_ctl->last_result;
    std::cout << "[ game     ] " << player.shots << " shots of the player, " << computer_shots
              << " of the computer; winner " << (last.winner == 0 ? "the player" : "the computer") << " ("
              << last.reason << ")\n";
    EXPECT_GT(player.shots, 0);
    EXPECT_GT(computer_shots, 0);

    // The result: the banner's colour says who won.
    auto* result = screen<ResultScreen>();
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(result->win_for_human, last.winner == 0);
    frames(20);
    Image r = shot("07_result");
    Rect2 br = result->banner->get_global_rect();
    const Color face = Banner::colors_for(last.winner == 0).face;
    glm::ivec3 banner = rgb(r, int(br.pos.x + 45), int(br.pos.y + br.size.y * 0.75f));
    EXPECT_TRUE(near(banner, {int(face.r * 255), int(face.g * 255), int(face.b * 255)}, 24))
        << banner.x << "," << banner.y << "," << banner.z;

    // "menu": back to the main menu, the game gone.
    click(result->btn_menu);
    ASSERT_TRUE(frames_until([&] { return root().state == S::MENU; }));
    EXPECT_EQ(root().game(), nullptr);
    frames(5);
    Image back = shot("08_menu_again");
    EXPECT_NE(screen<MainMenu>(), nullptr);
}

TEST_F(VelkWindow, SettingsAndTheWayOut) {
    // A keystroke skips the splash.
    ASSERT_TRUE(frames_until([&] { return root().state == S::SPLASH; }));
    frames(3);
    const char* space[] = {"space"};
    ASSERT_TRUE(test::x_type_keys(space, 1));
    ASSERT_TRUE(frames_until([&] { return root().state == S::MENU; }));

    // The settings: the frame-rate switch.
    frames(5);
    click(screen<MainMenu>()->btn_settings);
    ASSERT_TRUE(frames_until([&] { return root().state == S::SETTINGS; }));
    auto* settings = screen<SettingsScreen>();
    ASSERT_NE(settings, nullptr);
    frames(5);
    click(settings->choice(std::string(AppSettings::SHOW_FPS)), {0.8f, 0.5f});
    ASSERT_TRUE(frames_until([&] { return AppSettings::get_bool(AppSettings::SHOW_FPS); }));
    EXPECT_TRUE(root().fps_label()->is_visible());
    frames(30);
    Image st = shot("09_settings_fps");
    EXPECT_EQ(root().fps_label()->text().rfind("FPS ", 0), 0u);
    int greenish = 0;
    for (int y = 4; y < 24; ++y)
        for (int x = 8; x < 70; ++x) {
            glm::ivec3 c = rgb(st, x, y);
            if (c.y > 200 && c.x > 140 && c.x < 200 && c.z > 140 && c.z < 200) ++greenish;
        }
    EXPECT_GT(greenish, 10) << "no green FPS label";
    {
        // settings.cfg holds it.
        std::ifstream f(dir / "settings.cfg");
        std::string text((std::istreambuf_iterator<char>(f)), {});
        EXPECT_NE(text.find("show_fps=true"), std::string::npos) << text;
    }
    click(settings->btn_back);
    ASSERT_TRUE(frames_until([&] { return root().state == S::MENU; }));

    // MENU_EXIT, CONFIRM_YES: the fade, then the exit code 0.
    frames(5);
    click(screen<MainMenu>()->btn_exit);
    ASSERT_NE(root().modal(), nullptr);
    frames(5);
    Image d = shot("10_exit_dialog");
    click(root().modal()->btn_yes);
    ASSERT_NE(root().fade(), nullptr);
    bool mid_shot = false;
    for (int i = 0; i < 2000 && !app->tree().is_quit_requested(); ++i) {
        if (!mid_shot && root().fade() && root().fade()->is_visible()) {
            auto* fade = dynamic_cast<QuitFade*>(root().fade());
            if (fade->opacity() < 0.4) {
                frame();
                continue;
            }
            mid_shot = true;
            Image f = shot("11_quit_fade");
            // The logo's gold word and the panel's navy over everything else.
            Rect2 lr = fade->logo_rect();
            EXPECT_NEAR(lr.pos.x, (960 - 300) / 2, 0.5f);
            EXPECT_NEAR(lr.pos.y, 540 / 2 - 107 - 20, 0.5f);
            glm::ivec3 corner = rgb(f, 480, 520);
            EXPECT_LT(corner.x, 60) << "the fade does not cover the menu";
        } else {
            frame();
        }
    }
    EXPECT_TRUE(app->tree().is_quit_requested());
    EXPECT_EQ(app->tree().exit_code(), 0);
}

}  // namespace
}  // namespace velk
