#pragma once
// What the program runs on, for choices that differ on phones (quality
// presets, depth of field, touch).
#include <string>

namespace velk::device {

// "Linux", "Windows", "Mac OS X", "Android", "iOS", ...
std::string platform_name();
bool is_android();
bool is_ios();
// A phone or tablet platform.
bool is_mobile();

}  // namespace velk::device
