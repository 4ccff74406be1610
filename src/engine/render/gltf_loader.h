#pragma once
// glTF 2.0 (.glb or .gltf) into plain data: a node hierarchy with names and
// transforms, meshes with one surface per primitive, materials and textures.
// The scene layer turns this into nodes.
#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>
#include <string>
#include <vector>

#include "engine/render/material.h"
#include "engine/render/mesh.h"

namespace velk {

struct ModelNode {
    std::string name;
    glm::vec3 translation{0.0f};
    glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
    glm::vec3 scale{1.0f};
    int mesh = -1;
    std::vector<int> children;
};

struct ModelData {
    std::string path;
    std::vector<ModelNode> nodes;
    std::vector<int> roots;
    std::vector<MeshRef> meshes;
    std::vector<MaterialRef> materials;
    std::vector<TextureRef> textures;
};

namespace gltf_loader {

// Colours come out in the engine's convention (sRGB); vertex colours are kept
// on the surfaces but not used as albedo unless a material asks for them.
bool load(const std::string& path, ModelData& out, std::string* error = nullptr);

}  // namespace gltf_loader
}  // namespace velk
