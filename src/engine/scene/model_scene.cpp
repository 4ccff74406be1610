/*
 * Loads models through a per-path cache and builds node trees from them. The cache hands out
 * shared read-only data, and each instance gets new nodes that point to the same meshes. A mutex
 * guards each access to the map but is not held while a file is read. The tree helpers then visit
 * mesh instances depth first, parents before children.
 */
#include "engine/scene/model_scene.h"

#include <filesystem>
#include <map>
#include <mutex>

namespace velk::model_scene {
namespace {

std::mutex& cache_mutex() {
    static std::mutex m;
    return m;
}

std::map<std::string, std::shared_ptr<const ModelData>>& cache() {
    static std::map<std::string, std::shared_ptr<const ModelData>> c;
    return c;
}

std::unique_ptr<Node3D> make_node(const ModelData& model, int index, int depth) {
    const ModelNode& mn = model.nodes[std::size_t(index)];
    std::unique_ptr<Node3D> node;
    // A negative or out-of-range mesh index gives a plain node, so its transform and children
    // still take their place in the tree.
    if (mn.mesh >= 0 && std::size_t(mn.mesh) < model.meshes.size()) {
        auto mi = std::make_unique<MeshInstance3D>();
        mi->set_mesh(model.meshes[std::size_t(mn.mesh)]);
        node = std::move(mi);
    } else {
        node = std::make_unique<Node3D>();
    }
    node->set_name(mn.name.empty() ? "Node" : mn.name);
    node->set_transform(Transform3D::compose(mn.translation, mn.rotation, mn.scale));
    // A cycle in a broken file must not recurse forever.
    if (depth > 256) return node;
    for (int c : mn.children)
        if (c >= 0 && std::size_t(c) < model.nodes.size()) node->add_child(make_node(model, c, depth + 1));
    return node;
}

}  // namespace

std::shared_ptr<const ModelData> load(const std::string& path, std::string* error) {
    {
        std::lock_guard<std::mutex> lock(cache_mutex());
        auto it = cache().find(path);
        if (it != cache().end()) return it->second;
    }
    auto data = std::make_shared<ModelData>();
    // Read without the lock, so a slow file does not hold up loads of other paths. A failure is
    // not stored, so the next call tries the file again.
    if (!gltf_loader::load(path, *data, error)) return nullptr;
    std::lock_guard<std::mutex> lock(cache_mutex());
    // Another thread may have loaded it meanwhile: keep the first.
    auto [it, added] = cache().emplace(path, std::move(data));
    return it->second;
}

void forget_all() {
    std::lock_guard<std::mutex> lock(cache_mutex());
    // Only the cache's references go; a caller still holding a model keeps it alive, and a later
    // load reads a new one.
    cache().clear();
}

std::unique_ptr<Node3D> instantiate(const ModelData& model, std::string root_name) {
    // A model path of "models/ball.glb" gives the name "ball".
    if (root_name.empty()) root_name = std::filesystem::path(model.path).stem().string();
    auto root = std::make_unique<Node3D>(root_name.empty() ? "Model" : root_name);
    for (int r : model.roots)
        if (r >= 0 && std::size_t(r) < model.nodes.size()) root->add_child(make_node(model, r, 0));
    return root;
}

std::unique_ptr<Node3D> load_instance(const std::string& path, std::string* error) {
    auto data = load(path, error);
    return data ? instantiate(*data) : nullptr;
}

void for_each_mesh_instance(Node* root, const std::function<void(MeshInstance3D&)>& fn) {
    if (!root) return;
    if (auto* mi = dynamic_cast<MeshInstance3D*>(root)) fn(*mi);
    for (int i = 0; i < root->child_count(); ++i) for_each_mesh_instance(root->child(i), fn);
}

MaterialRef find_material(Node* root, std::string_view name) {
    MaterialRef found;
    for_each_mesh_instance(root, [&](MeshInstance3D& mi) {
        // The walk cannot be stopped early, so once a match is found the loop condition makes the
        // remaining instances do nothing.
        for (int s = 0; s < mi.surface_count() && !found; ++s) {
            MaterialRef m = mi.active_material(s);
            if (m && m->name == name) found = m;
        }
    });
    return found;
}

}  // namespace velk::model_scene
