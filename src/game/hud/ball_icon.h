#pragma once
// Ball icons as the display draws them: the baked picture of a pool ball when
// there is one, else a drawn disc with its stripe, number and rim. Also the
// size of a ball on the table, so displays can size icons to match it.
#include <array>
#include <memory>

#include "engine/render/texture.h"
#include "engine/ui/canvas.h"

namespace velk {

class Font;

namespace BallIcon {

inline constexpr int ICON_COUNT = 16;

// Colours of the drawn balls 1 to 8; 9 to 15 take the colour of number - 8.
inline constexpr std::array<Color, 8> COLORS = {
    Color(0.98f, 0.82f, 0.05f), Color(0.1f, 0.25f, 0.75f), Color(0.85f, 0.1f, 0.1f), Color(0.4f, 0.1f, 0.55f),
    Color(0.95f, 0.5f, 0.05f),  Color(0.05f, 0.5f, 0.2f),  Color(0.5f, 0.05f, 0.1f), Color(0.05f, 0.05f, 0.05f),
};
inline constexpr Color WHITE_BALL{0.96f, 0.96f, 0.94f};
inline constexpr Color NUMBER_DISC{0.97f, 0.97f, 0.97f};
inline constexpr Color NUMBER_INK{0.05f, 0.05f, 0.05f};

// On-screen diameter of a table ball at the top camera's home zoom; 0 until
// the scene first fits its camera.
double& table_px();

// The baked pictures, index = ball id; empty, or all sixteen. They belong to
// the process, not to a scene, and are released before the GL context goes.
const std::vector<TextureRef>& textures();
void set_textures(std::vector<TextureRef> textures);
void release_textures();
bool has_textures();
TextureRef texture(int id);

void draw(Canvas& canvas, glm::vec2 center, float radius, int id, const std::shared_ptr<const Font>& font,
          float alpha = 1.0f, float number_factor = 0.85f);
// The baked picture only; false when there is none.
bool draw_textured(Canvas& canvas, glm::vec2 center, float radius, int id, float alpha);
// The drawn icon only (what draw falls back to).
void draw_drawn(Canvas& canvas, glm::vec2 center, float radius, int id, const std::shared_ptr<const Font>& font,
                float alpha = 1.0f, float number_factor = 0.85f);
// The stripe band's outline of a stripe icon: a hexagon ending in points at the disc's edges.
std::array<glm::vec2, 6> stripe_points(glm::vec2 center, float radius);
Color solid_color(int id);
double base_radius(double fallback);

}  // namespace BallIcon
}  // namespace velk
