#include "engine/platform/device.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_platform.h>

namespace velk::device {

std::string platform_name() { return SDL_GetPlatform(); }
bool is_android() { return platform_name() == "Android"; }
bool is_ios() { return platform_name() == "iOS"; }
bool is_mobile() { return is_android() || is_ios(); }

ScreenRect screen_size() {
    if (!SDL_WasInit(SDL_INIT_VIDEO)) return {};
    SDL_DisplayMode mode;
    if (SDL_GetCurrentDisplayMode(0, &mode) != 0) return {};
    return {0, 0, mode.w, mode.h};
}

ScreenRect safe_area() { return screen_size(); }

}  // namespace velk::device
