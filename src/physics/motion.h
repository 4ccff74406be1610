#pragma once
// A ball's motion as the impulse models return it: vx, vy, wx, wy, wz.
#include <array>

namespace velk {

using Motion = std::array<double, 5>;

}  // namespace velk
