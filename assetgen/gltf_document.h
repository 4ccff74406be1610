#pragma once
// Builds a glTF 2.0 scene (materials, meshes, a node tree) and writes it as a
// binary .glb. The same input always gives the same bytes.
#include <array>
#include <map>
#include <string>
#include <vector>

#include "mesh.h"

namespace velk::assetgen {

struct MaterialDef {
    std::string name;
    std::array<double, 4> base_color{1.0, 1.0, 1.0, 1.0};  // linear RGBA
    double metallic = 0.0;
    double roughness = 0.8;
};

class GltfDocument {
public:
    // texture_uri: an external albedo picture, relative to the model file.
    void add_material(const MaterialDef& material, std::string texture_uri = {});
    // Returns the mesh index; every primitive's material must have been added.
    int add_mesh(const Mesh& mesh);
    // Returns the node index. A node without a mesh passes mesh = -1.
    int add_node(const std::string& name, int mesh, Vec3 translation = {});
    void add_child(int parent, int child);
    void add_root(int node);

    // Writes the .glb; false with a message when the file cannot be written or
    // a primitive names an unknown material.
    bool write_glb(const std::string& path, std::string& error) const;

private:
    struct NodeDef {
        std::string name;
        int mesh = -1;
        Vec3 translation;
        std::vector<int> children;
    };
    std::vector<MaterialDef> _materials;
    std::vector<std::string> _texture_uris;  // by material, empty: none
    std::map<std::string, int> _material_index;
    std::vector<Mesh> _meshes;
    std::vector<NodeDef> _nodes;
    std::vector<int> _roots;
};

// sRGB colour (0..255) to the linear factor glTF stores.
std::array<double, 4> srgb(int r, int g, int b);

}  // namespace velk::assetgen
