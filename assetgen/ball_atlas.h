#pragma once
// The pool balls' texture atlases: one 4 x 4 grid of cells, one cell per
// ball id, each a latitude-longitude picture of the ball (u round the pole
// axis, v from pole to pole). Solids in their colour with a white number
// disc on two sides, stripes white with a band of their solid's colour,
// digits drawn with FreeType. The colour-blind atlas has the same layout in
// the colour-blind palette.
#include <array>
#include <cstdint>
#include <string>

#include "engine/render/image.h"

namespace velk::assetgen {

inline constexpr int ATLAS_GRID = 4;
inline constexpr int ATLAS_CELL = 256;                // pixels
inline constexpr double ATLAS_INSET = 2.0 / 256.0;    // of a cell, kept clear of the neighbours
inline constexpr double STRIPE_BAND = 0.45;           // the band covers |z| < 0.45 r
inline constexpr double NUMBER_DISC_RAD = 0.40;       // angular radius of the number disc
inline constexpr const char* ATLAS_FILE = "ball_atlas_albedo.png";
inline constexpr const char* ATLAS_CB_FILE = "ball_atlas_albedo_cb.png";
// Where the atlases go, relative to the resource root, and how the ball
// model (in models/) names the normal one.
inline constexpr const char* ATLAS_DIR = "assets/balls";
inline constexpr const char* ATLAS_URI_FROM_MODELS = "../assets/balls/ball_atlas_albedo.png";
inline constexpr const char* NUMBER_FONT = "/usr/share/fonts/truetype/noto/NotoSans-Bold.ttf";

using Rgb8 = std::array<std::uint8_t, 3>;

// The ball's own colour (sRGB): a solid's, a stripe's band, the cue ball's.
Rgb8 pool_ball_rgb(int id);
Rgb8 pool_ball_rgb_cb(int id);
bool is_stripe(int id);

// Texture coordinates of a point of ball id's cell, from the cell's own
// (u, v) in 0..1.
std::array<float, 2> atlas_uv(int id, double u, double v);

// Draws one atlas; false with a message when the font cannot be used.
bool make_ball_atlas(bool color_blind, Image& out, std::string& error);
// Writes both atlases into res_root/assets/balls.
bool write_ball_atlases(const std::string& res_root, std::string& error);

}  // namespace velk::assetgen
