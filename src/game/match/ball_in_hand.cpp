// The match controller's second half: the cue ball in hand (a ghost ball
// the player moves and confirms) and the break drag behind the head string.
#include <algorithm>
#include <cmath>

#include "engine/core/scene_tree.h"
#include "engine/render/material.h"
#include "engine/scene/camera_3d.h"
#include "game/audio/ui_sounds.h"
#include "game/coords.h"
#include "game/game_constants.h"
#include "game/input/shot_input.h"
#include "game/match/match_controller.h"
#include "game/rules/ball_placement.h"
#include "game/snooker_geometry.h"
#include "physics/physics_constants.h"

namespace velk {

namespace GC = game_constants;

namespace {

// A NaN or infinite coordinate would spoil clamping and distance tests, so the moves below turn
// such points away.
bool finite(Vec2 p) { return std::isfinite(p.x) && std::isfinite(p.y); }
bool finite(const glm::dvec3& p) { return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z); }

// Distance of one arrow-key press, and with Shift the finer one: five fine presses make one normal
// one.
constexpr double STEP = 0.005;
constexpr double STEP_FINE = 0.001;
// Moves no longer than this count as none, which spares the simulation a needless revive_ball.
constexpr double SAME_POINT = 1e-7;

}  // namespace

// Without rules nothing is restricted.
bool MatchController::restricted() const { return rules && rules->ball_in_hand_behind_head_string; }

bool MatchController::valid_spot(Vec2 p) const {
    if (!_view) return false;
    return Placement::is_valid(p, _view->layout, _alive_positions(0), restricted());
}

// Clears only the state of the hand; placing and the ghost's position are left to the caller. With
// ball_touched false, tap_confirm asks for a touch again.
void MatchController::_reset_hand() {
    ball_touched = false;
    hand_dragging = false;
    ai_hand_active = false;
    ai_hand_grab = false;
    ai_hand_hover = {0.0, 0.0};
}

// ---- the ghost nodes -------------------------------------------------------------

void MatchController::_make_ghost() {
    // Builds the nodes once, and only when both the game and the table view are there.
    if (!_game || !_view || _ghost) return;
    _red = std::make_shared<StandardMaterial>();
    _red->name = "BallInHandInvalid";
    _red->unshaded = true;
    _red->transparent = true;
    _red->albedo = {1.0f, 0.15f, 0.12f, 0.55f};
    auto* cue = dynamic_cast<MeshInstance3D*>(_view->get_ball_node(0));
    // This local hides the member ghost, which is the position on the table and not a node.
    auto ghost = std::make_unique<MeshInstance3D>("BallInHandGhost");
    if (cue) {
        ghost->set_mesh(cue->mesh());
        for (int s = 0; s < cue->surface_count(); ++s)
            ghost->set_surface_override_material(s, cue->surface_override_material(s));
    }
    ghost->set_cast_shadow(false);
    ghost->hide();
    // The move empties the local pointer, so the pointer returned by add_child is kept for later
    // use.
    _ghost = _game->add_child(std::move(ghost));
    // The red overlay: the same ball drawn again over it, a hair larger.
    auto overlay = std::make_unique<MeshInstance3D>("Invalid");
    if (cue) overlay->set_mesh(cue->mesh());
    overlay->material_override = _red;
    overlay->set_cast_shadow(false);
    overlay->set_scale(glm::vec3(1.01f));
    overlay->hide();
    // As a child of the ghost it follows the ghost's transform, and _refresh_ghost only has to
    // switch it on and off.
    _ghost_overlay = _ghost->add_child(std::move(overlay));
    auto* blob_src = dynamic_cast<MeshInstance3D*>(_view->get_blob_node(0));
    auto blob = std::make_unique<MeshInstance3D>("BallInHandBlob");
    if (blob_src) {
        blob->set_mesh(blob_src->mesh());
        blob->material_override = blob_src->material_override;
        blob->set_transform(blob_src->transform());
    }
    blob->set_cast_shadow(false);
    blob->hide();
    _blob = _game->add_child(std::move(blob));
}

void MatchController::_hide_ghost() {
    if (_ghost) _ghost->hide();
    if (_blob) _blob->hide();
}

void MatchController::_refresh_ghost() {
    if (!_view) return;
    // Worked out before the early returns, because confirming relies on placing_valid even when no
    // ghost is shown or built.
    placing_valid = valid_spot(ghost);
    const bool shown = placing && _view->state == TableView::State::PLACING && !_intro_playing();
    if (!_ghost) return;
    _ghost->set_visible(shown);
    if (_blob) _blob->set_visible(shown && _view->blob_shadows);
    if (!shown) return;
    // Copied on each refresh, so the ghost keeps up when the cue ball's material is swapped.
    if (GeometryInstance3D* cue = _view->get_ball_node(0)) _ghost->material_override = cue->material_override;
    _ghost_overlay->set_visible(!placing_valid);
    _ghost->set_transform(Transform3D(glm::mat3(float(GC::BALL_VISUAL_SCALE)),
                                      glm::vec3(Coords::vec_to_scene(ghost, C::R))));
    // The blob hangs from the game rather than the ghost, so it needs its own position, at its own
    // height and without the ghost's scale.
    if (_blob) _blob->set_position(glm::vec3(Coords::vec_to_scene(ghost, GC::BLOB_HEIGHT)));
}

void MatchController::_process(double) {
    // Checking again every frame keeps placing_valid up to date when balls or rules change while
    // the ghost rests.
    if (_enabled) _refresh_ghost();
}

// ---- moving and confirming -----------------------------------------------------

void MatchController::set_ghost_clamped(Vec2 p) {
    if (!_view || !finite(p)) return;
    // Only the table area and the head-string limit are applied here; overlap with another ball
    // stays possible and is shown in red by _refresh_ghost.
    ghost = Placement::clamp_to_area(p, _view->layout, restricted());
}

void MatchController::set_ghost_pos(Vec2 p) {
    // Unlike set_ghost_clamped, this refuses moves outside the PLACING state, so a late drag event
    // can't shift the ghost.
    if (!_enabled || !_view || _view->state != TableView::State::PLACING || !finite(p)) return;
    set_ghost_clamped(p);
    _refresh_ghost();
}

void MatchController::place_ghost_at_hit(const glm::dvec3& hit) {
    if (!finite(hit)) return;
    set_ghost_pos(Coords::dir_to_sim(hit));
}

MatchController::Tap MatchController::tap_confirm() {
    if (!_enabled || !placing || !_view || _view->state != TableView::State::PLACING || _ai_locked())
        return Tap::NONE;
    // Keeps a stray tap from accepting the starting position before the player has touched the
    // ball.
    if (!ball_touched) return Tap::TOUCH_FIRST;
    _refresh_ghost();
    if (!placing_valid) {
        GameHost* h = host();
        if (GameHost::TopPanel* panel = h ? h->top_panel() : nullptr) panel->show_message("MSG_PLACE_INVALID", {}, "info");
        return Tap::INVALID;
    }
    return confirm_placement() ? Tap::CONFIRMED : Tap::INVALID;
}

bool MatchController::confirm_placement() {
    if (!placing || !_view || !_view->sim) return false;
    // The ghost may have moved since the last frame, so its validity is worked out afresh before
    // it counts.
    _refresh_ghost();
    if (!placing_valid) return false;
    _view->hide_cue_ball = false;
    _view->revive_ball(0, ghost);
    // The ball is down and the placement closed before the state becomes AIMING, so code that
    // reacts to the change finds both settled.
    placing = false;
    _reset_hand();
    rules->ball_in_hand = false;
    _view->set_game_state(TableView::State::AIMING);
    _hide_ghost();
    _refresh_debug_label();
    // Emitted once the state, the ghost and the hand are all settled, so listeners see the
    // finished placement.
    placement_confirmed.emit();
    UiSounds::play("ball_place");
    return true;
}

bool MatchController::auto_place() {
    if (!placing || !_view) return false;
    const std::vector<Vec2> others = _alive_positions(0);
    // Snooker checks the spot as restricted whatever the rules flag says, and falls back to the
    // spot from _free_d.
    if (game_mode == GC::GAME_MODE_SNOOKER && !Placement::is_valid(ghost, _view->layout, others, true))
        ghost = _free_d(others);
    if (!valid_spot(ghost)) {
        // Searches from the head spot towards negative x, away from the rest of the table, so a
        // restricted placement can be met.
        Vec2 p = Placement::free_spot(GC::HEAD_SPOT, {-1.0, 0.0}, _view->layout, others);
        // Without the restriction, a failed first search gets a second one from the table's centre
        // towards positive x.
        if (!restricted() && !Placement::is_valid(p, _view->layout, others, false))
            p = Placement::free_spot({0.0, 0.0}, {1.0, 0.0}, _view->layout, others);
        ghost = p;
    }
    // Checks the spot once more, so the result is false when neither search found a valid place.
    return confirm_placement();
}

// ---- the hand ------------------------------------------------------------------

void MatchController::begin_hand_drag() {
    ball_touched = true;
    hand_dragging = true;
}

// ball_touched stays set, so a tap after the drag can confirm.
void MatchController::end_hand_drag() { hand_dragging = false; }

void MatchController::set_ai_hand(bool on, bool grab) {
    ai_hand_active = on;
    // A grab without an active hand would be meaningless, so switching the hand off clears both.
    ai_hand_grab = on && grab;
}

bool MatchController::hand_visible() const {
    // During the computer's turn the hand shows only when set_ai_hand has switched it on.
    return _enabled && placing && _view && _view->state == TableView::State::PLACING &&
           (!_ai_locked() || ai_hand_active) && !_intro_playing();
}

bool MatchController::point_on_ball_or_hand(Vec2f screen_pos) const {
    Camera3D* cam = _input ? _input->camera() : nullptr;
    if (!cam) return false;
    const glm::dvec3 c = Coords::vec_to_scene(ghost, C::R);
    const glm::vec2 sc = cam->unproject_position(glm::vec3(c));
    const glm::vec2 side = cam->unproject_position(glm::vec3(c + glm::dvec3(C::R, 0.0, 0.0)));
    // The ball's radius in pixels, measured by projecting a point one radius to its side.
    const double r = glm::length(side - sc);
    const double d = std::hypot(screen_pos.x - sc.x, screen_pos.y - sc.y);
    // The reach scales with the ball on screen but has a floor in pixels. A ball of 10 px with a
    // factor of 1.5 reaches 15, and a minimum of 30 would raise that to 30.
    if (d <= std::max(r * GC::PLACE_GRAB_R, GC::PLACE_GRAB_MIN_PX)) return true;
    GameHost* h = host();
    // Beyond that circle, a press on the drawn hand also counts; the host gives its rectangle for
    // this ball position and size.
    std::optional<Rect2> rect = h ? h->hand_rect({sc.x, sc.y}, r) : std::nullopt;
    return rect && rect->has_point({screen_pos.x, screen_pos.y});
}

// ---- desktop input -------------------------------------------------------------

void MatchController::_unhandled_input(const InputEvent& event) {
    if (!_enabled || !_view || !_input || _view->state != TableView::State::PLACING) return;
    // Touch placement comes through the touch source, so handling it here too would move the ghost
    // twice.
    if (_intro_playing() || _input->ai_locked || _input->is_touch_mode()) return;
    if (const auto* m = std::get_if<MouseMotionEvent>(&event)) {
        if (auto hit = _input->mouse_hit(m->position)) {
            set_ghost_clamped(Coords::dir_to_sim(*hit));
            // Hovering is enough to count as touching the ball, so the first click can confirm.
            ball_touched = true;
            _refresh_ghost();
        }
        return;
    }
    if (const auto* b = std::get_if<MouseButtonEvent>(&event)) {
        if (b->button != MouseButton::LEFT || !b->pressed) return;
        // If the click's ray misses the plane, the ghost stays put and the click tries to confirm
        // it there.
        if (auto hit = _input->mouse_hit(b->position)) set_ghost_clamped(Coords::dir_to_sim(*hit));
        ball_touched = true;
        tap_confirm();
        // A confirmed placement has already switched to AIMING, so the same click must not travel
        // on and start a pull.
        if (SceneTree* t = tree()) t->set_input_as_handled();
        return;
    }
    if (const auto* k = std::get_if<KeyEvent>(&event)) {
        // Held keys don't repeat: each press moves the ghost one step.
        if (!k->pressed || k->echo) return;
        const double step = k->mods.shift ? STEP_FINE : STEP;
        Vec2 p = ghost;
        switch (k->keycode) {
            case Key::ENTER:
            case Key::KP_ENTER:
            // The keyboard confirms directly, without asking for ball_touched first.
            case Key::SPACE: confirm_placement(); return;
            case Key::LEFT: p.x -= step; break;
            case Key::RIGHT: p.x += step; break;
            case Key::UP: p.y += step; break;
            case Key::DOWN: p.y -= step; break;
            default: return;
        }
        ball_touched = true;
        set_ghost_clamped(p);
        _refresh_ghost();
    }
}

// ---- break drag ----------------------------------------------------------------

bool MatchController::break_drag_possible() const {
    if (!_enabled || placing || !rules || rules->phase != Phase::BREAK) return false;
    if (!_view || !_view->sim || _view->state != TableView::State::AIMING) return false;
    if (!_input || _input->ai_locked || _input->chalk_locked || !_input->enabled) return false;
    if (_intro_playing()) return false;
    const SimBall* cue = _view->sim->get_ball(0);
    // The cue ball must still lie at or behind the head string; the 1e-6 lets one placed exactly
    // on the line pass despite rounding.
    return cue && cue->state != SimBall::POCKETED && cue->px <= GC::HEAD_SPOT.x + 1e-6;
}

void MatchController::begin_break_drag() {
    if (!break_drag_possible()) return;
    break_dragging = true;
    // Taken once, so every step of the drag is checked against the same set of balls without
    // collecting them again.
    _frozen = _alive_positions(0);
}

void MatchController::end_break_drag() {
    // A break_drag_to_sim after this collects the positions anew.
    break_dragging = false;
    _frozen.reset();
}

void MatchController::break_drag_to(const glm::dvec3& hit) {
    if (!finite(hit)) return;
    break_drag_to_sim(Coords::dir_to_sim(hit));
}

void MatchController::break_drag_to_sim(Vec2 target) {
    if (!finite(target) || !break_drag_possible()) return;
    const Vec2 cur = _view->sim->get_ball(0)->pos();
    const std::vector<Vec2> others = _frozen ? *_frozen : _alive_positions(0);
    // Always checked as restricted, whatever the rules flag says, since the break is played from
    // behind the head string.
    auto valid = [&](Vec2 p) { return Placement::is_valid(p, _view->layout, others, true); };
    // A pointer past the head string slides the ball along the line instead of stopping it.
    Vec2 cand{std::min(target.x, GC::HEAD_SPOT.x), target.y};
    if ((cand - cur).length() <= SAME_POINT) return;
    if (!valid(cand)) {
        // Looks for a valid point between the current spot and the target by halving: lo starts at
        // the current spot and moves only to valid points, hi marks an invalid one. Ten rounds
        // narrow the gap to 1/1024 of the way, under half a millimetre for a move of 0.5 m. If the
        // way is blocked at 0.3, the tests at 0.5, 0.25 and 0.375 already leave lo at 0.25 and hi
        // at 0.375.
        double lo = 0.0, hi = 1.0;
        for (int i = 0; i < 10; ++i) {
            const double mid = (lo + hi) / 2.0;
            if (valid(cur + (cand - cur) * mid))
                lo = mid;
            else
                hi = mid;
        }
        cand = cur + (cand - cur) * lo;
    }
    // A ball that is blocked right away ends up where it was, so nothing is sent to the table.
    if ((cand - cur).length() <= SAME_POINT) return;
    _view->revive_ball(0, cand);
}

}  // namespace velk
