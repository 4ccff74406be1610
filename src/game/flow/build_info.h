#pragma once
// The build stamp: the version and the build's "built" text read from
// build_info.json at the resource root, or "dev" where there is none.
#include <memory>
#include <string>
#include <string_view>

#include "engine/ui/label.h"

namespace velk::BuildInfo {

inline constexpr std::string_view PATH = "build_info.json";
inline constexpr std::string_view DEV = "dev";

// The resource path of the file.
std::string default_path();
// "built" as text; empty when the file is missing, unreadable, not JSON, not
// an object or without "built".
std::string built_at(const std::string& path = default_path());
// "v<version> | <built or dev>".
std::string text(const std::string& path = default_path());
// A centred, untranslated label "BuildStamp" in cream at 55 %, read afresh.
std::unique_ptr<Label> make_label(int font_size = 15, const std::string& path = default_path());

}  // namespace velk::BuildInfo
