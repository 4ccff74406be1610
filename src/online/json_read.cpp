/*
 * Parses network text into a JSON object and picks typed members out of it. parse_object() has
 * depth_ok() measure the nesting before the parser runs. The readers all go through at(), so an
 * absent key, a wrong type and a value that is no object end in the same fallback. at() and list()
 * return references, so the value passed in must outlive their use.
 */
#include "online/json_read.h"

#include <cmath>
#include <cstdlib>

namespace velk::jr {

using nlohmann::json;

namespace {
// Brackets inside strings are text, so quotes and escapes are tracked. The 65th bracket open at
// once ends the scan; wrong pairing is left for the parser to refuse.
bool depth_ok(std::string_view text) {
    int depth = 0;
    bool in_string = false, escaped = false;
    for (char c : text) {
        if (in_string) {
            if (escaped) escaped = false;
            else if (c == '\\') escaped = true;
            else if (c == '"') in_string = false;
            continue;
        }
        if (c == '"') in_string = true;
        else if (c == '{' || c == '[') {
            if (++depth > MAX_DEPTH) return false;
        } else if (c == '}' || c == ']') {
            --depth;
        }
    }
    return true;
}

const json& null_value() {
    static const json n;
    return n;
}
}  // namespace

json parse_object(std::string_view text) {
    if (!depth_ok(text)) return nullptr;
    // The last argument turns exceptions off; malformed text comes back as a discarded value.
    json v = json::parse(text.begin(), text.end(), nullptr, false);
    if (v.is_discarded() || !v.is_object()) return nullptr;
    return v;
}

const json& at(const json& v, std::string_view key) {
    if (!v.is_object()) return null_value();
    const auto it = v.find(key);
    return it == v.end() ? null_value() : *it;
}

std::string text(const json& v, std::string_view key, std::string fallback) {
    const json& m = at(v, key);
    return m.is_string() ? m.get<std::string>() : fallback;
}

double number(const json& v, std::string_view key, double fallback) {
    const json& m = at(v, key);
    if (!m.is_number()) return fallback;
    const double d = m.get<double>();
    return std::isfinite(d) ? d : fallback;
}

int64_t integer(const json& v, std::string_view key, int64_t fallback) {
    const json& m = at(v, key);
    if (m.is_number_integer()) return m.get<int64_t>();
    if (m.is_number_unsigned()) {
        const auto u = m.get<uint64_t>();
        return u > static_cast<uint64_t>(INT64_MAX) ? fallback : static_cast<int64_t>(u);
    }
    if (m.is_number_float()) {
        const double d = m.get<double>();
        // Below this bound a double holds whole numbers exactly and fits the cast, which cuts
        // toward zero: 2.9 gives 2.
        if (!std::isfinite(d) || std::fabs(d) > 9.0e15) return fallback;
        return static_cast<int64_t>(d);
    }
    if (m.is_string()) {
        const std::string s = m.get<std::string>();
        // Eighteen characters cannot overflow 64 bits. Trailing text such as "12a" gives the
        // fallback.
        if (s.empty() || s.size() > 18) return fallback;
        char* end = nullptr;
        const long long n = std::strtoll(s.c_str(), &end, 10);
        if (end && *end == '\0') return n;
    }
    return fallback;
}

bool flag(const json& v, std::string_view key, bool fallback) {
    const json& m = at(v, key);
    return m.is_boolean() ? m.get<bool>() : fallback;
}

const json& list(const json& v, std::string_view key) {
    static const json empty = json::array();
    const json& m = at(v, key);
    return m.is_array() ? m : empty;
}

}  // namespace velk::jr
