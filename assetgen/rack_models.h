#pragma once
// The rack frames: the 15-ball triangle and the 9-ball diamond, each around
// its rack on the pool table model (ball model radius 0.028575).
#include "gltf_document.h"

namespace velk::assetgen {

GltfDocument build_racks();

}  // namespace velk::assetgen
