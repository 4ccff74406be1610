/*
 * Renders the chosen game's table into an offscreen view and draws that view's texture as the
 * control's face. Showing a mode throws the old scene away and builds a new one from the look
 * table and the game's own rules; after that each visible frame only matches the resolution and
 * moves the camera. Input goes the other way: a release is turned into a ray through the same
 * camera, met with a plane just above the origin, and tested against the table's outline. The view
 * must exist before a scene can be built.
 */
#include "game/flow/mode_preview.h"

#include <algorithm>
#include <cmath>
#include <glm/gtc/quaternion.hpp>

#include "engine/scene/camera_3d.h"
#include "engine/scene/light_3d.h"
#include "engine/scene/model_scene.h"
#include "engine/scene/viewport.h"
#include "engine/scene/world_environment.h"
#include "game/coords.h"
#include "game/flow/menu_scene.h"
#include "game/game_constants.h"
#include "game/rules/rules_factory.h"
#include "game/table/table_look.h"
#include "physics/physics_constants.h"

namespace velk {

namespace {

// The prefix has to match the mesh names of the ball model in the same row, since ball numbers are
// read from what follows it. The views point at literals, so they stay valid for the whole run.
constexpr ModePreview::ModeLook LOOKS[] = {
    {"8ball", "models/billiard_table.glb", "green", "models/billiard_balls.glb", "Ball_"},
    {"9ball", "models/billiard_table.glb", "blue", "models/billiard_balls.glb", "Ball_"},
    {"carom", "models/table_carom.glb", "burgundy", "models/billiard_balls.glb", "Ball_"},
    {"carom3", "models/table_carom.glb", "green", "models/billiard_balls.glb", "Ball_"},
    {"snooker", "models/table_snooker.glb", "burgundy", "models/balls_snooker.glb", "Snooker_Ball_"},
};

constexpr float PLANE_Y = 0.04f;

std::shared_ptr<StandardMaterial> plain(unsigned rgb) {
    auto m = std::make_shared<StandardMaterial>();
    m->name = "MAT_Preview_Ball";
    // Splits 0xRRGGBB into channels from 0 to 1: 0xf4d324 gives 244, 211 and 36 out of 255, about
    // 0.96, 0.83 and 0.14.
    m->albedo = {float((rgb >> 16) & 0xFF) / 255.0f, float((rgb >> 8) & 0xFF) / 255.0f, float(rgb & 0xFF) / 255.0f, 1.0f};
    m->roughness = 0.12f;
    return m;
}

// Turned `x` degrees about x, then `y` degrees about y.
glm::mat3 turned(float x_deg, float y_deg) {
    glm::quat q = glm::angleAxis(glm::radians(y_deg), glm::vec3(0, 1, 0)) * glm::angleAxis(glm::radians(x_deg), glm::vec3(1, 0, 0));
    return glm::mat3_cast(q);
}

}  // namespace

// Null for an unknown mode; otherwise a pointer into the constant table, which the caller does not
// own.
const ModePreview::ModeLook* ModePreview::look_of(std::string_view mode) {
    for (const ModeLook& l : LOOKS)
        if (l.mode == mode) return &l;
    return nullptr;
}

ModePreview::ModePreview() {
    set_focus_mode(FocusMode::ALL);
    mouse_filter = MouseFilter::STOP;
    cursor_shape = CursorShape::POINTING_HAND;
}

void ModePreview::_enter_tree() {
    Control::_enter_tree();
    if (!_view) {
        _view = make_child<Viewport>("View");
        _view->set_size({800, 400});
        _view->settings.msaa = 2;  // 4x
        adjust_resolution();
        // A mode asked for before the view existed was only recorded, and is built here.
        show_mode(_shown_mode.empty() ? std::string("8ball") : _shown_mode);
    }
}

glm::ivec2 ModePreview::wanted_resolution() const {
    const Transform2D xf = get_global_transform();
    const glm::vec2 px = size() * xf.scale;
    // Rounds up, but takes off a thousandth first so that float noise does not add a pixel:
    // 800.0001 stays 800, while 800.4 becomes 801. The lower bound keeps an empty control from
    // asking for a view of size zero.
    return {std::clamp(int(std::ceil(px.x - 1e-3f)), 1, 4096), std::clamp(int(std::ceil(px.y - 1e-3f)), 1, 4096)};
}

void ModePreview::adjust_resolution() {
    if (!_view) return;
    const glm::ivec2 want = wanted_resolution();
    // This runs every visible frame, so the view is resized only when the size really differs.
    if (want != _view->size()) _view->set_size(want);
}

void ModePreview::show_mode(const std::string& mode) {
    _shown_mode = mode;
    if (!_view) return;
    build_scene();
    queue_redraw();
}

void ModePreview::build_scene() {
    if (_scene) _scene->free();
    _scene = nullptr;
    // The camera is a child of the freed scene, so its pointer must go as well. For an unknown
    // mode both stay null, and place_camera and table_point then do nothing.
    _camera = nullptr;
    const ModeLook* look = look_of(_shown_mode);
    if (!look) return;
    _scene = _view->make_child<Node3D>("Scene");

    auto* env_node = _scene->make_child<WorldEnvironment>("Environment");
    auto env = std::make_shared<Environment>();
    env->background = BackgroundMode::COLOR;
    env->background_color = {0.01f, 0.04f, 0.1f, 1.0f};
    env->ambient_color = glm::vec3(1.0f);
    env->ambient_energy = 0.65f;
    TableLook::apply_environment(env.get());
    env_node->environment = env;

    auto* sun = _scene->make_child<DirectionalLight3D>("Sun");
    sun->set_transform(Transform3D(turned(-70.0f, -20.0f), glm::vec3(0.0f)));
    sun->shadow_enabled = true;

    if (auto table = MenuScene::load_model(std::string(look->table), "Table")) {
        Node3D* t = _scene->add_child(std::move(table));
        TableLook::setup(t, look->theme, sun);
        model_scene::for_each_mesh_instance(t, [](MeshInstance3D& mi) {
            if (mi.name().rfind("Pocket_Shaft", 0) != 0 || mi.surface_count() < 1) return;
            auto* std_mat = dynamic_cast<StandardMaterial*>(mi.active_material(0).get());
            if (!std_mat) return;
            // The change is made on a copy set as this instance's override, so the model's own
            // material keeps its values.
            auto copy = std_mat->copy();
            // The vertex colours are the base colour, not a tint of the flat one.
            copy->albedo = glm::vec4(1.0f);
            copy->vertex_color_use_as_albedo = true;
            mi.set_surface_override_material(0, copy);
        });
    }

    auto balls_model = MenuScene::load_model(std::string(look->balls), "Balls");
    if (balls_model) {
        Node3D* balls = _scene->add_child(std::move(balls_model));
        auto rules = RulesFactory::create(_shown_mode);
        rules->new_game();
        const std::map<int, Vec2> rack = rules->initial_rack(RACK_SEED);
        const std::vector<int> ids = rules->ball_ids();
        const bool snooker = _shown_mode == "snooker";
        const bool carom = RulesFactory::is_carom(_shown_mode);
        const std::string prefix(look->prefix);
        model_scene::for_each_mesh_instance(balls, [&](MeshInstance3D& mi) {
            const int id = MenuScene::ball_id(mi.name(), prefix);
            if (id < 0) return;
            // The model may hold more balls than the game uses. Ball 0 stays in any case, the
            // others only when the rules list them.
            const bool shown = id == 0 || std::find(ids.begin(), ids.end(), id) != ids.end();
            if (!shown) {
                mi.hide();
                return;
            }
            mi.show();
            // Snooker balls keep the place and size they have in the model; the steps below are
            // for the other games.
            if (snooker) return;
            const double h = C::R;
            if (auto it = rack.find(id); it != rack.end()) {
                mi.set_position(glm::vec3(Coords::vec_to_scene(it->second, h)));
            } else {
                const Vec2 p = Coords::dir_to_sim(mi.position());
                // A ball without a rack position keeps its modelled one, spread out from the foot
                // spot by the same factor as the ball scale set below, so that spacing and size
                // grow together. Ball 0 is not part of that group and stays where it is.
                const Vec2 q = id == 0 ? p
                                       : Vec2{GC::FOOT_SPOT.x + (p.x - GC::FOOT_SPOT.x) * GC::BALL_VISUAL_SCALE,
                                              GC::FOOT_SPOT.y + (p.y - GC::FOOT_SPOT.y) * GC::BALL_VISUAL_SCALE};
                // Every ball stands on the cloth at the played radius, the cue ball too.
                mi.set_position(glm::vec3(Coords::vec_to_scene(q, h)));
            }
            mi.set_scale(glm::vec3(float(GC::BALL_VISUAL_SCALE)));
            if (carom && id == 1) mi.material_override = plain(0xf4d324);
            if (carom && id == 3) mi.material_override = plain(0xb01020);
        });
    }

    _camera = _scene->make_child<Camera3D>("Camera");
    _camera->fov = CAMERA_FOV;
    _camera->make_current();
    _view->set_camera(_camera);
    place_camera();
}

// Sways up to 0.18 radians, about 10 degrees, to each side, with one full swing in about 21
// seconds. At time 0 the camera stands at (0, 2.1, 2.1), or (0, 2.73, 2.73) for snooker.
glm::vec3 ModePreview::camera_position(std::string_view mode, double t) {
    const double d = mode == "snooker" ? 3.9 : 3.0;
    const double yaw = 0.18 * std::sin(0.3 * t);
    return glm::vec3(float(std::sin(yaw) * d), float(0.7 * d), float(std::cos(yaw) * 0.7 * d));
}

void ModePreview::place_camera() {
    if (!_camera) return;
    _camera->set_transform(Transform3D::looking_at(camera_position(_shown_mode, motion_time), {0.0f, -0.18f, 0.0f}));
}

void ModePreview::_process(double dt) {
    if (!_view) return;
    const bool visible = is_visible_in_tree();
    // A hidden preview stops rendering, and its motion time stands still, so the sway goes on from
    // the same pose when it is shown again.
    _view->update_mode = visible ? Viewport::UpdateMode::ALWAYS : Viewport::UpdateMode::DISABLED;
    if (!visible) return;
    adjust_resolution();
    motion_time += dt;
    place_camera();
}

void ModePreview::_draw(Canvas& canvas) {
    if (_view) canvas.draw_texture(Rect2({0, 0}, size()), _view->texture());
}

void ModePreview::_notification(ControlNote what) {
    if (what == ControlNote::RESIZED) {
        adjust_resolution();
        queue_redraw();
    }
}

// The outline is a rectangle centred on the origin, edges included; the height of p is not looked
// at. A point at x = 1.5, z = 0 is over the snooker table but beside the others.
bool ModePreview::over_table(std::string_view mode, const glm::vec3& p) {
    if (mode == "snooker") return std::abs(p.x) <= 1.93f && std::abs(p.z) <= 1.034f;
    return std::abs(p.x) <= 1.409f && std::abs(p.z) <= 0.774f;
}

std::optional<glm::vec3> ModePreview::table_point(glm::vec2 local) const {
    if (!_camera || !_view || size().x <= 0.0f || size().y <= 0.0f) return std::nullopt;
    // Control units become view pixels: at an on-screen scale of 1.5 a control of 800 by 440 has a
    // view of 1200 by 660, and (400, 220) maps to (600, 330).
    const glm::vec2 px = local / size() * glm::vec2(_view->size());
    const glm::vec3 o = _camera->project_ray_origin(px), n = _camera->project_ray_normal(px);
    // A ray almost level with the plane would divide by nearly zero, and a negative t below means
    // the plane lies behind the camera. From height 2.1 with n.y = -0.5, t is 4.12.
    if (std::abs(n.y) < 1e-6f) return std::nullopt;
    const float t = (PLANE_Y - o.y) / n.y;
    if (t < 0.0f) return std::nullopt;
    return o + n * t;
}

void ModePreview::_gui_input(const InputEvent& ev) {
    if (is_action_pressed(ev, "ui_accept")) {
        const auto* k = std::get_if<KeyEvent>(&ev);
        // Repeats of a held key are consumed too, but only the first press chooses the game.
        accept_event();
        if (!(k && k->echo)) activated.emit();
        return;
    }
    std::optional<glm::vec2> released;
    if (const auto* b = std::get_if<MouseButtonEvent>(&ev); b && b->button == MouseButton::LEFT && !b->pressed)
        released = glm::vec2(b->position.x, b->position.y);
    // A touch that was cancelled is no tap.
    if (const auto* t = std::get_if<TouchEvent>(&ev); t && !t->pressed && !t->canceled)
        released = glm::vec2(t->position.x, t->position.y);
    if (!released) return;
    // The release is consumed before the hit test, so one beside the table goes no further either.
    accept_event();
    const auto p = table_point(*released);
    if (p && over_table(_shown_mode, *p)) activated.emit();
}

}  // namespace velk
