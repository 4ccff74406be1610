/*
 * Feeds engine events to a TouchEmulation and checks that feed() passes them on and, while
 * emulation is enabled, adds the touches of a finger 0 driven by the left mouse button. An added
 * touch stands right after the event that caused it, which fixes the indices the tests read. The
 * last test also swaps the engine's global clock for a manual one, to control the time between
 * clicks.
 */
#include "engine/platform/touch_emulation.h"

#include <gtest/gtest.h>

#include "engine/core/clock.h"

namespace velk {
namespace {

MouseButtonEvent button(Vec2f at, MouseButton b, bool pressed) {
    MouseButtonEvent e;
    e.position = at;
    e.button = b;
    e.pressed = pressed;
    return e;
}

MouseMotionEvent motion(Vec2f at, Vec2f rel, uint32_t mask) {
    MouseMotionEvent e;
    e.position = at;
    e.relative = rel;
    e.button_mask = mask;
    return e;
}

TEST(TouchEmulation, LeftButtonActsAsFingerZero) {
    TouchEmulation emu;
    emu.set_enabled(true);
    std::vector<InputEvent> out;
    emu.feed(button({10, 20}, MouseButton::LEFT, true), out);
    emu.feed(motion({14, 22}, {4, 2}, button_bit(MouseButton::LEFT)), out);
    emu.feed(button({14, 22}, MouseButton::LEFT, false), out);
    emu.feed(motion({30, 30}, {16, 8}, 0), out);  // hovering: no drag
    // Press, drag and release give two events each and the hover gives one: 3 * 2 + 1 = 7.
    ASSERT_EQ(out.size(), 7u);
    EXPECT_TRUE(std::holds_alternative<MouseButtonEvent>(out[0]));  // the mouse event stays
    auto& press = std::get<TouchEvent>(out[1]);
    EXPECT_EQ(press.index, 0);
    EXPECT_TRUE(press.pressed);
    EXPECT_EQ(press.position, (Vec2f{10, 20}));
    auto& drag = std::get<TouchDragEvent>(out[3]);
    EXPECT_EQ(drag.position, (Vec2f{14, 22}));
    EXPECT_EQ(drag.relative, (Vec2f{4, 2}));
    auto& lift = std::get<TouchEvent>(out[5]);
    EXPECT_FALSE(lift.pressed);
    EXPECT_FALSE(lift.canceled);
    EXPECT_TRUE(std::holds_alternative<MouseMotionEvent>(out[6]));
}

TEST(TouchEmulation, OtherButtonsAndTheOffStatePassThrough) {
    TouchEmulation emu;
    std::vector<InputEvent> out;
    // Emulation is off until set_enabled(true), so only the mouse event comes out.
    emu.feed(button({1, 1}, MouseButton::LEFT, true), out);
    EXPECT_EQ(out.size(), 1u);
    emu.set_enabled(true);
    out.clear();
    emu.feed(button({1, 1}, MouseButton::RIGHT, true), out);
    MouseWheelEvent wheel;
    wheel.delta = {0, 1};
    emu.feed(wheel, out);
    KeyEvent key;
    key.keycode = Key::A;
    key.pressed = true;
    emu.feed(key, out);
    EXPECT_EQ(out.size(), 3u);
    // A press held while the window loses focus is lifted as cancelled.
    out.clear();
    // The press fills places 0 and 1, the window event 2, the cancelled lift 3 and the release 4.
    // The window event carries no position, so the lift has to use the remembered one.
    emu.feed(button({5, 5}, MouseButton::LEFT, true), out);
    emu.feed(WindowEvent{WindowRequest::FOCUS_OUT}, out);
    emu.feed(button({5, 5}, MouseButton::LEFT, false), out);  // its release makes no second lift
    ASSERT_EQ(out.size(), 5u);
    EXPECT_TRUE(std::get<TouchEvent>(out[3]).canceled);
    EXPECT_EQ(std::get<TouchEvent>(out[3]).position, (Vec2f{5, 5}));
    EXPECT_TRUE(std::holds_alternative<MouseButtonEvent>(out[4]));
}

// Two quick clicks on the spot make a double tap of finger 0, timed by the
// engine's clock.
TEST(TouchEmulation, QuickSecondClickIsADoubleTap) {
    ManualClock clock(5'000'000);
    // The engine now points at a local object, so set_clock(nullptr) has to run before the test
    // returns.
    set_clock(&clock);
    TouchEmulation emu;
    emu.set_enabled(true);
    std::vector<InputEvent> out;
    auto click = [&](Vec2f at) {
        out.clear();
        emu.feed(button(at, MouseButton::LEFT, true), out);
        emu.feed(button(at, MouseButton::LEFT, false), out);
        // out is cleared for each click, so place 1 holds the touch press that follows the mouse
        // press.
        return std::get<TouchEvent>(out[1]).double_tap;
    };
    EXPECT_FALSE(click({10, 10}));
    clock.advance_usec(200'000);
    // 200 ms after the first click and (5, 2) px away, about 5.4 px, which is soon and near
    // enough.
    EXPECT_TRUE(click({15, 12}));
    clock.advance_usec(100'000);
    EXPECT_FALSE(click({15, 12}));  // after a double tap the count starts again
    clock.advance_usec(400'000);
    EXPECT_FALSE(click({15, 12}));  // too late
    set_clock(nullptr);
}

}  // namespace
}  // namespace velk
