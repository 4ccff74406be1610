/*
 * Turns light nodes into the records the renderer reads: the base fills the shared fields, then
 * each derived light adds its type and its own settings.
 */
#include "engine/scene/light_3d.h"

#include <glm/geometric.hpp>

namespace velk {

LightItem Light3D::item() const {
    LightItem l;
    l.color = color;
    l.energy = energy;
    l.specular = specular;
    l.shadow = shadow_enabled;
    l.shadow_bias = shadow_bias;
    l.cull_mask = cull_mask;
    Transform3D g = global_transform();
    l.position = g.origin;
    glm::vec3 fwd = -g.basis[2];
    // The basis includes scale, so the axis needs normalizing. An axis scaled to zero has no
    // direction and would give NaN; it becomes straight down instead.
    l.direction = glm::dot(fwd, fwd) > 0.0f ? glm::normalize(fwd) : glm::vec3(0, -1, 0);
    return l;
}

LightItem DirectionalLight3D::item() const {
    LightItem l = Light3D::item();
    l.type = LightItem::Type::DIRECTIONAL;
    l.shadow_max_distance = shadow_max_distance;
    l.shadow_splits = shadow_mode == ShadowMode::ORTHOGONAL ? 1 : 4;
    return l;
}

LightItem OmniLight3D::item() const {
    LightItem l = Light3D::item();
    l.type = LightItem::Type::OMNI;
    l.range = range;
    l.attenuation = attenuation;
    return l;
}

}  // namespace velk
