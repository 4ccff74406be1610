/*
 * Loads a named model for the menu scenes and reads ball numbers out of mesh names, so that
 * callers can match meshes to the balls of a game.
 */
#include "game/flow/menu_scene.h"

#include <cctype>

#include "engine/core/error_log.h"
#include "engine/core/paths.h"
#include "engine/scene/model_scene.h"

namespace velk::MenuScene {

std::unique_ptr<Node3D> load_model(const std::string& res_path, const std::string& name) {
    std::string error;
    auto model = model_scene::load_instance(Paths::res(res_path).string(), &error);
    if (!model) {
        ErrorLog::error("menu scene: " + res_path + ": " + error);
        return nullptr;
    }
    model->set_name(name);
    return model;
}

int ball_id(const std::string& name, const std::string& prefix) {
    if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0) return -1;
    int id = 0;
    for (size_t i = prefix.size(); i < name.size(); ++i) {
        // With prefix "Ball_", "Ball_07" gives 7, while "Ball_7a" and "Ball_12345" give -1. The
        // limit of four digits also keeps the sum from overflowing.
        if (!std::isdigit(static_cast<unsigned char>(name[i])) || i - prefix.size() >= 4) return -1;
        id = id * 10 + (name[i] - '0');
    }
    return id;
}

}  // namespace velk::MenuScene
