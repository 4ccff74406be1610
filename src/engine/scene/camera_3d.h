#pragma once
// A camera: looks along its -Z. The field of view is vertical; points and
// rays are in the pixels of its viewport.
#include <glm/vec2.hpp>

#include "engine/render/render_scene.h"
#include "engine/scene/node_3d.h"

namespace velk {

class Camera3D : public Node3D {
public:
    enum class Projection { PERSPECTIVE, ORTHOGONAL };
    using Node3D::Node3D;

    Projection projection = Projection::PERSPECTIVE;
    float fov = 75.0f;  // degrees, vertical
    float size = 1.0f;  // orthogonal: height of the view, metres
    float near = 0.05f;
    float far = 4000.0f;
    std::uint32_t cull_mask = 0xFFFFFFFFu;
    // Far depth-of-field blur.
    bool dof_far = false;
    float dof_far_distance = 10.0f;
    float dof_far_transition = 5.0f;
    float dof_amount = 0.1f;

    // The camera its viewport draws with.
    void make_current();
    void clear_current();
    bool is_current() const;

    // Size of the picture the camera is drawn into (its viewport's, or the
    // one set here for a camera outside any viewport).
    glm::vec2 view_size() const;
    void set_view_size_hint(glm::vec2 s) { _size_hint = s; }

    // World point to pixel (top-left origin).
    glm::vec2 unproject_position(const glm::vec3& world) const;
    bool is_position_behind(const glm::vec3& world) const;
    // The ray through a pixel: where it starts and its unit direction.
    glm::vec3 project_ray_origin(const glm::vec2& pixel) const;
    glm::vec3 project_ray_normal(const glm::vec2& pixel) const;
    // The point under a pixel at a distance along the view axis.
    glm::vec3 project_position(const glm::vec2& pixel, float depth) const;

    // What the renderer needs of it.
    CameraItem item() const;

protected:
    void _enter_tree() override;
    void _exit_tree() override;

private:
    glm::mat4 projection_matrix(float aspect) const;
    glm::vec2 _size_hint{1.0f, 1.0f};
};

}  // namespace velk
