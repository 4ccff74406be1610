/*
 * Gives snooker balls their points and the colours their spots, scaled from the model's
 * measurements to the table in play.
 */
#include "game/snooker_geometry.h"

namespace velk::Snooker {

namespace {
// Spots on the unscaled model, yellow to black.
constexpr std::array<Vec2, 6> SPOTS{Vec2{-1.0475, -0.292}, Vec2{-1.0475, 0.292}, Vec2{-1.0475, 0.0},
                                    Vec2{0.0, 0.0},        Vec2{0.89225, 0.0},   Vec2{1.4605, 0.0}};
}  // namespace

int value(int id) {
    // Blue, id 19, is worth 19 - 14 = 5.
    if (id >= 16) return id - 14;
    if (id >= 1) return 1;
    return 4;
}

std::optional<Vec2> spot(int id) {
    if (id < COLORS.front() || id > COLORS.back()) return std::nullopt;
    const Vec2 s = SPOTS[static_cast<std::size_t>(id - COLORS.front())];
    return Vec2{s.x * SCALE, s.y * SCALE};
}

}  // namespace velk::Snooker
