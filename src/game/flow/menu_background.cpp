/*
 * Builds the menu's backdrop once, when the node first enters the tree, and from then on moves
 * only the camera. Each frame adds to the elapsed time and the yaw, and the camera's place is
 * worked out afresh from those two values. The vignette is a separate control on its own canvas
 * layer; it keeps its mesh between draws and rebuilds it only for a new size.
 */
#include "game/flow/menu_background.h"

#include <algorithm>
#include <cmath>
#include <glm/gtc/quaternion.hpp>

#include "engine/platform/device.h"
#include "engine/scene/camera_3d.h"
#include "engine/scene/light_3d.h"
#include "engine/scene/world_environment.h"
#include "engine/ui/gui.h"
#include "game/app_settings.h"
#include "game/flow/menu_scene.h"
#include "game/table/table_look.h"

namespace velk {

namespace {

// Eases from 0 at lo to 1 at hi with no slope at either end, so the shade begins and ends without
// a visible edge.
double smoothstep(double lo, double hi, double x) {
    const double t = std::clamp((x - lo) / (hi - lo), 0.0, 1.0);
    return t * t * (3.0 - 2.0 * t);
}

// The right-hand factor acts first: the tilt about x, then the turn about y.
glm::mat3 turned(float x_deg, float y_deg) {
    glm::quat q = glm::angleAxis(glm::radians(y_deg), glm::vec3(0, 1, 0)) * glm::angleAxis(glm::radians(x_deg), glm::vec3(1, 0, 0));
    return glm::mat3_cast(q);
}

}  // namespace

MenuVignette::MenuVignette() {
    set_anchors_and_offsets_preset(LayoutPreset::FULL_RECT);
    mouse_filter = MouseFilter::IGNORE;
}

// Darkens with the distance from the centre, which adds nothing to dim. The factor 1.15 makes the
// sides darker than the top and bottom: the middle of the left edge lies at 0.575, halfway from
// 0.30 to 0.85, and adds 0.275, while the middle of the top edge adds about 0.165 and a corner
// about 0.51.
double MenuVignette::opacity(double u, double v, double dim) {
    const double qx = (u - 0.5) * 1.15, qy = v - 0.5;
    const double w = smoothstep(0.30, 0.85, std::sqrt(qx * qx + qy * qy));
    return std::clamp(dim + w * 0.55, 0.0, 0.92);
}

void MenuVignette::_draw(Canvas& canvas) {
    // A smooth gradient: a mesh with the formula's opacity at its points is
    // less work for a software renderer than a full-screen texture.
    glm::vec2 s = size();
    // Without a laid-out width yet, the mesh takes the size of the whole view.
    if (s.x < 1.0f)
        if (Gui* g = gui()) s = g->view_size();
    if (s != _mesh_size) {
        _mesh_size = s;
        _points.clear();
        _colors.clear();
        _indices.clear();
        for (int y = 0; y <= GRID; ++y)
            for (int x = 0; x <= GRID; ++x) {
                const double u = double(x) / GRID, v = double(y) / GRID;
                _points.push_back({float(u) * s.x, float(v) * s.y});
                Color c = COLOR;
                c.a = float(opacity(u, v));
                _colors.push_back(c);
            }
        for (int y = 0; y < GRID; ++y)
            for (int x = 0; x < GRID; ++x) {
                // Points lie row by row, 25 to a row. The first cell thus gives the triangles 0,
                // 1, 26 and 0, 26, 25, which share its diagonal.
                const std::uint32_t i = std::uint32_t(y * (GRID + 1) + x), row = GRID + 1;
                _indices.insert(_indices.end(), {i, i + 1, i + row + 1, i, i + row + 1, i + row});
            }
    }
    canvas.draw_mesh(_points, _colors, _indices);
}

MenuBackground::MenuBackground() : Node3D("MenuBackground") {}

// Distance and height swing at different rates, 2.37 to 2.73 and 1.05 to 1.25, so the two do not
// move in step. Yaw 0 puts the camera on the +z side.
glm::vec3 MenuBackground::camera_position(double t, double yaw) {
    const double r = 2.55 + 0.18 * std::sin(0.23 * t);
    const double h = 1.15 + 0.1 * std::sin(0.17 * t + 1.0);
    return glm::vec3(float(std::sin(yaw) * r), float(h), float(std::cos(yaw) * r));
}

void MenuBackground::_enter_tree() {
    Node3D::_enter_tree();
    // Entering the tree again must not add a second set of lights, models and cameras.
    if (_built) return;
    _built = true;

    auto* env_node = make_child<WorldEnvironment>("Environment");
    auto env = std::make_shared<Environment>();
    env->background = BackgroundMode::COLOR;
    env->background_color = {0.015f, 0.035f, 0.08f, 1.0f};
    env->ambient_color = {0.45f, 0.52f, 0.7f};
    env->ambient_energy = 0.55f;
    env_node->environment = env;

    dof_enabled = GC::MENU_DOF && !device::is_mobile();

    auto* sun = make_child<DirectionalLight3D>("Sun");
    sun->set_transform(Transform3D(turned(-58.0f, -35.0f), glm::vec3(0.0f)));
    sun->energy = 0.9f;
    sun->color = {0.85f, 0.9f, 1.0f};
    sun->shadow_enabled = false;
    auto* lamp = make_child<OmniLight3D>("Lamp");
    lamp->set_position({0.0f, 1.5f, 0.0f});
    lamp->range = 6.0f;
    lamp->energy = 2.2f;
    lamp->color = {1.0f, 0.86f, 0.62f};
    lamp->shadow_enabled = false;

    TableLook::apply_environment(env.get());

    // A model that fails to load leaves its pointer null and the rest of the scene is still built.
    // The sun has to exist by now because the table set-up takes it.
    if (auto table = MenuScene::load_model(MenuScene::TABLE_SCENE, "Table")) {
        _table = add_child(std::move(table));
        TableLook::setup(_table, TableLook::menu_theme(AppSettings::get_int(AppSettings::CLOTH_THEME)), sun);
    }
    if (auto balls = MenuScene::load_model(MenuScene::BALLS_SCENE, "Balls")) _balls = add_child(std::move(balls));

    _camera = make_child<Camera3D>("Camera");
    _camera->fov = 42.0f;
    _camera->dof_far = dof_enabled;
    _camera->dof_far_distance = 3.0f;
    _camera->dof_far_transition = 2.2f;
    _camera->dof_amount = 0.06f;
    _camera->make_current();
    place_camera();

    auto* layer = make_child<CanvasLayer>("Vignette", 1);
    _vignette = layer->make_child<MenuVignette>("Shade");
}

void MenuBackground::place_camera() {
    if (_camera) _camera->set_transform(Transform3D::looking_at(camera_position(elapsed, yaw), glm::vec3(0.0f)));
}

void MenuBackground::_process(double dt) {
    elapsed += dt;
    // Yaw is summed step by step, so a changed orbit_speed alters the pace from here on without
    // making the camera jump.
    yaw += orbit_speed * dt;
    place_camera();
}

}  // namespace velk
