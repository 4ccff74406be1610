#pragma once
// The live 3D picture at the centre of the set-up screen's carousel: the
// shown game's table with its opening balls, rendered in an offscreen view
// of its own at the control's on-screen pixel size, with a camera that
// sways gently. Releasing a click or tap over the table, or the accept
// action while focused, chooses the shown game.
#include <optional>
#include <string>
#include <string_view>

#include <glm/vec3.hpp>

#include "engine/ui/control.h"

namespace velk {

class Camera3D;
class Node3D;
class Viewport;

class ModePreview : public Control {
public:
    // How one game is shown.
    struct ModeLook {
        std::string_view mode, table, theme, balls, prefix;
    };
    static const ModeLook* look_of(std::string_view mode);
    static constexpr int RACK_SEED = 1234;

    ModePreview();

    Signal<> activated;

    // Shows one of the five modes; before the view exists it only records it.
    void show_mode(const std::string& mode);
    const std::string& shown_mode() const { return _shown_mode; }
    double motion_time = 0.0;

    // The camera's place at a motion time for a mode.
    static glm::vec3 camera_position(std::string_view mode, double t);
    static constexpr float CAMERA_FOV = 42.0f;
    // Whether a point of the plane at 0.04 m lies over the table.
    static bool over_table(std::string_view mode, const glm::vec3& p);
    // The point under a pixel of the control on the plane at 0.04 m, if any.
    std::optional<glm::vec3> table_point(glm::vec2 local) const;

    Viewport* view() const { return _view; }
    Node3D* scene_root() const { return _scene; }
    Camera3D* camera() const { return _camera; }
    // The view's size for the control's on-screen size.
    glm::ivec2 wanted_resolution() const;

    void _gui_input(const InputEvent& ev) override;

protected:
    void _enter_tree() override;
    void _process(double dt) override;
    void _draw(Canvas& canvas) override;
    void _notification(ControlNote what) override;

private:
    void build_scene();
    void place_camera();
    void adjust_resolution();
    std::string _shown_mode;
    Viewport* _view = nullptr;
    Node3D* _scene = nullptr;
    Camera3D* _camera = nullptr;
};

}  // namespace velk
