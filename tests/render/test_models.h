#pragma once
// Writes small glTF models for tests with tinygltf, so loader and scene tests
// do not depend on the generated game assets.
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>
#include <string>
#include <vector>

namespace velk::test {

struct TestMaterial {
    std::string name;
    glm::vec4 base_color{1.0f};  // linear, as glTF stores it
    float metallic = 0.0f;
    float roughness = 1.0f;
    bool textured = false;  // a 2x2 embedded texture
    bool blend = false;
    bool double_sided = false;
    float clearcoat = -1.0f;  // < 0: no clear coat extension
};

struct TestPrimitive {
    glm::vec3 size{1.0f};  // a box
    int material = -1;
    bool vertex_colors = false;  // vertex colour (0.2, 0.4, 0.8) linear
};

struct TestNode {
    std::string name;
    glm::vec3 translation{0.0f};
    glm::vec3 scale{1.0f};
    float yaw_deg = 0.0f;
    std::vector<TestPrimitive> primitives;  // empty: no mesh
    std::vector<int> children;
    std::string mesh_name;
};

struct TestModel {
    std::vector<TestMaterial> materials;
    std::vector<TestNode> nodes;
    std::vector<int> roots;
};

// Writes a .glb (binary) or .gltf (by extension); false when it cannot.
bool write_test_model(const TestModel& model, const std::string& path);

}  // namespace velk::test
