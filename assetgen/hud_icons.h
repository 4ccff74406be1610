#pragma once
// The display's drawn pictures: the ball-in-hand hand, open and grabbing, at
// 512 and 128 pixels with the palm on the built-in hotspots, and the chalk
// cube, fresh and worn.
#include <string>

#include "raster.h"

namespace velk::assetgen {

inline constexpr int HAND_SIZE = 512;
inline constexpr int HAND_SMALL = 128;
inline constexpr int CHALK_ICON_SIZE = 256;
// Palm points as fractions of the picture (the overlay's built-in hotspots).
inline constexpr P2 HAND_OPEN_PALM{0.4946, 0.401};
inline constexpr P2 HAND_GRAB_PALM{0.4587, 0.3333};

// A hand picture side x side on transparency; grab curls the fingers.
Raster draw_hand(bool grab, int side);
Raster draw_chalk_icon(bool worn, int side);
// hand_open.png, hand_grab.png, their _128 versions, chalk_icon.png and
// chalk_icon_worn.png into assets_dir/ui/hand; false with a message on failure.
bool write_hud_icons(const std::string& assets_dir, std::string& error);

}  // namespace velk::assetgen
