#pragma once
// The ball sets: sixteen pool balls racked on the pool table model and the
// twenty-two snooker balls on the unscaled snooker table.
#include <map>
#include <string>

#include "gltf_document.h"
#include "physics/vec2.h"

namespace velk::assetgen {

inline constexpr double POOL_BALL_MODEL_RADIUS = 0.028575;
inline constexpr double SNOOKER_BALL_MODEL_RADIUS = 0.02625;
inline constexpr const char* POOL_BALL_MATERIAL = "MAT_Ball";

// Ball id to its table position (simulation axes, model units): an 8-ball
// rack with its apex on the foot spot, the cue ball on the head spot.
std::map<int, Vec2> pool_rack_positions();

GltfDocument build_pool_balls();
GltfDocument build_snooker_balls(const std::map<int, Vec2>& rack);

}  // namespace velk::assetgen
