/*
 * Turns untrusted text into JSON values and reads typed members from them, reporting bad input
 * through return values and messages. parse_json comes first; the read functions then pick members
 * from its value.
 */
#include "server/wire/json_input.h"

#include <charconv>

namespace velk::server {

namespace {
// Unrelated to json::exception, so the two catch clauses can tell depth from bad syntax.
struct TooDeep {};
}  // namespace

// The outermost value has depth 0, so with a limit of 1 `[[]]` passes and `[[1]]` fails. The text
// `null` parses to a present value holding null, unlike a failure, which leaves no value.
JsonParse parse_json(std::string_view text, int max_depth) {
    JsonParse out;
    try {
        // The callback sees the depth of every value as it opens; throwing
        // stops the parse before anything deep is built.
        auto guard = [max_depth](int depth, json::parse_event_t, json&) {
            if (depth > max_depth) throw TooDeep{};
            return true;
        };
        out.value = json::parse(text.begin(), text.end(), guard);
    } catch (const TooDeep&) {
        out.error = "JSON nested too deeply";
    } catch (const json::exception&) {
        out.error = "malformed JSON";
    }
    if (!out.error.empty()) out.value.reset();
    return out;
}

bool read_string(const json& obj, const char* key, std::string& out, std::string& error) {
    // find returns end() on anything but an object, so an array or number here reads as having no
    // such member.
    const auto it = obj.find(key);
    if (it == obj.end() || it->is_null()) return true;
    if (!it->is_string()) {
        error = std::string("field \"") + key + "\" must be a text";
        return false;
    }
    out = it->get<std::string>();
    return true;
}

bool read_bool(const json& obj, const char* key, bool& out, std::string& error) {
    const auto it = obj.find(key);
    if (it == obj.end() || it->is_null()) return true;
    if (!it->is_boolean()) {
        error = std::string("field \"") + key + "\" must be true or false";
        return false;
    }
    out = it->get<bool>();
    return true;
}

std::optional<int64_t> parse_int64_text(std::string_view text) {
    int64_t v = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    // The whole text must be consumed: "12x", " 12" and "+12" are refused, as is a number beyond
    // 64 bits.
    if (ec != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
    return v;
}

bool read_int64(const json& obj, const char* key, int64_t& out, std::string& error) {
    const auto it = obj.find(key);
    if (it == obj.end() || it->is_null()) return true;
    if (it->is_number_integer()) {
        // Non-negative integers are parsed as unsigned, so 9223372036854775808 would otherwise
        // turn negative in the conversion. A value such as 5.0 is a float and falls through to the
        // last error.
        if (it->is_number_unsigned() && it->get<uint64_t>() > uint64_t(INT64_MAX)) {
            error = std::string("field \"") + key + "\" is out of range";
            return false;
        }
        out = it->get<int64_t>();
        return true;
    }
    if (it->is_string()) {
        if (const auto v = parse_int64_text(it->get_ref<const std::string&>())) {
            out = *v;
            return true;
        }
    }
    error = std::string("field \"") + key + "\" must be an integer";
    return false;
}

}  // namespace velk::server
