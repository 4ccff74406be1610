/*
 * Turns mouse and key events into aiming, pulling, releasing or cancelling a shot, and into
 * dragging the cue ball before a break. handle() settles the wheel and refused input first, then
 * passes the event on by type. A press locks the aim and remembers its table point, motion turns
 * the distance from that point into power, and letting go of the same button shoots. _pull_button
 * records which button owns the pull, and _ball_drag diverts motion and release to the match
 * controller.
 */
#include "game/input/mouse_keyboard_source.h"

#include <algorithm>
#include <numbers>

#include "engine/core/scene_tree.h"
#include "game/app_settings.h"
#include "game/game_constants.h"
#include "game/game_host.h"
#include "game/input/shot_input.h"
#include "game/table/table_view.h"

namespace velk {

namespace GC = game_constants;

// Uses si unchecked, so handle() tests the pointer before calling this.
bool MouseKeyboardSource::refused() const { return !si->enabled || si->chalk_locked || si->ai_locked; }

bool MouseKeyboardSource::aiming() const {
    TableView* v = si->view();
    return v && v->is_aiming();
}

bool MouseKeyboardSource::handle(const InputEvent& event) {
    if (!si) return false;
    int notch = wheel_notch(event);
    // Comes before the refusal test so that zooming still works while shots are refused. Only with
    // a pull button held and input accepted does the wheel change elevation instead.
    if (notch != 0 && (refused() || !si->rmb_down)) {
        if (GameHost* h = si->host()) h->zoom_wheel(notch, std::get<MouseWheelEvent>(event).position);
        return true;
    }
    if (refused()) return false;
    if (notch != 0) {
        if (aiming() && !si->_cancelled) si->step_elevation(notch);
        return true;
    }
    if (auto* b = std::get_if<MouseButtonEvent>(&event)) {
        on_button(*b);
        return true;
    }
    if (auto* m = std::get_if<MouseMotionEvent>(&event)) {
        on_motion(*m);
        return true;
    }
    if (auto* k = std::get_if<KeyEvent>(&event); k && k->pressed) {
        on_key(*k);
        return true;
    }
    return false;
}

// A drag in progress has to be ended at the match controller too, not just forgotten here.
void MouseKeyboardSource::reset() {
    _pull_button = MouseButton::NONE;
    if (_ball_drag) {
        _ball_drag = false;
        GameHost* h = si ? si->host() : nullptr;
        if (GameHost::MatchCtl* mc = h ? h->match_ctl() : nullptr) mc->end_break_drag();
    }
}

void MouseKeyboardSource::on_button(const MouseButtonEvent& b) {
    if (b.button == MouseButton::RIGHT) {
        if (b.pressed) {
            // The left button keeps the pull, so letting go of the right one afterwards is ignored
            // by end_pull().
            if (_pull_button == MouseButton::LEFT) {
                if (si->locked) si->_cancel();
            } else {
                begin_pull(MouseButton::RIGHT, b.position);
            }
        } else {
            end_pull(MouseButton::RIGHT);
        }
        return;
    }
    if (b.button != MouseButton::LEFT) return;
    if (!b.pressed) {
        if (_ball_drag) {
            _ball_drag = false;
            GameHost* h = si->host();
            if (GameHost::MatchCtl* mc = h ? h->match_ctl() : nullptr) mc->end_break_drag();
        } else {
            end_pull(MouseButton::LEFT);
        }
        return;
    }
    // With a right-button pull locked, a left press calls it off; the left release that follows
    // does not match _pull_button and does nothing.
    if (si->locked) {
        si->_cancel();
        return;
    }
    GameHost* h = si->host();
    // The order sets who gets the click: a pocket call first, then the cue ball drag, and only
    // then a pull.
    if (GameHost::PocketCall* call = h ? h->pocket_call() : nullptr; call && call->try_click(b.position, false))
        return;
    if (try_break_drag(b.position)) return;
    SceneTree* t = si->tree();
    bool over_control = t && t->is_pointer_over_interface(b.position);
    if (AppSettings::get_bool(AppSettings::LEFT_CLICK_SHOOTS) && !si->rmb_down && !over_control)
        begin_pull(MouseButton::LEFT, b.position);
}

bool MouseKeyboardSource::try_break_drag(Vec2f pos) {
    GameHost* h = si->host();
    GameHost::MatchCtl* mc = h ? h->match_ctl() : nullptr;
    if (!mc || !mc->break_drag_possible() || !si->near_cue_ball(pos)) return false;
    auto hit = si->mouse_hit(pos);
    TableView* v = si->view();
    if (!hit || !v) return false;
    // Keeps the ball from jumping under the pointer: grabbed at x 0.98 with the ball at 1.00, the
    // offset is 0.02, and moving to 1.10 puts the ball at 1.12.
    _ball_grab = v->cue_ball_scene() - *hit;
    _ball_drag = true;
    mc->begin_break_drag();
    return true;
}

void MouseKeyboardSource::begin_pull(MouseButton b, Vec2f pos) {
    // Recorded even when no aim can be locked, so that the matching release still finds its
    // button.
    si->rmb_down = true;
    _pull_button = b;
    si->_cancelled = false;
    si->power_nudge = 0.0;
    if (!aiming()) return;
    auto hit = si->mouse_hit(pos);
    if (!hit) return;
    // Aimed once more before locking, because from then on motion changes power and no longer
    // direction.
    si->aim_from_hit(*hit);
    _press_hit = *hit;
    si->locked = true;
    si->power = 0.0;
}

void MouseKeyboardSource::end_pull(MouseButton b) {
    // With no pull recorded, as after reset(), a right release still clears the held state; a left
    // one is ignored.
    MouseButton expected = _pull_button == MouseButton::NONE ? MouseButton::RIGHT : _pull_button;
    if (b != expected) return;
    si->rmb_down = false;
    _pull_button = MouseButton::NONE;
    // Must run before the flags are cleared: a cancelled pull ends here without a shot.
    if (si->locked && !si->_cancelled) si->_release();
    si->locked = false;
    si->_cancelled = false;
}

void MouseKeyboardSource::on_motion(const MouseMotionEvent& m) {
    if (!aiming() || si->_cancelled) return;
    auto hit = si->mouse_hit(m.position);
    if (!hit) return;
    if (_ball_drag) {
        GameHost* h = si->host();
        if (GameHost::MatchCtl* mc = h ? h->match_ctl() : nullptr) mc->break_drag_to(*hit + _ball_grab);
    } else if (si->locked) {
        glm::dvec3 back = -si->aim_dir_scene();
        // Only movement against the aim counts. Aiming along (1, 0, 0), a pointer moved by (-0.1,
        // 0, 0.3) gives a pull of 0.1.
        double pull = glm::dot(*hit - _press_hit, back);
        si->power = std::clamp(ShotInput::power_from_pull(pull) + si->power_nudge, 0.0, 1.0);
    } else {
        si->aim_from_hit(*hit);
    }
}

void MouseKeyboardSource::on_key(const KeyEvent& k) {
    if (!aiming()) return;
    switch (k.keycode) {
        case Key::ESCAPE:
            if (si->locked) si->_cancel();
            break;
        case Key::PAGE_UP:
        case Key::PAGE_DOWN:
            if (si->locked) {
                double d = k.keycode == Key::PAGE_UP ? 0.01 : -0.01;
                // Motion recomputes power from the pull, so the key's share is kept apart and
                // added again: after two PAGE_UP presses, a pull worth 0.60 gives 0.62. Changing
                // power as well shows the step at once.
                si->power_nudge = std::clamp(si->power_nudge + d, -1.0, 1.0);
                si->power = std::clamp(si->power + d, 0.0, 1.0);
            }
            break;
        case Key::LEFT:
        case Key::RIGHT:
            if (!si->locked) {
                double step = (k.mods.shift ? GC::AIM_STEP_FAST_DEG : GC::AIM_STEP_DEG) * std::numbers::pi / 180.0;
                si->aim_angle += k.keycode == Key::LEFT ? step : -step;
            }
            break;
        default:
            break;
    }
}

}  // namespace velk
