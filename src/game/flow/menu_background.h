#pragma once
// The 3D table behind the main menu: the pool table with its balls as
// modelled, a slowly orbiting camera with a far blur on desktops, and a dark
// vignette on drawing layer 1 that never takes the pointer.
#include <cstdint>
#include <glm/vec3.hpp>
#include <vector>

#include "engine/scene/node_3d.h"
#include "engine/ui/control.h"
#include "game/game_constants.h"

namespace velk {

class Camera3D;

// The vignette over the menu background.
class MenuVignette : public Control {
public:
    MenuVignette();
    // Opacity at screen coordinates (u, v) in 0..1.
    static double opacity(double u, double v, double dim = GC::MENU_DIM);
    static constexpr Color COLOR{0.0f, 0.02f, 0.06f, 1.0f};
    // Cells of the colour mesh across and down: linear steps between the
    // formula's values stay within a level of 255 of it.
    static constexpr int GRID = 24;

protected:
    void _draw(Canvas& canvas) override;

private:
    glm::vec2 _mesh_size{0.0f};
    std::vector<glm::vec2> _points;
    std::vector<Color> _colors;
    std::vector<std::uint32_t> _indices;
};

class MenuBackground : public Node3D {
public:
    MenuBackground();

    double orbit_speed = GC::MENU_ORBIT_SPEED;
    bool dof_enabled = false;
    double radius = 2.55;
    double height = 1.15;
    double elapsed = 0.0;
    double yaw = 0.6;

    // Where the camera stands for an elapsed time and yaw.
    static glm::vec3 camera_position(double t, double yaw);
    Camera3D* camera() const { return _camera; }
    Node3D* table() const { return _table; }
    Node3D* balls() const { return _balls; }
    MenuVignette* vignette() const { return _vignette; }

protected:
    void _enter_tree() override;
    void _process(double dt) override;

private:
    void place_camera();
    bool _built = false;
    Camera3D* _camera = nullptr;
    Node3D* _table = nullptr;
    Node3D* _balls = nullptr;
    MenuVignette* _vignette = nullptr;
};

}  // namespace velk
