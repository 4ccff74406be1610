/*
 * Shows a full-screen overlay with a large spin dial and a cue elevation slider for touch play.
 * The spin selector and the shot input keep the real values: the dial writes its offset to the
 * selector and is synced back from it each frame, and the slider sends elevation commands to the
 * input. setup must run first, since opening needs its root and input. While open, the frame step
 * closes the panel as soon as aiming is no longer allowed, and otherwise repaints or lays it out
 * again when something changed.
 */
#include "game/touch/spin_panel.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/core/scene_tree.h"
#include "engine/text/font.h"
#include "engine/ui/gui.h"
#include "game/flow/ui_kit.h"
#include "game/game_constants.h"
#include "game/game_host.h"
#include "game/hud/turn_timer.h"
#include "game/input/shot_input.h"
#include "game/touch/touch_paint.h"
#include "game/ui/ball_face.h"
#include "game/ui/spin_selector.h"
#include "game/ui/text_format.h"
#include "physics/physics_constants.h"

namespace velk {

namespace GC = game_constants;
using touch_paint::rgba;

namespace {

// Lets the layout be computed in double and narrowed to float once, at the end.
Rect2 box_of(double x, double y, double w, double h) { return Rect2(float(x), float(y), float(w), float(h)); }

enum class Align { LEFT, CENTER, RIGHT };

// A text fitted to its room (shrunk in proportion, never below 9 px) and
// aligned at a point, its baseline 0.3 text heights below the point.
void fitted_text(Canvas& canvas, const std::string& text, float size, Color color, float room, Align align,
                 glm::vec2 at) {
    if (text.empty()) return;
    std::shared_ptr<Font> font = UITheme::pick(text);
    if (!font) return;
    TextSize m = font->measure(text, size);
    if (m.width > room && m.width > 0.0) {
        // A text 200 wide at size 20 in a room of 100 becomes size 10. In a room of 60 it would be
        // 6, so it stays at 9 and may overrun the room. The second measurement is needed because
        // the alignment below uses the final width.
        size = std::max(9.0f, float(size * room / m.width));
        m = font->measure(text, size);
    }
    float x = at.x;
    if (align == Align::CENTER) x -= float(m.width) / 2.0f;
    if (align == Align::RIGHT) x -= float(m.width);
    canvas.draw_text(font, {x, at.y + 0.3f * float(m.height)}, text, size, color);
}

}  // namespace

SpinPanel::SpinPanel() : TouchControl("SpinPanel") {}

void SpinPanel::setup(GameHost* root, ShotInput* input, SpinSelector* spin, TurnTimer* timer) {
    _root = root;
    _input = input;
    _spin = spin;
    _timer = timer;
    set_name("SpinPanel");
    hide();
    set_process(false);
    // The dial is created and connected once; a later setup reuses it and only refreshes its gate,
    // style and values.
    if (!dial) {
        auto d = std::make_unique<SpinSelector>();
        d->set_name("BigSpinDial");
        dial = add_child(std::move(d));
        dial->offset_changed.connect(this, &SpinPanel::on_dial_offset);
    }
    dial->touch_gate = input;
    dial->set_button_mode(false);
    if (spin) {
        dial->set_style(spin->style);
        dial->norm = spin->norm;
        dial->set_safe_ratio(spin->safe_ratio);
    }
    if (input) input->panel_dismiss.connect(this, [this]() { close(); });
    // Each countdown tick closes the panel, whatever its number, so the player sees the table
    // again.
    if (timer) timer->countdown_tick.connect(this, [this](int) { close(); });
}

bool SpinPanel::paused() const { return tree() && tree()->is_paused(); }

bool SpinPanel::in_last_seconds() const {
    // A timer that is missing, disabled or stopped never counts as being in its last seconds, even
    // if its remaining time is low.
    return _timer && _timer->enabled && _timer->is_running() && _timer->time_left <= GC::TURN_WARNING_SECONDS;
}

bool SpinPanel::can_open() const {
    if (!_input || !_root) return false;
    if (!_input->is_touch_mode() || !_input->accepts_aim() || _input->locked) return false;
    if (paused()) return false;
    if (GameHost::Intro* intro = _root->intro(); intro && intro->is_playing()) return false;
    return !in_last_seconds();
}

// Returns whether the panel is open afterwards. Calling it on an open panel gives true without a
// second click sound or signal.
bool SpinPanel::open() {
    if (is_open) return true;
    if (!can_open()) return false;
    is_open = true;
    show();
    // Drops a finger and target left from earlier, so the first lift cannot trigger an old button.
    let_go();
    _target.clear();
    _on_target = false;
    // Needed before the first draw, as _draw and target_at both depend on the layout.
    relayout();
    if (_spin && dial) {
        dial->norm = _spin->norm;
        dial->queue_redraw();
    }
    set_process(true);
    UIKit::play("click");
    opened.emit();
    return true;
}

// Several sources can ask for closing in the same frame; the early return makes closed fire once
// per opening. The state is cleared before the signal, so listeners find the panel already closed.
void SpinPanel::close() {
    if (!is_open) return;
    is_open = false;
    hide();
    let_go();
    _target.clear();
    _on_target = false;
    set_process(false);
    closed.emit();
}

glm::vec2 SpinPanel::screen_size() const {
    if (Gui* g = gui()) return g->view_size();
    return size();
}

void SpinPanel::relayout() {
    glm::vec2 screen = screen_size();
    set_rect(Rect2({0.0f, 0.0f}, screen));
    UILayout::Insets in = UILayout::safe_insets(glm::dvec2(screen), insets_override);
    layout = compute(glm::dvec2(screen), in);
    if (dial) dial->set_rect(layout->dial);
    // Remembered so that _process notices a changed screen size and lays out again.
    _drawn_screen = screen;
    queue_redraw();
}

// Pure geometry, without access to the panel's state. The box is centred inside the safe insets
// and a margin m; its height is capped by the available height and its width by both an aspect
// limit and the available width. Nearly all inner sizes then scale with ph, while touch targets
// have a fixed minimum in pixels. With ph = 500, pad is 22.5 and the close button 60 wide; below
// ph = 400 the button stops shrinking at 48.
SpinPanel::Layout SpinPanel::compute(glm::dvec2 screen, const UILayout::Insets& in) {
    const double W = screen.x, H = screen.y;
    const double m = std::max(10.0, 0.018 * H);
    const double aw = W - in.left - in.right - 2.0 * m;
    const double ah = H - in.top - in.bottom - 2.0 * m;
    const double ph = std::min(GC::SPIN_PANEL_H * H, ah);
    const double pw = std::min(GC::SPIN_PANEL_MAX_W * ph, aw);
    const double px = in.left + m + (aw - pw) / 2.0, py = in.top + m + (ah - ph) / 2.0;
    Layout L;
    L.panel = box_of(px, py, pw, ph);
    const double pad = 0.045 * ph;
    L.pad = pad;
    const double cs = std::max(48.0, 0.12 * ph);
    L.close = box_of(px + pw - 0.6 * pad - cs, py + 0.6 * pad, cs, cs);
    L.title = box_of(px + pad, py + 0.6 * pad, pw - 2.0 * pad - cs, cs);
    // Top of the two columns, below the title row. With ph = 500 they begin 82.5 below the panel's
    // top, and bh is 500 - 22.5 - 82.5 = 395.
    const double by = py + cs + 0.6 * pad + 0.4 * pad;
    const double bh = py + ph - pad - by;
    const double bth = std::max(48.0, 0.105 * ph);
    const double half = (pw - 3.0 * pad) / 2.0;
    // The dial is square, so it takes the smaller of the column width and the height left above
    // the reset button: 395 - 52.5 - 13.5 = 329 in the same example.
    const double d = std::min(half, bh - bth - 0.6 * pad);
    L.dial = box_of(px + pad + (half - d) / 2.0, by, d, d);
    const double bw = std::min(0.9 * d, half);
    L.reset = box_of(px + pad + (half - bw) / 2.0, by + d + 0.6 * pad, bw, bth);
    const double rx = px + 2.0 * pad + half;
    L.side = box_of(rx, by, half, 0.4 * bh);
    const double sy = by + 0.4 * bh + 0.5 * pad;
    L.elev_label = box_of(rx, sy, half, 0.12 * bh);
    const double sh = std::max(52.0, 0.15 * bh);
    L.slider = box_of(rx, sy + 0.12 * bh, half, sh);
    // The visible bar is 6 pixels thick, centred in the much taller slider area and inset at both
    // ends. Touch and drawing both convert x through this bar, not through the slider area.
    L.track = box_of(rx + 0.04 * ph, sy + 0.12 * bh + sh / 2.0 - 3.0, half - 0.08 * ph, 6.0);
    L.ends = box_of(rx, sy + 0.12 * bh + sh, half, 0.09 * bh);
    // Placed from the panel's bottom edge, unlike the rows above it, which are stacked downward.
    L.hint = box_of(rx, py + ph - pad - 0.12 * bh, half, 0.12 * bh);
    return L;
}

// Names what lies under a point. Order matters: the buttons are tested before the enlarged slider
// band, so a button wins where they overlap. Without a layout everything counts as outside.
std::string SpinPanel::target_at(glm::vec2 p) const {
    if (!layout || !layout->panel.has_point(p)) return "outside";
    if (layout->close.has_point(p)) return "close";
    if (layout->reset.has_point(p)) return "reset";
    Rect2 band = layout->slider;
    band.pos -= glm::vec2(SLIDER_GROW_X, SLIDER_GROW_Y);
    band.size += glm::vec2(2.0f * SLIDER_GROW_X, 2.0f * SLIDER_GROW_Y);
    if (band.has_point(p)) return "slider";
    return "panel";
}

double SpinPanel::elevation_at(float x) const {
    if (!layout) return 0.0;
    const Rect2& t = layout->track;
    double f = std::clamp(double(x - t.pos.x) / std::max(double(t.size.x), 1.0), 0.0, 1.0);
    double deg = GC::ELEVATION_MAX_DEG * f;
    double mn = _input ? _input->min_elevation_deg : 0.0;
    // Raises the result to the first step at or above the minimum. With a step of 1, a minimum of
    // 7.2 gives 8. The 1e-9 keeps a minimum that already lies on a step, such as 7.0 with a little
    // rounding noise, from being pushed up to 8.
    if (mn > 0.0) deg = std::max(deg, std::ceil(mn / GC::ELEVATION_STEP_DEG - 1e-9) * GC::ELEVATION_STEP_DEG);
    return deg;
}

// The inverse of elevation_at apart from the minimum: it only clamps to the track, so the blocked
// zone can be drawn with it too.
float SpinPanel::track_x_of(double e) const {
    if (!layout) return 0.0f;
    const Rect2& t = layout->track;
    return t.pos.x + t.size.x * float(std::clamp(e / GC::ELEVATION_MAX_DEG, 0.0, 1.0));
}

void SpinPanel::set_elevation_from(float x) {
    // The elevation is not stored here. The input holds it, and drawing reads it back from there.
    if (!_input || !_input->accepts_aim()) return;
    _input->cmd_set_elevation(elevation_at(x));
    queue_redraw();
}

// While open, touches and drags are accepted wherever they land, including outside the box.
void SpinPanel::_gui_input(const InputEvent& event) {
    if (!is_open) return;
    if (std::holds_alternative<TouchEvent>(event)) {
        TouchControl::_gui_input(event);
        accept_event();
    } else if (std::holds_alternative<TouchDragEvent>(event)) {
        accept_event();
    }
}

bool SpinPanel::_touch_pressed(glm::vec2 local) {
    _target = target_at(local);
    _on_target = true;
    // A press on the slider moves the handle there at once, without waiting for a drag.
    if (_target == "slider") set_elevation_from(local.x);
    queue_redraw();
    return true;
}

void SpinPanel::_touch_dragged(glm::vec2 local) {
    // The target chosen at the press stays for the whole touch, so the slider keeps following a
    // finger that leaves its band.
    if (_target == "slider") {
        set_elevation_from(local.x);
        return;
    }
    // Buttons work differently: sliding off removes the highlight and sliding back restores it.
    bool on = target_at(local) == _target;
    if (on != _on_target) {
        _on_target = on;
        queue_redraw();
    }
}

void SpinPanel::_touch_lifted(glm::vec2 local, bool canceled) {
    std::string target = _target;
    // Evaluated before the target is cleared. A button acts only if the finger lifts on the same
    // target it pressed; a press outside that ends inside the panel therefore does not close it.
    bool act = _on_target && !canceled && target_at(local) == target;
    _target.clear();
    _on_target = false;
    queue_redraw();
    if (!act) return;
    if (target == "close" || target == "outside") {
        close();
    } else if (target == "reset") {
        // Resets the selector, not the dial, which picks up the change in sync_dial on the next
        // frame.
        if (_spin && _input && _input->accepts_aim()) _spin->set_spin_offset({0.0, 0.0});
    }
}

void SpinPanel::on_dial_offset(Vec2 offset) {
    if (!_spin) return;
    Vec2 cur = _spin->get_spin_offset();
    // Passes on real changes only, so a value that came from the selector is not written back to
    // it.
    if (std::abs(cur.x - offset.x) > 1e-9 || std::abs(cur.y - offset.y) > 1e-9) _spin->set_spin_offset(offset);
}

void SpinPanel::sync_dial() {
    if (!_spin || !dial) return;
    if (dial->style != _spin->style) dial->set_style(_spin->style);
    dial->set_safe_ratio(_spin->safe_ratio);
    // The opposite direction of on_dial_offset. Changes made on the selector elsewhere reach the
    // dial here, and tiny rounding differences cause no redraw.
    if (std::abs(dial->norm.x - _spin->norm.x) * C::R > 1e-9 || std::abs(dial->norm.y - _spin->norm.y) * C::R > 1e-9) {
        dial->norm = _spin->norm;
        dial->queue_redraw();
    }
}

void SpinPanel::_process(double) {
    if (!is_open) return;
    // Conditions can change after opening, so those that may end aiming are tested every frame,
    // before anything is synced.
    if (!_input || !_input->accepts_aim() || _input->locked || paused() || in_last_seconds()) {
        close();
        return;
    }
    sync_dial();
    double e = _input->cue_elevation_deg(), mn = _input->min_elevation_deg;
    // Compared with the values last painted, so elevation changes from any source are shown, not
    // just those made on this slider.
    if (e != _drawn_e || mn != _drawn_min) queue_redraw();
    if (screen_size() != _drawn_screen) relayout();
}

void SpinPanel::_notification(ControlNote what) {
    // Texts are looked up while drawing, so a repaint is enough to change the language.
    if (what == ControlNote::TRANSLATION_CHANGED) queue_redraw();
}

SpinPanel::SideGeometry SpinPanel::side_geometry(const Rect2& side, double e_deg, double norm_y) {
    SideGeometry g;
    g.box = side;
    const float w = side.size.x, h = side.size.y;
    g.cloth_y = side.pos.y + 0.8f * h;
    g.cloth_h = std::max(4.0f, 0.035f * h);
    g.rb = 0.17f * h;
    g.ball = {side.pos.x + 0.66f * w, g.cloth_y - g.rb};
    // A positive norm_y puts the tip below the ball's centre on screen. With rb = 34 and norm_y =
    // 0.5 the tip lies 17 lower and about 29.4 to the left, on the ball's outline. The max keeps
    // the square root valid if norm_y goes beyond 1.
    const float dy = float(-norm_y) * g.rb;
    g.tip = {g.ball.x - std::sqrt(std::max(g.rb * g.rb - dy * dy, 0.0f)), g.ball.y - dy};
    const float e = float(e_deg * std::numbers::pi / 180.0);
    const float len = std::min(0.58f * w, 1.15f * h);
    // Zero degrees lays the cue level to the left; since y grows downward, the negative sine lifts
    // the butt as the elevation rises.
    g.butt = g.tip + glm::vec2(-std::cos(e), -std::sin(e)) * len;
    g.tip_w = std::max(3.0f, 0.025f * h);
    g.butt_w = 2.4f * g.tip_w;
    g.arc_r = std::min(0.45f * len, 0.3f * h);
    return g;
}

void SpinPanel::draw_side(Canvas& canvas, double e) {
    const SideGeometry g = side_geometry(layout->side, e, _spin ? _spin->norm.y : 0.0);
    const float h = g.box.size.y;
    canvas.draw_box(g.box, touch_paint::box(rgba(0.02, 0.06, 0.12, 0.85), 0.08 * h, Color(UITheme::NAVY_LIGHT), 2.0));
    canvas.draw_rect(Rect2(g.box.pos.x + 4.0f, g.cloth_y - g.cloth_h / 2.0f, g.box.size.x - 8.0f, g.cloth_h),
                     rgba(0.07, 0.42, 0.2));
    BallFace::draw(canvas, g.ball, g.rb, true);
    const Color ec = SpinSelector::elevation_color(e);
    // The cue, tapering from the tip to the butt
    glm::vec2 dir = g.butt - g.tip;
    float len = std::hypot(dir.x, dir.y);
    // A side box without size gives a cue of zero length, which has no direction to normalise.
    if (len > 0.0f) {
        glm::vec2 u = dir / len, n{-u.y, u.x};
        canvas.draw_polygon({g.tip + n * (g.tip_w / 2.0f), g.butt + n * (g.butt_w / 2.0f), g.butt - n * (g.butt_w / 2.0f),
                             g.tip - n * (g.tip_w / 2.0f)},
                            ec.with_alpha(0.95f));
    }
    canvas.draw_disc(g.tip, g.tip_w * 0.75f, rgba(0.35, 0.65, 0.95));
    canvas.draw_line(g.tip, g.tip - glm::vec2(len, 0.0f), rgba(1, 1, 1, 0.35), 1.5f);
    if (e > 0.01) {
        const float pi = std::numbers::pi_v<float>;
        const float er = float(e * std::numbers::pi / 180.0);
        // Angle pi points left along the level line, and pi + er points along the cue, so the arc
        // spans exactly the elevation.
        canvas.draw_arc(g.tip, g.arc_r, pi, pi + er, 24, ec, 2.0f);
    }
    canvas.draw_disc(g.tip, std::max(1.5f, 0.3f * g.tip_w), rgba(1, 1, 1));
}

// Paints in layers: the bar, the warning range, the end mark, the filled part, the blocked zone
// and finally the handle, so the handle stays visible on top.
void SpinPanel::draw_slider(Canvas& canvas, double e, double mn, float fs) {
    const Layout& L = *layout;
    const Rect2& t = L.track;
    const Color ec = SpinSelector::elevation_color(e);
    canvas.draw_box(t, touch_paint::box(rgba(0.15, 0.25, 0.4), 3.0));
    const float warn_x = track_x_of(GC::CHALK_ELEV_START_DEG);
    canvas.draw_rect(Rect2(warn_x, t.pos.y, t.end().x - warn_x, t.size.y), Color(UITheme::WARN).with_alpha(0.35f));
    canvas.draw_rect(Rect2(t.end().x - 4.0f, t.pos.y, 4.0f, t.size.y), Color(UITheme::DANGER));
    const float ex = track_x_of(e);
    if (ex > t.pos.x) canvas.draw_box(Rect2(t.pos.x, t.pos.y, ex - t.pos.x, t.size.y), touch_paint::box(ec.with_alpha(0.95f), 3.0));
    if (mn > 0.01) {
        const float mx = track_x_of(mn);
        const Rect2 zone(t.pos.x, t.pos.y - 6.0f, mx - t.pos.x, t.size.y + 12.0f);
        canvas.draw_rect(zone, rgba(0.45, 0.45, 0.5, 0.8));
        canvas.push_clip(zone);
        // The strokes slant to the right, so they begin one zone height further left to cover the
        // left edge as well; the clip cuts off what sticks out.
        for (float x = zone.pos.x - zone.size.y; x < zone.end().x; x += 8.0f)
            canvas.draw_line({x, zone.end().y}, {x + zone.size.y, zone.pos.y}, rgba(0.1, 0.1, 0.14, 0.8), 1.5f);
        canvas.pop_clip();
        canvas.draw_line({mx, zone.pos.y}, {mx, zone.end().y}, rgba(1, 1, 1), 2.0f);
        const float hs = std::max(10.0f, std::floor(0.72f * fs));
        fitted_text(canvas, tr("SPIN_PANEL_MIN_HINT"), hs, Color(UITheme::WARN).with_alpha(0.95f), L.hint.size.x,
                    Align::LEFT, {L.hint.pos.x, L.hint.pos.y + L.hint.size.y / 2.0f});
    }
    const float hr = 0.34f * L.slider.size.y;
    const glm::vec2 hc{ex, t.pos.y + t.size.y / 2.0f};
    canvas.draw_disc(hc, hr + 2.0f, rgba(0.02, 0.04, 0.08, 0.9));
    // The handle stays gold below the elevation where the warning range starts and takes the
    // elevation colour from there on.
    canvas.draw_disc(hc, hr, e < GC::CHALK_ELEV_START_DEG ? Color(UITheme::GOLD) : ec);
    const float cs = std::max(11.0f, std::floor(0.8f * fs));
    const Color cap = Color(UITheme::CREAM).with_alpha(0.75f);
    const float ey = L.ends.pos.y + L.ends.size.y / 2.0f;
    fitted_text(canvas, tr("SPIN_PANEL_FLAT"), cs, cap, 0.45f * L.ends.size.x, Align::LEFT, {t.pos.x, ey});
    fitted_text(canvas, tr("SPIN_PANEL_HIGH"), cs, cap, 0.45f * L.ends.size.x, Align::RIGHT, {t.end().x, ey});
}

void SpinPanel::_draw(Canvas& canvas) {
    if (!is_open || !layout) return;
    const Layout& L = *layout;
    const double e = _input ? _input->cue_elevation_deg() : 0.0;
    const double mn = _input ? _input->min_elevation_deg : 0.0;
    // Recorded for _process, which asks for a repaint once the input's values differ from these.
    _drawn_e = e;
    _drawn_min = mn;
    const float ph = L.panel.size.y;

    canvas.draw_rect(Rect2({0.0f, 0.0f}, size()), rgba(0, 0, 0, 0.55));
    canvas.draw_box(L.panel, touch_paint::box(Color(UITheme::PANEL_BG).with_alpha(0.97f), 0.04 * ph,
                                              Color(UITheme::GOLD).with_alpha(0.75f), std::max(2.0, 0.006 * ph)));
    const float fs = std::max(12.0f, std::floor(0.058f * ph));

    fitted_text(canvas, tr("SPIN_PANEL_TITLE"), fs, Color(UITheme::CREAM), L.title.size.x, Align::LEFT,
                {L.title.pos.x, L.title.pos.y + L.title.size.y / 2.0f});

    // Close button
    const bool close_down = _target == "close" && _on_target;
    const float cs = L.close.size.x;
    Color cfill = Color(UITheme::NAVY_LIGHT).with_alpha(close_down ? 1.0f : 0.95f);
    if (close_down) cfill = touch_paint::lightened(cfill, 0.15f);
    canvas.draw_box(L.close, touch_paint::box(cfill, 0.28 * cs, Color(UITheme::CREAM).with_alpha(0.6f), 2.0));
    const glm::vec2 cc = L.close.pos + L.close.size * 0.5f;
    const float k = 0.22f * cs, sw = std::max(3.0f, 0.07f * cs);
    canvas.draw_line(cc + glm::vec2(-k, -k), cc + glm::vec2(k, k), Color(UITheme::CREAM), sw);
    canvas.draw_line(cc + glm::vec2(-k, k), cc + glm::vec2(k, -k), Color(UITheme::CREAM), sw);

    // Reset button
    const bool reset_down = _target == "reset" && _on_target;
    const Rect2& R = L.reset;
    Color rfill = Color(UITheme::NAVY_LIGHT).with_alpha(0.95f);
    if (reset_down) rfill = touch_paint::lightened(rfill, 0.15f);
    canvas.draw_box(R, touch_paint::box(rfill, 0.3 * R.size.y, Color(UITheme::GOLD).with_alpha(0.8f), 2.0));
    const glm::vec2 rc = R.pos + R.size * 0.5f;
    const float br = 0.2f * R.size.y;
    const glm::vec2 icon = rc - glm::vec2(0.3f * R.size.x, 0.0f);
    canvas.draw_disc(icon, br, Color(UITheme::CREAM));
    canvas.draw_disc(icon, 0.45f * br, rgba(0.85, 0.1, 0.1));
    fitted_text(canvas, tr("SPIN_PANEL_RESET"), std::max(12.0f, std::floor(0.42f * R.size.y)), Color(UITheme::CREAM),
                0.52f * R.size.x, Align::CENTER, rc + glm::vec2(0.06f * R.size.x, 0.0f));

    draw_side(canvas, e);

    // Elevation caption and value
    const Rect2& EL = L.elev_label;
    const float ly = EL.pos.y + EL.size.y / 2.0f;
    fitted_text(canvas, tr("SPIN_PANEL_ELEV"), std::max(11.0f, std::floor(0.82f * fs)),
                Color(UITheme::CREAM).with_alpha(0.8f), 0.58f * EL.size.x, Align::LEFT, {EL.pos.x, ly});
    // Only the displayed number is rounded: 12.4 reads as 12, while the drawing and the colour use
    // the exact value.
    const std::string value = TextFormat::fill_args(GC::SPIN_BUTTON_ELEV_FMT, int(std::round(e)));
    fitted_text(canvas, value, std::floor(1.5f * fs), SpinSelector::elevation_color(e), 0.4f * EL.size.x, Align::RIGHT,
                {EL.end().x, ly});

    draw_slider(canvas, e, mn, fs);
}

}  // namespace velk
