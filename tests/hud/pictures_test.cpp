// The display's pieces drawn by the GL backend's 2D pass (Mesa's software
// renderer): pictures under test-output/hud/ for people to look at, and a few
// pixel probes.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "engine/render/image.h"
#include "game/hud/ball_icon.h"
#include "game/hud/camera_button.h"
#include "game/hud/chalk_button.h"
#include "game/hud/message_strip.h"
#include "game/hud/player_card.h"
#include "game/hud/timer_ring.h"
#include "game/hud/top_panel.h"
#include "game/ui/ui_theme.h"
#include "hud/hud_fixture.h"
#include "render/gl_fixture.h"

namespace velk {
namespace {

// Draws the display's pieces for real and reads the pixels back. Controls record into one canvas
// through place(), render() batches that canvas, draws it into an offscreen view and returns the
// image, and the tests probe it and save it for viewing. The GL backend is shared with other
// tests, so view ids keep the pictures apart. One test samples a few telling colours; the other
// compares a shortcut drawing with its plain, layered form.
class HudPictures : public test::HudTest {
protected:
    // A skip during set-up also keeps the test body from running, so the bodies can use gl()
    // without asking whether a backend exists.
    void SetUp() override {
        test::HudTest::SetUp();
        if (!test::HeadlessGl::get().backend) GTEST_SKIP() << "no headless GL context: " << test::HeadlessGl::get().error;
    }
    static GlBackend& gl() { return *test::HeadlessGl::get().backend; }

    // The id names the view that is drawn and then read back; two pictures made for one comparison
    // are given different ids.
    Image render(const Canvas& c, glm::ivec2 size, std::uint64_t id) {
        CanvasBatch batch;
        // The batcher is a temporary that fills the batch and is gone at the end of the line; the
        // batch carries the result on to the backend.
        CanvasBatcher(batch).add(c);
        ViewTarget t;
        t.id = id;
        t.size = size;
        CanvasTargetOptions o;
        // Ids are used again from one loop pass to the next, so without clearing an earlier
        // picture would show through the translucent parts.
        o.clear = true;
        o.clear_color = {0.09f, 0.3f, 0.16f, 1.0f};  // cloth green under the display
        gl().render_canvas(batch, t, o);
        Image img;
        EXPECT_TRUE(gl().read_view(id, img));
        return img;
    }
    static void save(const Image& img, const std::string& name) {
        const std::filesystem::path dir = std::filesystem::path(VELK_TEST_OUTPUT) / "hud";
        std::filesystem::create_directories(dir);
        std::string err;
        EXPECT_TRUE(image_io::save_png((dir / name).string(), img, &err)) << err;
    }
};

// Draws a control's recording at a place on the canvas.
void place(Canvas& cv, Control& c, glm::vec2 at) {
    Canvas own;
    c.draw_into(own);
    cv.push_transform(Transform2D{glm::vec2(1.0f), at});
    cv.append(own);
    cv.pop_transform();
}

TEST_F(HudPictures, CardsRingIconsButtonsAndNotice) {
    // Twice the 18.95 radius used for the row of icons below. The value is static, and the fixture
    // sets it back to 0 after the test.
    BallIcon::table_px() = 37.9;
    Canvas cv;
    PlayerCard a("PlayerCard1"), b("PlayerCard2"), compact("PlayerCard1");
    a.set_size({619.92f, 88.56f});
    a.set_active(true, false);
    a.set_group(1);
    a.set_pocketed_balls({1, 3, 5, 7});
    a.set_ball_in_hand(true);
    b.mirrored = true;
    b.name_key = "UI_COMPUTER";
    b.suffix_key = "DIFF_HARD";
    // The two keys were assigned as plain fields, so the texts made from them are refreshed by
    // hand.
    b.refresh_texts();
    b.set_size({619.92f, 88.56f});
    b.set_group(2);
    b.set_pocketed_balls({9, 12});
    b.set_thinking(true);
    compact.compact_profile = true;
    compact.set_active(true, false);
    compact.set_size({189.12f, 120});
    place(cv, a, {10, 10});
    place(cv, b, {650, 10});
    place(cv, compact, {10, 120});

    TimerRing r1, r2;
    r1.set_size({69.08f, 69.08f});
    r1.set_time_left(21.0, 30.0, true);
    r2.set_size({69.08f, 69.08f});
    r2.set_time_left(2.6, 30.0, true);
    place(cv, r1, {220, 130});
    place(cv, r2, {310, 130});

    CameraButton cam_top, cam_tilt;
    cam_top.set_size({78.26f, 78.26f});
    cam_tilt.set_size({78.26f, 78.26f});
    cam_tilt.set_view(1);
    place(cv, cam_top, {420, 130});
    place(cv, cam_tilt, {520, 130});
    ChalkButton chalk;
    chalk.set_size({92.07f, 92.07f});
    chalk.set_state(0.2, true, false);
    place(cv, chalk, {640, 130});

    // Centres are 44 pixels apart and each ball is 37.9 wide, which leaves about 6 pixels between
    // neighbours; the last one sits at x = 690.
    for (int id = 0; id < 16; ++id) BallIcon::draw(cv, {30.0f + id * 44.0f, 290.0f}, 18.95f, id, UITheme::stack());
    MessageStrip::draw_plain(cv, UITheme::stack(), "Player 2 fouled: the cue ball went in", Rect2(10, 330, 1260, 45),
                             26, MessageStrip::color_of(MessageStrip::Kind::FOUL), 1.0);
    const Image img = render(cv, {1280, 390}, 7101);
    save(img, "widgets.png");

    // Gold on the full ring's arc top, navy inside the compact card, the yellow 1 ball.
    const auto px = [&](int x, int y) { return img.pixel(x, y); };
    // The ring stands at (220, 130) and is 69 wide, so this is the middle of its top edge, 5
    // pixels down.
    const glm::u8vec4 arc = px(220 + 35, 130 + 5);
    EXPECT_GT(arc.r, 200);
    EXPECT_GT(arc.g, 150);
    EXPECT_LT(arc.b, 110);
    const glm::u8vec4 navy = px(10 + 12, 120 + 110);
    EXPECT_LT(navy.r, 30);
    EXPECT_GT(navy.b, 50);
    // Icon 1 is centred at x = 74; the probe is 12 pixels to the left, inside the radius but off
    // the middle.
    const glm::u8vec4 one = px(30 + 44 - 12, 290);
    EXPECT_GT(one.r, 200);
    EXPECT_GT(one.g, 170);
    EXPECT_LT(one.b, 80);
}


// The bar's frame, its wide middle filled once, looks as the three shadow
// boxes under the panel drawn one over the other, at 1080 and 720 px tall views.
TEST_F(HudPictures, FrameMatchesItsLayers) {
    struct Case {
        Rect2 panel;
        // The height that radius, offsets and border are reckoned from; here it equals the panel's
        // own height.
        double ph;
    };
    // The last panel is only 30 wide with corners of 10.4, so almost no middle is left between
    // them.
    for (const Case& k : {Case{Rect2(142.32f, 4.32f, 1635.36f, 88.56f), 88.56}, Case{Rect2(95.1f, 2.9f, 1090.3f, 59.04f), 59.04},
                          Case{Rect2(10.5f, 3.0f, 30.0f, 40.0f), 40.0}}) {
        Canvas frame, layers;
        TopPanel::draw_frame(frame, k.panel, k.ph);
        for (int i = 1; i <= 3; ++i) {
            // Each shadow reaches further out than the one before: 2.2, 4.4 and 6.6 pixels for the
            // tallest panel. Where the three overlap, their 12 % black adds up to 1 - 0.88³, about
            // 32 %.
            const float o = float(0.025 * k.ph * i);
            layers.draw_box(Rect2(k.panel.pos.x - o, k.panel.pos.y + float(0.04 * k.ph) - 0.4f * o, k.panel.size.x + 2 * o,
                                  k.panel.size.y + 2 * o),
                            UITheme::rounded_box(Color(0, 0, 0, 0.12f), 0.26 * k.ph + o));
        }
        // Drawn last, over the shadows. The border is 2 % of the height but at least one pixel,
        // which the 40 high panel needs, as its share would be 0.8.
        layers.draw_box(k.panel, UITheme::rounded_box(UITheme::PANEL_BG, 0.26 * k.ph,
                                                      UITheme::with_alpha(UITheme::NAVY_LIGHT, 0.6), std::max(1.0, 0.02 * k.ph)));
        const glm::ivec2 size{1920, 130};
        const Image a = render(frame, size, 7201), b = render(layers, size, 7202);
        if (k.ph > 80) save(a, "frame.png");
        int worst = 0;
        for (int y = 0; y < size.y; ++y)
            for (int x = 0; x < size.x; ++x) {
                // Widened to int before subtracting, because in unsigned bytes 3 - 5 would come
                // out as 254.
                const glm::ivec4 d = glm::abs(glm::ivec4(a.pixel(x, y)) - glm::ivec4(b.pixel(x, y)));
                worst = std::max({worst, d.r, d.g, d.b, d.a});
            }
        // Blending three times into 8-bit pixels rounds three times and filling once rounds once,
        // so a difference of two steps is allowed.
        EXPECT_LE(worst, 2) << "ph " << k.ph;
    }
}

}  // namespace
}  // namespace velk
