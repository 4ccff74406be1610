#pragma once
// The layout file's writer: every real rounded to 6 decimals, keys in the
// order they were added, one tab per nesting level, no final line break.
#include <nlohmann/json.hpp>
#include <string>

namespace velk::tools {

using Json = nlohmann::ordered_json;

// The layout file's "axes" note.
extern const char* const LAYOUT_AXES_TEXT;

// v * 1e6 rounded half away from zero, / 1e6; never a negative zero.
double snap6(double v);

// A copy with every real rounded (records and arrays rebuilt in order).
Json _snap(const Json& v);

// The file's text.
std::string layout_text(const Json& layout);

// Replaces the file whole (a temporary beside it, then renamed); false with
// a message when it cannot.
bool write_file_whole(const std::string& path, const std::string& text, std::string& error);

}  // namespace velk::tools
