#pragma once
// Meshes as plain data: surfaces of triangles or lines, each with its own
// material, uploaded by a backend when their version changes.
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>
#include <memory>
#include <string>
#include <vector>

#include "engine/render/material.h"
#include "engine/render/resource_id.h"

namespace velk {

enum class Primitive { TRIANGLES, LINES };

struct Aabb {
    glm::vec3 min{0.0f};
    glm::vec3 max{0.0f};
    bool valid = false;
    void expand(const glm::vec3& p);
    void merge(const Aabb& o);
    glm::vec3 center() const { return (min + max) * 0.5f; }
    glm::vec3 size() const { return max - min; }
};

struct Surface {
    Primitive primitive = Primitive::TRIANGLES;
    std::vector<glm::vec3> positions;
    std::vector<glm::vec3> normals;  // empty: flat normals are not made, lighting uses +y
    std::vector<glm::vec2> uvs;
    std::vector<glm::vec2> uvs2;
    std::vector<glm::vec4> colors;       // empty: white
    std::vector<std::uint32_t> indices;  // empty: positions in order
    MaterialRef material;
    Aabb bounds() const;
};

class Mesh {
public:
    std::string name;
    std::vector<Surface> surfaces;
    ResourceStamp stamp;

    int surface_count() const { return int(surfaces.size()); }
    MaterialRef surface_material(int i) const;
    void surface_set_material(int i, MaterialRef m);
    Aabb bounds() const;
    // A copy with its own vertex data; surfaces keep their materials.
    std::shared_ptr<Mesh> duplicate() const { return std::make_shared<Mesh>(*this); }
    void scale_vertices(float s);
    void changed() { stamp.touch(); }
};

using MeshRef = std::shared_ptr<Mesh>;

}  // namespace velk
