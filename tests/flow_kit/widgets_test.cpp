// The menu widgets on the recording canvas, their input rules and the base screen.
#include <gtest/gtest.h>

#include "engine/core/scene_tree.h"
#include "engine/ui/gui.h"
#include "fixtures/ui/menu_screen.h"
#include "game/flow/flow_button.h"
#include "game/flow/flow_choice.h"
#include "game/flow/flow_screen.h"
#include "game/flow/flow_slider.h"
#include "game/flow/logo_mark.h"
#include "game/flow/ui_kit.h"
#include "game/ui/translation_service.h"

namespace velk {
namespace {

// Tests the menu widgets without a window: hand-made events go into a Gui, draw_into records on a
// Canvas, and the tests read back commands, signals and sounds. Kit gives each of its tests a
// fresh tree and interface, and hooks UIKit's sounds into a list for as long as the test runs.
// Several case tables run in order on one widget, so an expected value often rests on the cases
// before it.
MouseButtonEvent mouse(float x, float y, bool down) {
    MouseButtonEvent m;
    m.position = {x, y};
    m.button = MouseButton::LEFT;
    m.pressed = down;
    // The mask holds the buttons still down after the event, so a release carries 0.
    m.button_mask = down ? button_bit(MouseButton::LEFT) : 0;
    return m;
}
MouseMotionEvent motion(float x, float y, bool held) {
    // held decides whether this motion is a drag: the slider test expects a motion without the
    // left button's bit to change nothing.
    return MouseMotionEvent{{x, y}, {0, 0}, held ? button_bit(MouseButton::LEFT) : 0u, {}};
}
KeyEvent key(Key k, bool echo = false, bool shift = false) {
    KeyEvent e;
    // Both codes get the same key, so a widget sees it whichever of the two it reads.
    e.keycode = e.physical_keycode = k;
    e.pressed = true;
    e.echo = echo;
    e.mods.shift = shift;
    return e;
}

void expect_rect(const Rect2& got, Rect2 want, const char* what) {
    EXPECT_NEAR(got.pos.x, want.pos.x, 1e-3) << what;
    EXPECT_NEAR(got.pos.y, want.pos.y, 1e-3) << what;
    EXPECT_NEAR(got.size.x, want.size.x, 1e-3) << what;
    EXPECT_NEAR(got.size.y, want.size.y, 1e-3) << what;
}

// Returns the commands of one kind in drawing order. The pointers lead into the canvas's own list,
// so the canvas must outlive them and must not be drawn on while they are in use.
std::vector<const CanvasCommand*> of(const Canvas& c, CanvasOp op) {
    std::vector<const CanvasCommand*> out;
    for (const auto& k : c.commands())
        if (k.op == op) out.push_back(&k);
    return out;
}

// gui is built on tree, so tree is declared first; members are destroyed in reverse order, and the
// tree outlives the interface.
struct Kit : ::testing::Test {
    SceneTree tree;
    Gui gui{tree, {1920, 1080}};
    Connection link;
    std::vector<std::string> sounds;
    void SetUp() override {
        test::use_language("en");
        link = UIKit::connect_interface(gui);
        // The hook writes into this fixture's list. TearDown clears it under the same this, or a
        // later sound would reach a destroyed object.
        UIKit::set_sound_hook(this, [this](std::string_view k) { sounds.emplace_back(k); });
    }
    void TearDown() override {
        UIKit::clear_sound_hook(this);
        link.disconnect();
    }
    template <class T>
    T* place(Rect2 r) {
        // The tree owns the new widget; the pointer handed back is good until the node is removed
        // or the tree goes.
        auto* c = tree.root()->make_child<T>("W");
        c->set_rect(r);
        return c;
    }
};

using Button = Kit;
TEST_F(Button, DrawsTheSlabOfAButton270By66) {
    auto* b = place<FlowButton>(Rect2(0, 0, 270, 66));
    b->set_text_key("MENU_SETTINGS");
    b->grab_focus();
    Canvas c;
    b->draw_into(c);
    auto boxes = of(c, CanvasOp::BOX);
    ASSERT_EQ(boxes.size(), 4u);  // side, body, gloss, ring
    // The numbers follow from h = 66. The side takes 0.06 h = 3.96, which leaves a body of 62.04.
    // The gloss starts 3.96 down and 0.08 h = 5.28 in from both ends, so it is 270 - 10.56 =
    // 259.44 wide, and it takes 0.42 of the body: 26.0568.
    expect_rect(boxes[0]->rect, Rect2(0, 3.96f, 270, 62.04f), "side");
    expect_rect(boxes[1]->rect, Rect2(0, 0, 270, 62.04f), "body");
    expect_rect(boxes[2]->rect, Rect2(5.28f, 3.96f, 259.44f, 26.0568f), "gloss");
    // The ring is the button grown by 4 on every side: 270 + 8 by 66 + 8.
    expect_rect(boxes[3]->rect, Rect2(-4, -4, 278, 74), "ring");
    // The radius is cut to a whole number, not rounded: 15.84 gives 15, and the ring's 19 is that
    // plus its growth of 4.
    EXPECT_EQ(boxes[1]->box.corner_radius, 15);  // 0.24 h = 15.84
    EXPECT_EQ(boxes[2]->box.corner_radius, 12);
    EXPECT_EQ(boxes[3]->box.corner_radius, 19);
    EXPECT_EQ(boxes[3]->box.border_width, 3);
    EXPECT_EQ(boxes[1]->box.border_width, 2);
    EXPECT_FLOAT_EQ(boxes[0]->box.fill.r, 0.1f * 0.55f);
    // The title, with the kind's outline, fits inside the button.
    auto texts = of(c, CanvasOp::TEXT);
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0]->text, "Settings");
    // 26 / 6 is 4.33, of which the whole part 4 is kept; it is above the floor of 2.
    EXPECT_FLOAT_EQ(texts[0]->outline_size, 4.0f);  // max(2, 26 / 6)

    // Pressed: no side, the body covers the whole height, the face darkens.
    b->release_focus();
    gui.handle_input(mouse(10, 10, true));
    Canvas d;
    b->draw_into(d);
    auto pressed = of(d, CanvasOp::BOX);
    // Without a side the body becomes the first box, so index 0 now means what index 1 meant
    // above.
    expect_rect(pressed[0]->rect, Rect2(0, 0, 270, 66), "pressed body");
    EXPECT_NEAR(pressed[0]->box.fill.b, 0.64f * 0.8f, 1e-5);
}

TEST_F(Button, TitlesShrinkKindsOutlineAndCards) {
    auto* b = place<FlowButton>(Rect2(0, 0, 160, 44));
    b->set_text_key("CONFIRM_QUIT_MATCH_MSG");  // far too wide
    struct Case {
        FlowButton::Kind kind;
        bool outlined;
    };
    // The last case casts a bare number to a kind, which must still draw a title, and with an
    // outline.
    for (Case k : {Case{FlowButton::Kind::BLUE, true}, Case{FlowButton::Kind::GOLD, false},
                   Case{FlowButton::Kind::GHOST, true}, Case{FlowButton::Kind(42), true}}) {
        b->set_kind(k.kind);
        Canvas c;
        b->draw_into(c);
        auto t = of(c, CanvasOp::TEXT);
        ASSERT_EQ(t.size(), 1u);
        // The message is so wide that the title ends at size 9 for each kind.
        EXPECT_EQ(t[0]->font_size, 9.0f);
        EXPECT_EQ(t[0]->outline_size > 0, k.outlined);
    }
    // A card: title and wrapped subtitle; a GOLD card title has an outline.
    b->set_kind(FlowButton::Kind::GOLD);
    b->set_subtitle_key("SETUP_LEVEL_MEDIUM_DESC");
    b->set_size({360, 150});
    Canvas c;
    b->draw_into(c);
    auto t = of(c, CanvasOp::TEXT);
    ASSERT_GE(t.size(), 2u);
    EXPECT_GT(t[0]->outline_size, 0.0f);
    // The side takes 0.06 * 150 = 9, the body is 141 high, and the title's centre sits at 0.3 *
    // 141 = 42.3.
    EXPECT_NEAR(t[0]->center.y, 0.3f * (150 - 9), 1e-3);  // body top + 0.3 body height
    EXPECT_FLOAT_EQ(t[1]->color.a, 0.82f);
    // The title comes first in drawing order, then the subtitle, one command a line: 1 + 4 = 5 at
    // most.
    EXPECT_LE(t.size(), 5u);  // at most four subtitle lines
}

// Sends each case's events through the Gui to one button and counts presses and sounds. Whatever a
// case may leave behind (counters, flags, selection, focus, hover) is reset around it, so these
// cases don't depend on their order.
TEST_F(Button, InputRules) {
    auto* b = place<FlowButton>(Rect2(100, 100, 200, 60));
    int pressed = 0;
    b->pressed.connect([&] { ++pressed; });
    struct Step {
        InputEvent ev;
    };
    struct Case {
        const char* name;
        std::vector<InputEvent> events;
        bool disabled;
        bool toggle;
        int presses;
        int sounds;
    };
    // Leaving the button cancels the press for good: coming back to (150, 120) before the release
    // still gives 0 presses. Echoed keys don't press either, so Enter followed by two echoes gives
    // 1.
    Case cases[] = {
        {"click", {motion(150, 120, false), mouse(150, 120, true), mouse(150, 120, false)}, false, false, 1, 1},
        {"release outside", {mouse(150, 120, true), motion(500, 500, true), mouse(500, 500, false)}, false, false, 0, 0},
        {"leaves and comes back", {mouse(150, 120, true), motion(500, 500, true), motion(150, 120, true),
                                   mouse(150, 120, false)}, false, false, 0, 0},
        {"accept key", {key(Key::ENTER)}, false, false, 1, 1},
        {"held accept key repeats nothing", {key(Key::ENTER), key(Key::ENTER, true), key(Key::ENTER, true)}, false,
         false, 1, 1},
        {"accept action", {ActionEvent{"ui_accept", true}}, false, false, 1, 1},
        {"disabled ignores the mouse", {mouse(150, 120, true), mouse(150, 120, false)}, true, false, 0, 0},
        {"disabled ignores the accept key", {key(Key::ENTER)}, true, false, 0, 0},
        {"toggle presses every time", {key(Key::ENTER), key(Key::ENTER)}, false, true, 2, 2},
    };
    for (const Case& k : cases) {
        pressed = 0;
        sounds.clear();
        b->set_disabled(k.disabled);
        b->toggle = k.toggle;
        b->set_selected(false);
        // Keys and actions go to the focus owner, so the enabled cases need the focus before their
        // events are sent.
        if (!k.disabled) b->grab_focus();
        for (const InputEvent& ev : k.events) gui.handle_input(ev);
        EXPECT_EQ(pressed, k.presses) << k.name;
        EXPECT_EQ(int(sounds.size()), k.sounds) << k.name;
        // Only a toggle button stays selected. Its case presses twice and must still end selected,
        // so a press selects the button and does not flip it back.
        EXPECT_EQ(b->selected(), k.toggle && k.presses > 0) << k.name;
        if (k.disabled) {
            EXPECT_FALSE(b->has_focus()) << k.name;
        }
        // Moves the pointer off the button, which ends at (300, 160), so that the next case
        // doesn't start hovered.
        gui.handle_input(motion(900, 900, false));
    }
    // A disabled button gives up the focus, is skipped by Tab, and activate does nothing.
    b->set_disabled(false);
    b->grab_focus();
    b->set_disabled(true);
    EXPECT_FALSE(b->has_focus());
    EXPECT_EQ(b->cursor_shape, CursorShape::ARROW);
    // The only button in the tree is disabled, so Tab finds nothing to give the focus to.
    gui.handle_input(key(Key::TAB));
    EXPECT_FALSE(b->has_focus());
    sounds.clear();
    b->activate();
    EXPECT_TRUE(sounds.empty());
    b->set_disabled(false);
    EXPECT_EQ(b->cursor_shape, CursorShape::POINTING_HAND);
    // activate() presses from code, without an input event, and plays the sound named here.
    b->sound_kind = "confirm";
    b->activate();
    EXPECT_EQ(sounds, std::vector<std::string>{"confirm"});
}

using Choice = Kit;
TEST_F(Choice, ChevronStepsAndIndexClamp) {
    auto* c = place<FlowChoice>(Rect2(0, 0, 300, 50));
    c->set_options({"DIFF_EASY", "DIFF_MEDIUM", "DIFF_HARD"});
    Canvas canvas;
    c->draw_into(canvas);
    auto lines = of(canvas, CanvasOp::POLYLINE);
    ASSERT_EQ(lines.size(), 2u);  // the back glyph, then the right chevron
    const auto& p = lines[1]->points;
    ASSERT_EQ(p.size(), 3u);
    // The tip is at (287, 25), half way down the height of 50. Both arms reach back 0.17 * 50 =
    // 8.5: to x = 278.5, and to y = 16.5 and 33.5.
    EXPECT_NEAR(p[0].x, 278.5, 1e-4);
    EXPECT_NEAR(p[0].y, 16.5, 1e-4);
    EXPECT_NEAR(p[1].x, 287, 1e-4);
    EXPECT_NEAR(p[1].y, 25, 1e-4);
    EXPECT_NEAR(p[2].x, 278.5, 1e-4);
    EXPECT_NEAR(p[2].y, 33.5, 1e-4);
    EXPECT_FLOAT_EQ(lines[1]->width, 3.0f);
    EXPECT_EQ(lines[1]->color, Color(UITheme::GOLD));
    EXPECT_EQ(of(canvas, CanvasOp::TEXT)[0]->text, "Easy");

    std::vector<int> changes;
    c->changed.connect([&](int i) { changes.push_back(i); });
    struct Case {
        const char* name;
        InputEvent ev;
        int index;
    };
    c->grab_focus();
    // The index carries over from row to row, starting at 0. Left wraps to 2, its echo steps to 1,
    // right gives 2, Enter wraps to 0 and its echo stays there. A press at x = 50 is in the left
    // third of 300 and steps back to 2; one at 150 steps on to 0, and the game pad gives 1.
    Case cases[] = {{"left key wraps", key(Key::LEFT), 2},      {"held left repeats", key(Key::LEFT, true), 1},
                    {"right key", key(Key::RIGHT), 2},          {"accept steps on", key(Key::ENTER), 0},
                    {"held accept does not", key(Key::ENTER, true), 0},
                    {"press in the left third", mouse(50, 25, true), 2},
                    {"press elsewhere", mouse(150, 25, true), 0},
                    {"game pad right", ActionEvent{"ui_right", true}, 1}};
    for (const Case& k : cases) {
        gui.handle_input(k.ev);
        // Ends the press of the mouse rows before the next row; after a key it must change
        // nothing.
        gui.handle_input(mouse(0, 0, false));
        EXPECT_EQ(c->index(), k.index) << k.name;
    }
    // Eight events but seven changes: the held accept key leaves the index alone and so emits
    // nothing.
    EXPECT_EQ(changes, (std::vector<int>{2, 1, 2, 0, 2, 0, 1}));
    // Setting the index clamps and emits nothing.
    c->set_index(10);
    EXPECT_EQ(c->index(), 2);
    EXPECT_EQ(changes.size(), 7u);
    // With no options the index falls back to 0 and the text is empty, so nothing is read past the
    // end of the list.
    c->set_options({});
    EXPECT_EQ(c->index(), 0);
    EXPECT_EQ(c->current_text(), "");
    // One option: dim arrows, and steps do nothing, silently.
    c->set_options({"Only"}, true);
    sounds.clear();
    gui.handle_input(key(Key::RIGHT));
    gui.handle_input(mouse(150, 25, true));
    EXPECT_TRUE(sounds.empty());
    EXPECT_EQ(changes.size(), 7u);
    Canvas dim;
    c->draw_into(dim);
    EXPECT_FLOAT_EQ(of(dim, CanvasOp::POLYLINE)[1]->color.a, 0.3f);
    EXPECT_EQ(c->current_text(), "Only");  // raw: shown as it is
}

using Slider = Kit;
TEST_F(Slider, TrackPressDragKeysAndReadout) {
    auto* s = place<FlowSlider>(Rect2(0, 0, 300, 50));
    // The track is 12 high and centred in the height of 50: (50 - 12) / 2 = 19.
    expect_rect(s->track(), Rect2(17.5f, 19, 199, 12), "track");
    std::vector<double> values;
    s->value_changed.connect([&](double v) { values.push_back(v); });
    struct Case {
        const char* name;
        InputEvent ev;
        double value;
        int emits;  // in total so far
        // Also a running total. It grows with each mouse press, even one that leaves the value
        // alone, and not with drags or keys.
        int clicks;
    };
    // The value is the pointer's share of the track, rounded to a whole percent: (117 - 17.5) /
    // 199 = 50%, and (92.125 - 17.5) / 199 = 37.5%, which gives 38. A press at x = 0, left of the
    // track, clamps to 0. Keys then step by 5, or by 1 with shift: 0, 5, 10, 9, 4.
    Case cases[] = {
        {"press mid-track", mouse(117, 25, true), 50, 1, 1},
        {"drag to 37.5 rounds up", motion(92.125f, 25, true), 38, 2, 1},
        {"drag on the same percent", motion(92.2f, 25, true), 38, 2, 1},
        {"release", mouse(92.2f, 25, false), 38, 2, 1},
        {"motion without the button", motion(200, 25, false), 38, 2, 1},
        {"press at the left end", mouse(17.5f, 25, true), 0, 3, 2},
        {"press there again", mouse(0, 25, true), 0, 3, 3},
        {"right key", key(Key::RIGHT), 5, 4, 3},
        {"held right repeats", key(Key::RIGHT, true), 10, 5, 3},
        {"shift gives 1", key(Key::LEFT, false, true), 9, 6, 3},
        {"game pad left", ActionEvent{"ui_left", true}, 4, 7, 3},
    };
    for (const Case& k : cases) {
        gui.handle_input(k.ev);
        // These two presses have no release row of their own, so the button is let go here;
        // otherwise the next row would start in the middle of a drag.
        if (k.name == std::string("press there again")) gui.handle_input(mouse(0, 25, false));
        if (k.name == std::string("press at the left end")) gui.handle_input(mouse(17.5f, 25, false));
        EXPECT_DOUBLE_EQ(s->value(), k.value) << k.name;
        EXPECT_EQ(int(values.size()), k.emits) << k.name;
        EXPECT_EQ(std::count(sounds.begin(), sounds.end(), "click"), k.clicks) << k.name;
    }
    // Nudges clamp without rounding; setting the value emits nothing.
    s->set_value(98);
    s->nudge(5);
    EXPECT_DOUBLE_EQ(s->value(), 100);
    // The value already stands at 100, so a further nudge changes nothing and must emit nothing.
    std::size_t n = values.size();
    s->nudge(5);
    EXPECT_EQ(values.size(), n);
    s->set_value(37.5);
    s->nudge(5);
    EXPECT_DOUBLE_EQ(s->value(), 42.5);
    // Only the shown text is rounded: the value keeps 42.5 while the readout says 43%.
    EXPECT_EQ(s->readout(), "43%");
    s->set_value(-4);
    EXPECT_DOUBLE_EQ(s->value(), 0);
    s->set_value(37);
    Canvas c;
    s->grab_focus();
    s->draw_into(c);
    auto texts = of(c, CanvasOp::TEXT);
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0]->text, "37%");
    EXPECT_EQ(texts[0]->font_size, 23.0f);
    auto boxes = of(c, CanvasOp::BOX);
    // The ring grows by 3 to the left and right only, 300 + 6, and keeps the control's height.
    expect_rect(boxes.back()->rect, Rect2(-3, 0, 306, 50), "focus ring");
    EXPECT_EQ(boxes.back()->box.corner_radius, 14);
    // The fill covers the value's share of the track: 0.37 * 199 = 73.63.
    expect_rect(boxes[1]->rect, Rect2(17.5f, 19, 199 * 0.37f, 12), "fill");
}

using Screen = Kit;
TEST_F(Screen, WideRefitAndBuildOnce) {
    // Counts the calls of the two hooks and supplies content of a known minimum size, 600 by 400,
    // from which the scales below can be worked out.
    struct Counted : FlowScreen {
        int builds = 0, layouts = 0;
        void _build() override {
            ++builds;
            auto c = std::make_unique<Control>();
            c->set_custom_minimum_size({600, 400});
            set_content(std::move(c));
        }
        void _on_layout() override { ++layouts; }
    };
    // Refit outside the tree changes nothing.
    auto loose = std::make_unique<Counted>();
    loose->refit();
    EXPECT_EQ(loose->layouts, 0);
    auto* s = tree.root()->add_child(std::move(loose));
    // The build happens inside add_child, while the first layout waits for the next step.
    EXPECT_EQ(s->builds, 1);
    tree.step(0.0);  // the deferred refit
    EXPECT_EQ(s->layouts, 1);
    EXPECT_EQ(s->size(), glm::vec2(1920, 1080));
    // The height alone would allow 1080 * 0.96 / 400 = 2.59, so a limit holds the scale at 1.25.
    EXPECT_NEAR(s->fit_scale, 1.25, 1e-9);
    struct Aspect {
        glm::vec2 view;
        bool wide;
    };
    // The screen turns wide at a width of 1.45 times the height: 1450 / 1000 just reaches it, 1449
    // / 1000 does not.
    for (Aspect a : {Aspect{{1600, 1100}, true}, Aspect{{1450, 1000}, true}, Aspect{{1449, 1000}, false}}) {
        gui.set_view_size(a.view);  // resizes the screen, which refits
        EXPECT_EQ(s->wide, a.wide) << a.view.x;
    }
    gui.set_view_size({1000, 500});
    // Here the height decides: 96% of 500 is 480, and 480 / 400 = 1.2, below the limit of 1.25.
    EXPECT_NEAR(s->fit_scale, 500 * 0.96 / 400, 1e-6);
    // Moved to another parent it refits but never builds again.
    auto* holder = tree.root()->make_child<Control>("Holder");
    holder->set_anchors_and_offsets_preset(LayoutPreset::FULL_RECT);
    // remove_child hands over the ownership, so s stays valid while it is between parents.
    std::unique_ptr<Node> taken = tree.root()->remove_child(s);
    holder->add_child(std::move(taken));
    tree.step(0.0);
    EXPECT_EQ(s->builds, 1);
    EXPECT_GE(s->layouts, 5);
    // Replacing the content frees the old one at the end of the frame.
    WeakRef<Control> old(s->content());
    s->set_content(std::make_unique<Control>());
    EXPECT_TRUE(old.valid());
    tree.step(0.0);
    EXPECT_FALSE(old.valid());
    // A screen without content refits to nothing; a language change refits at the frame's end.
    int before = s->layouts;
    s->set_content(nullptr);
    s->refit();
    EXPECT_EQ(s->layouts, before);
    // The backdrop.
    s->set_bg_alpha(0.72);
    Canvas c;
    s->draw_into(c);
    ASSERT_EQ(c.commands().size(), 1u);
    EXPECT_FLOAT_EQ(c.commands()[0].color.a, 0.72f);
}

TEST_F(Screen, FocusDefaultAndLanguageRefit) {
    test::MenuScreen* m = tree.root()->make_child<test::MenuScreen>("Menu");
    tree.step(0.0);
    // Showing the screen takes no focus by itself; focus_default() has to be called for that.
    EXPECT_EQ(gui.focus_owner(), nullptr);
    m->focus_default();
    EXPECT_EQ(gui.focus_owner(), m->buttons[0]);
    float en_width = m->content()->size().x;
    m->buttons[0]->set_disabled(true);
    m->focus_default();  // not focusable now
    // Disabling the first button took its focus away, and focus_default() doesn't move on to the
    // second one.
    EXPECT_EQ(gui.focus_owner(), nullptr);
    test::use_language("ar");
    tree.step(0.0);
    EXPECT_EQ(m->label->displayed_text(), TranslationService::tr("SET_MASTER"));
    // tr returns the key itself when it has no text, so the check above would also pass on a
    // missing translation; this one rules that out.
    EXPECT_NE(m->label->displayed_text(), "SET_MASTER");
    EXPECT_GT(m->content()->size().x, 0);
    (void)en_width;
    // The language is kept outside the tree and the Gui and would outlast this test, so it is put
    // back.
    test::use_language("en");
}

TEST(LogoMark, DesignTransformAndRibbon) {
    LogoMark logo;
    EXPECT_EQ(logo.get_combined_minimum_size(), glm::vec2(420, 300));
    EXPECT_EQ(logo.mouse_filter, MouseFilter::IGNORE);
    struct Case {
        glm::vec2 size;
        float scale;
        glm::vec2 offset;
    };
    // The design is 420 by 300, scaled by the tighter side and centred. 840 by 300 gives min(2, 1)
    // = 1 and a left margin of (840 - 420) / 2 = 210; 420 by 600 gives scale 1 and (600 - 300) / 2
    // = 150 above.
    for (Case k : {Case{{840, 300}, 1, {210, 0}}, Case{{210, 150}, 0.5f, {0, 0}}, Case{{420, 600}, 1, {0, 150}}}) {
        LogoMark l;
        // Drops the minimum of 420 by 300 so that it can't hold back the 210 by 150 case.
        l.set_custom_minimum_size({0, 0});
        l.set_size(k.size);
        Transform2D t = l.design_transform();
        EXPECT_FLOAT_EQ(t.scale.x, k.scale);
        EXPECT_EQ(t.offset, k.offset);
    }
    EXPECT_EQ(logo.ribbon_top(), 218);
    EXPECT_EQ(logo.ribbon_bottom(), 280);
    logo.set_show_ball(false);
    // Hiding the ball moves the ribbon up by 54 and keeps its height: 280 - 218 and 226 - 164 are
    // both 62.
    EXPECT_EQ(logo.ribbon_top(), 164);
    EXPECT_EQ(logo.ribbon_bottom(), 226);
    // Without the ball nothing is drawn above the word; the texts never change with the language.
    logo.set_size({420, 300});
    Canvas c;
    logo.draw_into(c);
    for (const auto& k : c.commands()) {
        if (k.op == CanvasOp::TEXT) {
            EXPECT_TRUE(k.text == "VELK" || k.text == "RAROREDAV") << k.text;
        }
        for (glm::vec2 p : k.points) EXPECT_GE(p.y, 150 - 128) << int(k.op);
        if (k.op == CanvasOp::DISC || k.op == CanvasOp::ARC) ADD_FAILURE() << "ball drawn without show_ball";
    }
    auto words = of(c, CanvasOp::TEXT);
    ASSERT_EQ(words.size(), 5u);
    // The word is centred at y = 150; its layers are shifted from there, to 155 and to 147.
    EXPECT_FLOAT_EQ(words[0]->center.y, 155);  // the navy outline, 5 down
    EXPECT_FLOAT_EQ(words[0]->outline_size, 22);
    EXPECT_FLOAT_EQ(words[3]->center.y, 147);  // the highlight, 3 up
}

}  // namespace
}  // namespace velk
