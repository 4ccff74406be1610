#pragma once
// A mesh built vertex by vertex and rebuilt as often as needed (the aiming
// guide every frame). Clearing keeps the surfaces' storage, so rebuilding
// the same shape allocates nothing.
#include "engine/render/mesh.h"

namespace velk {

class ImmediateMesh : public Mesh {
public:
    void clear_surfaces();
    void surface_begin(Primitive primitive, MaterialRef material = nullptr);
    // Apply to the vertices added after them.
    void surface_set_color(const glm::vec4& c) { _color = c; }
    void surface_set_normal(const glm::vec3& n);
    void surface_set_uv(const glm::vec2& uv);
    void surface_add_vertex(const glm::vec3& p);
    // False when the surface is left empty (it is dropped).
    bool surface_end();

private:
    std::vector<Surface> _spare;
    bool _open = false;
    glm::vec4 _color{1.0f};
    glm::vec3 _normal{0.0f, 1.0f, 0.0f};
    glm::vec2 _uv{0.0f};
    bool _has_normal = false;
    bool _has_uv = false;
};

}  // namespace velk
