#pragma once
// Dresses a loaded table model: the final finish of its materials (clear-
// coated wood, darker metallic pocket plates and rims, softer cloth), the
// centre logo, a light of its own for the wood frame, and one of three
// cloth themes. Also picks the theme and installs the studio panorama as
// the reflection source.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include <glm/vec4.hpp>

#include "engine/render/material.h"
#include "engine/scene/light_3d.h"
#include "engine/scene/node_3d.h"
#include "engine/scene/world_environment.h"

namespace velk {

namespace TableLook {

inline constexpr std::string_view THEME_GREEN = "green";
inline constexpr std::string_view THEME_BLUE = "blue";
inline constexpr std::string_view THEME_BURGUNDY = "burgundy";
inline constexpr std::array<std::string_view, 3> THEME_IDS{THEME_GREEN, THEME_BLUE, THEME_BURGUNDY};

struct Theme {
    glm::vec4 cloth, cushion, logo;  // opaque, the engine's sRGB convention
};
// The theme of an id, or null for an id that is not a theme.
const Theme* theme(std::string_view id);

inline constexpr std::string_view META = "table_look";
inline constexpr std::string_view WOOD_SUN_META = "wood_sun";
inline constexpr std::string_view NEVER_CASTS_SHADOW = "never_casts_shadow";
inline constexpr std::string_view OFF_SWITCH = "table_look_off";
inline constexpr std::uint32_t WOOD_LAYER = 2;
inline constexpr int CLOTH_THEME_RANDOM = 0;
inline constexpr double PLAYING_LENGTH = 2.54;
inline constexpr double LOGO_WIDTH_OF_PLAYFIELD = 0.45;
inline constexpr double LOGO_HEIGHT_ABOVE_CLOTH = 0.0002;
inline constexpr int LOGO_RENDER_PRIORITY = -1;
inline constexpr float WOOD_CLEARCOAT = 1.0f;
inline constexpr float WOOD_CLEARCOAT_ROUGHNESS = 0.08f;
inline constexpr float CLOTH_SPECULAR_SCALE = 0.72f;
inline constexpr std::string_view STUDIO_ENV_PATH = "assets/env/studio_reflect.exr";
inline constexpr std::string_view LOGO_MASK_PATH = "assets/table/logo_mask.png";

// What a set-up table keeps under META.
struct Record {
    std::shared_ptr<StandardMaterial> cloth;
    std::shared_ptr<StandardMaterial> cushion;
    MeshInstance3D* logo = nullptr;
    std::shared_ptr<StandardMaterial> logo_mat;
    std::string theme;
};
const Record* record_of(const Node* table);

std::string pick_theme(std::uint64_t match_seed);
std::string resolve_theme(int setting, std::uint64_t match_seed);
// One random theme per run for the menus (settings 1..3 as resolve_theme).
std::string menu_theme(int setting);
glm::vec4 logo_color(std::string_view theme_id);

void apply_environment(Environment* env, bool reflections = true);
void setup(Node3D* table, std::string_view theme_id, DirectionalLight3D* sun);
void set_theme(Node3D* table, std::string_view theme_id);

}  // namespace TableLook

}  // namespace velk
