/*
 * Builds a small scene around the snooker table model, switches its pocket surfaces to vertex
 * colours and renders one frame to a PNG. make_snooker_preview_scene assembles the nodes, while
 * the recolouring waits for _ready, which finds the table and the sun by name.
 * snooker_preview_main then needs a GL context, puts the scene in a tree, steps it once, renders
 * and saves, returning 1 at the first stage that fails.
 */
#include "tools/snooker_model_preview.h"

#include <ostream>

#include "engine/core/paths.h"
#include "engine/core/scene_tree.h"
#include "engine/render/egl_context.h"
#include "engine/render/gl_backend.h"
#include "engine/scene/camera_3d.h"
#include "engine/scene/light_3d.h"
#include "engine/scene/model_scene.h"
#include "engine/scene/viewport.h"
#include "engine/scene/world_environment.h"
#include "game/table/table_look.h"

namespace velk::tools {

SnookerModelPreview::SnookerModelPreview() : Node3D("SnookerModelPreview") {}

void SnookerModelPreview::_ready() {
    auto* table = get_node_or_null<Node3D>("Table");
    auto* sun = get_node_or_null<DirectionalLight3D>("Sun");
    TableLook::setup(table, TableLook::THEME_GREEN, sun);
    if (!table) return;
    // This walk comes after TableLook::setup, so it reads the materials as setup left them.
    model_scene::for_each_mesh_instance(table, [this](MeshInstance3D& mi) {
        for (int s = 0; s < mi.surface_count(); ++s) {
            auto* mat = dynamic_cast<StandardMaterial*>(mi.active_material(s).get());
            // The cast gives null for a surface with no material or one of another kind; the rest
            // are picked by exact name.
            if (!mat || mat->name != POCKET_MATERIAL) continue;
            // The changes go to a copy set on this surface alone, since other surfaces may share
            // the material that was found.
            auto copy = mat->copy();
            // The vertex colours are the base colour, not a tint of the flat one.
            copy->albedo = glm::vec4(1.0f);
            copy->vertex_color_use_as_albedo = true;
            mi.set_surface_override_material(s, copy);
            // Counts surfaces, not materials: two surfaces sharing one pocket material add 2.
            ++recoloured;
        }
    });
}

std::unique_ptr<SnookerModelPreview> make_snooker_preview_scene(std::string* error) {
    auto table = model_scene::load_instance(Paths::res("models/table_snooker.glb").string(), error);
    if (!table) return nullptr;
    auto root = std::make_unique<SnookerModelPreview>();
    // This name and "Sun" below must match the lookups in _ready; without "Table" nothing is
    // recoloured.
    table->set_name("Table");
    root->add_child(std::move(table));
    auto* sun = root->make_child<DirectionalLight3D>("Sun");
    sun->set_transform(Transform3D::looking_at({0, 0, 0}, {0.3f, -1.0f, 0.2f}));
    sun->shadow_enabled = true;
    auto* env_node = root->make_child<WorldEnvironment>("Environment");
    env_node->environment = std::make_shared<Environment>();
    env_node->environment->background = BackgroundMode::COLOR;
    env_node->environment->background_color = {0.05f, 0.06f, 0.08f, 1.0f};
    env_node->environment->ambient_color = glm::vec3(0.6f);
    // Called after the background and ambient values are set, so whatever it changes has the last
    // word.
    TableLook::apply_environment(env_node->environment.get());
    auto* camera = root->make_child<Camera3D>("Camera");
    camera->fov = 40.0f;
    camera->set_transform(Transform3D::looking_at({0.0f, 4.6f, 1.2f}, {0, 0, 0}));
    camera->make_current();
    return root;
}

int snooker_preview_main(int argc, char** argv, std::ostream& out, std::ostream& err) {
    const std::string path = argc > 1 ? argv[1] : "snooker_model_preview.png";
    std::string error;
    auto scene = make_snooker_preview_scene(&error);
    if (!scene) {
        err << "snooker onizleme yapilamadi: " << error << "\n";
        return 1;
    }
    auto context = EglContext::create(&error);
    // The backend is tried only when a context exists, so the single null check below covers both
    // failures.
    std::unique_ptr<GlBackend> gl = context ? GlBackend::create(&error) : nullptr;
    if (!gl) {
        err << "snooker onizleme yapilamadi: no headless GL context: " << error << "\n";
        return 1;
    }
    // The tree and the viewport are declared after the context and the backend, so they are
    // destroyed before them.
    SceneTree tree;
    auto view = Viewport::create_main(tree, {1600, 900});
    view->settings.msaa = 2;
    // Ownership of the scene moves to the tree here, and scene is null afterwards.
    tree.root()->add_child(std::move(scene));
    tree.step(1.0 / 60.0);
    view->render(*gl);
    if (!view->save_png(*gl, path, &error)) {
        err << "snooker onizleme yazilamadi: " << path << ": " << error << "\n";
        return 1;
    }
    out << "snooker onizleme yazildi: " << path << "\n";
    return 0;
}

}  // namespace velk::tools
