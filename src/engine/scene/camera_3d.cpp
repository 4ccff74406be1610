/*
 * Ties a camera to its viewport and converts between world points and pixels. Entering the tree
 * claims the viewport's camera slot only when it is empty, and leaving gives it up. item() copies
 * the settings into the record the renderer draws from, while the pixel conversions share one
 * helper that works out axes and view size afresh on each call, so a move or resize shows at once.
 */
#include "engine/scene/camera_3d.h"

#include <cmath>
#include <glm/geometric.hpp>

#include "engine/scene/viewport.h"

namespace velk {

void Camera3D::make_current() {
    if (Viewport* v = get_viewport()) v->set_camera(this);
}

void Camera3D::clear_current() {
    Viewport* v = get_viewport();
    // Only the current camera may empty the slot; another one leaving the tree must not switch off
    // the camera in use.
    if (v && v->camera() == this) v->set_camera(nullptr);
}

bool Camera3D::is_current() const {
    Viewport* v = get_viewport();
    return v && v->camera() == this;
}

void Camera3D::_enter_tree() {
    // The first camera of a viewport becomes its camera.
    Viewport* v = get_viewport();
    if (v && !v->camera()) v->set_camera(this);
}

void Camera3D::_exit_tree() { clear_current(); }

glm::vec2 Camera3D::view_size() const {
    if (Viewport* v = get_viewport()) return glm::vec2(v->size());
    return _size_hint;
}

glm::mat4 Camera3D::projection_matrix(float aspect) const { return item().projection(aspect); }

CameraItem Camera3D::item() const {
    CameraItem c;
    Transform3D g = global_transform();
    // Cameras ignore scale: view from the orthonormal part.
    Transform3D view_from = Transform3D::compose(g.origin, g.rotation(), glm::vec3(1.0f));
    c.view = view_from.affine_inverse().to_mat4();
    c.position = g.origin;
    c.orthogonal = projection == Projection::ORTHOGONAL;
    c.fov_y_deg = fov;
    c.ortho_size = size;
    c.near = near;
    c.far = far;
    c.cull_mask = cull_mask;
    c.dof_far = dof_far;
    c.dof_far_distance = dof_far_distance;
    c.dof_far_transition = dof_far_transition;
    c.dof_amount = dof_amount;
    return c;
}

namespace {

// The camera's basis without scale, and its pixel maths.
struct Frame {
    glm::vec3 origin, x, y, z;
    float w, h, half_tan;
};

Frame frame_of(const Camera3D& cam) {
    Transform3D g = cam.global_transform();
    glm::mat3 r = glm::mat3_cast(g.rotation());
    glm::vec2 s = cam.view_size();
    // At least one pixel each way, because the callers divide by w and h.
    return {g.origin,
            r[0],
            r[1],
            r[2],
            std::max(s.x, 1.0f),
            std::max(s.y, 1.0f),
            std::tan(glm::radians(cam.fov) * 0.5f)};
}

}  // namespace

glm::vec2 Camera3D::unproject_position(const glm::vec3& world) const {
    Frame f = frame_of(*this);
    glm::vec3 d = world - f.origin;
    glm::vec3 c{glm::dot(d, f.x), glm::dot(d, f.y), glm::dot(d, f.z)};
    float ndc_x, ndc_y;
    if (projection == Projection::ORTHOGONAL) {
        float half_h = size * 0.5f, half_w = half_h * f.w / f.h;
        ndc_x = c.x / half_w;
        ndc_y = c.y / half_h;
    } else {
        // A point level with or behind the camera gets a tiny positive depth. That avoids dividing
        // by zero, but the pixel means nothing; is_position_behind tells such points apart.
        float depth = std::max(-c.z, 1e-6f);
        ndc_y = c.y / (depth * f.half_tan);
        ndc_x = c.x / (depth * f.half_tan * f.w / f.h);
    }
    // With fov 90 (half_tan 1) and a 200x100 view, the camera-space point (10, 5, -10) has ndc
    // (0.5, 0.5) and lands on pixel (150, 25). Y is flipped because pixels count downward.
    return {(ndc_x * 0.5f + 0.5f) * f.w, (0.5f - ndc_y * 0.5f) * f.h};
}

bool Camera3D::is_position_behind(const glm::vec3& world) const {
    Frame f = frame_of(*this);
    // Points between the camera and the near plane count as behind too.
    return glm::dot(world - f.origin, -f.z) < near;
}

glm::vec3 Camera3D::project_ray_origin(const glm::vec2& pixel) const {
    Frame f = frame_of(*this);
    if (projection != Projection::ORTHOGONAL) return f.origin;
    float half_h = size * 0.5f, half_w = half_h * f.w / f.h;
    float nx = pixel.x / f.w * 2.0f - 1.0f, ny = 1.0f - pixel.y / f.h * 2.0f;
    return f.origin + f.x * (nx * half_w) + f.y * (ny * half_h) - f.z * near;
}

glm::vec3 Camera3D::project_ray_normal(const glm::vec2& pixel) const {
    Frame f = frame_of(*this);
    if (projection == Projection::ORTHOGONAL) return -f.z;
    float nx = pixel.x / f.w * 2.0f - 1.0f, ny = 1.0f - pixel.y / f.h * 2.0f;
    glm::vec3 d = f.x * (nx * f.half_tan * f.w / f.h) + f.y * (ny * f.half_tan) - f.z;
    return glm::normalize(d);
}

glm::vec3 Camera3D::project_position(const glm::vec2& pixel, float depth) const {
    Frame f = frame_of(*this);
    // The orthogonal ray already starts on the near plane, so only the rest of the depth is added.
    if (projection == Projection::ORTHOGONAL) return project_ray_origin(pixel) - f.z * (depth - near);
    glm::vec3 n = project_ray_normal(pixel);
    // Depth runs along the view axis, so a slanted ray must go further: 60 degrees off axis the
    // dot product is 0.5, and depth 10 becomes 20 along the ray.
    return f.origin + n * (depth / std::max(glm::dot(n, -f.z), 1e-6f));
}

}  // namespace velk
