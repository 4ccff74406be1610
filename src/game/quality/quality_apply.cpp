/*
 * Pushes a quality profile into the renderer: viewport settings first, then the sun, the shadow
 * casters, the environment and the ball shadows found under the game node. Nodes are looked up
 * afresh on each call and missing ones are skipped, so it can run again after the scene or the
 * preset changes. The values themselves come from the quality manager.
 */
#include "game/quality/quality_apply.h"

#include <functional>

#include "engine/scene/light_3d.h"
#include "engine/scene/node_3d.h"
#include "engine/scene/world_environment.h"
#include "game/app_settings.h"
#include "game/table/table_look.h"
#include "game/table/table_view.h"

namespace velk::QualityManager {

namespace {

void walk(Node* n, const std::function<void(Node*)>& fn) {
    fn(n);
    for (int i = 0; i < n->child_count(); ++i) walk(n->child(i), fn);
}

DirectionalLight3D* find_sun(Node* game) {
    if (auto* sun = game->get_node_or_null<DirectionalLight3D>("Sun")) return sun;
    DirectionalLight3D* found = nullptr;
    walk(game, [&](Node* n) {
        auto* l = dynamic_cast<DirectionalLight3D*>(n);
        // The walk visits parents before children and does not stop early, so `!found` keeps the
        // first match.
        if (!found && l && l->name() != "WoodSun") found = l;
    });
    return found;
}

}  // namespace

void follow_settings() {
    set_setting_source([] { return AppSettings::get_int(AppSettings::QUALITY); });
    // Drops a preset cached before this source was installed; without it `current()` would keep
    // returning the old one.
    refresh();
}

void apply_viewport(Viewport* viewport, int preset) {
    if (!viewport) return;
    const QualityProfile& p = profile(preset);
    viewport->settings.msaa = p.msaa;
    viewport->settings.fxaa = p.fxaa;
    viewport->settings.scale = float(p.scale);  // upscaled bilinearly by the post pass
}

void apply_to_game(Node* game, int preset) {
    if (!game || !game->is_inside_tree()) return;
    // Resolved once here, so the viewport and the scene below get the same profile.
    const int pr = preset < 0 ? int(current()) : preset;
    const QualityProfile& p = profile(pr);
    auto* g3 = dynamic_cast<Node3D*>(game);
    Viewport* view = g3 ? g3->get_viewport() : Viewport::main_of(game->tree());
    apply_viewport(view, pr);
    if (view) view->settings.shadow_map_size = p.shadow_size;
    if (auto* sun = find_sun(game)) {
        sun->shadow_enabled = p.shadows;
        sun->shadow_mode = p.shadow_splits == 1 ? DirectionalLight3D::ShadowMode::ORTHOGONAL
                                                : DirectionalLight3D::ShadowMode::PARALLEL_4_SPLITS;
        sun->shadow_max_distance = float(p.shadow_dist);
    }
    for (const char* name : {"Table", "Racks"}) {
        Node* root = game->get_node_or_null(name);
        if (!root) continue;
        walk(root, [&](Node* n) {
            auto* geo = dynamic_cast<GeometryInstance3D*>(n);
            // Geometry carrying this mark keeps its own shadow setting whatever the preset.
            if (geo && !geo->has_meta(TableLook::NEVER_CASTS_SHADOW)) geo->set_cast_shadow(p.table_casts);
        });
    }
    walk(game, [&](Node* n) {
        if (auto* env = dynamic_cast<WorldEnvironment*>(n); env && env->environment)
            TableLook::apply_environment(env->environment.get(), p.reflections);
    });
    if (auto* tv = game->get_node_or_null<TableView>("TableView")) tv->blob_shadows = true;
}

}  // namespace velk::QualityManager
