#pragma once
// The shaded cue-ball face of the spin controls: a white ball lit from the
// upper left with a soft shadow below right, drawn at any centre and radius.
// The two pictures are computed once per process and shared.
#include <glm/vec3.hpp>
#include <memory>

#include "engine/render/image.h"
#include "engine/render/texture.h"
#include "engine/ui/canvas.h"

namespace velk {

namespace BallFace {

inline constexpr int TEX_PX = 160;
inline constexpr int SHADOW_PX = 96;
inline constexpr glm::dvec3 RIM_DARK{0.3, 0.31, 0.34};
inline constexpr glm::dvec3 LIGHT_DIR{-0.38, -0.46, 0.8};  // image axes: x right, y down, z to the viewer

// The pictures as computed (160 x 160 and 96 x 96, straight alpha).
Image make_ball_image();
Image make_shadow_image();
// The shared textures: the ball mipmapped, the shadow plain.
const std::shared_ptr<Texture>& ball_texture();
const std::shared_ptr<Texture>& shadow_texture();

// Shadow (when asked), ball and rim at centre c with radius r in pixels, at
// opacity alpha; nothing below a radius of 1 px.
void draw(Canvas& canvas, glm::vec2 c, float r, bool shadow = true, float alpha = 1.0f);

}  // namespace BallFace
}  // namespace velk
