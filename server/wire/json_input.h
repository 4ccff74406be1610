#pragma once

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <string_view>

namespace velk::server {

using json = nlohmann::json;

// Everything outside sends must pass through here: bounded nesting, and any
// fault (bad UTF-8, bad syntax, too deep) ends as "no value" with a reason.
struct JsonParse {
    std::optional<json> value;
    std::string error;  // empty when parsed
};
constexpr int k_max_json_depth = 32;
JsonParse parse_json(std::string_view text, int max_depth = k_max_json_depth);

// Reads of optional members: absent (or null) leaves `out` untouched and is
// fine; a member of the wrong type sets `error` to a message naming the field.
bool read_string(const json& obj, const char* key, std::string& out, std::string& error);
bool read_bool(const json& obj, const char* key, bool& out, std::string& error);
// A 64-bit integer given as a JSON integer or as decimal text (the wire form).
bool read_int64(const json& obj, const char* key, int64_t& out, std::string& error);
std::optional<int64_t> parse_int64_text(std::string_view text);

}  // namespace velk::server
