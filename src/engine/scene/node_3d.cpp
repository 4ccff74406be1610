/*
 * Keeps each node's transform relative to its 3D parent and works out global values by walking up
 * the parents on every call, with nothing cached. Global setters convert back into the parent's
 * space before storing. Mesh instances add a list of per-surface overrides that is consulted
 * before the mesh's own materials.
 */
#include "engine/scene/node_3d.h"

#include <glm/gtc/quaternion.hpp>

#include "engine/scene/viewport.h"

namespace velk {

void Node3D::set_scale(const glm::vec3& s) {
    _local = Transform3D::compose(_local.origin, _local.rotation(), s);
}

void Node3D::set_quaternion(const glm::quat& q) {
    _local = Transform3D::compose(_local.origin, q, _local.scale());
}

void Node3D::rotate(const glm::vec3& axis, float angle) {
    glm::mat3 r = glm::mat3_cast(glm::angleAxis(angle, glm::normalize(axis)));
    // Multiplying from the left turns the node about an axis of its parent's space and leaves the
    // origin alone. The angle is in radians, and the axis must not be zero, since it is
    // normalized.
    _local.basis = r * _local.basis;
}

Node3D* Node3D::parent_3d() const { return dynamic_cast<Node3D*>(parent()); }

Transform3D Node3D::global_transform() const {
    Transform3D t = _local;
    // Each parent goes on the left: under a parent at x = 10 with scale 2, a child at x = 3 ends
    // at 10 + 2 * 3 = 16.
    for (Node3D* p = parent_3d(); p; p = p->parent_3d()) t = p->_local * t;
    return t;
}

void Node3D::set_global_transform(const Transform3D& t) {
    Node3D* p = parent_3d();
    // Solves parent * local = t for local, so the parent's global basis must be invertible; a
    // parent scaled to zero on an axis has no inverse.
    _local = p ? p->global_transform().affine_inverse() * t : t;
}

void Node3D::set_global_position(const glm::vec3& pos) {
    Transform3D g = global_transform();
    g.origin = pos;
    set_global_transform(g);
}

void Node3D::look_at(const glm::vec3& target, const glm::vec3& up) {
    Transform3D g = global_transform();
    glm::vec3 s = g.scale();
    Transform3D t = Transform3D::looking_at(g.origin, target, up);
    // looking_at returns unit axes, so the global scale read beforehand is put back.
    t.basis[0] *= s.x;
    t.basis[1] *= s.y;
    t.basis[2] *= s.z;
    set_global_transform(t);
}

bool Node3D::is_visible_in_tree() const {
    for (const Node3D* n = this; n; n = n->parent_3d())
        if (!n->_visible) return false;
    return is_inside_tree();
}

Viewport* Node3D::get_viewport() const {
    // Unlike parent_3d, this walk passes through plain nodes as well.
    for (Node* n = parent(); n; n = n->parent())
        if (auto* v = dynamic_cast<Viewport*>(n)) return v;
    return tree() ? Viewport::main_of(tree()) : nullptr;
}

void VisualInstance3D::set_layer_value(int layer, bool on) {
    // Layers count from 1, so layer 3 is bit 2 (value 4). The check also keeps the shift within 32
    // bits.
    if (layer < 1 || layer > 32) return;
    std::uint32_t bit = 1u << (layer - 1);
    _layers = on ? (_layers | bit) : (_layers & ~bit);
}

void MeshInstance3D::set_mesh(MeshRef mesh) {
    _mesh = std::move(mesh);
    // Overrides belong to the surfaces of the old mesh, so all are dropped.
    _overrides.assign(std::size_t(surface_count()), nullptr);
}

int MeshInstance3D::surface_count() const { return _mesh ? _mesh->surface_count() : 0; }

MaterialRef MeshInstance3D::surface_override_material(int surface) const {
    if (surface < 0 || std::size_t(surface) >= _overrides.size()) return nullptr;
    return _overrides[std::size_t(surface)];
}

void MeshInstance3D::set_surface_override_material(int surface, MaterialRef material) {
    if (surface < 0 || surface >= surface_count()) return;
    // The mesh may have gained surfaces since set_mesh sized the list.
    if (_overrides.size() < std::size_t(surface_count())) _overrides.resize(std::size_t(surface_count()));
    _overrides[std::size_t(surface)] = std::move(material);
}

MaterialRef MeshInstance3D::active_material(int surface) const {
    if (material_override) return material_override;
    if (auto m = surface_override_material(surface)) return m;
    return _mesh ? _mesh->surface_material(surface) : nullptr;
}

}  // namespace velk
