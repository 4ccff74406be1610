#pragma once
// The avatar a player chose, as the server keeps it: "velk-avatar:N".
#include <string>
#include <string_view>

namespace velk::online {

inline constexpr const char* AVATAR_GLYPHS[4] = {"person", "trophy", "check", "globe"};

// N read after the first ":", clamped to 0..3; 0 when missing or no number.
int avatar_index(std::string_view avatar_url);
std::string avatar_glyph(std::string_view avatar_url);

}  // namespace velk::online
