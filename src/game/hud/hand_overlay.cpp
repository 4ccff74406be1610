/*
 * Polls the match controller each frame and draws the hand at the ghost ball's projected position.
 * _process settles visibility, pose and pulse; _draw then projects the ball through the main
 * viewport's camera, gets the square from HandGeometry and adds the hint on the player's own turn.
 * setup must run first, since both return early without a controller. The hint text follows the
 * input mode and the language through refresh_hint.
 */
#include "game/hud/hand_overlay.h"

#include "engine/core/paths.h"
#include "engine/core/scene_tree.h"
#include "engine/scene/camera_3d.h"
#include "engine/scene/viewport.h"
#include "engine/ui/gui.h"
#include "game/coords.h"
#include "game/game_constants.h"
#include "game/hud/message_strip.h"
#include "game/input/shot_input.h"
#include "game/match/match_controller.h"
#include "game/ui/translation_service.h"
#include "game/ui/ui_theme.h"
#include "physics/physics_constants.h"

namespace velk {
namespace {

TextureRef load_picture(std::string_view name) {
    auto t = Texture::load(Paths::res(std::string(GC::HAND_DIR) + std::string(name)).string());
    if (t) {
        t->set_filter(TextureFilter::LINEAR_MIPMAP_ANISOTROPIC);
        t->set_repeat(false);
    }
    return t;
}

}  // namespace

HandOverlay::HandOverlay() : Control("HandOverlay") {
    mouse_filter = MouseFilter::IGNORE;
    set_visible(false);
}

// _input is stored before refresh_hint runs, because touch_mode, which picks the wording, reads
// it. A null input is accepted and counts as mouse mode.
void HandOverlay::setup(GameHost* root, MatchController* ctl, ShotInput* input) {
    set_name("HandOverlay");
    _root = root;
    _ctl = ctl;
    _input = input;
    set_anchors_and_offsets_preset(LayoutPreset::FULL_RECT);
    mouse_filter = MouseFilter::IGNORE;
    _open = load_picture("hand_open.png");
    _open_small = load_picture("hand_open_128.png");
    _grab = load_picture("hand_grab.png");
    _grab_small = load_picture("hand_grab_128.png");
    refresh_hint();
    if (input) input->mode_changed.connect(this, [this](bool) { refresh_hint(); });
    set_visible(false);
}

bool HandOverlay::touch_mode() const { return _input && _input->is_touch_mode(); }

void HandOverlay::refresh_hint() {
    _hint = TranslationService::tr(touch_mode() ? "MSG_PLACE_HINT" : "MSG_PLACE_HINT_MOUSE");
    queue_redraw();
}

void HandOverlay::_notification(ControlNote what) {
    if (what == ControlNote::TRANSLATION_CHANGED) refresh_hint();
}

Rect2 HandOverlay::desktop_avail(glm::vec2 s) {
    return Rect2(float(GC::SIDE_MARGIN * s.x), float(GC::BOTTOM_BAND * s.y), float((1 - 2 * GC::SIDE_MARGIN) * s.x),
                 float((1 - 2 * GC::BOTTOM_BAND) * s.y));
}

Rect2 HandOverlay::avail(glm::vec2 screen) const { return avail_source ? avail_source(screen) : desktop_avail(screen); }

TextureRef HandOverlay::picture(Pose p, float side) const {
    // Strictly above the limit: a side of exactly 160 px still takes the small picture.
    const bool big = side > HandGeometry::BIG_PICTURE_PX;
    if (p == Pose::GRAB) return big ? _grab : _grab_small;
    return big ? _open : _open_small;
}

void HandOverlay::_process(double delta) {
    if (!_ctl) return;
    // Visibility is decided here, so this must go on running while the control is hidden, or the
    // hand could not come back.
    const bool visible = _ctl->hand_visible();
    if (visible != is_visible()) set_visible(visible);
    shown = visible;
    if (!visible) {
        hint_pulse = false;
        return;
    }
    if (Gui* g = gui()) {
        // Follows the view's size, since _draw uses size() as the screen size for the hint.
        if (size() != g->view_size()) set_rect(Rect2(glm::vec2(0.0f), g->view_size()));
    }
    // Advances only on frames where the hand is visible, and goes on from its last value when the
    // hand returns.
    _time += delta;
    // Pulsing invites the player to take the ball, so it stops once the ball has been touched or
    // is being dragged, and does not run for the computer's hand.
    hint_pulse = !_ctl->ai_hand_active && !_ctl->ball_touched && !_ctl->hand_dragging;
    pose = (_ctl->hand_dragging || (_ctl->ai_hand_active && _ctl->ai_hand_grab)) ? Pose::GRAB : Pose::OPEN;
    queue_redraw();
}

// The outputs are written only on success. It also returns false when the ball is behind the
// camera, where a projection would give a meaningless point.
bool HandOverlay::ghost_on_screen(glm::vec2& centre, float& radius) const {
    if (!_ctl || !tree()) return false;
    Viewport* view = Viewport::main_of(tree());
    Camera3D* cam = view ? view->camera() : nullptr;
    if (!cam) return false;
    const Vec2 g = _ctl->ghost_pos();
    const glm::vec3 c = glm::vec3(Coords::vec_to_scene(g, physics_constants::R));
    if (cam->is_position_behind(c)) return false;
    centre = cam->unproject_position(c);
    // The radius in pixels is the screen distance between the centre and a point one ball radius
    // along the scene's x axis, so it follows the camera's zoom and perspective.
    const glm::vec2 edge = cam->unproject_position(c + glm::vec3(float(physics_constants::R), 0, 0));
    radius = glm::length(edge - centre);
    return true;
}

void HandOverlay::_draw(Canvas& cv) {
    if (!shown || !_ctl || !_root) return;
    glm::vec2 c;
    float r = 0.0f;
    if (!ghost_on_screen(c, r)) return;
    double alpha = 1.0, scale = 1.0;
    if (hint_pulse) {
        alpha = HandGeometry::pulse_alpha(_time);
        scale = HandGeometry::pulse_scale(_time);
    }
    const bool ai = _ctl->ai_hand_active;
    glm::vec2 anchor = c;
    // The hover offset is in ball radii: (0, -2) with a radius of 20 px lifts the hand 40 px.
    if (ai) anchor += glm::vec2(float(_ctl->ai_hand_hover.x), float(_ctl->ai_hand_hover.y)) * r;
    const Rect2 sq = HandGeometry::hand_rect(anchor, r, pose, scale);
    if (TextureRef pic = picture(pose, sq.size.x)) cv.draw_texture(sq, pic, Color(1, 1, 1, float(alpha)));
    if (ai || _hint.empty()) return;
    const glm::vec2 screen = size();
    const bool touch = touch_mode();
    // The hint's font size is worked out from the whole screen, but its position from the table
    // area, which the root may replace in touch mode.
    const Rect2 hr = HandGeometry::hint_rect(avail(screen), glm::dvec2(screen), touch);
    MessageStrip::draw_plain(cv, UITheme::pick(_hint), _hint, hr, HandGeometry::hint_font_px(glm::dvec2(screen), touch),
                             UITheme::CREAM, 1.0);
}

}  // namespace velk
