#pragma once
// The cue ball's marking: the chosen style (kept in game/cue_ball_style)
// and one material per style drawn by the cue-ball shader.
#include <array>
#include <glm/vec3.hpp>
#include <memory>
#include <vector>

#include "engine/core/object.h"
#include "engine/core/signal.h"
#include "engine/render/material.h"

namespace velk {

enum class CueBallStyle : int { DOTS_6 = 0, PLAIN = 1, TRAINING = 2, COLOURED_DOTS = 3 };
inline constexpr int STYLE_COUNT = 4;

namespace cue_ball_colors {
inline constexpr glm::vec3 RED{0.8f, 0.03f, 0.03f};
inline constexpr glm::vec3 BLUE{0.05f, 0.22f, 0.85f};
inline constexpr glm::vec3 GREEN{0.05f, 0.62f, 0.15f};
}  // namespace cue_ball_colors

class CueBallSettings : public Object {
public:
    // Imports earlier versions' files once, then reads game/cue_ball_style.
    static std::shared_ptr<CueBallSettings> load_or_default();

    CueBallStyle style() const { return _style; }
    // Emits `changed` only for a different style.
    void set_style(CueBallStyle s);
    void save() const;
    void next_style();

    Signal<> changed;

private:
    CueBallStyle _style = CueBallStyle::DOTS_6;
};

class CueBallMaterials {
public:
    static constexpr const char* SHADER_PATH = "shaders/cue_ball.glsl";

    // The four materials in style order; without the shader file (logged)
    // every style falls back to no material, so the model's own shows.
    CueBallMaterials();
    MaterialRef get_material(CueBallStyle style) const;
    // The shader's mode for a style: PLAIN 0, DOTS_6 1, TRAINING 2, COLOURED_DOTS 3.
    static int mode_of(CueBallStyle style);
    static std::vector<glm::vec3> axis_colors(CueBallStyle style);

private:
    std::array<MaterialRef, STYLE_COUNT> _materials{};
};

}  // namespace velk
