/*
 * Follows the fingers on the table and turns them into one gesture at a time. handle passes
 * presses, drags and lifts to finger_down, finger_drag and finger_up, which share the gesture, the
 * finger list and _aim_idx, the finger that leads. Where the first finger lands and what the game
 * allows at that moment pick the gesture; a second finger undoes it and starts a pinch. After a
 * pinch or a cancelled gesture, _blocked holds off new ones until no finger is left. Aim goes to
 * the shot input, ball moves to the match control and pinches to the host's camera.
 */
#include "game/input/touch_source.h"

#include <algorithm>
#include <cmath>

#include "engine/scene/camera_3d.h"
#include "game/coords.h"
#include "game/game_constants.h"
#include "game/game_host.h"
#include "game/input/shot_input.h"
#include "game/table/table_view.h"

namespace velk {

namespace GC = game_constants;

namespace {

double dist(Vec2f a, Vec2f b) { return std::hypot(double(a.x - b.x), double(a.y - b.y)); }

GameHost::MatchCtl* match_of(const ShotInput* si) {
    GameHost* h = si->host();
    return h ? h->match_ctl() : nullptr;
}

GameHost::PocketCall* call_of(const ShotInput* si) {
    GameHost* h = si->host();
    return h ? h->pocket_call() : nullptr;
}

}  // namespace

// The pointer leads into _touches, so it is good only until a finger is added or removed.
Vec2f* TouchSource::finger(int index) {
    for (auto& [i, p] : _touches)
        if (i == index) return &p;
    return nullptr;
}

// True implies that match_of gives a non-null result, which callers rely on when they use mc
// without a test of its own.
bool TouchSource::placing() const {
    GameHost::MatchCtl* mc = match_of(si);
    TableView* v = si->view();
    return mc && mc->enabled() && v && v->state == TableView::State::PLACING && !si->ai_locked &&
           !si->chalk_locked;
}

bool TouchSource::handle(const InputEvent& event) {
    if (!si || !si->enabled) return false;
    if (auto* t = std::get_if<TouchEvent>(&event)) {
        if (t->pressed) {
            finger_down(*t);
            return true;
        }
        // A finger whose press was not recorded, or that was down during a reset, is ignored until
        // it presses again.
        if (!finger(t->index)) return false;
        finger_up(*t);
        return true;
    }
    if (auto* d = std::get_if<TouchDragEvent>(&event)) {
        if (!finger(d->index)) return false;
        finger_drag(*d);
        return true;
    }
    return false;
}

void TouchSource::reset() {
    if (si) {
        GameHost::MatchCtl* mc = match_of(si);
        // The gesture tells which drag is open, so the drags are closed before it is cleared.
        if (mc && gesture == G::BALL) mc->end_break_drag();
        if (mc && gesture == G::PLACE) mc->end_hand_drag();
    }
    _touches.clear();
    gesture = G::IDLE;
    _blocked = false;
    _aim_idx = -1;
    _moved = false;
    _has_prev = false;
    _pa = _pb = -1;
}

void TouchSource::on_power_started() {
    if (gesture != G::PINCH) return;
    gesture = G::IDLE;
    // The fingers of the ended pinch are still down; blocking keeps them from starting another
    // gesture.
    _blocked = true;
    _aim_idx = -1;
}

bool TouchSource::cancel_gesture() {
    if (gesture == G::AIM && _moved) {
        si->aim_angle = _aim_start_angle;
    } else if (gesture == G::BALL) {
        if (GameHost::MatchCtl* mc = match_of(si)) {
            // The ball goes back while the drag is still open, because end_break_drag drops the
            // positions the move is checked against.
            mc->break_drag_to_sim(_ball_start);
            mc->end_break_drag();
        }
    } else {
        return false;
    }
    gesture = G::IDLE;
    _aim_idx = -1;
    _blocked = true;
    return true;
}

void TouchSource::finger_down(const TouchEvent& t) {
    // A repeated press of a known finger updates its position rather than listing it twice, which
    // would look like a second finger.
    if (Vec2f* p = finger(t.index))
        *p = t.position;
    else
        _touches.emplace_back(t.index, t.position);
    if (_touches.size() == 1) {
        begin_one_finger(t.index, t.position);
    } else if (_touches.size() == 2 && !si->locked && !_blocked) {
        // A second finger while blocked, or during a pull, is only recorded.
        begin_pinch();
    }
}

void TouchSource::begin_one_finger(int index, Vec2f pos) {
    if (_blocked) return;
    _aim_idx = index;
    _press_pos = pos;
    _moved = false;
    _has_prev = false;
    GameHost::MatchCtl* mc = match_of(si);
    // Ball in hand comes first, then the break drag, then a pocket or ball call, and aiming takes
    // what is left.
    if (placing()) {
        // Remembered so that a second finger can put the ghost back.
        _ghost_start = mc->ghost_pos();
        if (mc->point_on_ball_or_hand(pos)) {
            gesture = G::PLACE;
            mc->begin_hand_drag();
            place_ghost_under(pos);
        } else {
            // A press away from the ball may confirm the placement when lifted; finger_drag turns
            // it into PLACE once it moves far enough.
            gesture = G::TAP;
        }
        return;
    }
    if (!si->aim_adjustable()) {
        gesture = G::IDLE;
        return;
    }
    auto hit = si->mouse_hit(pos);
    TableView* v = si->view();
    if (hit && v && !si->locked && mc && mc->break_drag_possible() && si->near_cue_ball(pos)) {
        gesture = G::BALL;
        _ball_start = si->cue_ball_pos();
        // Keeps the ball from jumping to the fingertip: a ball at 1.00 touched at 1.01 gives
        // -0.01, and a drag to 1.05 puts it at 1.04.
        _ball_grab = v->cue_ball_scene() - *hit;
        mc->begin_break_drag();
        return;
    }
    GameHost::PocketCall* call = call_of(si);
    bool on_call = false;
    if (call && call->interactive()) {
        on_call = call->kind() == "ball" ? call->ball_at_screen(pos, true) >= 0
                                         : !call->pocket_at_screen(pos, true).empty();
    }
    gesture = on_call ? G::POCKET : G::AIM;
    if (on_call) call->touch_down(pos);
    // Stored for POCKET too, since moving the finger turns that gesture into an aim drag.
    _aim_start_angle = si->aim_angle;
    _has_prev = bool(hit);
    if (hit) _prev_hit = *hit;
}

void TouchSource::place_ghost_under(Vec2f pos) {
    Camera3D* cam = si->camera();
    if (!cam) return;
    // Aims above the finger so that the fingertip doesn't cover the ball. With a view 1000 px high
    // and a lift of 0.05, the ghost goes 50 px higher up the screen.
    Vec2f lifted{pos.x, float(pos.y - cam->view_size().y * GC::TOUCH_PLACE_LIFT)};
    auto hit = si->mouse_hit(lifted);
    GameHost::MatchCtl* mc = match_of(si);
    if (hit && mc) mc->place_ghost_at_hit(*hit);
}

void TouchSource::finger_drag(const TouchDragEvent& d) {
    *finger(d.index) = d.position;
    // A pinch needs both fingers, so it is handled before the test for the leading finger.
    if (gesture == G::PINCH) {
        pinch_update();
        return;
    }
    if (d.index != _aim_idx) return;
    GameHost::MatchCtl* mc = match_of(si);
    switch (gesture) {
        case G::AIM:
            aim_drag(d.position);
            break;
        case G::PLACE:
            // The placement can end while the finger is still down, for instance when the turn
            // changes.
            if (placing())
                place_ghost_under(d.position);
            else
                gesture = G::IDLE;
            break;
        case G::TAP:
            if (!placing()) {
                gesture = G::IDLE;
            } else if (dist(d.position, _press_pos) >= GC::TOUCH_AIM_START_PX) {
                gesture = G::PLACE;
                mc->begin_hand_drag();
                place_ghost_under(d.position);
            }
            break;
        case G::POCKET:
            // Small jitter still counts as a tap on the pocket; beyond the threshold the player is
            // aiming.
            if (dist(d.position, _press_pos) >= GC::TOUCH_AIM_START_PX) {
                gesture = G::AIM;
                aim_drag(d.position);
            }
            break;
        case G::BALL:
            if (!mc || !mc->break_drag_possible()) {
                gesture = G::IDLE;
            } else if (auto hit = si->mouse_hit(d.position)) {
                mc->break_drag_to(*hit + _ball_grab);
            }
            break;
        default:
            break;
    }
}

void TouchSource::aim_drag(Vec2f pos) {
    if (!si->aim_adjustable()) {
        gesture = G::IDLE;
        return;
    }
    if (!_moved) {
        // Until the threshold is passed _prev_hit stays at the press, so the first turn covers the
        // whole way from there.
        if (dist(pos, _press_pos) < GC::TOUCH_AIM_START_PX) return;
        _moved = true;
    }
    auto hit = si->mouse_hit(pos);
    TableView* v = si->view();
    // A missed hit leaves _prev_hit alone, and the next good one makes up the gap.
    if (!hit || !v) return;
    if (_has_prev) {
        glm::dvec3 c = v->cue_ball_scene();
        Vec2 p = Coords::dir_to_sim(_prev_hit - c);
        Vec2 q = Coords::dir_to_sim(*hit - c);
        if (p.length() > 1e-6 && q.length() > 1e-6) {
            // Close to the ball a small movement sweeps a large angle, so the turn is damped
            // there. With a minimum radius of 0.2, a finger at 0.1 gets a gain of 0.5 and a 10
            // degree sweep turns the aim by 5, unless the gain's lower limit is higher.
            double gain = std::clamp(p.length() / GC::TOUCH_AIM_MIN_RADIUS, GC::TOUCH_AIM_MIN_GAIN, 1.0);
            // The signed angle from p to q: (1, 0) to (0, 1) gives +90 degrees. Using cross and
            // dot products avoids a jump where the angle wraps.
            double sweep = std::atan2(p.x * q.y - p.y * q.x, p.dot(q));
            si->cmd_rotate_aim(sweep * gain);
        }
    }
    _prev_hit = *hit;
    _has_prev = true;
}

void TouchSource::finger_up(const TouchEvent& t) {
    _touches.erase(std::remove_if(_touches.begin(), _touches.end(), [&](auto& f) { return f.first == t.index; }),
                   _touches.end());
    GameHost::PocketCall* call = call_of(si);
    if (call && !call->hover().empty() && t.index == _aim_idx) call->touch_up();
    if (gesture == G::PINCH) {
        // The finger left over from a pinch must not start turning the aim.
        if (_touches.size() < 2) {
            gesture = G::IDLE;
            _blocked = true;
        }
    } else if (t.index == _aim_idx && gesture != G::IDLE) {
        GameHost::MatchCtl* mc = match_of(si);
        // A touch taken away by the system is no decision of the player, so the aim goes back.
        if (t.canceled && gesture == G::AIM && _moved) si->aim_angle = _aim_start_angle;
        if (gesture == G::BALL && mc) mc->end_break_drag();
        if (gesture == G::PLACE && mc) mc->end_hand_drag();
        // The call is made at the press position, and only if the finger never moved far enough to
        // become an aim.
        if (gesture == G::POCKET && !t.canceled && _touches.empty() && call) call->try_click(_press_pos, true);
        if (gesture == G::TAP && !t.canceled && placing() && _touches.empty()) mc->tap_confirm();
        gesture = G::IDLE;
        _aim_idx = -1;
    }
    if (_touches.empty()) {
        gesture = G::IDLE;
        // With the last finger gone, the next press can start a gesture again.
        _blocked = false;
        _aim_idx = -1;
    }
}

// Puts back what the first finger moved, so that starting a pinch leaves aim, ghost and cue ball
// as they were.
void TouchSource::undo_one_finger() {
    GameHost::MatchCtl* mc = match_of(si);
    if (gesture == G::AIM && _moved) {
        si->aim_angle = _aim_start_angle;
    } else if (gesture == G::PLACE && mc && placing()) {
        mc->set_ghost_pos(_ghost_start);
        mc->end_hand_drag();
    } else if (gesture == G::BALL && mc) {
        mc->break_drag_to_sim(_ball_start);
        mc->end_break_drag();
    }
}

void TouchSource::begin_pinch() {
    // Must run before the gesture becomes PINCH, since it reads the old one.
    undo_one_finger();
    gesture = G::PINCH;
    _aim_idx = -1;
    _pa = _touches[0].first;
    _pb = _touches[1].first;
    Vec2f a = _touches[0].second, b = _touches[1].second;
    // The floor keeps the later division away from zero when the fingers almost touch.
    _d0 = std::max(dist(a, b), GC::TOUCH_PINCH_MIN_PX);
    GameHost* h = si->host();
    std::optional<double> z = h ? h->zoom() : std::nullopt;
    _zoom0 = z ? *z : 1.0;
    auto anchor = si->mouse_hit({(a.x + b.x) * 0.5f, (a.y + b.y) * 0.5f});
    _anchor_ok = bool(anchor);
    _anchor0 = anchor ? *anchor : glm::dvec3(0.0);
}

void TouchSource::pinch_update() {
    GameHost* h = si->host();
    Vec2f* a = finger(_pa);
    Vec2f* b = finger(_pb);
    if (!h || !a || !b) return;
    // Computed from the values at the start of the pinch, so rounding doesn't add up. Fingers 100
    // px apart that spread to 150 turn a zoom of 1.2 into 1.8.
    double zoom = _zoom0 * std::max(dist(*a, *b), GC::TOUCH_PINCH_MIN_PX) / _d0;
    h->camera_pinch(zoom, _anchor0, {(a->x + b->x) * 0.5f, (a->y + b->y) * 0.5f}, _anchor_ok);
}

}  // namespace velk
