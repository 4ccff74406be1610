#pragma once
// The cue: a node "CueModel" holding the mesh "Cue", tip at the origin, lying
// along +x to the butt. Surfaces: 0 shaft, 1 butt, 2 ferrule, 3 tip, 4 bumper.
#include "gltf_document.h"

namespace velk::assetgen {

inline constexpr double CUE_MODEL_LENGTH = 1.47;

GltfDocument build_cue();

}  // namespace velk::assetgen
