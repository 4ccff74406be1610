#pragma once
// glTF 2.0 (.glb or .gltf) into plain data: a node hierarchy with names and
// transforms, meshes with one surface per primitive, materials and textures.
// The scene layer turns this into nodes.
#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>
#include <cstddef>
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

// What a model may take: the shipped models are a few MB with a JSON part of
// some 100 kB nesting a few levels and node trees a few levels deep. Beyond
// these a file is refused; within them a read takes some 30 times the JSON
// part plus a few times the file in memory, and embedded pictures are held to
// the picture reader's limits.
inline constexpr std::size_t MAX_FILE_BYTES = 64u << 20;
inline constexpr std::size_t MAX_JSON_BYTES = 4u << 20;
inline constexpr int MAX_JSON_DEPTH = 64;
inline constexpr int MAX_DEPTH = 256;

// Reads a binary (.glb, known by its magic) or text glTF file. Colours come
// out in the engine's convention (sRGB); vertex colours are kept on the
// surfaces but not used as albedo unless a material asks for them.
bool load(const std::string& path, ModelData& out, std::string* error = nullptr);

}  // namespace gltf_loader
}  // namespace velk
