// The whole display over the table, drawn offscreen (EGL, Mesa's software
// renderer): desktop 1920x1080 and phone 2400x1080 with insets, in English
// and Arabic, saved under test-output/hud/ and probed.
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/render/image.h"
#include "engine/text/font.h"
#include "fixtures/scenes/hud_scene.h"
#include "game/hud/hand_geometry.h"
#include "game/hud/hand_overlay.h"
#include "game/hud/player_card.h"
#include "game/match/match_controller.h"
#include "game/rules/ruleset.h"
#include "game/hud/top_panel.h"
#include "game/ui/translation_service.h"
#include "game/ui/ui_theme.h"
#include "render/gl_fixture.h"
#include "settings/settings_fixture.h"

namespace velk {
namespace {

// Builds on the settings fixture and needs an offscreen GL context. GTEST_SKIP leaves SetUp and
// keeps the test body from running, so gl() may dereference the backend without a check of its
// own.
class HudScreens : public test::SettingsTest {
protected:
    void SetUp() override {
        test::SettingsTest::SetUp();
        if (!test::HeadlessGl::get().backend) GTEST_SKIP() << "no headless GL context: " << test::HeadlessGl::get().error;
    }
    void TearDown() override {
        // The locale is global state, and the Arabic passes change it, so it goes back to English
        // before the next test.
        TranslationService::set_locale("en");
        test::SettingsTest::TearDown();
    }
    static GlBackend& gl() { return *test::HeadlessGl::get().backend; }

    // Renders the scene's view first, then draws the display over the same target and reads the
    // result back. With a recording canvas the same display is also captured as commands, so that
    // a test can look at glyphs as well as pixels.
    Image shot(test::HudScene& s, Canvas* recording = nullptr) {
        EXPECT_TRUE(s.main->render(gl()));
        CanvasBatch batch;
        s.gui->draw(batch);
        if (recording) s.gui->record(*recording);
        ViewTarget t;
        t.id = s.main->view_id();
        t.size = s.options.screen;
        CanvasTargetOptions o;
        // Clearing here would wipe out the table picture just rendered into this target.
        o.clear = false;
        gl().render_canvas(batch, t, o);
        Image img;
        EXPECT_TRUE(s.main->get_image(gl(), img));
        return img;
    }
    static void save(const Image& img, const std::string& name) {
        const auto dir = std::filesystem::path(VELK_TEST_OUTPUT) / "hud";
        std::filesystem::create_directories(dir);
        EXPECT_TRUE(image_io::save_png((dir / name).string(), img));
    }
    static bool gold(glm::u8vec4 p) { return p.r > 200 && p.g > 150 && p.g < 230 && p.b < 120; }
    // Blue has to lie between 36 and 109 and exceed red, so neither black nor a bright blue
    // counts: (15, 30, 60) passes, (15, 30, 20) does not.
    static bool navy(glm::u8vec4 p) { return p.r < 40 && p.g < 70 && p.b > 35 && p.b < 110 && p.b > p.r; }
    // Pixels that differ between two pictures inside a rectangle.
    static int differing(const Image& a, const Image& b, const Rect2& r) {
        // The edges are cut to whole pixels and the far edge is left out: x 142.32 with width
        // 619.92 covers columns 142 to 762. Nothing clips the rectangle, so it must lie inside
        // both pictures.
        int n = 0;
        for (int y = int(r.pos.y); y < int(r.pos.y + r.size.y); ++y)
            for (int x = int(r.pos.x); x < int(r.pos.x + r.size.x); ++x) n += a.pixel(x, y) != b.pixel(x, y);
        return n;
    }
};

TEST_F(HudScreens, DesktopAndPhoneInEnglishAndArabic) {
    struct Shot {
        Image img;
        Canvas rec;
        Rect2 card_text;
    };
    std::map<std::string, Shot> shots;
    for (bool touch : {false, true})
        for (const char* lang : {"en", "ar"}) {
            test::HudScene::Options o;
            o.touch = touch;
            o.language = lang;
            if (touch) {
                o.screen = {2400, 1080};
                o.insets = UILayout::Insets{96, 0, 0, 48};
            }
            std::string err;
            auto s = test::HudScene::create(o, &err);
            ASSERT_TRUE(s) << err;
            for (int i = 0; i < 20; ++i) s->step();
            const std::string name = std::string(touch ? "phone_" : "desktop_") + lang;
            // A reference into a std::map stays valid while later passes insert their own entries.
            Shot& sh = shots[name];
            sh.img = shot(*s, &sh.rec);
            sh.card_text = s->panel->cards[0]->get_global_rect();
            save(sh.img, name + ".png");
            if (!touch) {
                // The probes are fixed pixels and hold only for this screen size. PanelTest
                // expects the ring centred on x 960 with a radius of 34.54; (975, 22) is about 30
                // px from that centre, so just inside the rim.
                EXPECT_TRUE(gold(sh.img.pixel(975, 22))) << name << " ring arc";
                EXPECT_TRUE(navy(sh.img.pixel(780, 84))) << name << " panel";
            } else {
                // PanelTest expects the left compact card to span 115.44 to 304.56 across and
                // 19.44 to 139.44 down, which puts this probe near its lower left corner.
                EXPECT_TRUE(navy(sh.img.pixel(125, 128))) << name << " compact card";
            }
        }
    // Both languages are compared inside the English picture's card rectangle; a translation that
    // failed to reach the card would leave the two nearly equal.
    EXPECT_GT(differing(shots["desktop_en"].img, shots["desktop_ar"].img, shots["desktop_en"].card_text), 200);
    EXPECT_GT(differing(shots["phone_en"].img, shots["phone_ar"].img, shots["phone_en"].card_text), 100);
    // The Arabic runs are shaped with the Arabic face of the stack.
    const auto& chain = UITheme::stack()->chain();
    // Shaped glyphs name their face by its index in this chain, so the Arabic face's position is
    // looked up instead of being assumed.
    int arabic = -1;
    for (size_t i = 0; i < chain.size(); ++i)
        if (chain[i]->name().find("Arabic") != std::string::npos) arabic = int(i);
    ASSERT_GE(arabic, 0);
    // Adds one for each glyph drawn with the Arabic face, not for each text command.
    int runs = 0;
    for (const auto& k : shots["desktop_ar"].rec.commands())
        if (k.op == CanvasOp::TEXT && k.shaped)
            for (const auto& g : k.shaped->glyphs) runs += g.face == arabic;
    EXPECT_GT(runs, 10);
}

// Ball in hand after a scratch: the generated hand holds the ghost ball, its
// palm on the point right of and below the ball, in skin colour there.
TEST_F(HudScreens, TheHandHoldsTheGhostBall) {
    for (bool grab : {false, true}) {
        std::string err;
        auto s = test::HudScene::create({}, &err);
        ASSERT_TRUE(s) << err;
        s->step();
        ShotResult r;
        // The scratch is handed to the controller as a finished result, with no shot played.
        r.legal = false;
        r.fouls = {"FOUL_SCRATCH"};
        r.ball_in_hand = true;
        r.next_player = 1;
        s->ctl->rules->phase = Phase::PLAYING;
        ASSERT_TRUE(s->ctl->_apply_result(r));
        s->ctl->ball_touched = true;  // steady, at full opacity
        s->ctl->hand_dragging = grab;
        for (int i = 0; i < 5; ++i) s->step();
        ASSERT_TRUE(s->hand->is_visible());
        glm::vec2 c;
        float rad = 0;
        ASSERT_TRUE(s->hand->ghost_on_screen(c, rad));
        const auto pose = grab ? HandGeometry::Pose::GRAB : HandGeometry::Pose::OPEN;
        const Rect2 sq = HandGeometry::hand_rect(c, rad, pose);
        // The hotspot is a fraction of the hand's square, so scaling it by the size and adding the
        // corner gives the palm in screen pixels.
        const glm::vec2 palm = sq.pos + glm::vec2(HandGeometry::hotspot(pose)) * sq.size;
        EXPECT_NEAR(palm.x, c.x + 0.3 * sq.size.x, 1e-3);
        const Image img = shot(*s);
        save(img, grab ? "hand_grab_desktop.png" : "hand_open_desktop.png");
        const glm::u8vec4 p = img.pixel(int(palm.x), int(palm.y));
        EXPECT_GT(p.r, 200) << "skin on the palm";
        // Red over green over blue, with some blue left, separates skin from the cloth, where
        // green exceeds red.
        EXPECT_GT(p.r, p.g);
        EXPECT_GT(p.g, p.b);
        EXPECT_GT(p.b, 80);
        // Far from the palm, across the ball from it, the table shows.
        const glm::u8vec4 t = img.pixel(int(c.x - 0.45f * sq.size.x), int(c.y - 0.3f * sq.size.y));
        EXPECT_GT(t.g, t.r) << "the cloth beyond the ball";
    }
}

}  // namespace
}  // namespace velk
