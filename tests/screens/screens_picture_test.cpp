// Every menu screen rendered offscreen (EGL on Mesa's software renderer) in
// English and Turkish, saved under test-output/screens/ and probed at known
// pixels: backdrops, button faces, the banner, the bars, the 3D pictures.
#include <gtest/gtest.h>

#include <random>

#include "engine/core/paths.h"
#include "engine/render/image.h"
#include "engine/ui/containers.h"
#include "engine/ui/label.h"
#include "game/app_settings.h"
#include "game/flow/confirm_dialog.h"
#include "game/flow/flow_button.h"
#include "game/flow/flow_choice.h"
#include "game/flow/loading_screen.h"
#include "game/flow/main_menu.h"
#include "game/flow/menu_background.h"
#include "game/flow/mode_preview.h"
#include "game/flow/mode_setup.h"
#include "game/flow/pause_menu.h"
#include "game/flow/result_screen.h"
#include "game/flow/settings_screen.h"
#include "game/flow/splash_screen.h"
#include "render/gl_fixture.h"
#include "screens/screen_scene.h"

namespace velk {
namespace {

using test::ScreenScene;

// Gives a test its own user data directory and settings file, so it neither reads nor changes the
// real ones. The process id and a random number in the name keep parallel runs apart. Declare it
// before the scene, so that the screens are destroyed while the directory still exists.
struct TempSettings {
    std::filesystem::path dir;
    TempSettings() {
        std::random_device rd;
        dir = std::filesystem::temp_directory_path() / ("velk_pictures_" + std::to_string(::getpid()) + "_" + std::to_string(rd()));
        std::filesystem::create_directories(dir);
        Paths::set_user_data_dir(dir);
        AppSettings::set_path((dir / "settings.cfg").string());
    }
    ~TempSettings() {
        Paths::set_user_data_dir({});
        // With an error code, a failed removal is reported through ec; a filesystem exception
        // leaving a destructor would end the process.
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
};

// Rounds to the nearest 8-bit level and drops alpha: 0.04 becomes 10.2, then 10. For a translucent
// colour use over instead.
glm::ivec3 rgb(Color c) { return glm::ivec3(glm::round(glm::vec3(c.r, c.g, c.b) * 255.0f)); }
// Fractions are cut off, so the point selects the pixel that contains it. Alpha is dropped from
// the result.
glm::ivec3 px(const Image& img, glm::vec2 p) { return glm::ivec3(glm::ivec4(img.pixel(int(p.x), int(p.y)))); }
// Colour c at its alpha over a backdrop.
glm::ivec3 over(Color c, glm::ivec3 back) {
    // The backdrop is taken as opaque. White at alpha 0.14 over a level of 100 gives 35.7 + 86 =
    // 121.7, so 122.
    return glm::ivec3(glm::round(glm::vec3(c.r, c.g, c.b) * 255.0f * c.a + glm::vec3(back) * (1.0f - c.a)));
}
::testing::AssertionResult near(glm::ivec3 got, glm::ivec3 want, int tol) {
    // The tolerance holds for each channel by itself, not for their sum: with a tolerance of 2, a
    // pixel off by (2, 2, 2) passes and one off by (3, 0, 0) fails.
    glm::ivec3 d = glm::abs(got - want);
    if (d.r <= tol && d.g <= tol && d.b <= tol) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "got (" << got.r << "," << got.g << "," << got.b << ") want (" << want.r << ","
                                         << want.g << "," << want.b << ")";
}
// A point on a button's face: right of its title, below the gloss.
glm::vec2 face_point(FlowButton* b) {
    Rect2 r = b->get_global_rect();
    // The global rect is in screen pixels, so the 6 unit inset is multiplied by the button's
    // scale. The height is a fraction and needs no scaling: a button 50 px high at y 100 is probed
    // at y 128.
    return {r.end().x - 6.0f * b->get_global_transform().scale.x, r.pos.y + 0.56f * r.size.y};
}
void save(const Image& img, const std::string& name) {
    std::string err;
    // A failed ASSERT returns from this helper and not from the test calling it, so the pixel
    // checks after a failed save still run.
    ASSERT_TRUE(image_io::save_png(test::picture_path(name), img, &err)) << err;
}

const glm::ivec3 BACKDROP = rgb(Color(0.01f, 0.04f, 0.1f));
const char* LANGS[] = {"en", "tr"};

using ScreenPictures = test::GlTest;

TEST_F(ScreenPictures, SplashBandsNameAndBar) {
    for (const char* lang : LANGS) {
        ScreenScene scene({1280, 720}, lang);
        auto sp = std::make_unique<SplashScreen>();
        // Pins the bar at one half, so the probes at a quarter and three quarters of its width
        // fall on the filled part and on the empty track.
        sp->progress_override = 0.5;
        auto* s = scene.add(std::move(sp));
        Image img = scene.render_frame(gl());
        save(img, std::string("splash_") + lang + ".png");
        // The screen is 24 bands of 30 px. Row 4 lies in band 0 and row 716 in band 23, so these
        // two probes read the end colours of the gradient.
        EXPECT_TRUE(near(px(img, {4, 4}), rgb(Color(0.02f, 0.07f, 0.16f)), 2));
        EXPECT_TRUE(near(px(img, {4, 716}), rgb(Color(0.04f, 0.14f, 0.3f)), 2));
        // The bands step down the screen: band 12 lies between the ends.
        const glm::ivec3 mid = px(img, {4, 12 * 30 + 15});
        // The float product is formed before the division, so 12 / 23 is not cut to zero as
        // integers would be. Red is 0.02 + 0.0104 = 0.0304, or level 8; the whole band comes to
        // (8, 27, 59).
        EXPECT_TRUE(near(mid, rgb(Color(0.02f + 0.02f * 12 / 23, 0.07f + 0.07f * 12 / 23, 0.16f + 0.14f * 12 / 23)), 2));
        SplashScreen::Layout l = s->layout();
        const glm::vec2 gold = l.bar.pos + glm::vec2(0.25f * l.bar.size.x, l.bar.size.y / 2);
        EXPECT_TRUE(near(px(img, gold), rgb(Color(1.0f, 0.79f, 0.24f)), 3));
        const glm::vec2 track = l.bar.pos + glm::vec2(0.75f * l.bar.size.x, l.bar.size.y / 2);
        const float t = (track.y / 30.0f);
        (void)t;
        // The track is translucent, so its backdrop is read from the same picture 12 px lower,
        // which must be clear of the bar. That pixel is in the same band or the next, and
        // neighbouring bands differ by less than two levels, within the tolerance of 4.
        const glm::ivec3 under = px(img, {track.x, track.y + 12});
        EXPECT_TRUE(near(px(img, track), over(Color(1, 1, 1, 0.14f), under), 4));
        // The studio name is drawn in cream between the logo and the bar.
        int cream = 0;
        // Scans the middle 40 % of the width, one text size up from the baseline. The bands' red
        // stays near level 10, so a red above 180 must come from the lettering.
        for (int x = int(l.area.size.x * 0.3f); x < int(l.area.size.x * 0.7f); ++x)
            for (int y = int(l.name_baseline - l.name_size); y < int(l.name_baseline); ++y)
                if (px(img, {float(x), float(y)}).r > 180) ++cream;
        EXPECT_GT(cream, 200) << lang;
        // The logo's gold.
        int logo_gold = 0;
        // Steps by two in both directions, so a count of 300 stands for roughly 1200 gold pixels.
        for (int y = int(l.logo.pos.y); y < int(l.logo.end().y); y += 2)
            for (int x = int(l.logo.pos.x); x < int(l.logo.end().x); x += 2) {
                glm::ivec3 p = px(img, {float(x), float(y)});
                if (p.r > 220 && p.g > 150 && p.b < 110) ++logo_gold;
            }
        EXPECT_GT(logo_gold, 300) << lang;
    }
}

TEST_F(ScreenPictures, MainMenuOverTheTable) {
    TempSettings temp;
    AppSettings::set_value(AppSettings::CLOTH_THEME, std::int64_t(1));  // green
    for (const char* lang : LANGS) {
        ScreenScene scene({1280, 720}, lang);
        // The background goes in alone and is rendered once before the menu exists; with the menu
        // in place, its controls could cover the points probed on the cloth.
        scene.tree.root()->add_child(std::make_unique<MenuBackground>());
        scene.step();
        Image bare = scene.render_frame(gl());
        save(bare, std::string("menu_background_") + lang + ".png");
        // The cloth in the middle, under the 38 % vignette: green leads.
        const glm::ivec3 c = px(bare, {640, 400});
        // Compares channels instead of naming a colour, since lighting and the vignette change the
        // cloth's exact shade. The lead of 10 over red keeps a neutral grey from passing.
        EXPECT_GT(c.g, c.r + 10) << c.r << "," << c.g << "," << c.b;
        EXPECT_GT(c.g, c.b) << c.r << "," << c.g << "," << c.b;
        // The corners are darkened to about 89 %.
        const glm::ivec3 corner = px(bare, {1, 1});
        EXPECT_LE(corner.r + corner.g + corner.b, 40);

        // The screens' layer, above the vignette's.
        auto* layer = scene.tree.root()->make_child<CanvasLayer>("Screens", 10);
        auto* m = layer->add_child(std::make_unique<MainMenu>());
        scene.step();
        scene.step();
        Image img = scene.render_frame(gl());
        save(img, std::string("main_menu_") + lang + ".png");
        for (FlowButton* b : {m->btn_single, m->btn_online}) {
            const glm::ivec3 face = px(img, face_point(b));
            // The wanted colour comes from the button itself, so this checks that the face is
            // drawn as declared, not that the declared colour is the right one.
            const glm::ivec3 want = rgb(b->colors().face);
            EXPECT_TRUE(near(face, want, 8)) << lang << " " << b->text_key();
        }
        // Blue and green buttons, side by side at 1280 x 720.
        const glm::ivec3 blue = px(img, face_point(m->btn_single)), green = px(img, face_point(m->btn_online));
        // Does not depend on the declared colours: if the two buttons swapped theirs, the check
        // above would still pass and this one would fail.
        EXPECT_GT(blue.b, blue.g);
        EXPECT_GT(green.g, green.b);
        // The stamp's cream ink in its box.
        Rect2 sr = m->stamp->get_global_rect();
        int ink = 0;
        for (int y = int(sr.pos.y); y < int(sr.end().y); ++y)
            for (int x = int(sr.pos.x); x < int(sr.end().x); ++x) ink += px(img, {float(x), float(y)}).r > 90 ? 1 : 0;
        EXPECT_GT(ink, 15) << lang;
    }
}

TEST_F(ScreenPictures, VignetteFollowsItsFormula) {
    // Over white, a pixel's red gives the vignette's opacity there (its colour has no red).
    TempSettings temp;
    // Two wide sizes and one tall one show that the opacity depends on the relative position in
    // the view and not on pixels or aspect ratio.
    for (glm::vec2 size : {glm::vec2(1280, 720), glm::vec2(1920, 1080), glm::vec2(500, 900)}) {
        ScreenScene scene(size);
        scene.tree.root()->make_child<CanvasLayer>("Vignette", 1)->make_child<MenuVignette>("Shade");
        scene.step();
        // The flat clear matters here: with anything but full red behind the shade, the red
        // channel would no longer give the opacity directly.
        const Image img = scene.render(gl(), {1.0f, 1.0f, 1.0f, 1.0f});
        double worst = 0.0;
        for (int j = 0; j <= 20; ++j)
            for (int i = 0; i <= 20; ++i) {
                // Samples a 21 by 21 grid from edge to edge. The last step lands one past the
                // picture, 1280 in a width of 1280, so it is held to the last pixel.
                const int x = std::min(int(size.x) - 1, int(i * size.x / 20)), y = std::min(int(size.y) - 1, int(j * size.y / 20));
                // A pixel's colour belongs to its centre, hence the half pixel added before
                // dividing by the size.
                const double want = MenuVignette::opacity((x + 0.5) / size.x, (y + 0.5) / size.y);
                // White covered at opacity a keeps 1 - a of its red. At 0.38 red is level 158,
                // which reads back as 0.3804, so rounding to 8 bits costs at most half a level.
                worst = std::max(worst, std::abs((1.0 - img.pixel(x, y).r / 255.0) - want));
            }
        EXPECT_LE(worst, 1.5 / 255.0) << size.x << "x" << size.y;
        // The centre and the corner of the figures.
        EXPECT_NEAR(1.0 - img.pixel(int(size.x) / 2, int(size.y) / 2).r / 255.0, 0.38, 1.5 / 255.0);
        // The figure is for the exact corner, while pixel (0, 0) is centred half a pixel inside
        // it; the tolerance is wider than at the centre.
        EXPECT_NEAR(1.0 - img.pixel(0, 0).r / 255.0, 0.892, 4.0 / 255.0);
    }
}

TEST_F(ScreenPictures, LoadingPauseAndDialog) {
    for (const char* lang : LANGS) {
        {
            ScreenScene scene({1280, 720}, lang);
            auto* l = scene.add(std::make_unique<LoadingScreen>());
            l->set_progress(0.6);
            // Adding the screen has already stepped a frame, so the clock is set back to zero to
            // match dot_alpha(i, 0.0) below. No step may come between this and the render, and the
            // redraw is queued because the field is written directly.
            l->dots->time = 0.0;
            l->dots->queue_redraw();
            Image img = scene.render(gl(), {0.0f, 0.0f, 0.0f, 1.0f});
            save(img, std::string("loading_") + lang + ".png");
            const Rect2 d = l->dots->get_global_rect();
            const float k = l->dots->get_global_transform().scale.x;
            // What lies behind the dots and the bar: 35 % of the navy shade over black, which is
            // about (1, 4, 9).
            const glm::ivec3 back = over(Color(0.01f, 0.04f, 0.1f, 0.35f), {0, 0, 0});
            for (int i = 0; i < 5; ++i) {
                // Five equal cells have their centres at 10, 30, 50, 70 and 90 % of the width.
                const glm::vec2 c(d.pos.x + d.size.x * (0.1f + 0.2f * i), d.pos.y + d.size.y / 2);
                (void)k;
                EXPECT_TRUE(near(px(img, c), over(Color(1.0f, 0.79f, 0.24f, float(LoadingDots::dot_alpha(i, 0.0))), back), 6))
                    << lang << " dot " << i;
            }
            const Rect2 b = l->bar->get_global_rect();
            // Progress is 0.6, so 30 % of the width is filled and 90 % is still empty. The fill is
            // opaque, but the empty part lets the backdrop through.
            EXPECT_TRUE(near(px(img, b.pos + glm::vec2(b.size.x * 0.3f, b.size.y / 2)), rgb(Color(1.0f, 0.79f, 0.24f)), 4));
            EXPECT_TRUE(near(px(img, b.pos + glm::vec2(b.size.x * 0.9f, b.size.y / 2)),
                             over(Color(0.01f, 0.05f, 0.12f, 0.8f), back), 4));
        }
        for (bool online : {false, true}) {
            ScreenScene scene({1280, 720}, lang);
            auto p = std::make_unique<PauseMenu>();
            // Set before the menu enters the tree, since adding it steps a frame at once.
            p->online_match = online;
            auto* m = scene.add(std::move(p));
            Image img = scene.render(gl(), {0.0f, 0.3f, 0.1f, 1.0f});
            save(img, std::string("pause_") + (online ? "online_" : "") + lang + ".png");
            // The shade leaves 26 % of the green clear colour showing. Button faces are blended
            // over this result, as they may be translucent themselves.
            const glm::ivec3 dim = over(Color(0.01f, 0.04f, 0.1f, 0.74f), rgb(Color(0.0f, 0.3f, 0.1f)));
            EXPECT_TRUE(near(px(img, {5, 5}), dim, 2)) << "the paused game shows dimmed";
            for (FlowButton* b : m->buttons()) EXPECT_TRUE(near(px(img, face_point(b)), over(b->colors().face, dim), 8)) << b->text_key();
            // An online match offers one button fewer than a local one.
            EXPECT_EQ(m->buttons().size(), online ? 3u : 4u);
        }
        {
            ScreenScene scene({1280, 720}, lang);
            auto* d = scene.add(std::make_unique<ConfirmDialog>("quit_match"));
            Image img = scene.render(gl(), {0.0f, 0.0f, 0.0f, 1.0f});
            save(img, std::string("confirm_") + lang + ".png");
            const glm::ivec3 dim = over(Color(0.01f, 0.04f, 0.1f, 0.72f), {0, 0, 0});
            auto* card = d->get_node_or_null<Control>("Card");
            // The card is looked up by node name, so renaming it stops the test here instead of
            // crashing on the next line.
            ASSERT_NE(card, nullptr);
            const Rect2 cr = card->get_global_rect();
            EXPECT_TRUE(near(px(img, cr.pos + glm::vec2(14, cr.size.y / 2)), over(UITheme::with_alpha(UITheme::NAVY_DARK, 0.96), dim), 3));
            // rgb drops the alpha, so the card counts as opaque behind the button. The 4 % of the
            // dimmed scene that really shows through is left to the tolerance of 10.
            EXPECT_TRUE(near(px(img, face_point(d->btn_yes)), over(d->btn_yes->colors().face, rgb(Color(UITheme::with_alpha(UITheme::NAVY_DARK, 0.96)))), 10));
            // Absolute levels, apart from the declared colours: the yes button must have clear red
            // in it and the no button clear blue.
            EXPECT_GT(px(img, face_point(d->btn_yes)).r, 120);
            EXPECT_GT(px(img, face_point(d->btn_no)).b, 100);
        }
    }
}

TEST_F(ScreenPictures, ResultBannersByWinner) {
    for (const char* lang : LANGS) {
        struct Case {
            MatchConfig config;
            int winner;
            Color face;
            const char* name;
        };
        // Against the computer the banner takes sides: player 0 winning is green and player 1
        // winning is red. With two people at the table either winner gets green, which the third
        // case shows with player 1.
        const Case cases[] = {{MatchConfig::single(1, "8ball"), 0, Color(0.11f, 0.56f, 0.25f), "won"},
                              {MatchConfig::single(1, "snooker"), 1, Color(0.72f, 0.11f, 0.15f), "lost"},
                              {MatchConfig::two_players("Ayla", "Bora", 1, "9ball"), 1, Color(0.11f, 0.56f, 0.25f), "two"}};
        for (const Case& k : cases) {
            ScreenScene scene({1280, 720}, lang);
            ShotResult r;
            r.game_over = true;
            r.winner = k.winner;
            r.shooter = k.winner;
            r.reason = "REASON_EIGHT_POCKETED";
            MatchStats st;
            st.pocketed = {5, 7};
            st.shots = {14, 12};
            st.longest_run = {3, 4};
            st.time_sec = 245.0;
            auto* s = scene.add(std::make_unique<ResultScreen>(k.config, r, st));
            // Puts the rematch prompt into the two-player picture. The step after it lets the
            // layout settle before the banner and cards are measured.
            if (std::string(k.name) == "two") s->show_rematch("Bora: rematch?", true, false);
            scene.step();
            Image img = scene.render(gl(), {0.0f, 0.25f, 0.1f, 1.0f});
            save(img, std::string("result_") + k.name + "_" + lang + ".png");
            const Rect2 b = s->banner->get_global_rect();
            const float sc = s->banner->get_global_transform().scale.y;
            // The rect is in screen pixels, so the inset of 40 units has to be scaled to stay at
            // the same spot on the banner.
            EXPECT_TRUE(near(px(img, {b.pos.x + 40 * sc, b.pos.y + b.size.y * 0.5f}), rgb(k.face), 4)) << lang << " " << k.name;
            // The winner's card border is gold.
            const Rect2 c = s->cards[size_t(k.winner)]->get_global_rect();
            // The probe is half a pixel inside the card's top edge, where the border may blend
            // with what is behind it, so the tolerance is far wider than on a flat face.
            EXPECT_TRUE(near(px(img, {c.pos.x + c.size.x / 2, c.pos.y + 0.5f}), rgb(UITheme::GOLD), 40)) << lang << " " << k.name;
        }
    }
}

TEST_F(ScreenPictures, SettingsAndSetup) {
    TempSettings temp;
    for (const char* lang : LANGS) {
        {
            ScreenScene scene({1280, 720}, lang);
            auto* s = scene.add(std::make_unique<SettingsScreen>());
            s->choice(std::string(AppSettings::SHOW_FPS))->step(1);
            scene.step();
            Image img = scene.render(gl(), {0.0f, 0.0f, 0.0f, 1.0f});
            save(img, std::string("settings_") + lang + ".png");
            auto* panel = s->get_node_or_null<Control>("Column/Panel");
            ASSERT_NE(panel, nullptr);
            const Rect2 pr = panel->get_global_rect();
            EXPECT_TRUE(near(px(img, pr.pos + glm::vec2(8, pr.size.y / 2)), over(UITheme::with_alpha(UITheme::NAVY_DARK, 0.86), {0, 0, 0}), 3));
            EXPECT_TRUE(near(px(img, face_point(s->btn_reset)), rgb(s->btn_reset->colors().face), 8));
            // The settings last for the whole test, so the value changed above is put back before
            // the second language runs.
            AppSettings::set_value(AppSettings::SHOW_FPS, false);
        }
        {
            ScreenScene scene({1280, 720}, lang);
            auto* s = scene.add(std::make_unique<ModeSetup>());
            s->next->activate();  // the 9-ball table: blue cloth
            // Gives the preview some frames after the change of mode before it is pictured.
            for (int i = 0; i < 3; ++i) scene.step();
            // The table is a 3D view inside the interface, so the whole frame has to be rendered;
            // drawing the interface alone would not render that view.
            Image img = scene.render_frame(gl());
            save(img, std::string("setup_9ball_") + lang + ".png");
            const Rect2 p = s->preview->get_global_rect();
            int blue = 0, n = 0;
            // Samples the middle of the preview, 40 % of its width by 30 % of its height, at every
            // third pixel.
            for (int y = int(p.pos.y + p.size.y * 0.35f); y < int(p.pos.y + p.size.y * 0.65f); y += 3)
                for (int x = int(p.pos.x + p.size.x * 0.3f); x < int(p.pos.x + p.size.x * 0.7f); x += 3) {
                    glm::ivec3 c = px(img, {float(x), float(y)});
                    // Blue must lead by a margin, so greys and white highlights do not count. One
                    // third of the samples is enough, which leaves room for the balls lying on the
                    // cloth.
                    blue += (c.b > c.g + 10 && c.b > c.r + 20) ? 1 : 0;
                    ++n;
                }
            EXPECT_GT(blue, n / 3) << lang << ": the cloth is blue";
            EXPECT_TRUE(near(px(img, {3, 3}), BACKDROP, 2)) << "the set-up screen is opaque";
            // The same screen moves on to its difficulty cards; they are drawn over the opaque
            // backdrop, which is why BACKDROP is the blend base below.
            s->choose_mode();
            for (int i = 0; i < 2; ++i) scene.step();
            Image cards = scene.render_frame(gl());
            save(cards, std::string("setup_levels_") + lang + ".png");
            for (FlowButton* b : s->cards) EXPECT_TRUE(near(px(cards, face_point(b)), over(b->colors().face, BACKDROP), 10)) << b->text_key();
        }
    }
}

}  // namespace
}  // namespace velk
