#pragma once
// The snooker rack on the unscaled snooker table (balls of radius 0.02625):
// the colours on their spots, the cue ball in the D and fifteen reds in a
// triangle behind the pink. Written to models/snooker_asset_spec.json.
#include <map>
#include <string>

#include "physics/vec2.h"

namespace velk::assetgen {

std::map<int, Vec2> snooker_rack_positions();

// The asset description's text: {"ball_radius": ..., "rack": {"0": [x, y], ...}}.
std::string snooker_rack_text();

}  // namespace velk::assetgen
