// Controls, containers and the interface's input dispatch, headless.
#include <gtest/gtest.h>

#include "engine/core/scene_tree.h"
#include "engine/ui/containers.h"
#include "engine/ui/gui.h"

namespace velk {
namespace {

// A control that records what reaches it.
class Probe : public Control {
public:
    explicit Probe(glm::vec2 min = {0, 0}) {
        set_custom_minimum_size(min);
    }
    std::vector<std::string> log;
    // When false, the probe still logs the event but leaves it unused, so a test can see where it
    // goes next.
    bool accept = true;
    // Counts calls of _draw, which lets a test tell a fresh recording from a reused one.
    int draws = 0;
    // Logging comes before accepting, so the log shows delivery whether or not the event was used.
    // Positions are cut to whole numbers to keep the expected strings simple.
    void _gui_input(const InputEvent& ev) override {
        if (auto* b = std::get_if<MouseButtonEvent>(&ev))
            log.push_back(std::string(b->pressed ? "press " : "release ") + std::to_string(int(b->position.x)) + "," +
                          std::to_string(int(b->position.y)));
        else if (std::holds_alternative<MouseMotionEvent>(ev))
            log.push_back("motion");
        else if (std::holds_alternative<KeyEvent>(ev))
            log.push_back("key");
        else if (std::holds_alternative<MouseWheelEvent>(ev))
            log.push_back("wheel");
        if (accept) accept_event();
    }

protected:
    void _draw(Canvas& c) override {
        ++draws;
        c.draw_rect(Rect2({0, 0}, size()), Color());
    }
    void _notification(ControlNote what) override {
        // Indexed by the numeric value of the note, so the names must stay in the order of
        // ControlNote, and a new value there needs a name here.
        static const char* names[] = {"enter", "resized", "focus in", "focus out", "mouse in", "mouse out",
                                      "language", "visibility"};
        notes.push_back(names[int(what)]);
    }

public:
    std::vector<std::string> notes;
};

// With down set to false this is the matching release. The mask describes the buttons held after
// the event, so it is 0 then.
MouseButtonEvent press(float x, float y, bool down = true) {
    MouseButtonEvent m;
    m.position = {x, y};
    m.button = MouseButton::LEFT;
    m.pressed = down;
    m.button_mask = down ? button_bit(MouseButton::LEFT) : 0;
    return m;
}

// The mask tells a drag from a plain hover. The second pair stays zero, so the scroll distances in
// the drag test come from the positions alone.
MouseMotionEvent motion(float x, float y, uint32_t mask = 0) { return MouseMotionEvent{{x, y}, {0, 0}, mask, {}}; }

KeyEvent key(Key k, bool shift = false) {
    KeyEvent e;
    e.keycode = e.physical_keycode = k;
    e.pressed = true;
    e.mods.shift = shift;
    return e;
}

struct UiFixture : ::testing::Test {
    // The tree must be declared before gui, which takes it in its constructor: members are built
    // in this order and destroyed in reverse.
    SceneTree tree;
    Gui gui{tree, {800, 600}};
};

using Anchors = UiFixture;
// Each edge is its anchor times the parent's size plus its offset. For Inner in 800 by 600 the
// left edge is 400, the top 10, the right 800 - 20 = 780 and the bottom 600, giving 380 by 590. At
// 1000 by 400 the same settings give 480 by 390, with no call on either control.
TEST_F(Anchors, PlaceControlsInTheViewAndInTheirParent) {
    auto* full = tree.root()->make_child<Control>("Full");
    full->set_anchors_and_offsets_preset(LayoutPreset::FULL_RECT);
    EXPECT_EQ(full->rect(), Rect2(0, 0, 800, 600));
    auto* inner = full->make_child<Control>("Inner");
    inner->set_anchor(Side::LEFT, 0.5f);
    inner->set_anchor(Side::RIGHT, 1.0f);
    inner->set_anchor(Side::BOTTOM, 1.0f);
    inner->set_offset(Side::TOP, 10);
    inner->set_offset(Side::RIGHT, -20);
    EXPECT_EQ(inner->rect(), Rect2(400, 10, 380, 590));
    gui.set_view_size({1000, 400});
    EXPECT_EQ(full->size(), glm::vec2(1000, 400));
    EXPECT_EQ(inner->rect(), Rect2(500, 10, 480, 390));
    // The global transform carries scales down the chain.
    full->set_scale(glm::vec2(0.5f));
    EXPECT_EQ(inner->get_global_rect(), Rect2(250, 5, 240, 195));
    // A size never goes below the minimum.
    inner->set_custom_minimum_size({600, 0});
    EXPECT_EQ(inner->size().x, 600);
}

using Containers = UiFixture;
// Minimums add up from the leaves. The row needs 30 + 50 and a default gap of 4, so 84 by 40; the
// box takes the wider child and stacks 20 + 10 + 40, so 100 by 70; the margins add 12 and 14, so
// 112 by 84.
TEST_F(Containers, MinimumSizesPropagateAndChildrenArePlaced) {
    auto* margin = tree.root()->make_child<MarginContainer>("Margin");
    margin->set_margins(5, 6, 7, 8);
    auto* box = margin->make_child<VBoxContainer>("Box");
    box->set_separation(10);
    auto* a = box->make_child<Probe>("A", glm::vec2(100, 20));
    auto* row = box->make_child<HBoxContainer>("Row");
    auto* b = row->make_child<Probe>("B", glm::vec2(30, 40));
    auto* c = row->make_child<Probe>("C", glm::vec2(50, 10));
    c->size_flags_vertical = SIZE_SHRINK_CENTER;
    // The size flags are assigned directly as members, so the row is sorted by hand before its
    // children's places are read.
    row->sort_children();
    EXPECT_EQ(row->get_combined_minimum_size(), glm::vec2(84, 40));
    EXPECT_EQ(box->get_combined_minimum_size(), glm::vec2(100, 70));
    EXPECT_EQ(margin->get_combined_minimum_size(), glm::vec2(112, 84));
    EXPECT_EQ(margin->size(), glm::vec2(112, 84));  // grew to its minimum
    EXPECT_EQ(a->rect(), Rect2(0, 0, 100, 20));
    EXPECT_EQ(row->rect(), Rect2(0, 30, 100, 40));
    EXPECT_EQ(b->rect(), Rect2(0, 0, 30, 40));
    EXPECT_EQ(c->rect(), Rect2(34, 15, 50, 10));  // centred across the row
    // An expanding child takes the spare room; a child's growth reaches the top.
    margin->set_size({212, 84});
    c->size_flags_horizontal = SIZE_FILL | SIZE_EXPAND;
    row->sort_children();
    EXPECT_EQ(c->rect().size.x, 200 - 34);
    // No sort is asked for here: the new minimum travels up by itself. The box becomes 20 + 10 +
    // 60 = 90 high, and the margins make it 104.
    b->set_custom_minimum_size({30, 60});
    EXPECT_EQ(margin->size().y, 104);
    EXPECT_EQ(row->size().y, 60);
    // A hidden child takes no room.
    a->hide();
    EXPECT_EQ(box->get_combined_minimum_size().y, 60);
}

// A column is as wide as its widest cell and a row as high as its highest. Columns of 15 and 20
// with a gap of 2 give 37, and rows of 8 and 4 with a gap of 3 give 15. The third cell therefore
// starts at y = 11 and the second at x = 17.
TEST_F(Containers, GridPanelCentreAndScroll) {
    auto* grid = tree.root()->make_child<GridContainer>("Grid");
    grid->set_columns(2);
    grid->set_separation(2, 3);
    std::vector<Probe*> cells;
    glm::vec2 mins[] = {{10, 5}, {20, 8}, {15, 4}};
    for (int i = 0; i < 3; ++i) cells.push_back(grid->make_child<Probe>("C", mins[i]));
    EXPECT_EQ(grid->get_combined_minimum_size(), glm::vec2(37, 15));
    EXPECT_EQ(cells[2]->rect(), Rect2(0, 11, 15, 4));
    EXPECT_EQ(cells[1]->rect(), Rect2(17, 0, 20, 8));

    auto* panel = tree.root()->make_child<PanelContainer>("Panel");
    BoxStyle st;
    // The content margin counts on both sides, so the 10 by 10 probe makes the panel 42 by 42. At
    // 100 by 60 the inside is 68 by 28, and the probe is centred at (29, 9).
    st.content_margin = 16;
    panel->set_style(st);
    auto* centre = panel->make_child<CenterContainer>("Centre");
    auto* p = centre->make_child<Probe>("P", glm::vec2(10, 10));
    EXPECT_EQ(panel->size(), glm::vec2(42, 42));
    panel->set_size({100, 60});
    EXPECT_EQ(centre->rect(), Rect2(16, 16, 68, 28));
    EXPECT_EQ(p->rect(), Rect2(29, 9, 10, 10));

    auto* scroll = tree.root()->make_child<ScrollContainer>("Scroll");
    scroll->set_position({0, 100});
    auto* tall = scroll->make_child<Probe>("Tall", glm::vec2(50, 500));
    // An accepting probe would use up the wheel event before the scroll container above it could
    // see it.
    tall->accept = false;
    scroll->set_size({60, 200});
    // Content sets the minimum width but not the height, since the height is what scrolls. The
    // range is 500 - 200 = 300.
    EXPECT_EQ(scroll->get_combined_minimum_size(), glm::vec2(50, 0));
    EXPECT_FLOAT_EQ(scroll->max_scroll(), 300);
    MouseWheelEvent w;
    w.position = {10, 150};
    w.delta = {0, -1};  // toward the user: down the list
    EXPECT_TRUE(gui.handle_input(w));  // the wheel reaches the scroll through the probe
    EXPECT_FLOAT_EQ(scroll->scroll(), ScrollContainer::WHEEL_STEP);
    EXPECT_EQ(tall->position().y, -ScrollContainer::WHEEL_STEP);
    // A target past the end is held at the largest scroll, not refused.
    scroll->set_scroll(1e6f);
    EXPECT_FLOAT_EQ(scroll->scroll(), 300);
    EXPECT_GT(scroll->bar_rect().size.y, 0);
    // The content is clipped: outside the scroll's rect it is not hit.
    EXPECT_EQ(gui.control_at({10, 150}), tall);
    EXPECT_EQ(gui.control_at({10, 350}), nullptr);
}

// The rows accept their events, and the list still takes the drag over. Row 1 begins at y = 54,
// after a 50 high row and a gap of 4, so a press at 60 arrives as 50,6.
TEST_F(Containers, ADragThatBeganOnAChildScrollsTheList) {
    auto* scroll = tree.root()->make_child<ScrollContainer>("Scroll");
    auto* box = scroll->make_child<VBoxContainer>("Box");
    Probe* rows[10];
    for (auto& r : rows) r = box->make_child<Probe>("Row", glm::vec2(100, 50));
    scroll->set_size({100, 200});
    ASSERT_GT(scroll->max_scroll(), 0);
    // A small wobble stays the row's; past the dead zone the list takes the drag.
    gui.handle_input(press(50, 60));
    gui.handle_input(motion(50, 55, button_bit(MouseButton::LEFT)));
    EXPECT_EQ(scroll->scroll(), 0);
    EXPECT_EQ(rows[1]->log, (std::vector<std::string>{"press 50,6", "motion"}));
    // The distance counts from the press, not from where the dead zone was left: 60 - 20 = 40, and
    // later 60 - 0 = 60.
    gui.handle_input(motion(50, 20, button_bit(MouseButton::LEFT)));
    EXPECT_FLOAT_EQ(scroll->scroll(), 40);
    ASSERT_EQ(rows[1]->log.size(), 3u);
    EXPECT_EQ(rows[1]->log[2].rfind("release", 0), 0u);  // its press ended away from it
    gui.handle_input(motion(50, 0, button_bit(MouseButton::LEFT)));
    gui.handle_input(press(50, 0, false));
    EXPECT_FLOAT_EQ(scroll->scroll(), 60);
    // The row already got its release when the list took over, so neither the later motion nor the
    // real release reaches it.
    EXPECT_EQ(rows[1]->log.size(), 3u);
}

using Dispatch = UiFixture;
TEST_F(Dispatch, HitTestsInReverseDrawOrderWithMouseFilters) {
    auto* back = tree.root()->make_child<Probe>("Back");
    back->set_rect(Rect2(0, 0, 200, 200));
    auto* front = tree.root()->make_child<Probe>("Front");
    front->set_rect(Rect2(50, 50, 100, 100));
    auto* layer = tree.root()->make_child<CanvasLayer>("Top", 5);
    auto* over = layer->make_child<Probe>("Over");
    over->set_rect(Rect2(0, 0, 20, 20));
    // A later layer is drawn later even when it comes first in the tree.
    tree.root()->move_child(layer, 0);

    struct Case {
        const char* name;
        MouseFilter front_filter;
        // Under STOP the press counts as used even when the control does not accept it, which the
        // first case shows.
        bool front_accepts;
        glm::vec2 at;
        bool used;
        // The one probe that may have anything in its log, or null when the press must reach none
        // of them.
        Probe* got;
    };
    Case cases[] = {
        {"front stops", MouseFilter::STOP, false, {60, 60}, true, front},
        {"front accepts", MouseFilter::STOP, true, {60, 60}, true, front},
        {"front ignores", MouseFilter::IGNORE, true, {60, 60}, true, back},
        {"outside front", MouseFilter::STOP, true, {10, 150}, true, back},
        {"layer above", MouseFilter::STOP, true, {10, 10}, true, over},
        {"nothing there", MouseFilter::STOP, true, {300, 300}, false, nullptr},
    };
    for (const Case& k : cases) {
        for (Probe* p : {back, front, over}) p->log.clear();
        front->mouse_filter = k.front_filter;
        front->accept = k.front_accepts;
        EXPECT_EQ(gui.handle_input(press(k.at.x, k.at.y)), k.used) << k.name;
        // The release ends the capture begun by the press, so the next case starts with a free
        // pointer. It lands in the log as well, which is why the position check below reads the
        // first entry.
        gui.handle_input(press(k.at.x, k.at.y, false));
        for (Probe* p : {back, front, over}) {
            bool expect = p == k.got;
            EXPECT_EQ(!p->log.empty(), expect) << k.name << " " << p->name();
        }
        if (k.got) {
            // Positions arrive local to the control.
            glm::vec2 local = k.at - k.got->get_global_position();
            EXPECT_EQ(k.got->log.front(), "press " + std::to_string(int(local.x)) + "," + std::to_string(int(local.y)))
                << k.name;
        }
    }
    // A passing control hands an unused event on to its parent.
    auto* child = front->make_child<Probe>("Child");
    child->set_rect(Rect2(0, 0, 10, 10));
    // Child covers 50 to 60 in the view, so the press at 55 hits it first. PASS together with an
    // unaccepted event sends the press on to Front, and each of them logs it once.
    child->mouse_filter = MouseFilter::PASS;
    child->accept = false;
    front->mouse_filter = MouseFilter::STOP;
    front->accept = true;
    front->log.clear();
    EXPECT_TRUE(gui.handle_input(press(55, 55)));
    EXPECT_EQ(child->log.size(), 1u);
    EXPECT_EQ(front->log.size(), 1u);
    EXPECT_TRUE(gui.is_pointer_over_control({55, 55}));
    EXPECT_TRUE(tree.is_pointer_over_interface({55, 55}));
    EXPECT_FALSE(tree.is_pointer_over_interface({500, 500}));
}

// Hover and capture are tracked apart: hover follows the pointer, while a held button keeps motion
// and release with the control that was pressed.
TEST_F(Dispatch, HoverCaptureAndCursor) {
    auto* a = tree.root()->make_child<Probe>("A");
    a->set_rect(Rect2(0, 0, 50, 50));
    a->cursor_shape = CursorShape::POINTING_HAND;
    auto* b = tree.root()->make_child<Probe>("B");
    b->set_rect(Rect2(100, 0, 50, 50));
    std::vector<CursorShape> cursors;
    gui.cursor_changed.connect([&](CursorShape s) { cursors.push_back(s); });
    gui.handle_input(motion(10, 10));
    EXPECT_EQ(gui.hovered(), a);
    EXPECT_EQ(a->notes.back(), "mouse in");
    // A press keeps the pointer: motion and release go to the pressed control
    // even over another one, which still sees the hover move.
    gui.handle_input(press(10, 10));
    a->log.clear();
    gui.handle_input(motion(120, 10, button_bit(MouseButton::LEFT)));
    EXPECT_EQ(gui.hovered(), b);
    EXPECT_EQ(a->notes.back(), "mouse out");
    gui.handle_input(press(120, 10, false));
    // A sits at the origin, so its local release position equals the view position, even though
    // that lies outside A.
    EXPECT_EQ(a->log, (std::vector<std::string>{"motion", "release 120,10"}));
    // B was told of the hover through a notification, which goes to notes, so its input log is
    // still empty.
    EXPECT_TRUE(b->log.empty());
    gui.handle_input(motion(121, 10));
    EXPECT_EQ(b->log, std::vector<std::string>{"motion"});
    // The signal fires on a change of shape, not on each motion: the hand over A, then the arrow
    // over B.
    EXPECT_EQ(cursors, (std::vector<CursorShape>{CursorShape::POINTING_HAND, CursorShape::ARROW}));
    // A control that leaves the tree is no longer hovered.
    b->queue_free();
    // queue_free puts the removal off until the tree steps, so the step has to come before the
    // check, and b must not be used after it.
    tree.step(0.0);
    EXPECT_EQ(gui.hovered(), nullptr);
}

// P0 and P1 form the top row, P2 and P3 the bottom one. Tab follows tree order and wraps at both
// ends; arrows go by position and stay put when nothing focusable lies that way.
TEST_F(Dispatch, FocusMovesByTabAndByDirection) {
    // A 2 by 2 grid of focusable controls and one that takes no focus.
    Probe* p[4];
    for (int i = 0; i < 4; ++i) {
        p[i] = tree.root()->make_child<Probe>("P" + std::to_string(i));
        p[i]->set_rect(Rect2(float(i % 2) * 100, float(i / 2) * 100, 50, 50));
        p[i]->set_focus_mode(FocusMode::ALL);
        // Keys must go unused by the focused probe, or they would never move the focus.
        p[i]->accept = false;
    }
    auto* none = tree.root()->make_child<Probe>("None");
    none->set_rect(Rect2(300, 0, 50, 50));
    EXPECT_TRUE(gui.handle_input(key(Key::TAB)));
    EXPECT_EQ(gui.focus_owner(), p[0]);
    EXPECT_EQ(p[0]->notes.back(), "focus in");
    struct Step {
        InputEvent ev;
        int to;
    };
    // Each step starts where the last one ended, so the order matters. Left from P0 stays, Backtab
    // from P0 wraps to P3, and ui_right from P3 stays because None takes no focus. The last Tab
    // wraps to P0, where the checks below begin.
    Step steps[] = {{key(Key::TAB), 1},   {key(Key::TAB), 2},  {key(Key::BACKTAB), 1}, {key(Key::DOWN), 3},
                    {key(Key::LEFT), 2},  {key(Key::UP), 0},   {key(Key::LEFT), 0},    {key(Key::BACKTAB), 3},
                    {ActionEvent{"ui_right", true}, 3}, {ActionEvent{"ui_up", true}, 1}, {key(Key::TAB), 2},
                    {key(Key::TAB), 3}, {key(Key::TAB), 0}};
    for (const Step& s : steps) {
        gui.handle_input(s.ev);
        EXPECT_EQ(gui.focus_owner(), p[s.to]);
    }
    // The focused control sees keys first; what it uses moves nothing.
    p[0]->accept = true;
    EXPECT_TRUE(gui.handle_input(key(Key::TAB)));
    EXPECT_EQ(gui.focus_owner(), p[0]);
    EXPECT_EQ(p[0]->log.back(), "key");
    // Hidden controls are skipped and lose the focus.
    p[1]->hide();
    p[0]->accept = false;
    gui.handle_input(key(Key::TAB));
    EXPECT_EQ(gui.focus_owner(), p[2]);
    // Hiding the owner clears the focus and does not pass it to another control.
    p[2]->hide();
    EXPECT_EQ(gui.focus_owner(), nullptr);
    none->grab_focus();  // takes no focus
    EXPECT_EQ(gui.focus_owner(), nullptr);
}

// The waits are 0.3, a move, then 0.3 and 0.25. Without the restart the second check would stand
// at 0.6 and already show the text; with it, 0.55 is reached at the third.
TEST_F(Dispatch, TooltipAfterHalfASecondOfStillHover) {
    auto* a = tree.root()->make_child<Probe>("A");
    a->set_rect(Rect2(0, 0, 50, 50));
    a->set_tooltip_text("TIP_KEY");
    gui.set_translator([](std::string_view k) { return "text of " + std::string(k); });
    gui.handle_input(motion(10, 10));
    gui.update(0.3);
    EXPECT_EQ(gui.tooltip(), "");
    gui.handle_input(motion(11, 10));  // moving starts the wait again
    gui.update(0.3);
    EXPECT_EQ(gui.tooltip(), "");
    gui.update(0.25);
    EXPECT_EQ(gui.tooltip(), "text of TIP_KEY");
    // The pointer is still over A, so it is the motion itself that hides the text.
    gui.handle_input(motion(30, 30));
    EXPECT_EQ(gui.tooltip(), "");
}

// Each control keeps its recorded drawing until it asks for a new one. The first draw records both
// probes; later ones run _draw again just for the probe that was marked.
TEST_F(Dispatch, RedrawsOnlyWhatAskedAndDrawsInLayerOrder) {
    auto* a = tree.root()->make_child<Probe>("A");
    a->set_rect(Rect2(0, 0, 10, 10));
    auto* layer = tree.root()->make_child<CanvasLayer>("L", -1);
    auto* under = layer->make_child<Probe>("Under");
    under->set_rect(Rect2(0, 0, 5, 5));
    CanvasBatch batch;
    gui.draw(batch);
    EXPECT_EQ(a->draws, 1);
    std::vector<Gui::Item> items;
    gui.collect(items);
    // Two items for two probes: the layer adds no entry of its own, it only affects the order.
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].control, under);  // layer -1 under the view's layer 0
    batch.clear();
    gui.draw(batch);
    EXPECT_EQ(a->draws, 1);  // cached
    a->queue_redraw();
    gui.draw(batch);
    EXPECT_EQ(a->draws, 2);
    // A language change reaches every control and redraws it.
    gui.notify_language_changed();
    EXPECT_EQ(under->notes.back(), "language");
    gui.draw(batch);
    // Under was recorded in the first draw and again after the language change. The redraw that A
    // asked for in between did not touch it.
    EXPECT_EQ(under->draws, 2);
}

}  // namespace
}  // namespace velk
