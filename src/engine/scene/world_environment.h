#pragma once
// The world's environment: background, ambient light and the panorama used
// for the sky and reflections. Shared between the nodes that show it.
#include <memory>

#include "engine/core/node.h"
#include "engine/render/render_scene.h"

namespace velk {

struct Environment : EnvironmentItem {
    // Loads an equirectangular panorama (.exr or .png) as the sky; the
    // environment is left as it was when it cannot be read.
    bool set_sky_panorama_file(const std::string& path, std::string* error = nullptr);
};

class WorldEnvironment : public Node {
public:
    using Node::Node;
    std::shared_ptr<Environment> environment;
};

}  // namespace velk
