/*
 * Gives a loaded table its finish, logo, wood light and cloth theme. setup does the dressing once
 * per table and leaves a Record in the node's metadata; set_theme then only recolours the
 * materials that Record holds, so a theme can change at any time without touching the meshes.
 * Theme choice and the reflection environment are independent of that path, though OFF_SWITCH
 * affects both setup and apply_environment.
 */
#include "game/table/table_look.h"

#include <map>
#include <mutex>

#include "engine/core/clock.h"
#include "engine/core/error_log.h"
#include "engine/core/paths.h"
#include "engine/core/switches.h"
#include "engine/render/primitives.h"
#include "engine/render/texture.h"
#include "engine/scene/model_scene.h"
#include "game/random/rng.h"

namespace velk {

namespace TableLook {

namespace {

glm::vec4 hex(unsigned rgb) {
    return {float((rgb >> 16) & 0xFF) / 255.0f, float((rgb >> 8) & 0xFF) / 255.0f, float(rgb & 0xFF) / 255.0f, 1.0f};
}

const std::map<std::string_view, Theme>& themes() {
    // Built on first use and never changed afterwards, so the pointers theme() returns stay valid.
    static const std::map<std::string_view, Theme> t = {
        {THEME_GREEN, {hex(0x30AA61), hex(0x2B9959), hex(0x318952)}},
        {THEME_BLUE, {hex(0x1C5C96), hex(0x164878), hex(0x274E7B)}},
        {THEME_BURGUNDY, {hex(0x781C2D), hex(0x601624), hex(0x63262E)}},
    };
    return t;
}

// The copy a material name gets, or null for a name without a rule.
std::shared_ptr<StandardMaterial> dressed(const StandardMaterial& m) {
    // Changes go to a copy, which leaves the model's own material as it was loaded.
    auto c = m.copy();
    if (m.name == "MAT_Wood_Frame") {
        c->clearcoat_enabled = true;
        c->clearcoat = WOOD_CLEARCOAT;
        c->clearcoat_roughness = WOOD_CLEARCOAT_ROUGHNESS;
    } else if (m.name == "MAT_Pocket_Plate" || m.name == "MAT_Pocket_Rim") {
        c->emission_enabled = false;
        c->specular_disabled = true;
        c->metallic = 0.85f;
        // Blue is reduced most and red least, so the metal turns darker and slightly warmer.
        c->albedo = {m.albedo.r * 0.82f, m.albedo.g * 0.8f, m.albedo.b * 0.78f, 1.0f};
        c->roughness = m.name == "MAT_Pocket_Plate" ? 0.46f : 0.52f;
    } else if (m.name == "MAT_Cloth" || m.name == "MAT_Cushion") {
        c->specular = m.specular * CLOTH_SPECULAR_SCALE;
    } else {
        return nullptr;
    }
    return c;
}

void add_logo(Node3D* table, Record& rec) {
    Image mask;
    std::string error;
    if (!image_io::load_png(Paths::res(LOGO_MASK_PATH).string(), mask, &error)) return;  // no mask, no logo
    // The width is 2.54 * 0.45 = 1.143; the height follows the mask's aspect, so a 2:1 mask gives
    // about 0.57.
    const float w = float(PLAYING_LENGTH * LOGO_WIDTH_OF_PLAYFIELD);
    const float h = w * float(mask.height) / float(mask.width);
    auto tex = Texture::from_image(std::move(mask), std::string(LOGO_MASK_PATH));
    tex->set_filter(TextureFilter::LINEAR_MIPMAP_ANISOTROPIC);
    tex->set_repeat(false);
    auto m = std::make_shared<StandardMaterial>();
    m->name = "MAT_Centre_Logo";
    m->transparent = true;
    // The colour is left open here; set_theme writes the theme's logo colour into albedo through
    // rec.logo_mat.
    m->albedo_texture = tex;
    m->roughness = 1.0f;
    m->specular = 0.0f;
    m->specular_disabled = true;
    m->render_priority = LOGO_RENDER_PRIORITY;
    m->cull = CullMode::DISABLED;
    // The plane's v runs toward scene -z, the table's +y: the mask's top edge.
    auto* logo = table->make_child<MeshInstance3D>("Centre_Logo");
    logo->set_mesh(primitives::plane({w, h}, m));
    logo->set_cast_shadow(false);
    logo->set_meta(NEVER_CASTS_SHADOW, true);
    logo->set_position({0.0f, float(LOGO_HEIGHT_ABOVE_CLOTH), 0.0f});
    rec.logo = logo;
    rec.logo_mat = m;
}

// Moves the wood frame from the sun to a twin light without specular or shadows. The twin becomes
// the sun's sibling, so a sun without a parent is skipped, and the meta mark prevents a second
// twin. Transform, colour and energy are copied once; later changes to the sun are not carried
// over here.
void split_wood_light(Node3D* table, DirectionalLight3D* sun) {
    if (!sun || !sun->parent() || sun->has_meta(WOOD_SUN_META)) return;
    model_scene::for_each_mesh_instance(table, [](MeshInstance3D& mi) {
        if (mi.mesh() && mi.mesh()->surface_count() > 0) {
            // Layers belong to the whole instance, so the first surface's material decides for the
            // mesh.
            const MaterialRef m = mi.mesh()->surface_material(0);
            if (m && m->name == "MAT_Wood_Frame") mi.set_layers(WOOD_LAYER);
        }
    });
    auto light = std::make_unique<DirectionalLight3D>("WoodSun");
    light->set_transform(sun->transform());
    light->color = sun->color;
    light->energy = sun->energy;
    light->specular = 0.0f;
    light->shadow_enabled = false;
    light->cull_mask = WOOD_LAYER;
    // Taking the layer away from the sun keeps the frame from being lit by both lights.
    sun->cull_mask &= ~WOOD_LAYER;
    DirectionalLight3D* added = sun->parent()->add_child(std::move(light));
    sun->set_meta(WOOD_SUN_META, WeakRef<DirectionalLight3D>(added));
}

}  // namespace

const Theme* theme(std::string_view id) {
    auto it = themes().find(id);
    return it == themes().end() ? nullptr : &it->second;
}

const Record* record_of(const Node* table) { return table ? table->get_meta<Record>(META) : nullptr; }

std::string pick_theme(std::uint64_t match_seed) {
    // The product wraps modulo 2^64 and the mask keeps the low 47 bits. A given match seed
    // therefore leads to the same theme each time; seed 0 feeds 52125421 to the generator.
    const std::uint64_t s = (match_seed * 2654435761ull + 52125421ull) & ((1ull << 47) - 1);
    Rng rng(s);
    return std::string(THEME_IDS[rng.next_u32() % 3]);
}

std::string resolve_theme(int setting, std::uint64_t match_seed) {
    // Settings 1, 2 and 3 mean green, blue and burgundy; every other value, CLOTH_THEME_RANDOM
    // included, leaves the choice to the seed.
    if (setting >= 1 && setting <= 3) return std::string(THEME_IDS[std::size_t(setting - 1)]);
    return pick_theme(match_seed);
}

std::string menu_theme(int setting) {
    if (setting >= 1 && setting <= 3) return std::string(THEME_IDS[std::size_t(setting - 1)]);
    static std::once_flag once;
    static std::string chosen;
    // The first caller draws the theme and later calls return the same one, so menus don't change
    // colour between screens.
    std::call_once(once, [] {
        const std::uint64_t usec = monotonic_usec();
        const auto unix_s = std::uint64_t(unix_msec() / 1000);
        chosen = pick_theme(usec ^ unix_s);
    });
    return chosen;
}

glm::vec4 logo_color(std::string_view theme_id) {
    const Theme* t = theme(theme_id);
    // An unknown id gives opaque white.
    return t ? t->logo : glm::vec4(1.0f);
}

void apply_environment(Environment* env, bool reflections) {
    if (!env) return;
    if (Switches::has(OFF_SWITCH)) {
        env->reflection = reflections ? ReflectionSource::BACKGROUND : ReflectionSource::NONE;
        return;
    }
    // The panorama is read once per file (a failure is reported once).
    static std::mutex mutex;
    static std::map<std::string, TextureRef> kept;
    TextureRef panorama;
    {
        const std::string path = Paths::res(STUDIO_ENV_PATH).string();
        // Held during the load as well, so a second caller waits for the result instead of reading
        // the file again.
        std::lock_guard lock(mutex);
        auto it = kept.find(path);
        if (it == kept.end()) {
            std::string error;
            TextureRef t = Texture::load(path, &error);
            if (!t) ErrorLog::warning("studio panorama: " + error);
            it = kept.emplace(path, t).first;
        }
        panorama = it->second;
    }
    if (panorama) env->sky_panorama = panorama;
    // Without a panorama there is nothing to reflect, so reflections go off even when requested.
    env->reflection = reflections && panorama ? ReflectionSource::SKY : ReflectionSource::NONE;
}

void setup(Node3D* table, std::string_view theme_id, DirectionalLight3D* sun) {
    if (!table || Switches::has(OFF_SWITCH)) return;
    // A table that already has a Record is only rethemed; the sun passed on a later call is not
    // used.
    if (!table->has_meta(META)) {
        Record rec;
        std::map<std::string, std::shared_ptr<StandardMaterial>> copies;
        model_scene::for_each_mesh_instance(table, [&](MeshInstance3D& mi) {
            if (!mi.mesh()) return;
            for (int s = 0; s < mi.mesh()->surface_count(); ++s) {
                auto m = std::dynamic_pointer_cast<StandardMaterial>(mi.mesh()->surface_material(s));
                if (!m) continue;
                auto it = copies.find(m->name);
                // Surfaces with the same material name share one copy, which is what lets
                // set_theme recolour them all with one write. Names without a rule are kept as
                // null, so they are examined once and their surfaces stay untouched.
                if (it == copies.end()) it = copies.emplace(m->name, dressed(*m)).first;
                if (it->second) mi.set_surface_override_material(s, it->second);
            }
        });
        if (auto it = copies.find("MAT_Cloth"); it != copies.end()) rec.cloth = it->second;
        if (auto it = copies.find("MAT_Cushion"); it != copies.end()) rec.cushion = it->second;
        add_logo(table, rec);
        // Has to precede set_theme, which finds the materials through this entry.
        table->set_meta(META, rec);
        split_wood_light(table, sun);
    }
    set_theme(table, theme_id);
}

void set_theme(Node3D* table, std::string_view theme_id) {
    Record* rec = table ? table->get_meta<Record>(META) : nullptr;
    const Theme* t = theme(theme_id);
    // An undressed table or an unknown id changes nothing, so the current theme stays. Parts the
    // model lacks are null in the Record and are skipped below.
    if (!rec || !t) return;
    if (rec->cloth) rec->cloth->albedo = t->cloth;
    if (rec->cushion) rec->cushion->albedo = t->cushion;
    if (rec->logo_mat) rec->logo_mat->albedo = t->logo;
    rec->theme = std::string(theme_id);
}

}  // namespace TableLook

}  // namespace velk
