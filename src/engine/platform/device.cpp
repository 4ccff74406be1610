#include "engine/platform/device.h"

#include <SDL2/SDL_platform.h>

namespace velk::device {

std::string platform_name() { return SDL_GetPlatform(); }
bool is_android() { return platform_name() == "Android"; }
bool is_ios() { return platform_name() == "iOS"; }
bool is_mobile() { return is_android() || is_ios(); }

}  // namespace velk::device
