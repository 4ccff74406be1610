/*
 * Assembles the game scene as a node tree under a GameTable and hands it to the resource loader as
 * a recipe. build loads the models, adds the cameras, light, environment and play nodes, and
 * connects the cue view to the shot input and spin selector. The root owns the nodes added to it,
 * so the plain pointers used along the way stay valid only while it lives, and an early return
 * frees the unfinished tree.
 */
#include "game/scene/scene_builder.h"

#include "engine/core/error_log.h"
#include "engine/core/paths.h"
#include "engine/resource/resource_loader.h"
#include "engine/scene/light_3d.h"
#include "engine/scene/model_scene.h"
#include "engine/scene/world_environment.h"
#include "engine/ui/control.h"
#include "game/aim/aim_helper.h"
#include "game/hud/elevation_bar.h"
#include "game/hud/power_bar.h"
#include "game/input/shot_input.h"
#include "game/scene/free_cam.h"
#include "game/scene/game_table.h"
#include "game/table/cue_view.h"
#include "game/table/table_view.h"
#include "game/ui/spin_selector.h"

namespace velk::SceneBuilder {

const std::vector<std::string>& files() {
    // The carom and snooker models are listed for loading ahead although build does not place them
    // itself.
    static const std::vector<std::string> f{"models/billiard_table.glb", "models/table_carom.glb",
                                            "models/table_snooker.glb",  "models/billiard_balls.glb",
                                            "models/balls_snooker.glb",  "models/racks.glb",
                                            "models/cue.glb"};
    return f;
}

std::unique_ptr<GameTable> build(std::string* error) {
    auto root = std::make_unique<GameTable>();
    auto model = [&](const char* file, const char* name) -> Node3D* {
        auto m = model_scene::load_instance(Paths::res(std::string("models/") + file).string(), error);
        if (!m) return nullptr;
        m->set_name(name);
        return root->add_child(std::move(m));
    };
    // Loading stops at the first model that fails, so error holds the reason for that one.
    if (!model("billiard_table.glb", "Table") || !model("billiard_balls.glb", "Balls") ||
        !model("racks.glb", "Racks"))
        return nullptr;

    auto* cam = root->add_child(std::make_unique<Camera3D>("GameCamera"));
    // A starting value; GameTable::fit_camera sets the field of view again once there is a usable
    // screen.
    cam->fov = 35.0f;
    cam->near = 0.05f;
    cam->far = 60.0f;
    auto* fly = root->add_child(std::make_unique<FreeCam>());
    fly->fov = 50.0f;
    fly->near = 0.02f;
    fly->far = 60.0f;
    fly->set_transform(Transform3D::looking_at({-2.2f, 1.4f, 1.6f}, {0, 0, 0}));

    auto* sun = root->make_child<DirectionalLight3D>("Sun");
    // A directional light has no place, just a direction, so looking from the origin towards a
    // point below is enough.
    sun->set_transform(Transform3D::looking_at({0, 0, 0}, {0.35f, -1.0f, 0.25f}));
    auto* env_node = root->make_child<WorldEnvironment>("WorldEnvironment");
    auto env = std::make_shared<Environment>();
    env->background = BackgroundMode::COLOR;
    env->background_color = {0.035f, 0.045f, 0.06f, 1.0f};
    env->ambient_color = glm::vec3(0.35f);
    env_node->environment = env;

    root->add_child(std::make_unique<TableView>());
    auto* input = root->add_child(std::make_unique<ShotInput>());
    root->add_child(std::make_unique<AimHelper>());

    auto cue_file = model_scene::load_instance(Paths::res("models/cue.glb").string(), error);
    if (!cue_file) return nullptr;
    auto* cue = root->add_child(std::make_unique<CueView>());
    // The model is moved out of the loaded file's tree into the cue view, because cue_file and
    // whatever is still in it are destroyed when build returns.
    if (Node* holder = cue_file->get_node_or_null("CueModel")) cue->add_child(cue_file->remove_child(holder));

    auto* hud = root->add_child(std::make_unique<Control>("HUD"));
    hud->set_anchors_and_offsets_preset(LayoutPreset::FULL_RECT);
    hud->mouse_filter = MouseFilter::IGNORE;
    auto* spin = hud->add_child(std::make_unique<SpinSelector>());
    hud->add_child(std::make_unique<ElevationBar>());
    hud->add_child(std::make_unique<PowerBar>());
    // Reads the aim afresh on each call. It captures plain pointers, so it may be called only
    // while the input and the selector, both owned by the same root, still exist.
    cue->aim_source = [input, spin] {
        CueAim a;
        a.dir_scene = input->aim_dir_scene();
        a.dir_sim = input->aim_dir_sim();
        a.power = input->power;
        a.elevation_rad = input->cue_elevation_rad();
        a.spin_offset = spin->get_spin_offset();
        return a;
    };
    return root;
}

void register_game_scene() {
    SceneRecipe recipe;
    recipe.files = files();
    // The loaded files warm the model cache; the nodes are made from it here.
    recipe.build = [](const ResourceBundle&) -> std::unique_ptr<Node> {
        std::string error;
        auto scene = build(&error);
        // The recipe can return just a null scene, so the reason has to be logged here or it would
        // be lost.
        if (!scene) ErrorLog::error("game scene: " + error);
        return scene;
    };
    ResourceLoader::register_scene(SCENE_PATH, std::move(recipe));
}

}  // namespace velk::SceneBuilder
