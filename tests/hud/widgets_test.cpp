// Ball icons, player cards, the timer ring, the camera and chalk buttons and
// the hand's geometry, on the recording canvas.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/input_event.h"
#include "engine/ui/gui.h"
#include "game/app_settings.h"
#include "game/game_constants.h"
#include "game/hud/ball_icon.h"
#include "game/hud/camera_button.h"
#include "game/hud/chalk_button.h"
#include "game/hud/hand_geometry.h"
#include "game/hud/player_card.h"
#include "game/hud/timer_ring.h"
#include "game/ui/ui_layout.h"
#include "game/ui/ui_theme.h"
#include "hud/hud_fixture.h"

namespace velk {
namespace {

using test::HudTest;
using WidgetsTest = HudTest;

// Keeps the recording order, so [0] is the first command of that kind drawn and later entries lie
// on top of it. The pointers refer to the canvas's own command list: the canvas must outlive them
// and must not be drawn into again while they are in use.
std::vector<const CanvasCommand*> ops(const Canvas& c, CanvasOp op) {
    std::vector<const CanvasCommand*> out;
    for (const auto& k : c.commands())
        if (k.op == op) out.push_back(&k);
    return out;
}

// Sets only position, button and pressed; the other fields keep their defaults.
MouseButtonEvent mouse(float x, float y, bool pressed) {
    MouseButtonEvent e;
    e.position = {x, y};
    e.button = MouseButton::LEFT;
    e.pressed = pressed;
    return e;
}

// The finger index keeps its default, so each touch made here belongs to the same finger.
TouchEvent touch(float x, float y, bool pressed) {
    TouchEvent e;
    e.position = {x, y};
    e.pressed = pressed;
    return e;
}

// Compares alpha as well as the three colour channels, so the same hue at another opacity does not
// match. The tolerance absorbs float rounding.
bool same(Color a, Color b, float tol = 1e-4f) {
    return std::fabs(a.r - b.r) < tol && std::fabs(a.g - b.g) < tol && std::fabs(a.b - b.b) < tol &&
           std::fabs(a.a - b.a) < tol;
}

TEST_F(WidgetsTest, DrawnIconsAndTheirSize) {
    auto font = test::mono_font();
    Canvas solid, stripe, cue, none;
    BallIcon::draw(solid, {50, 50}, 10, 3, font);
    BallIcon::draw(stripe, {50, 50}, 10, 11, font);
    BallIcon::draw(cue, {50, 50}, 10, 0, font);
    // The two numbers just outside 0 to 15 share one canvas; if either drew anything, the check
    // below would fail.
    BallIcon::draw(none, {50, 50}, 10, 16, font);
    BallIcon::draw(none, {50, 50}, 10, -1, font);
    EXPECT_TRUE(none.empty()) << "only the pool balls have icons";
    ASSERT_FALSE(ops(solid, CanvasOp::DISC).empty());
    // COLORS starts at ball 1, so ball 3 has index 2. The disc at [0] is the first one drawn, the
    // body of the ball beneath anything else.
    EXPECT_TRUE(same(ops(solid, CanvasOp::DISC)[0]->color, BallIcon::COLORS[2]));
    EXPECT_EQ(texts(solid), std::vector<std::string>{"3"});
    // The product is 8.5, but the recorded size is a whole 8, so the half pixel does not survive.
    EXPECT_EQ(ops(solid, CanvasOp::TEXT)[0]->font_size, 8.0f) << "max(8, 10 x 0.85)";
    EXPECT_TRUE(texts(cue).empty()) << "the cue ball has no number";
    EXPECT_EQ(ops(cue, CanvasOp::DISC).size(), 1u);
    EXPECT_EQ(ops(cue, CanvasOp::ARC).size(), 1u) << "the rim";
    // A stripe: white disc, the band +-5.5 px with straight edges 16.7 px long, in the colour of 11 - 8.
    const auto poly = ops(stripe, CanvasOp::POLYGON);
    ASSERT_EQ(poly.size(), 1u);
    const auto& p = poly[0]->points;
    ASSERT_EQ(p.size(), 6u);
    // The band is a hexagon. Points 0 and 1 are its top edge, 2 the right tip and 3 the start of
    // the bottom edge. The edge length is the circle's chord at that height: 2 x sqrt(10² - 5.5²)
    // = 16.7.
    EXPECT_NEAR(p[0].y, 50 - 5.5, 1e-4);
    EXPECT_NEAR(p[3].y, 50 + 5.5, 1e-4);
    EXPECT_NEAR(p[1].x - p[0].x, 16.7, 0.01);
    // The tip lies on the ball's outline, at centre 50 plus radius 10.
    EXPECT_NEAR(p[2].x, 60, 1e-4);
    EXPECT_TRUE(same(poly[0]->color, BallIcon::COLORS[2]));
    EXPECT_TRUE(same(ops(stripe, CanvasOp::DISC)[0]->color, BallIcon::WHITE_BALL));
    const auto rim = ops(stripe, CanvasOp::ARC)[0];
    EXPECT_EQ(rim->segments, 20);
    EXPECT_NEAR(rim->color.a, 0.55, 1e-6);
    EXPECT_EQ(rim->width, 1.0f);

    // The colour-blind palette.
    AppSettings::set_value(AppSettings::COLOR_BLIND, true);
    EXPECT_TRUE(same(BallIcon::solid_color(2), Color(0.0f, 0.792f, 1.0f)));
    // The palette is looked up at each call, so switching the setting back is enough to get COLORS
    // again.
    AppSettings::set_value(AppSettings::COLOR_BLIND, false);
    // A striped ball takes the colour of the solid eight below it: 10 - 8 = 2, at index 1.
    EXPECT_TRUE(same(BallIcon::solid_color(10), BallIcon::COLORS[1]));

    // With no table size set yet, the argument comes back unchanged as the fallback.
    EXPECT_EQ(BallIcon::base_radius(7.0), 7.0);
    // table_px is a ball's diameter in pixels, held in shared static state. Once it is 30 the
    // radius is its half, 15, and the fallback of 7 no longer counts.
    BallIcon::table_px() = 30.0;
    EXPECT_EQ(BallIcon::base_radius(7.0), 15.0);

    // Baked pictures replace the drawn icons at the same calls; a tiny one draws nothing.
    std::vector<TextureRef> tex;
    // One picture per ball number from 0 to 15, so the index in the vector is the ball number and
    // ball 3 uses tex[3].
    for (int i = 0; i < 16; ++i) {
        Image img;
        img.create(4, 4, {255, 255, 255, 255});
        tex.push_back(Texture::from_image(img));
    }
    BallIcon::set_textures(tex);
    Canvas baked, tiny;
    BallIcon::draw(baked, {50.3f, 50.6f}, 10, 3, font, 0.5f);
    ASSERT_EQ(baked.commands().size(), 1u);
    EXPECT_EQ(baked.commands()[0].op, CanvasOp::TEXTURE);
    EXPECT_EQ(baked.commands()[0].texture, tex[3]);
    // The corner is rounded to whole pixels: 50.3 - 10 = 40.3 gives 40 and 50.6 - 10 = 40.6 gives
    // 41. The size stays twice the radius.
    EXPECT_EQ(baked.commands()[0].rect, Rect2(40, 41, 20, 20));
    EXPECT_NEAR(baked.commands()[0].color.a, 0.5, 1e-6);
    BallIcon::draw(tiny, {50, 50}, 0.4f, 3, font);
    EXPECT_TRUE(tiny.empty());
    // The pictures are static and shared by all icons, so this incomplete set also removes the
    // sixteen installed above.
    BallIcon::set_textures({tex[0]});
    EXPECT_FALSE(BallIcon::has_textures()) << "all sixteen or none";
}

TEST_F(WidgetsTest, CardInitialsAndNames) {
    struct Case {
        const char* name;
        bool compact;
        const char* initial;
    } cases[] = {{"Player 2", false, "2"}, {"Player 2", true, "P"}, {"", false, "?"},          {"", true, "?"},
                 {"bob", false, "B"},      {"Oyuncu 123456789012345678901234567890", false, "123456789012345678901234567890"},
                 {"ali 2b", false, "A"},   {"\u00e7a\u011flar", false, "\u00e7"}};
    // The full card shows the last word if it consists of digits, and otherwise the first letter;
    // "2b" does not count as a number. The long digit string comes back whole, so it is handled as
    // text and not as an integer. The compact card takes the first letter even of "Player 2". A
    // letter of several bytes is kept in one piece, and an empty name gives a question mark.
    for (const auto& c : cases) EXPECT_EQ(PlayerCard::initial(c.name, c.compact), c.initial) << c.name;

    PlayerCard card;
    card.name_key = "UI_COMPUTER";
    card.suffix_key = "DIFF_HARD";
    card.refresh_texts();
    EXPECT_EQ(card.display_name(), TranslationService::tr("UI_COMPUTER") + " (" + TranslationService::tr("DIFF_HARD") + ")");
    card.set_player_name("Ayse");
    EXPECT_EQ(card.display_name(), "Ayse") << "an own name drops the suffix";
    card.set_group(2);
    EXPECT_EQ(card.group_text(), TranslationService::tr("GROUP_STRIPES"));
}

TEST_F(WidgetsTest, FullCardAtDesktopSize) {
    // 1920x1080: the panel is 88.56 high and the card 619.92 wide; a table ball is 37.9 px.
    const auto g = UILayout::compute({1920, 1080});
    // The figures further down are worked out from these two sizes, so the test stops here if the
    // layout gives others.
    ASSERT_NEAR(g.card_l.w, 619.92, 0.01);
    ASSERT_NEAR(g.ph, 88.56, 0.01);
    BallIcon::table_px() = 37.9;
    PlayerCard card;
    card.font = test::mono_font();
    card.set_size({float(g.card_l.w), float(g.card_l.h)});
    card.set_pocketed_balls({1, 2, 3});
    // The second argument turns the animation off, so the highlight is complete at once. Animated,
    // it would need steps of a tree, and this card is not in one.
    card.set_active(true, false);
    Canvas cv;
    card.draw_into(cv);
    const auto* name = find_text(cv, TranslationService::tr("UI_PLAYER_1"));
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(name->font_size, 26.0f);
    // For this text center.x holds the left end of the line, not its middle; the mirrored check
    // below relies on that too.
    EXPECT_NEAR(name->center.x, 70.85, 0.01) << "the text column";
    EXPECT_NEAR(name->center.y, 0.4 * 88.56, 0.01);
    // Half of the 37.9 px table ball, so pocketed balls are drawn as large as those on the table.
    EXPECT_NEAR(PlayerCard::icon_radius(88.56), 18.95, 1e-9);
    // The pocketed balls: centres 41.44 apart from the column's start + r, at 0.735 h.
    std::vector<float> xs;
    // Other parts of the card may record discs too, so the pocketed balls are picked out by their
    // radius.
    for (const auto* d : ops(cv, CanvasOp::DISC))
        if (std::fabs(d->radius - 18.95f) < 1e-3f) xs.push_back(d->center.x);
    ASSERT_EQ(xs.size(), 3u);
    EXPECT_NEAR(xs[0], 70.85 + 18.95, 0.01);
    // Balls 37.9 px wide at this spacing leave a gap of 3.54 px.
    EXPECT_NEAR(xs[1] - xs[0], 41.44, 0.01);
    // The badge on the name's line; the active underline in gold.
    EXPECT_NE(find_text(cv, TranslationService::tr("GROUP_OPEN")), nullptr);
    bool gold_bar = false;
    // The underline is looked for among all rectangles, so the test does not depend on where it
    // comes in the drawing order.
    for (const auto* r : ops(cv, CanvasOp::RECT)) gold_bar |= same(r->color, UITheme::with_alpha(UITheme::GOLD, 0.95));
    EXPECT_TRUE(gold_bar);

    // Mirrored: the name is right-aligned at the column's end.
    card.mirrored = true;
    // A canvas keeps what was recorded before, so a second drawing needs a fresh one; otherwise
    // the search would find the unmirrored name first.
    Canvas m;
    card.draw_into(m);
    const auto* mname = find_text(m, TranslationService::tr("UI_PLAYER_1"));
    ASSERT_NE(mname, nullptr);
    const double nw = card.font->width(TranslationService::tr("UI_PLAYER_1"), 26);
    // Left end plus text width is the right end: 619.92 - 70.85 = 549.07, the unmirrored margin
    // measured from the other side.
    EXPECT_NEAR(mname->center.x + nw, 619.92 - 70.85, 0.01);
}

TEST_F(WidgetsTest, CardPillsPopsAndHighlight) {
    // The card is a child of the tree here because tree.step is what moves its dots, pops and
    // highlight forward.
    auto* card = tree.root()->add_child(std::make_unique<PlayerCard>("PlayerCard2"));
    card->font = test::mono_font();
    card->set_size({400, 100});
    EXPECT_TRUE(card->is_in_group("ball_icon_users"));
    EXPECT_FALSE(card->is_processing()) << "idle cards do no per-frame work";

    card->set_ball_in_hand(true);
    Canvas a;
    card->draw_into(a);
    EXPECT_NE(find_text(a, TranslationService::tr("UI_BALL_IN_HAND")), nullptr);
    card->set_thinking(true);
    EXPECT_TRUE(card->is_processing());
    Canvas b;
    card->draw_into(b);
    EXPECT_EQ(find_text(b, TranslationService::tr("UI_BALL_IN_HAND")), nullptr) << "thinking hides ball in hand";
    std::string base = TranslationService::tr("UI_THINKING");
    // A translation may already end in three full stops or in the single ellipsis character.
    // Either is cut off, leaving the bare word to which the card adds its own count of dots. The
    // sizes are in bytes, which suits the ellipsis as UTF-8.
    for (std::string_view tail : {"...", "\u2026"})
        if (base.ends_with(tail)) base.resize(base.size() - tail.size());
    EXPECT_NE(find_text(b, base + "."), nullptr);
    // 0.45 s passes the 0.4 s mark once, so one dot has become two.
    tree.step(0.45);
    Canvas c;
    card->draw_into(c);
    EXPECT_NE(find_text(c, base + ".."), nullptr) << "a dot more every 0.4 s";
    // Thinking alone keeps the card processing, so it has to end before the idle check further
    // down can hold.
    card->set_thinking(false);

    // A synced ball pops in over 0.35 s, overshooting to 1.1; one synced away goes at once.
    card->sync_pocketed({5});
    // An age of 0 or more means the pop is running; a negative age means the ball has none.
    EXPECT_EQ(card->pop_age(5), 0.0);
    // The argument is the fraction of the pop that has passed. The curve peaks near 0.5767 and
    // comes back to exactly full size at 1.
    EXPECT_NEAR(PlayerCard::ease_out_back(0.5767), 1.1, 0.001);
    EXPECT_NEAR(PlayerCard::ease_out_back(1.0), 1.0, 1e-12);
    tree.step(0.2);
    EXPECT_NEAR(card->pop_age(5), 0.2, 1e-9);
    // The age would now be 0.4 s, past the 0.35 s limit, so the pop ends.
    tree.step(0.2);
    EXPECT_LT(card->pop_age(5), 0.0) << "arrived";
    tree.step(0.01);
    EXPECT_FALSE(card->is_processing());
    // The synced list replaces the old one instead of adding to it: 5 disappears while 6 and 7
    // come in.
    card->sync_pocketed({6, 7});
    EXPECT_EQ(card->balls, (std::vector<int>{6, 7}));
    EXPECT_LT(card->pop_age(5), 0.0);

    // The highlight moves over 0.25 s with a sine ease-out; without animation it jumps.
    card->set_active(true);
    tree.step(0.125);
    // Half of the 0.25 s has passed, and the sine of a quarter of pi puts the highlight at 0.707,
    // well over halfway.
    EXPECT_NEAR(card->active_amount, std::sin(0.5 * 3.14159265358979 / 2), 1e-6);
    // 0.325 s in total goes beyond the duration; the amount stops at exactly 1 and does not
    // overshoot.
    tree.step(0.2);
    EXPECT_EQ(card->active_amount, 1.0);
    card->set_active(false, false);
    EXPECT_EQ(card->active_amount, 0.0);
}

TEST_F(WidgetsTest, CompactCard) {
    PlayerCard card;
    card.font = test::mono_font();
    card.compact_profile = true;
    card.name_key = "UI_PLAYER_2";
    card.refresh_texts();
    card.set_size({189.12f, 120});
    card.carom_score = 3;
    card.carom_target = 10;
    Canvas cv;
    card.draw_into(cv);
    EXPECT_NE(find_text(cv, "P"), nullptr);
    EXPECT_NE(find_text(cv, "3 / 10"), nullptr);
    // The first box is the card's background, drawn before the other boxes.
    const auto boxes = ops(cv, CanvasOp::BOX);
    ASSERT_FALSE(boxes.empty());
    EXPECT_TRUE(same(boxes[0]->box.fill, UITheme::NAVY));
    EXPECT_EQ(boxes[0]->box.corner_radius, 16);
    EXPECT_TRUE(same(boxes[0]->box.border, UITheme::NAVY_LIGHT));
    // The carom fields are still set, yet the snooker score appears once it has a value.
    card.snooker_score = 12;
    Canvas s;
    card.draw_into(s);
    EXPECT_NE(find_text(s, "12"), nullptr);
    // A card only 3 px wide records nothing, not even its background.
    card.set_size({3, 120});
    Canvas none;
    card.draw_into(none);
    EXPECT_TRUE(none.empty());
}

TEST_F(WidgetsTest, TimerRing) {
    EXPECT_TRUE(same(TimerRing::ring_color(5.01), UITheme::GOLD));
    // Exactly 5 s already belongs to the warning range; gold needs more than that.
    EXPECT_TRUE(same(TimerRing::ring_color(5.0), UITheme::WARN));
    EXPECT_TRUE(same(TimerRing::ring_color(0.0), UITheme::DANGER));
    // Seconds are rounded up, so a 0 appears only when no time is left. The cap of 99 keeps the
    // number to two digits.
    EXPECT_EQ(TimerRing::shown_second(4.01), 5);
    EXPECT_EQ(TimerRing::shown_second(5.0), 5);
    EXPECT_EQ(TimerRing::shown_second(150.0), 99);

    // 1920x1080: the ring is 69.08 px with a 7.6 px stroke and 29 px digits.
    TimerRing ring;
    ring.font = test::mono_font();
    ring.set_size({69.08f, 69.08f});
    // The arguments are the time left, the limit and whether the clock is running.
    ring.set_time_left(15.0, 30.0, true);
    Canvas cv;
    ring.draw_into(cv);
    const auto arcs = ops(cv, CanvasOp::ARC);
    ASSERT_EQ(arcs.size(), 2u) << "track and arc";
    EXPECT_NEAR(arcs[1]->width, 7.6, 0.01);
    EXPECT_NEAR(arcs[0]->width, 0.8 * 7.6, 0.01);
    // 15 of 30 s is half of the full turn, so the arc spans pi.
    EXPECT_NEAR(arcs[1]->end_angle - arcs[1]->start_angle, 3.14159265, 1e-4) << "half the time: half the circle";
    EXPECT_NEAR(arcs[1]->start_angle, -3.14159265 / 2, 1e-5) << "from the top";
    EXPECT_EQ(arcs[1]->segments, 48);
    ASSERT_NE(find_text(cv, "15"), nullptr);
    EXPECT_EQ(find_text(cv, "15")->font_size, 29.0f);
    EXPECT_TRUE(same(find_text(cv, "15")->color, UITheme::CREAM));

    // Stopped: dimmed and no pulse; a zero limit draws no arc.
    ring.set_time_left(3.0, 0.0, false);
    Canvas st;
    ring.draw_into(st);
    // With a limit of 0 both arcs are still recorded, the second dimmed to 0.45.
    EXPECT_EQ(ops(st, CanvasOp::ARC).size(), 2u);
    EXPECT_NEAR(ops(st, CanvasOp::ARC)[1]->color.a, 0.45, 1e-6);
    ring.set_time_left(0.0, 30.0, true);
    Canvas empty_arc;
    ring.draw_into(empty_arc);
    // With no time left only the track remains, even though the limit is 30 s.
    EXPECT_EQ(ops(empty_arc, CanvasOp::ARC).size(), 1u);
    EXPECT_TRUE(same(find_text(empty_arc, "0")->color, UITheme::DANGER));

    // Redraws only when the shown second, the running flag or the limit changed, or within 5 s.
    ring.set_time_left(20.0, 30.0, true);
    // recorded() clears the pending redraw, so the next check reflects only the call made after
    // it.
    ring.recorded();
    // The shown second goes from 20 to 19, which queues a redraw.
    ring.set_time_left(18.9, 30.0, true);
    EXPECT_TRUE(ring.is_redraw_queued());
    ring.recorded();
    // 18.9 and 18.5 both show 19, and neither the limit nor the running flag has changed, so
    // nothing is queued.
    ring.set_time_left(18.5, 30.0, true);
    EXPECT_FALSE(ring.is_redraw_queued());
    ring.set_time_left(4.9, 30.0, true);
    ring.recorded();
    // 4.9 and 4.8 both show 5, but inside the last 5 s each change of time redraws, because the
    // ring pulses there.
    ring.set_time_left(4.8, 30.0, true);
    EXPECT_TRUE(ring.is_redraw_queued());
}

TEST_F(WidgetsTest, CameraButton) {
    Gui gui(tree, {800, 600});
    auto* b = tree.root()->add_child(std::make_unique<CameraButton>());
    b->set_rect(Rect2(100, 100, 78.26f, 78.26f));
    int pressed = 0;
    b->pressed.connect([&] { ++pressed; });
    // The tooltip names the view a press would switch to, not the current one; the button starts
    // in the top view.
    EXPECT_EQ(b->tooltip_key(), "UI_CAM_TO_TILT");
    Canvas top;
    b->draw_into(top);
    EXPECT_EQ(ops(top, CanvasOp::POLYGON).size(), 2u) << "the trapezoid, shadow and icon";
    EXPECT_EQ(ops(top, CanvasOp::POLYGON)[0]->points.size(), 4u);
    EXPECT_EQ(ops(top, CanvasOp::TEXTURE).size(), 1u) << "the glow";
    // The glow reaches beyond the button: 78.26 x 1.9 is about 148.7 px across.
    EXPECT_NEAR(ops(top, CanvasOp::TEXTURE)[0]->rect.size.x, 78.26 * 1.9, 0.01);
    b->set_view(GC::CAMERA_TILTED);
    EXPECT_EQ(b->tooltip_key(), "UI_CAM_TO_TOP");
    EXPECT_EQ(b->tooltip_text(), "UI_CAM_TO_TOP");
    Canvas tilted;
    b->draw_into(tilted);
    EXPECT_TRUE(ops(tilted, CanvasOp::POLYGON).empty());
    EXPECT_EQ(ops(tilted, CanvasOp::POLYLINE).size(), 2u) << "the framed table";

    // The point lies inside the button, which covers 100 to 178.26 on both axes.
    tree.push_input(mouse(130, 130, true));
    EXPECT_EQ(pressed, 1) << "acts on the press";
    tree.push_input(mouse(130, 130, false));
    EXPECT_EQ(pressed, 1);
    EXPECT_NEAR(b->glow_alpha(), 0.55 * 0.85, 1e-9) << "hovered";
    // The release did not end the hover; only a pointer movement off the button does, and the glow
    // falls from 0.4675 to 0.2475.
    MouseMotionEvent away;
    away.position = {500, 500};
    tree.push_input(away);
    EXPECT_FALSE(b->hover());
    EXPECT_NEAR(b->glow_alpha(), 0.55 * 0.45, 1e-9);
}

TEST_F(WidgetsTest, ChalkButtonLevelsAndPresses) {
    // At half chalk the worn picture is stronger than in a plain cross-fade. Stacked, 0.75 and 0.5
    // cover 1 - 0.25 x 0.5 = 0.875 of what lies behind; 0.5 and 0.5 would cover only 0.75 and let
    // the button show through more.
    const auto [worn, fresh] = ChalkButton::icon_alphas(0.5);
    EXPECT_DOUBLE_EQ(worn, 0.75);
    EXPECT_DOUBLE_EQ(fresh, 0.5);
    EXPECT_EQ(ChalkButton::icon_alphas(1.0), std::make_pair(0.0, 1.0));
    // A level below 0 is treated as 0.
    EXPECT_EQ(ChalkButton::icon_alphas(-2.0), std::make_pair(1.0, 0.0));

    Gui gui(tree, {800, 600});
    auto* b = tree.root()->add_child(std::make_unique<ChalkButton>());
    b->set_rect(Rect2(100, 100, 92.07f, 92.07f));
    int pressed = 0;
    b->pressed.connect([&] { ++pressed; });

    // The arguments are the chalk level, whether the player may use the button, and whether
    // chalking is under way.
    b->set_state(0.25, true, false);
    EXPECT_FALSE(b->is_low());
    EXPECT_FALSE(b->is_processing()) << "no blink at exactly 0.25";
    b->set_state(0.249, true, false);
    EXPECT_TRUE(b->is_low());
    EXPECT_TRUE(b->is_processing());
    tree.step(0.6);
    EXPECT_NEAR(b->blink_amount(), 1.0, 1e-9) << "half a 1.2 s period";
    // The blink at its peak multiplies the normal brightness of 1.16 by 1.45, about 1.68.
    EXPECT_NEAR(b->icon_brightness(), 1.16 * 1.45, 1e-9);
    EXPECT_TRUE(same(b->glow_color(), GC::CHALK_BLINK_HALO_COLOR));
    Canvas low;
    b->draw_into(low);
    ASSERT_NE(find_text(low, TranslationService::tr("UI_CHALK_LOW")), nullptr);
    EXPECT_NEAR(find_text(low, TranslationService::tr("UI_CHALK_LOW"))->color.a, 0.95, 1e-6);

    // The computer's turn: half opacity, no blink, a faint hint, presses ignored.
    b->set_state(0.1, false, false);
    EXPECT_EQ(b->blink_amount(), 0.0);
    EXPECT_EQ(b->base_alpha(), 0.5);
    Canvas ai;
    b->draw_into(ai);
    EXPECT_NEAR(find_text(ai, TranslationService::tr("UI_CHALK_LOW"))->color.a, 0.45, 1e-6);
    tree.push_input(mouse(140, 140, true));
    EXPECT_EQ(pressed, 0);
    // Chalking: 0.5 x 0.7, and the glow scaled by both.
    b->set_state(1.0, false, true);
    EXPECT_NEAR(b->base_alpha(), 0.35, 1e-12);
    EXPECT_NEAR(b->glow_alpha(), 0.55 * 0.5 * 0.7, 1e-12);
    EXPECT_TRUE(same(b->glow_color(), GC::CHALK_GLOW_COLOR));
    EXPECT_FALSE(b->is_processing());
    // A level change of 0.001 is stored without a redraw.
    b->set_state(1.0, true, false);
    b->recorded();
    b->set_state(0.999, true, false);
    // The level is kept exactly even when no redraw follows, so small changes are not lost.
    EXPECT_EQ(b->level, 0.999);
    EXPECT_FALSE(b->is_redraw_queued());
    // 0.99 is 0.009 from the stored level and 0.01 from the one last drawn, which is enough to
    // redraw.
    b->set_state(0.99, true, false);
    EXPECT_TRUE(b->is_redraw_queued());

    // A mouse press and the touch the emulation makes of it act once; a real touch acts.
    tree.step(0.016);
    tree.push_input(mouse(140, 140, true));
    // No step comes between this touch and the mouse press at the same point, so the two count as
    // one press.
    tree.push_input(touch(140, 140, true));
    EXPECT_EQ(pressed, 1);
    tree.push_input(touch(140, 140, false));
    tree.push_input(mouse(140, 140, false));
    tree.step(0.016);
    // This touch comes after a step and without a mouse press beside it, so it counts by itself.
    tree.push_input(touch(150, 150, true));
    EXPECT_EQ(pressed, 2);
    // Empty: no glow at all.
    b->set_state(0.0, true, false);
    EXPECT_EQ(b->glow_alpha(), 0.0);
}

// The generated cube pictures: half chalk draws the worn one at 0.75 under the
// fresh one at 0.5, 0.92 of the button, brightened; after two shadow passes.
TEST_F(WidgetsTest, ChalkButtonShowsItsPictures) {
    Gui gui(tree, {800, 600});
    auto* b = tree.root()->add_child(std::make_unique<ChalkButton>());
    b->set_rect(Rect2(100, 100, 92.07f, 92.07f));
    b->set_state(0.5, true, false);
    Canvas cv;
    b->draw_into(cv);
    std::vector<const CanvasCommand*> pics;
    // The glow is recorded as a texture too; it is left out by its identity so that only the cube
    // pictures remain.
    for (const auto& k : cv.commands())
        if (k.op == CanvasOp::TEXTURE && k.texture != ChalkButton::glow_texture()) pics.push_back(&k);
    ASSERT_EQ(pics.size(), 6u) << "shadow, shadow, picture; worn and fresh each";
    // The four shadow passes are recorded before both pictures, so the worn picture is fifth and
    // the fresh one last, on top.
    const CanvasCommand& worn = *pics[4];
    const CanvasCommand& fresh = *pics[5];
    ASSERT_TRUE(worn.texture && fresh.texture);
    EXPECT_NE(worn.texture, fresh.texture);
    EXPECT_EQ(fresh.texture->width(), 256);
    // The picture is about 84.7 px wide, which leaves an even margin of 3.68 px on each side.
    const float ic = 92.07f * 0.92f;
    for (const CanvasCommand* k : {&worn, &fresh}) {
        EXPECT_NEAR(k->rect.pos.x, (92.07f - ic) / 2, 1e-3);
        EXPECT_NEAR(k->rect.size.x, ic, 1e-3);
        EXPECT_NEAR(k->color.r, 1.16, 1e-5);
    }
    EXPECT_NEAR(worn.color.a, 0.75, 1e-6);
    EXPECT_NEAR(fresh.color.a, 0.5, 1e-6);
    EXPECT_EQ(pics[0]->color.r, 0.0f) << "the shadow is tinted black";
    // The shadow fades along with its picture: the worn one at 0.75 gets 0.2 x 0.75 = 0.15.
    EXPECT_NEAR(pics[0]->color.a, 0.2 * 0.75, 1e-6);
}

TEST_F(WidgetsTest, HandGeometryAndHotspots) {
    // The hand is 3.2 ball radii wide but at least 56 px: radius 10 would give 32 and is raised,
    // while radius 25 gives 80.
    EXPECT_EQ(HandGeometry::hand_size(10), 56.0);
    EXPECT_EQ(HandGeometry::hand_size(25), 80.0);
    // A 100 px hand (ball radius 31.25) over a ball at (500, 400).
    const Rect2 r = HandGeometry::hand_rect({500, 400}, 31.25);
    // The palm point is 0.4946 of the width from the left edge, so 480.54 + 49.46 puts it at x
    // 530, 30 px right of the ball's centre.
    EXPECT_NEAR(r.pos.x, 480.54, 1e-3);
    EXPECT_NEAR(r.pos.y, 397.9, 1e-3);
    EXPECT_NEAR(r.size.x, 100.0, 1e-4);
    // Pulsing grows the hand about the palm point.
    const Rect2 big = HandGeometry::hand_rect({500, 400}, 31.25, HandGeometry::Pose::OPEN, 1.06);
    // The width is now 106 px and the left edge has moved out to 477.57, while the palm point
    // stays at 530.
    EXPECT_NEAR(big.pos.x + 0.4946 * big.size.x, 530.0, 1e-3);
    EXPECT_NEAR(HandGeometry::pulse_alpha(0.0), 0.7, 1e-12);
    // The time is in seconds and a cycle lasts 1 / 0.9 s, so this is a quarter of the way through,
    // where the opacity is full.
    EXPECT_NEAR(HandGeometry::pulse_alpha(0.25 / 0.9), 1.0, 1e-12);
    EXPECT_NEAR(HandGeometry::pulse_scale(0.75 / 0.9), 1.0, 1e-12);
    // The hint on the desktop at 1920x1080: 21 px, centred at y 275.62.
    EXPECT_EQ(HandGeometry::hint_font_px({1920, 1080}, false), 21);
    const Rect2 h = HandGeometry::hint_rect(Rect2(57.6f, 151.2f, 1804.8f, 777.6f), {1920, 1080}, false);
    // The centre is 124.42 px below the top of the given area, 0.16 of its height of 777.6.
    EXPECT_NEAR(h.pos.y + h.size.y / 2, 275.62, 0.01);
    EXPECT_NEAR(h.size.y, 1.75 * 21, 1e-4);

    // Each pose falls back separately, so one valid hotspot is kept when the other is absent or
    // malformed. A hotspot with one bad coordinate is dropped as a whole: the 0.2 beside "a" is
    // not used.
    struct Case {
        const char* json;
        glm::dvec2 open, grab;
    } cases[] = {
        {R"({"poses":{"hand_open":{"hotspot":{"x":0.5,"y":0.25}}}})", {0.5, 0.25}, HandGeometry::FALLBACK_GRAB},
        {R"({"poses":{"hand_grab":{"hotspot":{"x":0.1,"y":0.2}},"hand_open":{}}})", HandGeometry::FALLBACK_OPEN, {0.1, 0.2}},
        {R"({"poses":{"hand_open":{"hotspot":{"x":"a","y":0.2}}, "hand_grab": 3}})", HandGeometry::FALLBACK_OPEN, HandGeometry::FALLBACK_GRAB},
        {R"({"nothing":1})", HandGeometry::FALLBACK_OPEN, HandGeometry::FALLBACK_GRAB},
        {"not json", HandGeometry::FALLBACK_OPEN, HandGeometry::FALLBACK_GRAB},
        {"[1,2]", HandGeometry::FALLBACK_OPEN, HandGeometry::FALLBACK_GRAB},
    };
    for (const auto& c : cases) {
        // Neither vector is given a value here, so the function has to write both even when the
        // text cannot be parsed.
        glm::dvec2 o, g;
        HandGeometry::hotspots_from_json(c.json, o, g);
        EXPECT_EQ(o, c.open) << c.json;
        EXPECT_EQ(g, c.grab) << c.json;
    }
}

}  // namespace
}  // namespace velk
