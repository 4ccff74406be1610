#pragma once
// How the balls look: the ball models' texture atlas (normal or colour-blind,
// after ui/color_blind) and the colour-blind palette for balls drawn flat.
#include <glm/vec3.hpp>
#include <string_view>

#include "engine/core/node.h"
#include "engine/render/texture.h"

namespace velk {

namespace BallLook {

inline constexpr std::string_view ATLAS_PATH = "assets/balls/ball_atlas_albedo.png";
inline constexpr std::string_view ATLAS_CB_PATH = "assets/balls/ball_atlas_albedo_cb.png";
// The atlas of earlier ball models, recognised by its path and replaced.
inline constexpr std::string_view LEGACY_ATLAS_PATH = "models/billiard_balls_ball_atlas_albedo.png";
inline constexpr std::string_view OFF_SWITCH = "ball_look_off";

// The atlas, loaded once per process from the resource root; null when the
// file is missing (logged once).
TextureRef atlas(bool color_blind);
// Whether a texture path names one of the three atlases.
bool is_ball_atlas(std::string_view path);
// Gives every ball model under root the atlas the setting asks for; the
// number of materials changed (materials are changed in place, so every
// model sharing one follows).
int apply(Node* root);

}  // namespace BallLook

namespace BallPalette {

// ui/color_blind.
bool enabled();
// The colour-blind colour of a ball id (stripes take their solid's); the
// cue ball's for any other id.
glm::vec3 color_of(int id);

}  // namespace BallPalette

}  // namespace velk
