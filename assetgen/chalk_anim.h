#pragma once
// The chalking card's sprite sheet: a drawn hand brings a chalk cube to the
// cue tip, rubs it and takes it away, 24 frames on a 5 x 5 grid, with the
// description file the chalk overlay reads (fps, grid, frame size, phases).
#include <string>

#include "raster.h"

namespace velk::assetgen {

inline constexpr int CHALK_FRAMES = 24;
inline constexpr int CHALK_COLUMNS = 5;
inline constexpr int CHALK_ROWS = 5;
inline constexpr int CHALK_FRAME_SIZE = 256;  // pixels, square
inline constexpr double CHALK_FPS = 16.0;
inline constexpr int CHALK_RUB_FIRST = 5;
inline constexpr int CHALK_RUB_LAST = 17;
inline constexpr const char* CHALK_ATLAS_FILE = "chalk_anim_atlas.png";
inline constexpr const char* CHALK_META_FILE = "chalk_anim.json";

// One frame, side x side pixels on transparency.
Raster draw_chalk_frame(int frame, int side);
// The whole sheet.
Raster draw_chalk_atlas();
// The description as written beside the sheet.
std::string chalk_anim_json();
// Writes both into assets_dir/ui/hand; false with a message on failure.
bool write_chalk_anim(const std::string& assets_dir, std::string& error);

}  // namespace velk::assetgen
