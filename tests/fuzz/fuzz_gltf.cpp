// The glTF loader (tinygltf's parser included) and the layout extractor's
// model reader on a model file of any bytes.
#include <cstring>
#include <string>

#include "engine/render/gltf_loader.h"
#include "engine/scene/model_scene.h"
#include "fuzz/fuzz_target.h"
#include "tools/model_tree.h"

namespace velk::fuzz {

namespace {

// Nodes under a scene node, counted without recursion.
std::size_t count_nodes(Node* root) {
    std::size_t n = 0;
    // A hostile or broken model can nest its nodes very deep; this stack grows on the heap, where
    // recursion could run out of call stack.
    std::vector<Node*> stack{root};
    while (!stack.empty()) {
        Node* at = stack.back();
        stack.pop_back();
        ++n;
        for (int i = 0; i < at->child_count(); ++i) stack.push_back(at->child(i));
    }
    return n;
}

// Checks the index links first, from nodes to meshes and children, from roots to nodes and from
// surfaces to positions, and only then has a scene built from the model.
void check_sound(const ModelData& m) {
    for (const ModelNode& n : m.nodes) {
        // -1 stands for a node without a mesh.
        check(n.mesh >= -1 && n.mesh < int(m.meshes.size()), "a node's mesh is out of range");
        for (int c : n.children) check(c >= 0 && c < int(m.nodes.size()), "a node's child is out of range");
    }
    for (int r : m.roots) check(r >= 0 && r < int(m.nodes.size()), "a root is out of range");
    for (const MeshRef& mesh : m.meshes)
        for (const Surface& s : mesh->surfaces)
            for (std::uint32_t i : s.indices) check(i < s.positions.size(), "an index past the positions");
    for (const TextureRef& t : m.textures) check(bool(t), "a missing texture");
    // One scene node per model node and root at most: nothing is built twice over.
    auto scene = model_scene::instantiate(m, "Model");
    // A node may be reached from several roots, so the bound grows with them: 3 nodes and 2 roots
    // allow 1 + 3 * 2 = 7. With no roots the factor stays 1.
    check(count_nodes(scene.get()) <= 1 + m.nodes.size() * std::max<std::size_t>(1, m.roots.size()),
          "the scene holds more nodes than the model");
}

}  // namespace

void init() {}

Outcome read(const std::uint8_t* data, std::size_t size) {
    // The size is tested first, since memcmp reads four bytes. The same four bytes choose the
    // file's extension, so inputs of both forms reach the loader under a fitting name.
    const bool binary = size >= 4 && std::memcmp(data, "glTF", 4) == 0;
    const std::string path = write_file(binary ? "model.glb" : "model.gltf", data, size);
    ModelData model;
    std::string error;
    const bool loaded = gltf_loader::load(path, model, &error);
    if (loaded) check_sound(model);
    // The model tree reads the binary form with its own load_glb, so it gets the file even when
    // the loader above refused it; that refusal is returned only at the end.
    if (binary) {
        tools::ModelTree tree;
        std::string tree_error;
        if (tree.load_glb(path, tree_error)) {
            const std::vector<int> order = tree.tree_order();
            check(order.size() <= tree.nodes.size(), "the tree order visits a node twice");
            // Results are dropped here too; the calls must cope with any parent links and names
            // the file gave.
            for (int i : order) tree.global_transform(i);
            tree.find("Cushion_Top_Left");
        } else {
            check(!tree_error.empty(), "the model tree refused without a reason");
        }
    }
    if (!loaded) return refused(error);
    return ok();
}

}  // namespace velk::fuzz
