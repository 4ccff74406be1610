// The whole game in a real window under X (Xvfb when there is no display),
// driven by real X input through XTest, every screen screenshot-probed at
// known pixels. The pictures go to test-output/app/ for people to look at.
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "app/velk_app.h"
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
        // The splash waits for the keystroke.
        o.configure = [](AppFlow& root) { root.splash_time = 60.0; };
        app = VelkApp::create(o, &why);
        ASSERT_TRUE(app) << why;
    }
    void TearDown() override {
        app.reset();
        Paths::set_user_data_dir({});
        std::error_code ec;
        fs::remove_all(dir, ec);
    }

    bool frames_until(const std::function<bool()>& done, int max_frames = 600) {
        for (int i = 0; i < max_frames; ++i) {
            if (done()) return true;
            if (!app->frame()) return done();
            SDL_Delay(5);
        }
        return done();
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) app->frame();
    }
    Image shot(const std::string& name) {
        std::string path = (out / (name + ".png")).string();
        bool saved = false;
        app->loop()->request_screenshot(path, [&](bool ok, const std::string&) { saved = ok; });
        app->frame();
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

TEST_F(VelkWindow, SplashMenuSetUpAndAGame) {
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

#if __has_include("game/scene/scene_builder.h")
    // A click on the table chooses 9-ball; the easy card starts the game.
    click(setup->preview);
    ASSERT_TRUE(frames_until([&] { return setup->difficulty_stage; }));
    frames(5);
    click(setup->cards[0]);
    ASSERT_TRUE(frames_until([&] { return root().state == S::GAME; }, 2000)) << root().state_name();
    EXPECT_EQ(root().config, MatchConfig::single(0, "9ball"));
    // The opening rack takes any press as "skip": let it play out first.
    ASSERT_TRUE(frames_until([&] { return !root().flow_game()->intro_playing(); }, 3000));
    frames(30);
    Image g = shot("04_game");
    // The green cloth fills the middle of the view; the menu button sits bottom left.
    glm::ivec3 mid = rgb(g, g.width / 2, g.height / 2 + 40);
    EXPECT_GT(mid.y, mid.x + 30) << "no cloth in the middle: " << mid.x << "," << mid.y << "," << mid.z;
    ASSERT_TRUE(root().hamburger()->is_visible());
    // The menu button pauses; "quit" and yes end in the menu.
    click(root().hamburger());
    ASSERT_TRUE(frames_until([&] { return root().state == S::PAUSED; }));
    EXPECT_TRUE(app->tree().is_paused());
    frames(5);
    shot("05_pause_menu");
    click(screen<PauseMenu>()->btn_quit);
    ASSERT_NE(root().modal(), nullptr);
    frames(3);
    click(root().modal()->btn_yes);
    ASSERT_TRUE(frames_until([&] { return root().state == S::MENU; }));
    EXPECT_EQ(root().game(), nullptr);
#else
    const char* esc[] = {"Escape"};
    ASSERT_TRUE(test::x_type_keys(esc, 1));
    ASSERT_TRUE(frames_until([&] { return root().state == S::MENU; }));
#endif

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
    Image st = shot("06_settings_fps");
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
    Image d = shot("07_exit_dialog");
    click(root().modal()->btn_yes);
    ASSERT_NE(root().fade(), nullptr);
    bool mid_shot = false;
    for (int i = 0; i < 2000 && !app->tree().is_quit_requested(); ++i) {
        if (!mid_shot && root().fade() && root().fade()->is_visible()) {
            auto* fade = dynamic_cast<QuitFade*>(root().fade());
            if (fade->opacity() < 0.4) {
                app->frame();
                continue;
            }
            mid_shot = true;
            Image f = shot("08_quit_fade");
            // The logo's gold word and the panel's navy over everything else.
            Rect2 lr = fade->logo_rect();
            EXPECT_NEAR(lr.pos.x, 490.0f, 0.5f);
            EXPECT_NEAR(lr.pos.y, 720 / 2 - 107 - 20, 0.5f);
            glm::ivec3 corner = rgb(f, 640, 700);
            EXPECT_LT(corner.x, 60) << "the fade does not cover the menu";
        } else {
            app->frame();
        }
    }
    EXPECT_TRUE(app->tree().is_quit_requested());
    EXPECT_EQ(app->tree().exit_code(), 0);
}

}  // namespace
}  // namespace velk
