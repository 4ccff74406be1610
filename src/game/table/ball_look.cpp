/*
 * Switches ball materials between the normal and the colour-blind atlas and supplies colours by id
 * for balls drawn flat. apply takes the wanted texture from atlas, walks the meshes under a node
 * and replaces a texture only if is_ball_atlas knows its path, so other materials are left alone.
 */
#include "game/table/ball_look.h"

#include <array>
#include <filesystem>
#include <map>
#include <mutex>
#include <string>

#include "engine/core/error_log.h"
#include "engine/core/paths.h"
#include "engine/core/switches.h"
#include "engine/scene/model_scene.h"
#include "game/app_settings.h"

namespace velk {

namespace BallLook {

TextureRef atlas(bool color_blind) {
    // Kept per file (a failure too, so it is logged once), shared by every ball model.
    static std::mutex mutex;
    static std::map<std::string, TextureRef> kept;
    const std::string path = Paths::res(color_blind ? ATLAS_CB_PATH : ATLAS_PATH).string();
    // Held during the load as well, so a second caller waits for the texture instead of loading it
    // again.
    std::lock_guard lock(mutex);
    auto it = kept.find(path);
    if (it == kept.end()) {
        std::string error;
        TextureRef t = Texture::load(path, &error);
        if (t)
            t->set_filter(TextureFilter::LINEAR_MIPMAP_ANISOTROPIC);
        else
            ErrorLog::error("ball atlas: " + error);
        it = kept.emplace(path, t).first;
    }
    return it->second;
}

bool is_ball_atlas(std::string_view path) {
    const std::string p = std::filesystem::path(path).lexically_normal().generic_string();
    auto ends_with = [&](std::string_view tail) {
        // The tail must start at a folder boundary: "x/assets/balls/..." can match,
        // "xassets/balls/..." cannot.
        return p.size() >= tail.size() && p.compare(p.size() - tail.size(), tail.size(), tail) == 0 &&
               (p.size() == tail.size() || p[p.size() - tail.size() - 1] == '/');
    };
    return ends_with(ATLAS_PATH) || ends_with(ATLAS_CB_PATH) || ends_with(LEGACY_ATLAS_PATH);
}

int apply(Node* root) {
    if (!root || Switches::has(OFF_SWITCH)) return 0;
    const TextureRef wanted = atlas(AppSettings::get_bool(AppSettings::COLOR_BLIND));
    if (!wanted) return 0;
    int count = 0;
    model_scene::for_each_mesh_instance(root, [&](MeshInstance3D& mi) {
        if (mi.surface_count() == 0) return;
        auto m = std::dynamic_pointer_cast<StandardMaterial>(mi.active_material(0));
        // A material shared by several meshes already has the wanted atlas at the second visit, so
        // it is counted once.
        if (!m || !m->albedo_texture || m->albedo_texture == wanted) return;
        if (!is_ball_atlas(m->albedo_texture->path())) return;
        m->albedo_texture = wanted;
        ++count;
    });
    return count;
}

}  // namespace BallLook

namespace BallPalette {

bool enabled() { return AppSettings::get_bool(AppSettings::COLOR_BLIND); }

glm::vec3 color_of(int id) {
    static constexpr std::array<glm::vec3, 9> CB{{
        {0.98f, 0.98f, 0.96f},
        {0.941f, 0.784f, 0.118f},
        {0.0f, 0.792f, 1.0f},
        {0.0f, 0.443f, 0.8f},
        {0.427f, 0.255f, 0.0f},
        {0.2f, 0.02f, 0.392f},
        {0.341f, 0.498f, 0.439f},
        {0.643f, 0.816f, 0.749f},
        {0.078f, 0.078f, 0.078f},
    }};
    // Stripes fall onto their solids: 12 becomes 4, the brown entry.
    if (id >= 9 && id <= 15) id -= 8;
    return id >= 0 && id <= 8 ? CB[std::size_t(id)] : CB[0];
}

}  // namespace BallPalette

}  // namespace velk
