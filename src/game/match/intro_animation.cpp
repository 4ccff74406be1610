/*
 * Runs the opening sequence off one clock: play() puts the table into its starting pose, a tween
 * feeds the elapsed seconds to apply(), and apply() sets the rack frame, balls, cue and camera for
 * that moment. An optional logo card goes first on a tween of its own and starts the table part
 * from a callback. The table tween's last callback and skip() both lead to end(), which puts the
 * nodes back for play and emits the signal. setup() has to come first, since the rest works
 * through the pointers it stores.
 */
#include "game/match/intro_animation.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/core/paths.h"
#include "engine/core/scene_tree.h"
#include "engine/core/switches.h"
#include "engine/core/tween.h"
#include "engine/render/texture.h"
#include "engine/scene/camera_3d.h"
#include "engine/scene/node_3d.h"
#include "engine/ui/canvas.h"
#include "engine/ui/control.h"
#include "engine/ui/label.h"
#include "game/coords.h"
#include "game/game_constants.h"
#include "game/input/shot_input.h"
#include "game/table/cue_view.h"
#include "game/table/table_view.h"
#include "game/ui/spin_selector.h"
#include "physics/physics_constants.h"

namespace velk {

namespace GC = game_constants;

bool IntroAnimation::logo_shown = false;

namespace {

constexpr double DEG = std::numbers::pi / 180.0;
// The phases are timed to meet. With fifteen balls the last starts at 0.4 + 14 * 0.045 = 1.03 s
// and is down by 1.53 s, before the rack leaves at 1.7 s. The rack is gone at 2.3 s, when the cue
// ball starts; the cue follows at 2.8 s and arrives at 3.2 s, which is total_time. Changing one
// length means checking its neighbours.
constexpr double BALL_T0 = 0.4, BALL_DT = 0.045, DROP_LEN = 0.5;
constexpr double RACK_IN = 0.5, RACK_OUT_T0 = 1.7, RACK_OUT_LEN = 0.6;
constexpr double CUE_BALL_T0 = 2.3, CUE_T0 = 2.8, CUE_LEN = 0.4, CAMERA_LEN = 2.4;
constexpr double RACK_LIFT = 0.25;
constexpr double BOUNCE_TIME = 0.15, BOUNCE_PEAK = 0.02;
constexpr int BALL_NODES = 16;

// Share of a phase that has passed, held at 0 before its start and at 1 after its end, so callers
// need no range checks: progress(2.0, 1.7, 0.6) is 0.5.
double progress(double time, double start, double length) { return std::clamp((time - start) / length, 0.0, 1.0); }

// Every mesh below a node takes the transparency.
void set_transparency(Node* n, float t) {
    if (auto* g = dynamic_cast<GeometryInstance3D*>(n)) g->transparency = t;
    for (Node* c : n->children()) set_transparency(c, t);
}

}  // namespace

IntroAnimation::IntroAnimation() : Node("Intro") {}
IntroAnimation::~IntroAnimation() = default;

// Null when no game is set or the game node is no GameHost, so callers test the result.
GameHost* IntroAnimation::host() const { return dynamic_cast<GameHost*>(_game); }

void IntroAnimation::setup(Node* game, TableView* view, ShotInput* input, SpinSelector* spin, CueView* cue) {
    _game = game;
    _view = view;
    _input_node = input;
    _spin = spin;
    _cue = cue;
    _camera = game ? game->get_node_or_null<Camera3D>("GameCamera") : nullptr;
    manual = Switches::has("intro_manual");
    auto_play_disabled = Switches::has("intro_no_autoplay");
    _rack = view ? view->get_rack() : nullptr;
    // play() reads this again, but in carom and snooker it goes straight to end(), which then puts
    // the rack back to the transform taken here.
    if (_rack) _rack_rest = _rack->transform();
}

// Height above the cloth tau seconds after release from h: free fall, then one small parabolic
// bounce, then 0. From 0.6 the fall takes sqrt(1.2 / 9.81) = 0.35 s and the bounce 0.15 s, which
// just fits into DROP_LEN; a greater height would need a longer drop.
double IntroAnimation::drop_height(double tau, double h) {
    const double tf = std::sqrt(2.0 * h / G);
    if (tau < tf) return h * (1.0 - (tau / tf) * (tau / tf));
    const double s = (tau - tf) / BOUNCE_TIME;
    // The parabola is 0 at both ends and reaches BOUNCE_PEAK at s = 0.5.
    return s >= 1.0 ? 0.0 : 4.0 * BOUNCE_PEAK * s * (1.0 - s);
}

void IntroAnimation::play() {
    if (playing) return;
    pending = false;
    if (!_view) return;
    if (_view->carom_mode || _view->snooker_mode) {
        // end() does nothing unless playing is set, so it is raised first; listeners then get the
        // signal just as after a full run.
        playing = true;
        end();
        return;
    }
    _rack = _view->get_rack();
    if (_rack) _rack_rest = _rack->transform();
    playing = true;
    if (GameHost* h = host()) h->set_zoom(1.0, 1.0, true);
    if (_input_node) _input_node->set_enabled(false);
    if (_spin) {
        _saved_filter = int(_spin->mouse_filter);
        _spin->mouse_filter = MouseFilter::IGNORE;
    }
    _view->animating = true;
    for (int i = 0; i < BALL_NODES; ++i) {
        if (GeometryInstance3D* b = _view->get_ball_node(i)) b->hide();
        if (GeometryInstance3D* s = _view->get_blob_node(i)) s->hide();
    }
    if (_rack) {
        Transform3D t = _rack_rest;
        t.origin.y += float(RACK_LIFT);
        _rack->set_transform(t);
        _rack->hide();
        set_transparency(_rack, 1.0f);
    }
    if (_cue) {
        _cue->intro_hidden = true;
        _cue->extra_back = 0.4;
    }
    _order.clear();
    if (_view->sim)
        for (int id = 1; id <= 15; ++id) {
            const SimBall* b = _view->sim->get_ball(id);
            if (b && b->state != SimBall::POCKETED) _order.push_back(id);
        }
    // Balls drop in order of x, with y deciding between equal x. Without a simulation the list is
    // empty and the comparison does not run.
    std::stable_sort(_order.begin(), _order.end(), [this](int a, int b) {
        const Vec2 pa = _view->sim->get_ball(a)->pos(), pb = _view->sim->get_ball(b)->pos();
        return pa.x != pb.x ? pa.x < pb.x : pa.y < pb.y;
    });
    _time = 0.0;
    // The camera takes its low starting view now, so it is already in place while the logo card
    // still covers the table.
    place_camera(0.0);
    if (!manual && !logo_shown && !Switches::has("intro_no_logo")) {
        // Set before loading, so a logo that fails to load is not tried again in this process.
        logo_shown = true;
        show_logo();
    } else {
        start_table();
    }
}

void IntroAnimation::start_table() {
    // A second call while the tween exists must not start the sequence over, and a call after the
    // end must not start it at all.
    if (!playing || _tween) return;
    _tween = create_tween();
    _tween->tween_method<double>(this, [this](const double& t) { apply(t); }, 0.0, total_time, total_time);
    _tween->tween_callback(this, [this] { end(); });
    // In manual mode the clock is moved by step() instead.
    if (manual) _tween->pause();
}

void IntroAnimation::step(double dt) {
    if (playing && _tween) _tween->custom_step(dt);
}

void IntroAnimation::apply(double time) {
    _time = time;
    if (!_view || !_view->sim) return;
    if (_rack) {
        // Each call starts from the rest transform, not the current one, so offsets do not add up
        // from frame to frame.
        Transform3D t = _rack_rest;
        if (time < RACK_OUT_T0) {
            const double u = progress(time, 0.0, RACK_IN);
            t.origin.y += float(RACK_LIFT * (1.0 - u));
            _rack->show();
            set_transparency(_rack, float(1.0 - u));
        } else {
            const double u = progress(time, RACK_OUT_T0, RACK_OUT_LEN);
            t.origin += glm::vec3(float(0.6 * u), float(0.04 * u), 0.0f);
            _rack->set_visible(u < 1.0);
            set_transparency(_rack, float(u));
        }
        _rack->set_transform(t);
    }
    // Places one ball and its blob shadow. u is the share of the drop, turned back into seconds
    // for drop_height(); h is the release height.
    auto drop = [this](int id, double u, double h) {
        const SimBall* b = _view->sim->get_ball(id);
        GeometryInstance3D* node = _view->get_ball_node(id);
        if (!b || !node) return;
        const double z = drop_height(DROP_LEN * u, h);
        Transform3D t = node->transform();
        t.origin = glm::vec3(Coords::vec_to_scene(b->pos(), C::R + z));
        node->set_transform(t);
        node->show();
        if (GeometryInstance3D* s = _view->get_blob_node(id)) {
            // The shadow follows the height: at the top f = 1 gives half size and transparency
            // 0.6, on the cloth f = 0 gives full size and no transparency.
            const double f = std::clamp(z / h, 0.0, 1.0);
            s->set_position(glm::vec3(Coords::vec_to_scene(b->pos(), GC::BLOB_HEIGHT)));
            s->set_scale({float(1.0 - 0.5 * f), 1.0f, float(1.0 - 0.5 * f)});
            s->transparency = float(0.6 * f);
            s->set_visible(_view->blob_shadows);
        }
    };
    for (size_t r = 0; r < _order.size(); ++r) {
        const double start = BALL_T0 + BALL_DT * double(r);
        if (time >= start) drop(_order[r], progress(time, start, DROP_LEN), BALL_DROP_H);
    }
    if (time >= CUE_BALL_T0) drop(0, progress(time, CUE_BALL_T0, DROP_LEN), CUE_DROP_H);
    if (_cue && time >= CUE_T0) {
        const double u = progress(time, CUE_T0, CUE_LEN);
        _cue->intro_hidden = false;
        // The cubic makes the cue slow down as it arrives: at 3.0 s u is 0.5 and just 0.05 of the
        // 0.4 is left.
        _cue->extra_back = 0.4 * std::pow(1.0 - u, 3.0);
    }
    const double c = progress(time, 0.0, CAMERA_LEN);
    // Half a cosine wave eases the camera in and out, from 0 through 0.5 at 1.2 s to 1 at 2.4 s.
    place_camera(0.5 - 0.5 * std::cos(std::numbers::pi * c));
}

// s runs from 0, tilted 25 degrees at 0.88 of the base height, to 1, straight above at the full
// height. Halfway it is 12.5 degrees and 0.94.
void IntroAnimation::place_camera(double s) {
    GameHost* h = host();
    std::optional<Transform3D> base = h ? h->base_camera_transform() : std::nullopt;
    if (!_camera || !base) return;
    const double height = base->origin.y;
    const double tilt = 25.0 * DEG * (1.0 - s);
    const double dist = height * (0.88 + 0.12 * s);
    const float x = base->origin.x;
    _camera->set_position({x, float(std::cos(tilt) * dist), float(std::sin(tilt) * dist)});
    // The up vector is -z because at s = 1 the view runs along y, and an up vector parallel to the
    // view would leave the roll undefined.
    _camera->look_at({x, 0.0f, 0.0f}, {0.0f, 0.0f, -1.0f});
}

void IntroAnimation::end() {
    if (!playing) return;
    if (_tween) {
        _tween->kill();
        _tween.reset();
    }
    if (_view) {
        _view->animating = false;
        _view->sync_nodes();
        // A skip can stop a ball in mid-drop, with its shadow shrunk and faded, so the shadows are
        // reset here.
        for (int i = 0; i < BALL_NODES; ++i)
            if (GeometryInstance3D* s = _view->get_blob_node(i)) {
                s->set_scale({1.0f, 1.0f, 1.0f});
                s->transparency = 0.0f;
            }
    }
    if (_rack) {
        _rack->set_transform(_rack_rest);
        set_transparency(_rack, 0.0f);
        _rack->hide();
    }
    if (_cue) {
        _cue->extra_back = 0.0;
        _cue->intro_hidden = false;
    }
    if (GameHost* h = host()) {
        h->set_zoom(1.0, 1.0, false);
        if (std::optional<Transform3D> base = h->base_camera_transform(); base && _camera)
            _camera->set_transform(*base);
        h->apply_camera();
    }
    if (_spin) _spin->mouse_filter = MouseFilter(_saved_filter);
    if (_input_node) _input_node->set_enabled(true);
    // Cleared before the signal, so a listener that asks is_playing() gets false and may call
    // play() again.
    playing = false;
    finished.emit();
}

void IntroAnimation::skip() {
    if (!playing) return;
    if (_tween) {
        _tween->kill();
        _tween.reset();
    }
    // The logo tween has to go too: end() does not touch it, and the card would otherwise stay on
    // screen after the skip.
    free_logo();
    end();
}

void IntroAnimation::_input(const InputEvent& event) {
    if (!playing) return;
    bool press = false;
    // Key repeats do not count, so a key held since before the intro does not end it.
    if (const auto* k = std::get_if<KeyEvent>(&event)) press = k->pressed && !k->echo;
    if (const auto* b = std::get_if<MouseButtonEvent>(&event)) press = b->pressed;
    if (const auto* t = std::get_if<TouchEvent>(&event)) press = t->pressed;
    if (!press) return;
    skip();
    if (SceneTree* tr = tree()) tr->set_input_as_handled();
}

// ---- the logo card -------------------------------------------------------------

namespace {

// The full-screen logo card: the brand colour and the logo fitted inside,
// faded and scaled about the centre by the sequence.
class LogoCard : public Control {
public:
    explicit LogoCard(std::shared_ptr<Texture> tex) : Control("Card"), _tex(std::move(tex)) {
        mouse_filter = MouseFilter::IGNORE;
    }
    void set_alpha(double a) {
        _alpha = float(a);
        queue_redraw();
    }
    void set_zoom(double z) {
        _zoom = float(z);
        queue_redraw();
    }
    float alpha() const { return _alpha; }

protected:
    void _draw(Canvas& c) override {
        const glm::vec2 view = size();
        c.draw_rect(Rect2({0, 0}, view), Color(0x0A / 255.0f, 0x2A / 255.0f, 0x57 / 255.0f, _alpha));
        const glm::vec2 ts{float(_tex->width()), float(_tex->height())};
        if (ts.x <= 0 || ts.y <= 0) return;
        // The smaller ratio keeps the whole logo visible in its own proportions. A 2400x1400
        // texture in a 1200x1200 card gives 0.5 and 0.857, so it is drawn 1200x700 at zoom 1.
        const float fit = std::min(view.x / ts.x, view.y / ts.y) * _zoom;
        const glm::vec2 s = ts * fit;
        c.draw_texture(Rect2((view - s) / 2.0f, s), _tex, Color(1, 1, 1, _alpha));
    }

private:
    std::shared_ptr<Texture> _tex;
    float _alpha = 0.0f;
    // Equal to the start value of the zoom tween in show_logo(), so the first frame does not jump.
    float _zoom = 0.94f;
};

}  // namespace

void IntroAnimation::show_logo() {
    std::shared_ptr<Texture> tex = Texture::load(Paths::res(LOGO_TEXTURE).string());
    // Without a texture or a parent node the card is left out and the table part starts at once;
    // otherwise play() would have blocked input with nothing to end it.
    if (!tex || !_game) {
        start_table();
        return;
    }
    auto layer = std::make_unique<CanvasLayer>(100);
    layer->set_name("IntroLogo");
    _logo = _game->add_child(std::move(layer));
    auto* card = _logo->add_child(std::make_unique<LogoCard>(tex));
    card->set_anchors_and_offsets_preset(LayoutPreset::FULL_RECT);
    _logo_tween = create_tween();
    _logo_tween->tween_method<double>(card, [card](const double& a) { card->set_alpha(a); }, 0.0, 1.0, LOGO_FADE_IN);
    _logo_tween->parallel()
        .tween_method<double>(card, [card](const double& z) { card->set_zoom(z); }, 0.94, 1.0,
                              LOGO_FADE_IN + LOGO_HOLD)
        .set_trans(Trans::SINE)
        .set_ease(Ease::OUT);
    _logo_tween->tween_interval(LOGO_HOLD);
    // Runs before the fade-out, so the table is already moving when the card turns transparent.
    _logo_tween->tween_callback(this, [this] { start_table(); });
    _logo_tween->tween_method<double>(card, [card](const double& a) { card->set_alpha(a); }, 1.0, 0.0, LOGO_FADE_OUT);
    _logo_tween->tween_callback(this, [this] { free_logo(); });
}

void IntroAnimation::free_logo() {
    // Also called from the logo tween's own last callback. Both pointers are cleared, so a second
    // call does nothing.
    if (_logo_tween) {
        _logo_tween->kill();
        _logo_tween.reset();
    }
    if (_logo) {
        _logo->queue_free();
        _logo = nullptr;
    }
}

}  // namespace velk
