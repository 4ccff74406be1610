#pragma once
// Lights: a directional light shines along its -Z; an omni light from its
// position out to its range.
#include "engine/render/render_scene.h"
#include "engine/scene/node_3d.h"

namespace velk {

class Light3D : public VisualInstance3D {
public:
    using VisualInstance3D::VisualInstance3D;
    glm::vec3 color{1.0f};
    float energy = 1.0f;
    float specular = 0.5f;
    bool shadow_enabled = false;
    float shadow_bias = 0.1f;
    // The render layers it lights.
    std::uint32_t cull_mask = 0xFFFFFFFFu;

    virtual LightItem item() const;
};

class DirectionalLight3D : public Light3D {
public:
    enum class ShadowMode { ORTHOGONAL, PARALLEL_4_SPLITS };
    using Light3D::Light3D;
    ShadowMode shadow_mode = ShadowMode::PARALLEL_4_SPLITS;
    float shadow_max_distance = 100.0f;
    LightItem item() const override;
};

class OmniLight3D : public Light3D {
public:
    using Light3D::Light3D;
    float range = 5.0f;
    float attenuation = 1.0f;
    LightItem item() const override;
};

}  // namespace velk
