#pragma once
// The game scene as a scene file would give it: the generated table, balls,
// racks and cue models and the scene's named nodes (cameras, table view,
// shot input, aiming guide, sun, environment, HUD with the spin selector
// and the gauges) under a GameTable root, before it enters the tree.
#include <memory>
#include <string>
#include <vector>

namespace velk {

class GameTable;

namespace SceneBuilder {

// The resource files the scene reads (under the resource root).
const std::vector<std::string>& files();
// Null, with the reason, when a model cannot be loaded.
std::unique_ptr<GameTable> build(std::string* error = nullptr);

inline constexpr const char* SCENE_PATH = "scenes/game_table";
// Registers the scene with the background loader under SCENE_PATH (once per process is enough;
// again replaces the recipe).
void register_game_scene();

}  // namespace SceneBuilder
}  // namespace velk
