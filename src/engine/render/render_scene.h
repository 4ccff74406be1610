#pragma once
// What a backend draws in one view for one frame, gathered from the scene
// nodes: plain data, no GL.
#include <cstdint>
#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>
#include <vector>

#include "engine/render/material.h"
#include "engine/render/mesh.h"
#include "engine/render/texture.h"

namespace velk {

struct DrawItem {
    const Mesh* mesh = nullptr;
    int surface = 0;
    const Material* material = nullptr;  // null: the backend's default material
    glm::mat4 model{1.0f};
    std::uint32_t layers = 1;
    bool cast_shadow = true;
    float transparency = 0.0f;  // above 0: blended, alpha scaled by 1 - transparency
};

struct LightItem {
    enum class Type { DIRECTIONAL, OMNI };
    Type type = Type::DIRECTIONAL;
    glm::vec3 color{1.0f};
    float energy = 1.0f;
    float specular = 0.5f;
    glm::vec3 direction{0.0f, -1.0f, 0.0f};  // directional: where the light travels
    glm::vec3 position{0.0f};
    float range = 5.0f;
    float attenuation = 1.0f;
    std::uint32_t cull_mask = 0xFFFFFFFFu;
    bool shadow = false;
    float shadow_max_distance = 100.0f;
    int shadow_splits = 1;  // 1: one orthogonal map; 4: four parallel splits
    float shadow_bias = 0.1f;
};

struct CameraItem {
    glm::mat4 view{1.0f};  // world to camera
    glm::vec3 position{0.0f};
    bool orthogonal = false;
    float fov_y_deg = 75.0f;
    float ortho_size = 1.0f;  // full height of the view, metres
    float near = 0.05f;
    float far = 4000.0f;
    std::uint32_t cull_mask = 0xFFFFFFFFu;
    bool dof_far = false;
    float dof_far_distance = 10.0f;
    float dof_far_transition = 5.0f;
    float dof_amount = 0.1f;
    glm::mat4 projection(float aspect) const;
};

enum class BackgroundMode { CLEAR_COLOR, COLOR, SKY };
enum class ReflectionSource { NONE, BACKGROUND, SKY };

struct EnvironmentItem {
    BackgroundMode background = BackgroundMode::CLEAR_COLOR;
    glm::vec4 background_color{0.0f, 0.0f, 0.0f, 1.0f};
    float background_energy = 1.0f;
    TextureRef sky_panorama;  // equirectangular
    float sky_energy = 1.0f;
    glm::vec3 ambient_color{0.0f};
    float ambient_energy = 1.0f;
    ReflectionSource reflection = ReflectionSource::NONE;
};

struct RenderSettings {
    int msaa = 0;  // 0 off, 1 two samples, 2 four, 3 eight
    bool fxaa = false;
    float scale = 1.0f;  // 3D resolution factor, upscaled bilinearly
    int shadow_map_size = 2048;
    bool transparent_background = false;
    glm::vec4 clear_color{0.3f, 0.3f, 0.3f, 1.0f};
};

struct RenderScene {
    std::vector<DrawItem> items;
    std::vector<LightItem> lights;
    CameraItem camera;
    EnvironmentItem environment;
    double time = 0.0;
};

int msaa_samples(int msaa_setting);

}  // namespace velk
