#pragma once
// glTF models as node trees. A loaded model is kept per path and shared: its
// instances share meshes and materials, so a material is copied before it is
// changed for one instance (find it by name, duplicate, set it as the
// surface's override).
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "engine/render/gltf_loader.h"
#include "engine/scene/node_3d.h"

namespace velk::model_scene {

// The model at path, loaded once per process (thread-safe: background
// loading may call it); null with a text in error when it cannot be read.
std::shared_ptr<const ModelData> load(const std::string& path, std::string* error = nullptr);
// Drops the kept models (tests, after regenerating assets).
void forget_all();

// A node tree of the model: a root named after the file (or root_name),
// holding the model's top nodes; nodes with a mesh are MeshInstance3D.
std::unique_ptr<Node3D> instantiate(const ModelData& model, std::string root_name = {});
// load + instantiate.
std::unique_ptr<Node3D> load_instance(const std::string& path, std::string* error = nullptr);

// Every mesh instance below root (and root itself), in tree order.
void for_each_mesh_instance(Node* root, const std::function<void(MeshInstance3D&)>& fn);
// The first material of that name in effect on a surface below root.
MaterialRef find_material(Node* root, std::string_view name);

}  // namespace velk::model_scene
