/*
 * Keeps the chosen cue ball style and builds one shader material for each style. CueBallSettings
 * reads the stored choice and emits changed when it is replaced; CueBallMaterials prepares the
 * materials up front, so changing style needs no more than a lookup with get_material.
 */
#include "game/table/cue_ball_style.h"

#include <string>

#include "engine/core/error_log.h"
#include "engine/core/paths.h"
#include "engine/render/texture.h"
#include "game/app_settings.h"
#include "game/table/ball_look.h"

namespace velk {

std::shared_ptr<CueBallSettings> CueBallSettings::load_or_default() {
    AppSettings::migrate_legacy();
    auto s = std::make_shared<CueBallSettings>();
    int v = AppSettings::get_int(AppSettings::CUE_STYLE);
    // A stored number outside the known styles falls back to DOTS_6, so the cast never makes an
    // invalid style.
    s->_style = v >= 0 && v < STYLE_COUNT ? CueBallStyle(v) : CueBallStyle::DOTS_6;
    return s;
}

void CueBallSettings::set_style(CueBallStyle s) {
    // Choosing the current style again emits nothing. A new one is not stored until save is
    // called.
    if (s == _style) return;
    _style = s;
    changed.emit();
}

void CueBallSettings::save() const { AppSettings::set_value(AppSettings::CUE_STYLE, AppSettings::Value(std::int64_t(_style))); }

// Wraps from the last style back to the first.
void CueBallSettings::next_style() { set_style(CueBallStyle((int(_style) + 1) % STYLE_COUNT)); }

int CueBallMaterials::mode_of(CueBallStyle style) {
    switch (style) {
        case CueBallStyle::DOTS_6:
            return 1;
        case CueBallStyle::TRAINING:
            return 2;
        case CueBallStyle::COLOURED_DOTS:
            return 3;
        case CueBallStyle::PLAIN:
            break;
    }
    return 0;
}

std::vector<glm::vec3> CueBallMaterials::axis_colors(CueBallStyle style) {
    using namespace cue_ball_colors;
    switch (style) {
        case CueBallStyle::DOTS_6:
        case CueBallStyle::TRAINING:
            return {RED, RED, RED};
        case CueBallStyle::COLOURED_DOTS:
            return {RED, BLUE, GREEN};
        case CueBallStyle::PLAIN:
            break;
    }
    return {};
}

CueBallMaterials::CueBallMaterials() {
    std::string error;
    auto shader = load_shader_source(Paths::res(SHADER_PATH).string(), &error);
    if (!shader) {
        ErrorLog::error("cue ball shader: " + error);
        // Without the shader no material is created, so callers of get_material must cope with an
        // empty result.
        return;
    }
    TextureRef atlas = BallLook::atlas(false);
    for (int i = 0; i < STYLE_COUNT; ++i) {
        auto m = std::make_shared<ShaderMaterial>();
        m->name = "MAT_Cue_Ball_Style";
        m->shader = shader;
        const auto style = CueBallStyle(i);
        m->set_shader_parameter("mode", mode_of(style));
        const auto colors = axis_colors(style);
        // PLAIN has no axis colours, so its colour parameters are left unset.
        if (colors.size() == 3) {
            m->set_shader_parameter("col_x", colors[0]);
            m->set_shader_parameter("col_y", colors[1]);
            m->set_shader_parameter("col_z", colors[2]);
        }
        if (atlas) m->set_shader_parameter("atlas", atlas);
        _materials[std::size_t(i)] = m;
    }
}

MaterialRef CueBallMaterials::get_material(CueBallStyle style) const {
    const int i = int(style);
    return i >= 0 && i < STYLE_COUNT ? _materials[std::size_t(i)] : nullptr;
}

}  // namespace velk
