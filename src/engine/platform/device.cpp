/*
 * Answers platform questions from the name SDL reports, and wraps its display and haptic calls so
 * that failure comes back as a zero rectangle or false.
 */
#include "engine/platform/device.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_platform.h>

namespace velk::device {

std::string platform_name() { return SDL_GetPlatform(); }
bool is_android() { return platform_name() == "Android"; }
bool is_ios() { return platform_name() == "iOS"; }
bool is_mobile() { return is_android() || is_ios(); }

// Matches SDL's exact spelling; an unlisted name such as "FreeBSD" still counts as "pc".
std::vector<std::string> features_of(std::string_view platform) {
    if (platform == "Android") return {"android", "mobile"};
    if (platform == "iOS") return {"ios", "mobile"};
    if (platform == "Linux") return {"linux", "pc"};
    if (platform == "Windows") return {"windows", "pc"};
    if (platform == "Mac OS X") return {"macos", "pc"};
    return {"pc"};
}

bool has_feature(std::string_view name) {
    for (const std::string& f : features_of(platform_name()))
        if (f == name) return true;
    return false;
}

ScreenRect screen_size() {
    // SDL knows its displays only once the video subsystem runs; until then the answer is a zero
    // rectangle.
    if (!SDL_WasInit(SDL_INIT_VIDEO)) return {};
    SDL_DisplayMode mode;
    if (SDL_GetCurrentDisplayMode(0, &mode) != 0) return {};
    return {0, 0, mode.w, mode.h};
}

ScreenRect safe_area() { return screen_size(); }

namespace {

// A device that opens but cannot rumble is closed and the next one tried; the subsystem stays up
// only when a handle is returned.
SDL_Haptic* open_rumble() {
    if (SDL_InitSubSystem(SDL_INIT_HAPTIC) != 0) return nullptr;
    for (int i = 0; i < SDL_NumHaptics(); ++i) {
        SDL_Haptic* h = SDL_HapticOpen(i);
        if (!h) continue;
        if (SDL_HapticRumbleSupported(h) == SDL_TRUE && SDL_HapticRumbleInit(h) == 0) return h;
        SDL_HapticClose(h);
    }
    SDL_QuitSubSystem(SDL_INIT_HAPTIC);
    return nullptr;
}

}  // namespace

bool vibrate(int ms) {
    if (ms <= 0) return false;
    // Initialised by the first call with a positive duration; a null result is kept as well.
    static SDL_Haptic* rumble = open_rumble();
    if (!rumble) return false;
    return SDL_HapticRumblePlay(rumble, 1.0f, Uint32(ms)) == 0;
}

}  // namespace velk::device
