#pragma once
// A table model read from a .glb as a free node tree: node names, local
// transforms and each mesh's surfaces as indexed triangle lists.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace velk::tools {

struct Vec3d {
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;
};

// An affine transform: basis columns and origin.
struct Transform {
    std::array<double, 9> basis{1, 0, 0, 0, 1, 0, 0, 0, 1};  // column-major 3x3
    Vec3d origin;

    Vec3d apply(Vec3d p) const;
    Transform operator*(const Transform& o) const;  // this after o
    bool is_identity() const;
};

struct Box {
    Vec3d lo;
    Vec3d hi;
    bool empty = true;
    void add(Vec3d p);
    void merge(const Box& o);
};

struct Surface {
    std::vector<Vec3d> positions;
    std::vector<uint32_t> indices;  // triples
};

struct MeshData {
    std::string name;
    std::vector<Surface> surfaces;
    Box bounds() const;
};

struct ModelNode {
    std::string name;
    Transform local;
    int mesh = -1;  // index into ModelTree::meshes
    int parent = -1;
    std::vector<int> children;
};

class ModelTree {
public:
    // Reads a binary glTF; node 0 is the root holding the scene's nodes.
    bool load_glb(const std::string& path, std::string& error);

    // Nodes depth-first, each before its children, starting at the root.
    std::vector<int> tree_order() const;
    // The first node of that name in tree order, or -1.
    int find(const std::string& name) const;
    // Transform from the root down to the node, the root's own included.
    Transform global_transform(int node) const;
    // Multiplies every vertex position of every mesh by s.
    void scale_meshes(double s);

    std::vector<ModelNode> nodes;
    std::vector<MeshData> meshes;

private:
    bool load_checked(const std::string& path, std::string& error);
};

}  // namespace velk::tools
