/*
 * Feeds hand-built SDL events through an InputTranslator and checks the InputEvent variants it
 * appends to a vector. The helpers fill one SDL_Event each, and run() passes a list of them
 * through one translator in order. Order matters because the translator carries state between
 * events: held buttons, pointer position, partial wheel notches, finger indices and the last tap.
 * The case tables therefore build a new translator per row, while the sequence tests keep one.
 */
#include "engine/platform/input_translator.h"

#include <gtest/gtest.h>

#include <cstring>

namespace velk {
namespace {

// sc is the key's place on the board and sym is what the layout makes of it, so a test can set
// them apart to stand for another layout. A non-zero repeat marks a press that comes from holding
// the key.
SDL_Event key(Uint32 type, SDL_Scancode sc, SDL_Keycode sym, Uint16 mod = 0, Uint8 repeat = 0) {
    SDL_Event e{};
    e.type = type;
    e.key.keysym.scancode = sc;
    e.key.keysym.sym = sym;
    e.key.keysym.mod = mod;
    e.key.repeat = repeat;
    return e;
}

SDL_Event text(const char* s) {
    SDL_Event e{};
    e.type = SDL_TEXTINPUT;
    // Copies at most one byte less than the array holds. strncpy fills the rest of that range with
    // zeros, so a shorter s is terminated.
    std::strncpy(e.text.text, s, sizeof(e.text.text) - 1);
    return e;
}

// Positions and steps are fractions of the window, as SDL reports touches, so the pixel results
// depend on set_window_size(). Tests of tap timing write the timestamp themselves.
SDL_Event finger(Uint32 type, SDL_FingerID id, float x, float y, float dx = 0, float dy = 0) {
    SDL_Event e{};
    e.type = type;
    e.tfinger.fingerId = id;
    e.tfinger.x = x;
    e.tfinger.y = y;
    e.tfinger.dx = dx;
    e.tfinger.dy = dy;
    return e;
}

SDL_Event button(Uint32 type, Uint8 b, int x, int y, Uint8 clicks = 1) {
    SDL_Event e{};
    e.type = type;
    e.button.button = b;
    e.button.x = x;
    e.button.y = y;
    e.button.clicks = clicks;
    return e;
}

std::vector<InputEvent> run(InputTranslator& t, const std::vector<SDL_Event>& evs) {
    std::vector<InputEvent> out;
    // The size that translate() may return is dropped here, so the resize test calls translate()
    // directly. The translator keeps its state after run(), which lets a test go on with a second
    // list.
    for (const SDL_Event& e : evs) t.translate(e, out);
    return out;
}

TEST(InputTranslator, KeysKeepLogicalAndPhysicalCodesRepeatAndModifiers) {
    // logical is expected to follow sym, and physical to follow sc. mods lists shift, ctrl, alt
    // and meta in that order. Shift with Tab changes only the logical code, to BACKTAB.
    struct Case {
        SDL_Scancode sc;
        SDL_Keycode sym;
        Uint16 mod;
        Key logical, physical;
        Modifiers mods;
    };
    const Case cases[] = {
        {SDL_SCANCODE_A, SDLK_a, 0, Key::A, Key::A, {}},
        // A French layout: the key in the place of Q types 'a'.
        {SDL_SCANCODE_Q, SDLK_a, 0, Key::A, Key::Q, {}},
        {SDL_SCANCODE_0, SDLK_0, KMOD_LCTRL, Key::KEY_0, Key::KEY_0, {false, true, false, false}},
        {SDL_SCANCODE_ESCAPE, SDLK_ESCAPE, 0, Key::ESCAPE, Key::ESCAPE, {}},
        {SDL_SCANCODE_RETURN, SDLK_RETURN, 0, Key::ENTER, Key::ENTER, {}},
        {SDL_SCANCODE_KP_ENTER, SDLK_KP_ENTER, 0, Key::KP_ENTER, Key::KP_ENTER, {}},
        {SDL_SCANCODE_F4, SDLK_F4, KMOD_RALT, Key::F4, Key::F4, {false, false, true, false}},
        {SDL_SCANCODE_LEFT, SDLK_LEFT, 0, Key::LEFT, Key::LEFT, {}},
        {SDL_SCANCODE_TAB, SDLK_TAB, KMOD_LSHIFT, Key::BACKTAB, Key::TAB, {true, false, false, false}},
        {SDL_SCANCODE_LGUI, SDLK_LGUI, KMOD_LGUI, Key::META, Key::META, {false, false, false, true}},
        {SDL_SCANCODE_KP_7, SDLK_KP_7, 0, Key::KP_7, Key::KP_7, {}},
        // A Turkish layout's letter keeps its own character as the code.
        {SDL_SCANCODE_SEMICOLON, 0x15F, 0, Key(0x15F), Key::SEMICOLON, {}},
    };
    for (const Case& c : cases) {
        InputTranslator t;
        auto out = run(t, {key(SDL_KEYDOWN, c.sc, c.sym, c.mod)});
        ASSERT_EQ(out.size(), 1u);
        const auto& k = std::get<KeyEvent>(out[0]);
        EXPECT_EQ(k.keycode, c.logical) << SDL_GetScancodeName(c.sc);
        EXPECT_EQ(k.physical_keycode, c.physical) << SDL_GetScancodeName(c.sc);
        EXPECT_EQ(k.mods, c.mods) << SDL_GetScancodeName(c.sc);
        EXPECT_TRUE(k.pressed);
        EXPECT_FALSE(k.echo);
    }
    InputTranslator t;
    auto out = run(t, {key(SDL_KEYDOWN, SDL_SCANCODE_SPACE, SDLK_SPACE, 0, 1),
                       key(SDL_KEYUP, SDL_SCANCODE_SPACE, SDLK_SPACE)});
    ASSERT_EQ(out.size(), 2u);
    EXPECT_TRUE(std::get<KeyEvent>(out[0]).echo);
    EXPECT_TRUE(is_action_pressed(out[0], "ui_accept"));
    EXPECT_FALSE(is_key_press(out[0]));  // a repeat is no fresh press
    EXPECT_FALSE(std::get<KeyEvent>(out[1]).pressed);
}

TEST(InputTranslator, TypedTextJoinsItsKeyPress) {
    InputTranslator t;
    // The text arrives after the key-down and is written into the press already in the output. The
    // second text follows the release, so it has no press to join and becomes two events, which
    // makes four in all. C5 9E decodes to 0x15E.
    auto out = run(t, {key(SDL_KEYDOWN, SDL_SCANCODE_S, SDLK_s, KMOD_LSHIFT), text("\xC5\x9E"),  // 'Ş'
                       key(SDL_KEYUP, SDL_SCANCODE_S, SDLK_s), text("\xE4\xBD\xA0\xE5\xA5\xBD")});
    ASSERT_EQ(out.size(), 4u);
    EXPECT_EQ(std::get<KeyEvent>(out[0]).unicode, 0x15Eu);
    EXPECT_EQ(std::get<KeyEvent>(out[1]).unicode, 0u);
    // Text with no key press of its own (an input method) comes as presses
    // of no key, one per character.
    EXPECT_EQ(std::get<KeyEvent>(out[2]).keycode, Key::NONE);
    // Each character takes three bytes: E4 BD A0 is 0x4F60 and E5 A5 BD is 0x597D.
    EXPECT_EQ(std::get<KeyEvent>(out[2]).unicode, 0x4F60u);
    EXPECT_EQ(std::get<KeyEvent>(out[3]).unicode, 0x597Du);
    // Broken UTF-8 gives nothing rather than garbage.
    auto bad = run(t, {text("\xC5")});
    EXPECT_TRUE(bad.empty());
}

TEST(InputTranslator, MouseButtonsMotionAndWheel) {
    InputTranslator t;
    t.set_pixel_scale(2.0f);  // a high-density screen
    SDL_Event motion{};
    motion.type = SDL_MOUSEMOTION;
    motion.motion.x = 10;
    motion.motion.y = 20;
    motion.motion.xrel = 3;
    motion.motion.yrel = -1;
    // The right button is held here without a press event of its own, so the mask after this
    // motion has to come from state.
    motion.motion.state = SDL_BUTTON_LMASK | SDL_BUTTON_RMASK;
    SDL_Event wheel{};
    wheel.type = SDL_MOUSEWHEEL;
    wheel.wheel.preciseY = 1.5f;
    // Flipped, 1.5 counts as -1.5: one event of -1 goes out and -0.5 stays in the sum.
    wheel.wheel.direction = SDL_MOUSEWHEEL_FLIPPED;
    auto out = run(t, {button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 5, 6), motion,
                       button(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, 10, 20), wheel,
                       button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_RIGHT, 1, 1, 2)});
    ASSERT_EQ(out.size(), 5u);
    auto& down = std::get<MouseButtonEvent>(out[0]);
    EXPECT_EQ(down.button, MouseButton::LEFT);
    // Window (5, 6) times the scale of 2 is (10, 12). Relative motion is scaled too, so (3, -1)
    // becomes (6, -2).
    EXPECT_EQ(down.position, (Vec2f{10, 12}));
    EXPECT_EQ(down.button_mask, button_bit(MouseButton::LEFT));
    EXPECT_TRUE(is_mouse_press(out[0], MouseButton::LEFT));
    auto& mv = std::get<MouseMotionEvent>(out[1]);
    EXPECT_EQ(mv.position, (Vec2f{20, 40}));
    EXPECT_EQ(mv.relative, (Vec2f{6, -2}));
    EXPECT_EQ(mv.button_mask, button_bit(MouseButton::LEFT) | button_bit(MouseButton::RIGHT));
    auto& up = std::get<MouseButtonEvent>(out[2]);
    EXPECT_FALSE(up.pressed);
    // The motion left both buttons in the mask, and this release takes out only the left bit.
    EXPECT_EQ(up.button_mask, button_bit(MouseButton::RIGHT));
    auto& w = std::get<MouseWheelEvent>(out[3]);
    EXPECT_EQ(w.delta, (Vec2f{0.0f, -1.0f}));  // natural scrolling turned back; half a notch waits
    EXPECT_EQ(wheel_notch(out[3]), -1);
    // The wheel event was given no position, so the last pointer position is used: (10, 20) times
    // 2.
    EXPECT_EQ(w.position, (Vec2f{20, 40}));
    auto& dbl = std::get<MouseButtonEvent>(out[4]);
    EXPECT_EQ(dbl.button, MouseButton::RIGHT);
    EXPECT_TRUE(dbl.double_click);

    // Mouse events that SDL makes from touches are dropped: touches come as touches.
    SDL_Event synthetic = button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 1, 1);
    synthetic.button.which = SDL_TOUCH_MOUSEID;
    EXPECT_TRUE(run(t, {synthetic}).empty());
}

// Fractional wheel deltas are summed; each whole notch is one event of +-1.
TEST(InputTranslator, WheelDeltasBecomeWholeNotches) {
    struct Case {
        const char* name;
        std::vector<float> y;
        std::vector<int> notches;  // the events, in order
    };
    // The remainder survives a notch: five quarters make 1.25, which is one event with 0.25 left
    // over. Back and forth, 0.6 - 0.6 + 0.5 ends at 0.5 and never reaches a notch. A delta of 3
    // comes out as three events, not one of size 3.
    const Case cases[] = {
        {"a plain wheel", {1, 1, -1}, {1, 1, -1}},
        {"quarters", {0.25f, 0.25f, 0.25f, 0.25f, 0.25f}, {1}},
        {"a fast spin", {3}, {1, 1, 1}},
        {"back and forth cancel", {0.6f, -0.6f, 0.5f}, {}},
        {"down in thirds", {-1.0f / 3, -1.0f / 3, -1.0f / 3}, {-1}},
    };
    for (const Case& c : cases) {
        InputTranslator t;
        std::vector<SDL_Event> evs;
        for (float y : c.y) {
            SDL_Event e{};
            e.type = SDL_MOUSEWHEEL;
            e.wheel.preciseY = y;
            evs.push_back(e);
        }
        auto out = run(t, evs);
        std::vector<int> got;
        for (auto& ev : out) got.push_back(wheel_notch(ev));
        EXPECT_EQ(got, c.notches) << c.name;
    }
    // Sideways notches have their own sum and no vertical notch.
    InputTranslator t;
    SDL_Event side{};
    side.type = SDL_MOUSEWHEEL;
    side.wheel.preciseX = -1.0f;
    auto out = run(t, {side});
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(std::get<MouseWheelEvent>(out[0]).delta, (Vec2f{-1.0f, 0.0f}));
    EXPECT_EQ(wheel_notch(out[0]), 0);
}

// The same finger index pressed again within 300 ms and 20 px is a double tap;
// the tap after a double tap starts afresh. A lift is never cancelled by SDL.
TEST(InputTranslator, DoubleTapIsTheSameFingerSoonAndNear) {
    struct Case {
        const char* name;
        Uint32 t2;
        float x2;  // fraction of 1000 px
        SDL_FingerID id2;
        bool dbl;
    };
    // The first press is at 1000 ms and x = 500 px. So 1300 and 0.520 sit right on the limits,
    // which still count, while 1301 and 0.521 are just past them.
    const Case cases[] = {
        {"soon and near", 1250, 0.510f, 7, true},
        {"at 300 ms", 1300, 0.500f, 7, true},
        {"301 ms", 1301, 0.500f, 7, false},
        {"20 px away", 1100, 0.520f, 7, true},
        {"21 px away", 1100, 0.521f, 7, false},
        {"another finger id, same index", 1100, 0.5f, 9, true},
    };
    for (const Case& c : cases) {
        InputTranslator t;
        t.set_window_size(1000, 1000);
        SDL_Event down1 = finger(SDL_FINGERDOWN, 7, 0.5f, 0.5f);
        down1.tfinger.timestamp = 1000;
        SDL_Event up1 = finger(SDL_FINGERUP, 7, 0.5f, 0.5f);
        // The first finger has lifted by now, so id 9 also gets index 0. The last tap is matched
        // by that index, not by SDL's id.
        SDL_Event down2 = finger(SDL_FINGERDOWN, c.id2, c.x2, 0.5f);
        down2.tfinger.timestamp = c.t2;
        auto out = run(t, {down1, up1, down2});
        ASSERT_EQ(out.size(), 3u) << c.name;
        EXPECT_FALSE(std::get<TouchEvent>(out[0]).double_tap) << c.name;
        EXPECT_FALSE(std::get<TouchEvent>(out[1]).canceled) << c.name;
        EXPECT_EQ(std::get<TouchEvent>(out[2]).double_tap, c.dbl) << c.name;
    }
    // A third quick tap is a first tap again.
    InputTranslator t;
    t.set_window_size(1000, 1000);
    std::vector<SDL_Event> evs;
    // Each tap adds a press and a lift, so the presses sit at 0, 2 and 4. The tap at 1100 pairs
    // with the one at 1000, which leaves the one at 1200 nothing to pair with, although it is only
    // 100 ms later.
    for (Uint32 ms : {1000u, 1100u, 1200u}) {
        SDL_Event d = finger(SDL_FINGERDOWN, 7, 0.5f, 0.5f);
        d.tfinger.timestamp = ms;
        evs.push_back(d);
        evs.push_back(finger(SDL_FINGERUP, 7, 0.5f, 0.5f));
    }
    auto out = run(t, evs);
    ASSERT_EQ(out.size(), 6u);
    EXPECT_TRUE(std::get<TouchEvent>(out[2]).double_tap);
    EXPECT_FALSE(std::get<TouchEvent>(out[4]).double_tap);
}

TEST(InputTranslator, FingersGetStableLowestFreeIndices) {
    InputTranslator t;
    t.set_window_size(800, 600);
    auto out =
        run(t, {finger(SDL_FINGERDOWN, 77, 0.5f, 0.5f), finger(SDL_FINGERDOWN, 91, 0.25f, 0.1f),
                finger(SDL_FINGERMOTION, 91, 0.3f, 0.1f, 0.05f, 0.0f), finger(SDL_FINGERUP, 77, 0.5f, 0.5f),
                finger(SDL_FINGERDOWN, 12, 0.1f, 0.9f), finger(SDL_FINGERUP, 999, 0, 0)});
    ASSERT_EQ(out.size(), 5u);  // the lift of an unknown finger is dropped
    auto& a = std::get<TouchEvent>(out[0]);
    EXPECT_EQ(a.index, 0);
    EXPECT_EQ(a.position, (Vec2f{400, 300}));
    EXPECT_TRUE(a.pressed);
    EXPECT_EQ(std::get<TouchEvent>(out[1]).index, 1);
    auto& drag = std::get<TouchDragEvent>(out[2]);
    EXPECT_EQ(drag.index, 1);
    // 0.3 of 800 px is 240 and the step of 0.05 is 40. These fractions are not exact in binary,
    // hence the float comparison.
    EXPECT_FLOAT_EQ(drag.position.x, 240.0f);
    EXPECT_FLOAT_EQ(drag.relative.x, 40.0f);
    auto& lift = std::get<TouchEvent>(out[3]);
    EXPECT_EQ(lift.index, 0);
    EXPECT_FALSE(lift.pressed);
    // The freed index 0 goes to the next finger; finger 91 keeps 1.
    EXPECT_EQ(std::get<TouchEvent>(out[4]).index, 0);
}

TEST(InputTranslator, WindowRequestsActionsAndResize) {
    InputTranslator t;
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    SDL_Event focus_in{}, focus_out{}, resize{};
    focus_in.type = focus_out.type = resize.type = SDL_WINDOWEVENT;
    focus_in.window.event = SDL_WINDOWEVENT_FOCUS_GAINED;
    focus_out.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
    resize.window.event = SDL_WINDOWEVENT_SIZE_CHANGED;
    resize.window.data1 = 640;
    resize.window.data2 = 480;
    SDL_Event pad_a{}, pad_up{};
    pad_a.type = SDL_CONTROLLERBUTTONDOWN;
    pad_a.cbutton.button = SDL_CONTROLLER_BUTTON_A;
    pad_up.type = SDL_CONTROLLERBUTTONUP;
    pad_up.cbutton.button = SDL_CONTROLLER_BUTTON_DPAD_UP;
    auto out = run(t, {quit, focus_in, focus_out, key(SDL_KEYDOWN, SDL_SCANCODE_AC_BACK, SDLK_AC_BACK),
                       key(SDL_KEYUP, SDL_SCANCODE_AC_BACK, SDLK_AC_BACK), pad_a, pad_up});
    // Seven events give six results: the press and release of the back key together make a single
    // GO_BACK, and neither shows up as a KeyEvent.
    ASSERT_EQ(out.size(), 6u);
    EXPECT_EQ(std::get<WindowEvent>(out[0]).request, WindowRequest::CLOSE);
    EXPECT_EQ(std::get<WindowEvent>(out[1]).request, WindowRequest::FOCUS_IN);
    EXPECT_EQ(std::get<WindowEvent>(out[2]).request, WindowRequest::FOCUS_OUT);
    EXPECT_EQ(std::get<WindowEvent>(out[3]).request, WindowRequest::GO_BACK);
    // Pad buttons come out as actions. The d-pad event is a release, so is_action() matches it but
    // is_action_pressed() does not.
    EXPECT_TRUE(is_action_pressed(out[4], "ui_accept"));
    EXPECT_TRUE(is_action(out[5], "ui_up"));
    EXPECT_FALSE(is_action_pressed(out[5], "ui_up"));

    std::vector<InputEvent> none;
    t.set_pixel_scale(1.5f);
    // A resize is handed back as the return value, in scaled pixels: (640, 480) times 1.5. It adds
    // no event, so a caller that ignores the return value misses the new size.
    auto size = t.translate(resize, none);
    ASSERT_TRUE(size.has_value());
    EXPECT_EQ(*size, (Vec2f{960, 720}));
    EXPECT_TRUE(none.empty());
}

}  // namespace
}  // namespace velk
