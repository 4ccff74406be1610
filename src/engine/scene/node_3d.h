#pragma once
// Nodes of the 3D scene: a transform relative to the parent and a visible
// flag. Only a direct 3D parent carries its transform and visibility down;
// a plain node in between starts a new chain, as does a viewport.
#include <cstdint>
#include <vector>

#include "engine/core/node.h"
#include "engine/render/mesh.h"
#include "engine/scene/transform_3d.h"

namespace velk {

class Viewport;

class Node3D : public Node {
public:
    explicit Node3D(std::string name = {}) : Node(std::move(name)) {}

    const Transform3D& transform() const { return _local; }
    void set_transform(const Transform3D& t) { _local = t; }
    glm::vec3 position() const { return _local.origin; }
    void set_position(const glm::vec3& p) { _local.origin = p; }
    glm::vec3 scale() const { return _local.scale(); }
    // Keeps the rotation.
    void set_scale(const glm::vec3& s);
    glm::quat quaternion() const { return _local.rotation(); }
    // Keeps the scale.
    void set_quaternion(const glm::quat& q);
    void rotate(const glm::vec3& axis, float angle);

    Node3D* parent_3d() const;
    Transform3D global_transform() const;
    void set_global_transform(const Transform3D& t);
    glm::vec3 global_position() const { return global_transform().origin; }
    void set_global_position(const glm::vec3& p);
    // Turns -Z toward a global point; the scale is kept.
    void look_at(const glm::vec3& target, const glm::vec3& up = {0.0f, 1.0f, 0.0f});

    bool is_visible() const { return _visible; }
    void set_visible(bool v) { _visible = v; }
    void show() { _visible = true; }
    void hide() { _visible = false; }
    bool is_visible_in_tree() const;

    // The viewport that draws this node: the nearest viewport above it, else
    // the main view of its tree.
    Viewport* get_viewport() const;

private:
    Transform3D _local;
    bool _visible = true;
};

// Anything drawn: on render layers that cameras and lights select.
class VisualInstance3D : public Node3D {
public:
    using Node3D::Node3D;
    std::uint32_t layers() const { return _layers; }
    void set_layers(std::uint32_t mask) { _layers = mask; }
    bool layer_value(int layer) const { return (_layers >> (layer - 1)) & 1u; }
    void set_layer_value(int layer, bool on);

private:
    std::uint32_t _layers = 1;
};

class GeometryInstance3D : public VisualInstance3D {
public:
    using VisualInstance3D::VisualInstance3D;
    bool casts_shadow() const { return _cast_shadow; }
    void set_cast_shadow(bool on) { _cast_shadow = on; }
    // Used for every surface when set.
    MaterialRef material_override;
    // 0 opaque .. 1 invisible. Above 0 the instance is drawn in the blended
    // pass with its alpha scaled by 1 - transparency; its materials are not
    // touched, so instances sharing them stay as they are.
    float transparency = 0.0f;

private:
    bool _cast_shadow = true;
};

// A mesh in the scene, with per-surface material overrides.
class MeshInstance3D : public GeometryInstance3D {
public:
    using GeometryInstance3D::GeometryInstance3D;
    const MeshRef& mesh() const { return _mesh; }
    void set_mesh(MeshRef mesh);
    int surface_count() const;
    MaterialRef surface_override_material(int surface) const;
    void set_surface_override_material(int surface, MaterialRef material);
    // What the surface is drawn with: the node's override, the surface's
    // override, then the mesh's own material.
    MaterialRef active_material(int surface) const;
    Aabb aabb() const { return _mesh ? _mesh->bounds() : Aabb{}; }

private:
    MeshRef _mesh;
    std::vector<MaterialRef> _overrides;
};

}  // namespace velk
