#pragma once
// What the program runs on, for choices that differ on phones (quality
// presets, depth of field, touch).
#include <string>
#include <string_view>
#include <vector>

namespace velk::device {

// "Linux", "Windows", "Mac OS X", "Android", "iOS", ...
std::string platform_name();
bool is_android();
bool is_ios();
// A phone or tablet platform.
bool is_mobile();
// Whether the platform has a named feature: its name in lower case
// ("linux", "windows", "macos", "android", "ios"), "mobile" on phones and
// tablets, "pc" on desktops.
bool has_feature(std::string_view name);
// The features has_feature answers for a platform name (as platform_name gives it).
std::vector<std::string> features_of(std::string_view platform);

// The main display in screen pixels: its size, and the part of it that no
// notch or rounded corner covers as (x, y, width, height). Zero sizes when
// no display is known; SDL2 reports no cut-outs, so the safe part is the
// whole screen.
struct ScreenRect {
    int x = 0, y = 0, w = 0, h = 0;
};
ScreenRect screen_size();
ScreenRect safe_area();

// A vibration of that many milliseconds on the first haptic device that can
// rumble (a phone's vibrator, a game pad). False when there is none or the
// duration is not positive. The device is looked for once per run.
bool vibrate(int ms);

}  // namespace velk::device
