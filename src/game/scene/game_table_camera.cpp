// The game scene root's camera rig: fit, top and tilted placement, zoom,
// view blend, the gauges' layout and the fly camera.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/core/scene_tree.h"
#include "engine/scene/camera_3d.h"
#include "engine/scene/viewport.h"
#include "engine/ui/control.h"
#include "game/app_settings.h"
#include "game/game_constants.h"
#include "game/hud/elevation_bar.h"
#include "game/hud/power_bar.h"
#include "game/input/shot_input.h"
#include "game/match/intro_animation.h"
#include "game/scene/free_cam.h"
#include "game/scene/game_table.h"
#include "game/snooker_geometry.h"
#include "game/table/table_view.h"
#include "game/ui/spin_selector.h"
#include "game/hud/ball_icon.h"
#include "game/hud/ball_icons.h"
#include "game/hud/camera_button.h"
#include "game/hud/chalk_button.h"
#include "game/touch/touch_layout.h"
#include "game/hud/top_panel.h"
#include "game/touch/touch_hud.h"

namespace velk {

namespace {

// Half of the camera's vertical view angle in radians; a plane at distance d shows 2 * d *
// tan(HALF_FOV) metres over the screen's height, which the scales below rely on.
constexpr double HALF_FOV = GC::CAMERA_FOV / 2.0 * std::numbers::pi / 180.0;

Transform3D to_transform(const CameraPlacement& p) { return Transform3D(glm::mat3(p.basis), glm::vec3(p.origin)); }

// Rises from 0 to 1 with no slope at either end, so the tilt starts and stops softly: 0.25 gives
// 0.0625 * 2.5 = 0.156, while 0.5 stays 0.5.
double smooth(double b) { return b * b * (3 - 2 * b); }

}  // namespace

glm::dvec2 GameTable::screen_size() const {
    if (Viewport* vp = Viewport::main_of(tree())) return glm::dvec2(vp->size());
    return {0, 0};
}

double GameTable::table_frame_w() const { return view && view->snooker_mode ? Snooker::FRAME_W : GC::TABLE_FRAME_W; }
double GameTable::table_frame_h() const { return view && view->snooker_mode ? Snooker::FRAME_H : GC::TABLE_FRAME_H; }
double GameTable::table_frame_top() const { return view && view->snooker_mode ? Snooker::FRAME_TOP : GC::FRAME_TOP_Y; }

ViewRect GameTable::available_rect(glm::dvec2 s) const {
    const double side = GC::SIDE_MARGIN * s.x, top = GC::TOP_BAND * s.y, bottom = GC::BOTTOM_BAND * s.y;
    return {side, top, s.x - 2 * side, s.y - top - bottom};
}

ViewRect GameTable::current_avail(glm::dvec2 s) const {
    if (touch_mode()) {
        const TouchRects r = touch_rects(s);
        return {r.avail.x, r.avail.y, r.avail.w, r.avail.h};
    }
    return available_rect(s);
}

double GameTable::table_ball_px(glm::dvec2 s) const {
    return 2 * C::R * s.y / (2 * (table_frame_top() + rig.top_distance - C::R) * std::tan(HALF_FOV));
}

bool GameTable::zoom_locked() const { return touch_mode() || rig.free_mode || intro_active(); }

bool GameTable::view_is_modified() const { return rig.zoom > 1.001 || rig.zoom_target > 1.001; }

void GameTable::fit_camera() {
    const glm::dvec2 s = screen_size();
    const ViewRect avail = current_avail(s);
    // No screen, or no room for the table: keep the last placement.
    if (s.x <= 0 || s.y <= 0 || avail.w <= 0 || avail.h <= 0) return;
    if (game_camera) game_camera->fov = float(GC::CAMERA_FOV);
    // The tighter direction sets the scale: a 4 by 2 m frame in 1200 by 500 px gets min(300, 250)
    // = 250 px per metre. The distance is then the one that gives this scale at the height of the
    // frame's top.
    const double ppm = std::min(avail.w / table_frame_w(), avail.h / table_frame_h());
    rig.top_distance = s.y / (2 * ppm * std::tan(HALF_FOV));
    // place_tilted does not compare the table's frame size when it reuses its fit, so the cached
    // one is dropped here; a change of table has to come through this method.
    rig.tilt_key = {0, 0, 0, 0};
    _fit_screen = s;
    _fit_avail = avail;
    BallIcon::table_px() = table_ball_px(s);
    if (is_inside_tree())
        for (Node* n : tree()->get_nodes_in_group(BallIcons::GROUP))
            if (auto* c = dynamic_cast<Control*>(n)) c->queue_redraw();
    layout_interface(s, ppm);
    // During the intro the rig and the layout are still updated, but the camera is not placed from
    // here.
    if (!intro_active()) apply_camera();
}

void GameTable::layout_interface(glm::dvec2 s, double ppm) {
    const ViewRect avail = current_avail(s);
    if (parts.top_panel)
        parts.top_panel->set_notice_area(Rect2(float(avail.x), float(avail.y), float(avail.w), float(avail.h)),
                                         touch_mode());
    // The touch HUD gets the table's box centred on the screen, and the bars and buttons below are
    // then left where they are.
    if (touch_mode() && parts.touch_hud) {
        const double tw = table_frame_w() * ppm, th = table_frame_h() * ppm;
        parts.touch_hud->apply_layout(s, insets(s), UILayout::Box{(s.x - tw) / 2, (s.y - th) / 2, tw, th});
        return;
    }
    const double band = GC::BOTTOM_BAND * s.y, band_top = s.y - band;
    const double pw = table_frame_w() * ppm * GC::POWER_BAR_W_OF_TABLE, ph = GC::POWER_BAR_H_OF_SCREEN * s.y;
    const double px = (s.x - pw) / 2, py = band_top + (band - ph) / 2;
    if (power_bar) power_bar->set_rect(Rect2(float(px), float(py), float(pw), float(ph)));
    const double ew = std::max(8.0, 0.013 * s.y), eh = 0.7 * band;
    const double ex = px + pw + std::max(10.0, 0.01 * s.x), ey = band_top + (band - eh) / 2;
    if (elevation_bar) elevation_bar->set_rect(Rect2(float(ex), float(ey), float(ew), float(eh)));
    const double d = std::clamp(std::min(band * GC::SPIN_SELECTOR_OF_BAND, GC::SPIN_SELECTOR_MAX), GC::SPIN_SELECTOR_MIN,
                                GC::SPIN_SELECTOR_MAX);
    const double sx = avail.x + avail.w - d, sy = band_top + (band - d) / 2;
    if (spin) spin->set_rect(Rect2(float(sx), float(sy), float(d), float(d)));
    if (parts.chalk_button) {
        // The chalk and camera buttons run leftwards from the spin selector and share its bottom
        // edge. The camera button's place is derived from the chalk button's, so it is set inside
        // this branch.
        const double cs = std::max(GC::CHALK_BTN_MIN, d * 0.62 * GC::CHALK_BTN_SCALE);
        const double gap = std::max(8.0, 0.12 * d);
        const double cx = sx - gap - cs, cy = sy + d - cs;
        parts.chalk_button->set_rect(Rect2(float(cx), float(cy), float(cs), float(cs)));
        if (parts.camera_button) {
            const double ks = std::max(47.6, 0.85 * cs);
            parts.camera_button->set_rect(Rect2(float(cx - gap - ks), float(cy + cs - ks), float(ks), float(ks)));
        }
    }
}

std::optional<Transform3D> GameTable::base_camera_transform() const {
    const glm::dvec3 origin{0.0, table_frame_top() + rig.top_distance, 0.0};
    return to_transform({CameraViews::basis_for(-90.0), origin});
}

void GameTable::apply_camera() {
    if (!game_camera) return;
    const glm::dvec2 s = _fit_screen;
    if (s.x <= 0 || s.y <= 0) return;
    if (rig.view_blend <= 0.0001)
        place_top(s);
    else
        place_tilted(s);
}

void GameTable::place_top(glm::dvec2 s) {
    const double d = rig.top_distance / rig.zoom;
    const double h = table_frame_top() + d;
    double cx = 0, cz = 0;
    if (rig.anchor_valid && rig.zoom > 1.0) {
        // Keeps the anchored point under its pixel; k is pixels per metre at the height of the
        // ball centres. With k = 400, an anchor 200 px right of the centre and a point at x = 0.8,
        // v.x is 0.5 and the camera goes to x = 0.3.
        const double k = s.y / (2 * (h - C::R) * std::tan(HALF_FOV));
        const glm::dvec2 v = (rig.anchor_screen - s / 2.0) / k;
        cx = rig.anchor_point.x - v.x;
        cz = rig.anchor_point.z - v.y;
    }
    const double k2 = s.y / (2 * d * std::tan(HALF_FOV));
    const ViewRect a = _fit_avail;
    // The camera may move by the part of the frame that overhangs the free area. A 3 m frame in
    // 1200 px at 800 px per metre leaves 1.5 - 0.75 = 0.75 m each way; at zoom 1 the fitted frame
    // has no overhang, so the view is centred.
    const double lx = std::max(table_frame_w() / 2 - a.w / 2 / k2, 0.0);
    const double lz = std::max(table_frame_h() / 2 - a.h / 2 / k2, 0.0);
    cx = std::clamp(cx, -lx, lx);
    cz = std::clamp(cz, -lz, lz);
    game_camera->set_transform(to_transform({CameraViews::basis_for(-90.0), {cx, h, cz}}));
}

void GameTable::place_tilted(glm::dvec2 s) {
    const double t = smooth(rig.view_blend);
    const double pitch = -90.0 + (GC::CAMERA_TILT_PITCH_DEG + 90.0) * t;
    const ViewRect a = _fit_avail;
    // The whole rectangle is compared: a digest of it could collide.
    const std::array<double, 4> key{pitch, s.x, s.y, a.x + 7 * a.y + 13 * a.w + 17 * a.h};
    // Zooming leaves the pitch and sizes alone and reuses the fit, while a running blend changes
    // the pitch and so fits again.
    if (key != rig.tilt_key || rig.last_avail != a) {
        rig.tilt_key = key;
        rig.last_avail = a;
        rig.tilt_fit = CameraViews::fit(s, a, GC::CAMERA_FOV, pitch, table_frame_w(), table_frame_h(), table_frame_top());
        ++tilt_fits;
    }
    const double dist = rig.tilt_fit.dist / rig.zoom;
    glm::dvec3 target{0.0, 0.0, rig.tilt_fit.tz};
    CameraPlacement p = CameraViews::transform_for(pitch, target, dist);
    if (rig.anchor_valid && rig.zoom > 1.0) {
        const double f = CameraViews::focal(s.y, GC::CAMERA_FOV);
        // The first placement shows where the anchor's pixel meets the ball plane. Moving the
        // target by the difference brings that hit onto the anchor point, since the direction of
        // view stays the same; without a hit the unshifted placement stands.
        if (auto hit = CameraViews::ray_hit(p.origin, p.basis, s, f, rig.anchor_screen, C::R)) {
            const glm::dvec3 shift{rig.anchor_point.x - hit->x, 0.0, rig.anchor_point.z - hit->z};
            // The reach grows with the zoom: none at 1, a quarter of the frame's width each way at
            // 2.
            const double lx = table_frame_w() / 2 * (1 - 1 / rig.zoom), lz = table_frame_h() / 2 * (1 - 1 / rig.zoom);
            target.x = std::clamp(target.x + shift.x, -lx, lx);
            target.z = std::clamp(target.z + shift.z, rig.tilt_fit.tz - lz, rig.tilt_fit.tz + lz);
            p = CameraViews::transform_for(pitch, target, dist);
        }
    }
    game_camera->set_transform(to_transform(p));
}

bool GameTable::zoom_wheel(int dir, Vec2f pos) {
    if (zoom_locked()) return true;
    Camera3D* cam = Viewport::main_of(tree()) ? Viewport::main_of(tree())->camera() : nullptr;
    if (!cam) return true;
    const glm::vec3 o = cam->project_ray_origin({pos.x, pos.y}), n = cam->project_ray_normal({pos.x, pos.y});
    // A ray almost level with the table, or one that meets the plane behind the camera, gives no
    // usable point; the earlier anchor is then kept and the zoom still changes.
    if (std::abs(n.y) > 1e-6f) {
        const double t = (C::R - o.y) / n.y;
        if (t > 0) {
            rig.anchor_point = glm::dvec3(o) + glm::dvec3(n) * t;
            rig.anchor_screen = {pos.x, pos.y};
            rig.anchor_valid = true;
        }
    }
    // Steps multiply, so one in and one out cancel unless a limit cuts in. The zoom itself is left
    // to step_camera, which eases it towards this target.
    rig.zoom_target = std::clamp(rig.zoom_target * std::pow(GC::ZOOM_STEP, dir), GC::ZOOM_MIN, GC::ZOOM_MAX);
    return true;
}

void GameTable::zoom_home() {
    if (zoom_locked()) return;
    // Ties the table's centre to the middle of the screen, so the top view is centred from its
    // next placement on while step_camera eases the zoom out.
    rig.anchor_point = {0.0, C::R, 0.0};
    rig.anchor_screen = screen_size() / 2.0;
    rig.anchor_valid = true;
    rig.zoom_target = 1.0;
}

bool GameTable::camera_pinch(double zoom, const glm::dvec3& anchor, Vec2f mid, bool anchor_ok) {
    if (zoom_locked()) return true;
    // Both values are set, so step_camera has nothing left to ease and the view follows the
    // gesture at once.
    rig.zoom = rig.zoom_target = std::clamp(zoom, GC::ZOOM_MIN, GC::ZOOM_MAX);
    if (anchor_ok) {
        rig.anchor_point = anchor;
        rig.anchor_screen = {mid.x, mid.y};
        rig.anchor_valid = true;
    }
    apply_camera();
    return true;
}

// Neither value is clamped and the camera is not moved; the new zoom shows at the next placement.
// It must be above 0, because both placements divide by it.
bool GameTable::set_zoom(double zoom, double zoom_target, bool drop_anchor) {
    rig.zoom = zoom;
    rig.zoom_target = zoom_target;
    if (drop_anchor) rig.anchor_valid = false;
    return true;
}

void GameTable::set_camera_view(int v, bool animate) {
    rig.camera_view = std::clamp(v, 0, 1);
    if (parts.camera_button) parts.camera_button->set_view(rig.camera_view);
    rig.blend_target = double(rig.camera_view);
    // The choice is kept in blend_target, and step_camera holds the blend back until the intro is
    // over.
    if (intro_active()) return;
    if (!animate) rig.view_blend = rig.blend_target;
    apply_camera();
}

void GameTable::toggle_camera_view() {
    const int other = 1 - rig.camera_view;
    AppSettings::set_value(AppSettings::CAMERA_VIEW, AppSettings::Value(other));
    set_camera_view(other, true);
}

void GameTable::on_intro_finished() {
    if (rig.camera_view != GC::CAMERA_TILTED) return;
    // Places the top view first, then leaves the tilt to step_camera, which moves view_blend
    // towards the new target.
    rig.view_blend = 0.0;
    apply_camera();
    rig.blend_target = 1.0;
}

void GameTable::step_camera(double dt) {
    // The min and max below land exactly on the target, so this exact comparison does end the
    // blend.
    if (!intro_active() && std::abs(rig.view_blend - rig.blend_target) > 0.0) {
        const double step = dt / GC::CAMERA_BLEND_TIME;
        rig.view_blend = rig.view_blend < rig.blend_target ? std::min(rig.view_blend + step, rig.blend_target)
                                                           : std::max(rig.view_blend - step, rig.blend_target);
        apply_camera();
    }
    if (zoom_locked() || std::abs(rig.zoom - rig.zoom_target) < 1e-9) return;
    // The gap shrinks by an exponential of dt, so two steps of dt / 2 end where one of dt does.
    // The last 0.0001 is snapped, as easing alone would just creep closer.
    rig.zoom += (rig.zoom_target - rig.zoom) * (1 - std::exp(-GC::ZOOM_SMOOTH * dt));
    if (std::abs(rig.zoom - rig.zoom_target) < 0.0001) rig.zoom = rig.zoom_target;
    apply_camera();
}

void GameTable::set_free_mode(bool on) {
    if (!free_cam || !game_camera || on == rig.free_mode) return;
    rig.free_mode = on;
    if (on) {
        input->set_enabled(false);
        free_cam->set_global_transform(game_camera->global_transform());
        free_cam->sync_angles();
        free_cam->set_process(true);
        free_cam->set_process_unhandled_input(true);
        free_cam->make_current();
    } else {
        input->set_enabled(true);
        free_cam->set_process(false);
        free_cam->set_process_unhandled_input(false);
        free_cam->set_captured(false);
        game_camera->make_current();
    }
}

}  // namespace velk
