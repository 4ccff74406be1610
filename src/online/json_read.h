#pragma once
// Forgiving reads of JSON that came over the network: a missing key or a
// value of another type reads as the default, and nothing throws.
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

namespace velk::jr {

inline constexpr int MAX_DEPTH = 64;

// The object parsed from text, or null when the text is not one JSON object
// (or nests deeper than MAX_DEPTH).
nlohmann::json parse_object(std::string_view text);

// The member, or a shared null when `v` is no object or lacks it.
const nlohmann::json& at(const nlohmann::json& v, std::string_view key);
std::string text(const nlohmann::json& v, std::string_view key, std::string fallback = {});
// A finite number (JSON number only), else the fallback.
double number(const nlohmann::json& v, std::string_view key, double fallback);
// A whole number from a JSON number or numeric text, else the fallback.
int64_t integer(const nlohmann::json& v, std::string_view key, int64_t fallback);
bool flag(const nlohmann::json& v, std::string_view key, bool fallback);
// The member when it is an array, else a shared empty array.
const nlohmann::json& list(const nlohmann::json& v, std::string_view key);

}  // namespace velk::jr
