/*
 * Flies a camera from held keys and captured mouse motion. Motion changes yaw and pitch and
 * rebuilds the orientation at once, while key events only set flags that step reads each frame.
 * The angles are stored apart from the transform, so sync_angles has to follow an orientation set
 * from outside, or the next motion snaps the view back to the old angles.
 */
#include "game/scene/free_cam.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include <glm/geometric.hpp>

#include "engine/core/scene_tree.h"

namespace velk {

void FreeCam::sync_angles() {
    const glm::vec3 fwd = -transform().basis[2];
    // Inverse of apply_angles, whose forward is (-sin yaw * cos pitch, sin pitch, -cos yaw * cos
    // pitch): looking along -x gives atan2(1, 0), a yaw of 90 degrees.
    yaw = std::atan2(-double(fwd.x), -double(fwd.z));
    pitch = std::asin(std::clamp(double(fwd.y) / std::max(double(glm::length(fwd)), 1e-9), -1.0, 1.0));
}

void FreeCam::apply_angles() {
    const double cy = std::cos(yaw), sy = std::sin(yaw), cp = std::cos(pitch), sp = std::sin(pitch);
    // Pitch about x, then yaw about the vertical; no roll.
    const glm::mat3 ry{{float(cy), 0, float(-sy)}, {0, 1, 0}, {float(sy), 0, float(cy)}};
    const glm::mat3 rx{{1, 0, 0}, {0, float(cp), float(sp)}, {0, float(-sp), float(cp)}};
    Transform3D t = transform();
    t.basis = ry * rx;
    set_transform(t);
}

void FreeCam::set_captured(bool on) {
    if (captured == on) return;
    captured = on;
    if (SceneTree* t = tree()) t->capture_mouse(on);
}

// A match left while the button is held must not keep the pointer.
void FreeCam::_exit_tree() {
    set_captured(false);
    Camera3D::_exit_tree();
}

void FreeCam::_unhandled_input(const InputEvent& event) {
    if (const auto* b = std::get_if<MouseButtonEvent>(&event); b && b->button == MouseButton::RIGHT) {
        set_captured(b->pressed);
        return;
    }
    if (const auto* m = std::get_if<MouseMotionEvent>(&event); m && captured) {
        // Motion to the right lowers yaw, which turns the view right; 100 pixels at 0.003 make 0.3
        // radians, about 17 degrees.
        yaw -= m->relative.x * mouse_sensitivity;
        pitch = std::clamp(pitch - m->relative.y * mouse_sensitivity, -std::numbers::pi / 2, std::numbers::pi / 2);
        apply_angles();
        return;
    }
    if (const auto* k = std::get_if<KeyEvent>(&event)) {
        static constexpr Key keys[6] = {Key::W, Key::S, Key::A, Key::D, Key::E, Key::Q};
        for (int i = 0; i < 6; ++i)
            if (k->physical_keycode == keys[i]) _keys[i] = k->pressed;
        if (k->physical_keycode == Key::SHIFT) _shift = k->pressed;
        _shift = _shift || k->mods.shift;
        if (!k->mods.shift && k->physical_keycode != Key::SHIFT) _shift = false;
    }
}

void FreeCam::step(double dt) {
    const Transform3D t = transform();
    const glm::vec3 fwd = -t.basis[2], right = t.basis[0], up{0, 1, 0};
    glm::vec3 v{0.0f};
    if (_keys[0]) v += fwd;
    if (_keys[1]) v -= fwd;
    if (_keys[2]) v -= right;
    if (_keys[3]) v += right;
    if (_keys[4]) v += up;
    if (_keys[5]) v -= up;
    // Opposite keys cancel to a zero vector, which normalize would turn into NaN. Normalising
    // keeps two keys together as fast as one: 2 m/s, or 6 with Shift at the defaults.
    if (glm::length(v) < 1e-9f) return;
    const double speed = move_speed * (_shift ? fast_multiplier : 1.0);
    set_position(position() + glm::normalize(v) * float(speed * dt));
}

}  // namespace velk
