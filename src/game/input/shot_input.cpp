/*
 * Holds the aim, power and elevation of the next stroke and turns them into a call to the table
 * view's strike_cue. Events reach _unhandled_input and go to the source that set_mode picked; that
 * source calls back into the cmd_ methods, which check the locks before they change state. A
 * stroke runs through cmd_begin_pull, cmd_set_power and cmd_end_pull, and the last two do nothing
 * unless a pull is locked in. The lowest elevation that clears the rails is cached by ball
 * position, aim and spin, and cue_elevation_deg renews it on demand.
 */
#include "game/input/shot_input.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/core/error_log.h"
#include "engine/core/scene_tree.h"
#include "engine/core/switches.h"
#include "engine/platform/device.h"
#include "engine/scene/camera_3d.h"
#include "engine/scene/viewport.h"
#include "game/app_settings.h"
#include "game/coords.h"
#include "game/game_constants.h"
#include "game/game_host.h"
#include "game/input/mouse_keyboard_source.h"
#include "game/input/touch_source.h"
#include "game/table/table_view.h"
#include "game/ui/spin_selector.h"

namespace velk {

namespace GC = game_constants;

namespace {
// Degrees times DEG gives radians and radians divided by DEG gives degrees, so 90 * DEG is about
// 1.5708.
constexpr double DEG = std::numbers::pi / 180.0;
}

ShotInput::ShotInput() : Node("ShotInput") {}
// Defined here, where both source classes are complete: the header only forward-declares them, and
// unique_ptr needs the full type to delete them.
ShotInput::~ShotInput() = default;

// ---- queries ---------------------------------------------------------------

TableView* ShotInput::view() const { return _view.get(); }
SpinSelector* ShotInput::spin() const { return _spin.get(); }
// Null when the parent is some other kind of node, so callers test it before use.
GameHost* ShotInput::host() const { return dynamic_cast<GameHost*>(parent()); }

Camera3D* ShotInput::camera() const {
    if (!tree()) return nullptr;
    Viewport* vp = Viewport::main_of(tree());
    return vp ? vp->camera() : nullptr;
}

Vec2 ShotInput::spin_offset() const {
    SpinSelector* s = spin();
    return s ? s->get_spin_offset() : Vec2{};
}

Vec2 ShotInput::cue_ball_pos() const {
    TableView* v = view();
    if (!v) return {};
    return Coords::dir_to_sim(v->cue_ball_scene());
}

// Says nothing about a pull in progress: it stays true while locked is set, which is why
// cmd_begin_pull tests locked as well.
bool ShotInput::accepts_aim() const {
    TableView* v = view();
    return enabled && !chalk_locked && !ai_locked && v && v->is_aiming();
}

// During a pull the aim moves only while aim_free_pulling is set, as cmd_begin_pull does. A
// cancelled aim stays frozen until _cancelled is cleared.
bool ShotInput::aim_adjustable() const {
    return accepts_aim() && !_cancelled && (!locked || aim_free_pulling);
}

// Angle 0 points along +x and pi/2 along +y, always as a unit vector.
Vec2 ShotInput::aim_dir_sim() const { return {std::cos(aim_angle), std::sin(aim_angle)}; }

glm::dvec3 ShotInput::aim_dir_scene() const { return Coords::dir_to_scene(aim_dir_sim()); }

// The greater of the chosen and the lowest clear elevation: chosen 5 with a minimum of 8 gives 8,
// chosen 12 gives 12, as long as the cap is higher. The chosen value itself is left alone, so it
// counts again once the rail is out of the way.
double ShotInput::cue_elevation_deg() {
    refresh_clearance();
    return std::clamp(std::max(elevation_deg, min_elevation_deg), 0.0, GC::ELEVATION_MAX_DEG);
}

// With the constant off, the lift over a rail only shows on the cue, and the stroke is computed
// with the chosen angle.
double ShotInput::physics_elevation_deg() {
    if (GC::CUE_RAIL_CLEARANCE_AFFECTS_PHYSICS) return cue_elevation_deg();
    return std::clamp(elevation_deg, 0.0, GC::ELEVATION_MAX_DEG);
}

double ShotInput::cue_elevation_rad() { return cue_elevation_deg() * DEG; }
double ShotInput::physics_elevation_rad() { return physics_elevation_deg() * DEG; }

std::optional<glm::dvec3> ShotInput::mouse_hit(Vec2f screen_pos) const {
    Camera3D* cam = camera();
    if (!cam) return std::nullopt;
    glm::vec2 px{screen_pos.x, screen_pos.y};
    glm::dvec3 o = cam->project_ray_origin(px);
    glm::dvec3 d = cam->project_ray_normal(px);
    // A ray almost level with the table would divide by nearly zero below.
    if (std::abs(d.y) < 1e-9) return std::nullopt;
    // Solves o.y + t * d.y = R for t. With R at 0.03, a camera at height 2.03 and d.y of -0.5, t
    // is 4.
    double t = (C::R - o.y) / d.y;
    // A negative t puts the plane behind the camera.
    if (t < 0.0) return std::nullopt;
    return o + d * t;
}

bool ShotInput::near_cue_ball(Vec2f screen_pos) const {
    Camera3D* cam = camera();
    TableView* v = view();
    if (!cam || !v) return false;
    glm::dvec3 c = v->cue_ball_scene();
    glm::vec2 cs = cam->unproject_position(glm::vec3(c));
    // A second point one ball radius to the side is projected too, so r is the ball's size in
    // pixels at the current zoom.
    glm::vec2 side = cam->unproject_position(glm::vec3(c + glm::dvec3(C::R, 0.0, 0.0)));
    double r = glm::length(side - cs);
    double reach = GC::BREAK_DRAG_GRAB_R * r;
    // A distant ball may be only a few pixels wide, so touch gets a minimum reach.
    if (is_touch_mode()) reach = std::max(reach, GC::BREAK_DRAG_GRAB_MIN_PX);
    double dx = screen_pos.x - cs.x, dy = screen_pos.y - cs.y;
    return std::sqrt(dx * dx + dy * dy) <= reach;
}

// An explicit preference wins over everything else. Otherwise a mobile device means touch, then
// each of the three emulation settings does, and what remains is the mouse.
ShotInput::Mode ShotInput::resolve_mode(int preference) {
    if (preference == GC::INPUT_MOUSE) return Mode::MOUSE;
    if (preference == GC::INPUT_TOUCH) return Mode::TOUCH;
    if (device::is_mobile() || device::is_android() || device::is_ios()) return Mode::TOUCH;
    if (Switches::has("emulate_touch") || CommandLine::has_user_arg(CommandLine::EMULATE_TOUCH) ||
        AppSettings::get_bool(AppSettings::EMULATE_TOUCH))
        return Mode::TOUCH;
    return Mode::MOUSE;
}

double ShotInput::power_from_pull(double pull_m) { return pull_shape(pull_m / GC::PULL_FOR_FULL_POWER); }

// Maps a pull fraction to power with a flat stretch of width h at each end: x up to h gives 0 and
// x from 1 - h gives 1, so both ends are easy to hold. Between them the slope is 1 - e * cos(2 pi
// u), gentlest near the ends; e must not exceed 1 or power would fall as the pull grows. Halfway,
// x = 0.5 gives u = 0.5, the sine vanishes and power is 0.5.
double ShotInput::pull_shape(double x) {
    x = std::clamp(x, 0.0, 1.0);
    const double h = GC::POWER_END_HOLD, e = GC::POWER_EASE;
    double u = std::clamp((x - h) / (1.0 - 2.0 * h), 0.0, 1.0);
    return u - e * std::sin(2.0 * std::numbers::pi * u) / (2.0 * std::numbers::pi);
}

// ---- commands of the back-ends ---------------------------------------------

void ShotInput::aim_from_hit(const glm::dvec3& hit) {
    TableView* v = view();
    if (!v) return;
    glm::dvec3 c = v->cue_ball_scene();
    // Table y runs against scene z, hence the minus sign.
    double dx = hit.x - c.x, dy = -(hit.z - c.z);
    // A hit on the ball's centre has no direction, so the previous aim is kept.
    if (std::hypot(dx, dy) > 1e-6) aim_angle = std::atan2(dy, dx);
}

void ShotInput::cmd_rotate_aim(double delta_rad) {
    if ((locked && !aim_free_pulling) || _cancelled) return;
    aim_angle += delta_rad;
}

bool ShotInput::cmd_begin_pull() {
    // Refusing while locked keeps a second button or finger from restarting a pull and zeroing its
    // power.
    if (!accepts_aim() || locked) return false;
    _cancelled = false;
    power_nudge = 0.0;
    locked = true;
    aim_free_pulling = true;
    power = 0.0;
    panel_dismiss.emit();
    // Ends a running pinch, so the camera doesn't zoom during the pull.
    if (touch_src) touch_src->on_power_started();
    return true;
}

void ShotInput::cmd_set_power(double p) {
    if (locked) power = std::clamp(p, 0.0, 1.0);
}

// Both outcomes clear locked, so a repeated call does nothing.
void ShotInput::cmd_end_pull(bool fire) {
    if (!locked) return;
    if (fire)
        _release();
    else
        cancel_pull();
}

void ShotInput::cancel_pull() {
    locked = false;
    aim_free_pulling = false;
    // While rmb_down is set the aim stays cancelled after the pull ends.
    _cancelled = rmb_down;
    power = 0.0;
    power_nudge = 0.0;
}

void ShotInput::_cancel() {
    cancel_pull();
    // Must follow cancel_pull, which overwrites the flag with rmb_down.
    _cancelled = true;
}

void ShotInput::set_elevation_value(double deg) {
    if (deg == elevation_deg) return;
    elevation_deg = deg;
    elevation_changed.emit();
}

void ShotInput::cmd_set_elevation(double deg) {
    if (!accepts_aim() || _cancelled) return;
    // std::round takes halves away from zero.
    double v = std::round(deg / GC::ELEVATION_STEP_DEG) * GC::ELEVATION_STEP_DEG;
    // Clamped after rounding, so the maximum can be reached even if it isn't a multiple of the
    // step. With a step of 0.5, 7.3 becomes 7.5.
    set_elevation_value(std::clamp(v, 0.0, GC::ELEVATION_MAX_DEG));
}

void ShotInput::step_elevation(int dir) {
    const double step = GC::ELEVATION_STEP_DEG;
    // Steps start from the elevation in effect, not the chosen one, so the first step up from a
    // rail-raised cue already shows.
    double cur = cue_elevation_deg();
    // Goes to the next multiple in the given direction: with a step of 1, 3.2 goes up to 4 or down
    // to 3, and 4 goes to 5 or 3. The 1e-9 makes a value a rounding error away from a multiple
    // count as being on it.
    double v = dir > 0 ? (std::floor(cur / step + 1e-9) + 1.0) * step : (std::ceil(cur / step - 1e-9) - 1.0) * step;
    set_elevation_value(std::clamp(v, 0.0, GC::ELEVATION_MAX_DEG));
}

void ShotInput::reset_elevation() { set_elevation_value(0.0); }

void ShotInput::refresh_clearance() {
    Vec2 cue = cue_ball_pos();
    Vec2 off = spin_offset();
    std::array<double, 5> key{cue.x, cue.y, aim_angle, off.x, off.y};
    // Exact comparison is enough, since an unchanged table gives the same five numbers and the
    // search is skipped.
    if (_clear_key && *_clear_key == key) return;
    _clear_key = key;
    CueClearance::Elevation e = _clear.min_elevation(cue, aim_dir_sim(), off, GC::ELEVATION_MAX_DEG * DEG);
    min_elevation_deg = e.min / DEG;
    rail_limited = e.limited;
}

// ---- commands of the game ----------------------------------------------------

void ShotInput::reset_sources() {
    if (mouse_src) mouse_src->reset();
    if (touch_src) touch_src->reset();
}

void ShotInput::set_enabled(bool v) {
    enabled = v;
    if (v) return;
    locked = false;
    aim_free_pulling = false;
    rmb_down = false;
    _cancelled = false;
    power = 0.0;
    reset_sources();
}

void ShotInput::set_mode(Mode m) {
    // The source test lets the first call through even when the mode already matches.
    if (m == mode && source) return;
    // Done before the switch, so the back-end being left ends its drag and holds no finger or
    // button.
    reset_pointer_state();
    mode = m;
    source = m == Mode::TOUCH ? static_cast<InputSource*>(touch_src.get()) : mouse_src.get();
    mode_changed.emit(m == Mode::TOUCH);
}

void ShotInput::set_ai_turn(bool v) {
    if (v == ai_locked) return;
    ai_locked = v;
    if (v) {
        locked = false;
        aim_free_pulling = false;
        panel_dismiss.emit();
        rmb_down = false;
        _cancelled = false;
        power = 0.0;
        power_nudge = 0.0;
        reset_sources();
    }
    if (SpinSelector* s = spin()) s->set_pointer_ignored(v);
}

void ShotInput::cancel_for_chalk() { cancel_pull(); }

// Goes further than cancel_pull: elevation and spin go back to zero as well.
void ShotInput::abort_aim() {
    cancel_pull();
    panel_dismiss.emit();
    reset_elevation();
    if (SpinSelector* s = spin()) s->set_spin_offset({0.0, 0.0});
}

void ShotInput::reset_pointer_state() {
    locked = false;
    aim_free_pulling = false;
    rmb_down = false;
    _cancelled = false;
    power = 0.0;
    power_nudge = 0.0;
    panel_dismiss.emit();
    reset_sources();
}

// A pull and a touch gesture are both looked at, and the result tells the caller whether there was
// anything to undo.
bool ShotInput::cancel_current_aim() {
    bool did = locked;
    if (locked) cancel_pull();
    if (touch_src && touch_src->cancel_gesture()) did = true;
    return did;
}

void ShotInput::_release() {
    locked = false;
    aim_free_pulling = false;
    // Copied first, because the pull is closed before any of the early returns below.
    double p = power;
    power = 0.0;
    power_nudge = 0.0;
    // Too weak a pull is dropped without a stroke; spin and elevation stay as chosen, as they do
    // when the pocket call blocks the shot.
    if (p < GC::MIN_POWER) return;
    GameHost* h = host();
    if (GameHost::PocketCall* call = h ? h->pocket_call() : nullptr; call && call->blocks_shot()) {
        call->warn();
        return;
    }
    Vec2 offset = spin_offset();
    // The simulation refuses a tip beyond 0.6 R; an oversized offset from the
    // spin panel or the computer is brought onto that circle rather than
    // losing the stroke after the chalk has been worn for it.
    const double lim = GC::SPIN_LIMIT * C::R;
    // Scales the length and keeps the direction: with a limit of 2.5, an offset of (3, 4) has
    // length 5 and becomes (1.5, 2).
    if (double len = offset.length(); len > lim) offset = offset * (lim / len);
    double elev = physics_elevation_rad();
    double visual = cue_elevation_rad();
    double v0 = p * GC::MAX_CUE_SPEED;
    glm::dvec3 dir = aim_dir_scene();
    std::optional<ChalkMeta> meta;
    if (GameHost::ChalkCtl* chalk = h ? h->chalk_ctl() : nullptr) {
        ShotAdjustment adj = chalk->adjust_shot(aim_dir_sim(), v0, offset, elev, p);
        meta = adj.meta;
        // Direction, speed and offset are replaced only on a miscue, but meta goes to the table
        // view either way.
        if (adj.miscue) {
            dir = Coords::dir_to_scene(adj.dir);
            v0 = adj.v0;
            offset = adj.offset;
        }
    }
    if (TableView* v = view()) {
        v->strike_start_gap = GC::CUE_GAP_BASE + p * GC::CUE_GAP_PER_POWER;
        v->strike_cue(dir, v0, offset, elev, visual, meta);
    }
    // Reached only after the checks above have passed, so each new stroke starts with no spin and
    // a level choice of elevation.
    if (SpinSelector* s = spin()) s->set_spin_offset({0.0, 0.0});
    reset_elevation();
}

// ---- tree ----------------------------------------------------------------------

void ShotInput::_enter_tree() {
    // Built once: entering the tree again keeps the sources and the chosen one.
    if (!mouse_src) {
        mouse_src = std::make_unique<MouseKeyboardSource>();
        mouse_src->setup(this);
        touch_src = std::make_unique<TouchSource>();
        touch_src->setup(this);
        source = mouse_src.get();
    }
}

void ShotInput::_ready() {
    _clear = CueClearance::load_default();
    // A result cached from earlier clearance data must not be reused.
    _clear_key.reset();
    bind();
}

// May run repeatedly: each lookup is made only while its reference is empty, so the view's signal
// is connected once per view found.
void ShotInput::bind() {
    if (!_view) {
        _view = get_node_or_null<TableView>("../TableView");
        if (TableView* v = view()) v->state_changed.connect(this, [this](auto s) { on_view_state(int(s)); });
    }
    if (!_spin) _spin = get_node_or_null<SpinSelector>("../HUD/SpinSelector");
}

void ShotInput::on_view_state(int state) {
    if (state == int(TableView::State::AIMING)) return;
    locked = false;
    aim_free_pulling = false;
    reset_sources();
    panel_dismiss.emit();
}

void ShotInput::_process(double) {
    // A scene put together after this node entered the tree is found here.
    if (!_view || !_spin) bind();
    // Keeps min_elevation_deg and rail_limited current for code that reads the fields directly.
    if (TableView* v = view(); v && v->is_aiming()) refresh_clearance();
}

void ShotInput::_unhandled_input(const InputEvent& event) {
    // The back-end's answer is not used: scene keys and the root's Escape
    // must still arrive.
    if (source) source->handle(event);
}

}  // namespace velk
