#pragma once
// The developer's fly camera: right mouse button held captures the mouse
// and turns the view; W/A/S/D move along the view, E/Q up and down (by
// physical key), Shift for speed.
#include "engine/scene/camera_3d.h"

namespace velk {

class FreeCam : public Camera3D {
public:
    explicit FreeCam(std::string name = "FreeCam") : Camera3D(std::move(name)) {}

    double move_speed = 2.0;         // m/s
    double fast_multiplier = 3.0;
    double mouse_sensitivity = 0.003;  // radians per pixel
    double yaw = 0.0, pitch = 0.0;
    bool captured = false;

    // Takes yaw and pitch from the current orientation.
    void sync_angles();
    // One frame of movement (what the frame callback runs).
    void step(double dt);
    // Holds the mouse (the window hides the pointer and reports only its
    // motion) or gives it back.
    void set_captured(bool on);

protected:
    void _process(double delta) override { step(delta); }
    void _unhandled_input(const InputEvent& event) override;
    void _exit_tree() override;

private:
    void apply_angles();
    bool _keys[6] = {false, false, false, false, false, false};  // W S A D E Q
    bool _shift = false;
};

}  // namespace velk
