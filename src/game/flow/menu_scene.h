#pragma once
// What the two menu scenes (the mode preview and the menu background)
// share: the table and ball models of the models folder.
#include <memory>
#include <string>

#include "engine/scene/node_3d.h"

namespace velk::MenuScene {

inline constexpr const char* TABLE_SCENE = "models/billiard_table.glb";
inline constexpr const char* BALLS_SCENE = "models/billiard_balls.glb";

// A model of the models folder as a node tree named `name`; null when it
// cannot be read (the reason goes to the error log). Our models carry no
// collision bodies, so nothing is removed from them.
std::unique_ptr<Node3D> load_model(const std::string& res_path, const std::string& name);

// The ball id in a mesh name "<prefix>NN", or -1 when the name is not one.
int ball_id(const std::string& name, const std::string& prefix);

}  // namespace velk::MenuScene
