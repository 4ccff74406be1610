/*
 * Carries one call from the pick to the strike. A click or tap goes through try_click, which turns
 * the screen point into a table point and then into a ball or pocket. Ball picks, and pocket picks
 * at the strict level, wait as pending until step has counted down the delay and confirm makes
 * them the locked call; other pocket picks take effect at once. The computer writes its call
 * directly and sets bot_owned, which shuts out human picks. blocks_shot tests the result, and
 * clear must run before the next call. Until setup has given a controller and a view, required is
 * false and the rest stays idle.
 */
#include "game/call/pocket_call.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/core/input_event.h"
#include "game/audio/ui_sounds.h"
#include "game/coords.h"
#include "game/game_constants.h"
#include "game/input/shot_input.h"
#include "game/match/match_controller.h"
#include "game/table/table_view.h"
#include "physics/physics_constants.h"

namespace velk {

namespace GC = game_constants;

PocketCall::PocketCall() : Node3D("PocketCall") {}
PocketCall::~PocketCall() = default;

// The pointers are borrowed: nothing here deletes them, so they must outlive their use by this
// node.
void PocketCall::setup(Node* game, TableView* view, ShotInput* input, MatchController* ctl) {
    _game = game;
    _view = view;
    _input = input;
    _ctl = ctl;
}

// Null when no game is set or the node isn't a GameHost. Messages are then dropped and the intro
// counts as not busy.
GameHost* PocketCall::host() const { return dynamic_cast<GameHost*>(_game); }

Ruleset* PocketCall::rules() const { return _ctl ? _ctl->rules.get() : nullptr; }

// Decides whether a pocket pick is delayed and locked or can be changed freely. Without a ruleset
// nothing locks.
bool PocketCall::lock_applies() const {
    Ruleset* r = rules();
    return r && r->call_level >= GC::CALL_LEVEL_ALL;
}

void PocketCall::post(const std::string& key, const std::vector<std::string>& args) const {
    GameHost* h = host();
    if (GameHost::TopPanel* panel = h ? h->top_panel() : nullptr) panel->show_message(key, args, "info");
}

bool PocketCall::intro_busy() const {
    GameHost* h = host();
    GameHost::Intro* intro = h ? h->intro() : nullptr;
    return intro && intro->is_busy();
}

bool PocketCall::touch_mode() const { return _input && _input->is_touch_mode(); }

std::optional<Vec2> PocketCall::ball_pos(int id) const {
    if (!_view || !_view->sim) return std::nullopt;
    const SimBall* b = _view->sim->get_ball(id);
    if (!b) return std::nullopt;
    return b->pos();
}

// ---- the pocket table ----------------------------------------------------------

const std::vector<PocketCall::Pocket>& PocketCall::pockets() const {
    if (!_view) return _pockets;
    const int version = _ctl ? _ctl->layout_version : 0;
    // Built lazily even from const methods, hence the mutable members. The version compared here
    // is the controller's layout version, whereas pockets_version reports the count of builds.
    if (_pockets_built && version == _pockets_version) return _pockets;
    _pockets.clear();
    const TableLayout& layout = _view->layout;
    for (const velk::Pocket& p : layout.pockets) {
        Pocket e;
        e.name = p.name;
        e.c = {(p.ax + p.bx) / 2.0, (p.ay + p.by) / 2.0};
        e.half = p.length / 2.0;
        e.hc = e.c;
        e.hr = e.half;
        for (const Hole& h : layout.holes) {
            if (h.name != p.name || h.xs.size() < 3) continue;
            e.hc = {(h.lo_x + h.hi_x) / 2.0, (h.lo_y + h.hi_y) / 2.0};
            double sum = 0.0;
            // The radius is the mean distance of the outline points from the centre. For corners
            // (0,0), (2,0), (2,2), (0,2) the centre is (1,1) and the radius about 1.414.
            for (size_t i = 0; i < h.xs.size(); ++i) sum += std::hypot(h.xs[i] - e.hc.x, h.ys[i] - e.hc.y);
            e.hr = sum / double(h.xs.size());
            break;
        }
        _pockets.push_back(e);
    }
    _pockets_built = true;
    _pockets_version = version;
    // Tells CallMarkers that its pocket nodes belong to an older table.
    ++_builds;
    return _pockets;
}

// The pointer leads into the cached table and dangles once the table is rebuilt, so fetch it anew
// each frame and don't store it. An unknown name gives null.
const PocketCall::Pocket* PocketCall::pocket(const std::string& name) const {
    for (const Pocket& p : pockets())
        if (p.name == name) return &p;
    return nullptr;
}

std::vector<std::string> PocketCall::pocket_names() const {
    std::vector<std::string> out;
    for (const Pocket& p : pockets()) out.push_back(p.name);
    return out;
}

// ---- conditions ----------------------------------------------------------------

bool PocketCall::required() const {
    // The other conditions lean on this one: when it is true, the controller, the view and the
    // ruleset are all present, and shown, balls_shown, kind and candidates use them without
    // testing again.
    Ruleset* r = rules();
    return _ctl && _ctl->enabled() && _view && r && r->call_required(r->current_player) &&
           r->phase != Phase::GAME_OVER;
}

std::string PocketCall::kind() const {
    if (!required()) return "none";
    Ruleset* r = rules();
    return std::string(r->call_kind(r->current_player));
}

// Narrower than shown: during the computer's turn or while chalking the markers may be visible,
// yet no pick is accepted.
bool PocketCall::interactive() const {
    if (!required() || !_input || !_view) return false;
    if (_input->ai_locked || _input->chalk_locked || !_input->enabled) return false;
    return _view->state == TableView::State::AIMING && !intro_busy();
}

// A pending pick doesn't count as a call. Until confirm has moved it into called or called_ball,
// the shot stays blocked.
bool PocketCall::blocks_shot() const {
    if (!required()) return false;
    return kind() == "ball" ? called_ball == -1 : called.empty();
}

void PocketCall::warn() {
    warn_left = GC::CALL_PULSE_TIME;
    post(kind() == "ball" ? "MSG_CALL_BALL" : "MSG_CALL_POCKET");
}

// Keeps the ruleset's order and drops 0, 8, balls already down and balls the simulation lacks.
// Legal contacts 1, 3 and 8 with 3 down leave just 1.
std::vector<int> PocketCall::candidates() const {
    std::vector<int> out;
    if (kind() != "ball") return out;
    Ruleset* r = rules();
    for (int id : r->legal_first_contacts(r->current_player)) {
        if (id == 0 || id == 8 || r->down.contains(id) || !ball_pos(id)) continue;
        out.push_back(id);
    }
    return out;
}

bool PocketCall::is_candidate(int id) const {
    const std::vector<int> c = candidates();
    return std::find(c.begin(), c.end(), id) != c.end();
}

bool PocketCall::shown() const {
    return required() && _view->state == TableView::State::AIMING && kind() != "ball" && !intro_busy();
}

bool PocketCall::balls_shown() const {
    return required() && _view->state == TableView::State::AIMING && kind() == "ball" && !intro_busy();
}

bool PocketCall::beam_shown() const { return shown() && !called.empty() && pocket(called); }

// ---- what lies under a point ---------------------------------------------------

int PocketCall::ball_at_hit(const glm::dvec3& hit, bool touch) const {
    // Picks the nearest candidate whose centre lies within the radius; at equal distance the
    // earlier candidate wins. A miss gives -1.
    if (kind() != "ball") return -1;
    const Vec2 p = Coords::dir_to_sim(hit);
    const double radius = C::R * GC::CALL_BALL_TAP_MULT + (touch ? 0.0 : GC::CALL_BALL_TAP_EXTRA_M);
    int best = -1;
    double best_d = std::numeric_limits<double>::infinity();
    for (int id : candidates()) {
        // The position can be dereferenced unchecked because candidates has already left out balls
        // without one.
        const double d = (*ball_pos(id) - p).length();
        if (d <= radius && d < best_d) {
            best = id;
            best_d = d;
        }
    }
    return best;
}

int PocketCall::ball_at_screen(Vec2f pos, bool touch) const {
    if (!_input) return -1;
    std::optional<glm::dvec3> hit = _input->mouse_hit(pos);
    return hit ? ball_at_hit(*hit, touch) : -1;
}

std::string PocketCall::pocket_at_hit(const glm::dvec3& hit, bool touch) const {
    const Vec2 p = Coords::dir_to_sim(hit);
    const double margin = touch ? GC::CALL_PICK_EXTRA_TOUCH_M : GC::CALL_PICK_EXTRA_M;
    const Pocket* best = nullptr;
    double best_d = std::numeric_limits<double>::infinity();
    for (const Pocket& k : pockets()) {
        // Measured from the mouth's centre, not the hole's, and the reach is half the mouth plus
        // the margin. With a half of 0.06 and a margin of 0.03, points up to 0.09 away count.
        const double d = (k.c - p).length();
        if (d <= k.half + margin && d < best_d) {
            best = &k;
            best_d = d;
        }
    }
    return best ? best->name : std::string();
}

std::string PocketCall::pocket_at_screen(Vec2f pos, bool touch) const {
    if (!_input) return {};
    std::optional<glm::dvec3> hit = _input->mouse_hit(pos);
    return hit ? pocket_at_hit(*hit, touch) : std::string();
}

// ---- human picks ---------------------------------------------------------------

bool PocketCall::try_click(Vec2f pos, bool touch) {
    // True means the point lay on a callable ball or a pocket, even when the pick itself was then
    // refused because the call is locked or the computer's. False means nothing was hit or no pick
    // is possible now.
    if (!interactive()) return false;
    if (kind() == "ball") {
        const int ball = ball_at_screen(pos, touch);
        if (ball < 0) return false;
        pick_ball(ball);
        return true;
    }
    const std::string name = pocket_at_screen(pos, touch);
    if (name.empty()) return false;
    pick(name);
    return true;
}

// Unlike a pocket, a ball goes through the delay at every call level. Picking another ball before
// the delay ends replaces the first and starts the countdown afresh.
bool PocketCall::pick_ball(int ball) {
    if (bot_owned || locked || !is_candidate(ball)) return false;
    pending_ball = ball;
    pending_left = GC::CALL_LOCK_DELAY_SEC;
    UiSounds::play("ball_select");
    warn_left = 0.0;
    return true;
}

void PocketCall::pick(const std::string& name) {
    const bool lock = lock_applies();
    if (bot_owned || (locked && lock)) return;
    if (lock) {
        pending_pocket = name;
        pending_left = GC::CALL_LOCK_DELAY_SEC;
        UiSounds::play("ball_select");
    } else {
        // Without the lock a pick toggles: with A called, picking A clears the call and picking B
        // changes it to B.
        called = called == name ? std::string() : name;
    }
    warn_left = 0.0;
}

bool PocketCall::pending() const { return pending_ball >= 0 || !pending_pocket.empty(); }

// Turns the pending pick into the call, a ball before a pocket if both are set, and locks it.
// Nothing changes when a call is already locked or none is pending.
bool PocketCall::confirm(bool play_sound) {
    if (locked || !pending()) return false;
    if (pending_ball >= 0) {
        called_ball = pending_ball;
        pending_ball = -1;
    } else {
        called = pending_pocket;
        pending_pocket.clear();
    }
    pending_left = 0.0;
    locked = true;
    if (play_sound) UiSounds::play("pocket_select");
    warn_left = 0.0;
    return true;
}

void PocketCall::update_hover(Vec2f pos) {
    _hover = interactive() && kind() != "ball" ? pocket_at_screen(pos, false) : std::string();
}

// Same as the mouse hover, but with the touch margin. The hover lasts until touch_up, since a
// lifted finger points at nothing.
void PocketCall::touch_down(Vec2f pos) {
    _hover = interactive() && kind() != "ball" ? pocket_at_screen(pos, true) : std::string();
}

void PocketCall::touch_up() { _hover.clear(); }

void PocketCall::_unhandled_input(const InputEvent& event) {
    if (const auto* m = std::get_if<MouseMotionEvent>(&event); m && !touch_mode()) update_hover(m->position);
}

void PocketCall::clear() {
    called.clear();
    _hover.clear();
    bot_hover.clear();
    pending_pocket.clear();
    called_ball = bot_ball = pending_ball = -1;
    bot_owned = locked = false;
    warn_left = pending_left = 0.0;
    // Makes the markers flash again even if the next call names the same pocket.
    markers.forget();
}

// ---- the computer's call -------------------------------------------------------

void PocketCall::bot_begin() {
    if (!required()) return;
    post(kind() == "ball" ? "MSG_CALL_BALL_CHOOSING" : "MSG_CALL_BOT_CHOOSING");
}

void PocketCall::set_bot_ball(int ball) { bot_ball = is_candidate(ball) ? ball : -1; }

void PocketCall::set_bot_hover(const std::string& name) { bot_hover = name; }

// The show of hesitation ends first, even if the ball is then refused; a refusal leaves any
// earlier call in place. An accepted ball locks at every level, while bot_call locks only at the
// strict one.
bool PocketCall::bot_call_ball(int ball) {
    bot_hover.clear();
    bot_ball = -1;
    if (kind() != "ball" || !is_candidate(ball)) return false;
    called_ball = ball;
    locked = bot_owned = true;
    post("MSG_CALL_BALL_CHOSE", {"tr:BALL_" + std::to_string(ball)});
    return true;
}

// An empty name withdraws the computer's call: bot_owned falls and the panel's strip is cleared
// instead of a message being posted.
void PocketCall::bot_call(const std::string& name) {
    bot_hover.clear();
    called = name;
    bot_owned = !name.empty();
    if (!name.empty() && lock_applies()) locked = true;
    if (!name.empty()) {
        post("MSG_CALL_BOT_CHOSE", {"tr:POCKET_" + name});
    } else {
        GameHost* h = host();
        if (GameHost::TopPanel* panel = h ? h->top_panel() : nullptr) panel->clear_strip();
    }
}

// ---- frame step ----------------------------------------------------------------

void PocketCall::step(double delta) {
    // A long frame counts as at most TICK_MAX, so a stall of half a second takes only 0.05 s off
    // the countdown and the fades.
    delta = std::min(delta, TICK_MAX);
    if (pending_left > 0.0) {
        pending_left = std::max(0.0, pending_left - delta);
        // The exact comparison works because max clamps to 0.0: with 0.03 left and a delta of 0.05
        // the result is 0.0, not -0.02. The automatic lock makes no sound.
        if (pending_left == 0.0 && pending()) confirm(false);
    }
    if (warn_left > 0.0) warn_left = std::max(0.0, warn_left - delta);
    // The mouse may not have moved when picking stops being possible, so the hover is dropped here
    // and not only on motion.
    if (!_hover.empty() && !interactive()) _hover.clear();
    // Comes last so that the markers show a call confirmed in this same frame.
    markers.step(*this, delta);
}

}  // namespace velk
