/*
 * Cuts a request target into its path and decoded query pairs, and builds the JSON replies.
 * split_target separates the pairs first and then passes each key and value through
 * percent_decode, whose empty result becomes query_ok = false. No state is kept between calls.
 */
#include "server/api/http_types.h"

namespace velk::server {

namespace {
int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}
}  // namespace

std::optional<std::string> percent_decode(std::string_view text, bool plus_is_space) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '%') {
            // Both digits must lie inside the text: "%41" passes and gives 4 * 16 + 1 = 65, 'A',
            // while "%4" is refused.
            if (i + 2 >= text.size()) return std::nullopt;
            const int hi = hex_value(text[i + 1]);
            const int lo = hex_value(text[i + 2]);
            if (hi < 0 || lo < 0) return std::nullopt;
            out += static_cast<char>(hi * 16 + lo);
            i += 2;
        } else if (c == '+' && plus_is_space) {
            out += ' ';
        } else {
            out += c;
        }
    }
    return out;
}

void split_target(std::string_view target, HttpRequest& into) {
    const size_t q = target.find('?');
    // Without a '?', q is npos and substr takes the whole target. The path keeps its percent
    // escapes.
    into.path = std::string(target.substr(0, q));
    into.query.clear();
    into.query_ok = true;
    if (q == std::string_view::npos) return;
    std::string_view rest = target.substr(q + 1);
    while (!rest.empty()) {
        const size_t amp = rest.find('&');
        const std::string_view part = rest.substr(0, amp);
        rest = amp == std::string_view::npos ? std::string_view() : rest.substr(amp + 1);
        if (part.empty()) continue;
        // Splitting before decoding keeps an escaped "%26" or "%3D" as data. Only the first '='
        // counts: "a=b=c" gives "a" and "b=c".
        const size_t eq = part.find('=');
        auto key = percent_decode(part.substr(0, eq), true);
        auto value = percent_decode(eq == std::string_view::npos ? std::string_view() : part.substr(eq + 1), true);
        // A broken pair is dropped but later ones are still read, so query may be partial when
        // query_ok is false.
        if (!key || !value) {
            into.query_ok = false;
            continue;
        }
        into.query.emplace_back(std::move(*key), std::move(*value));
    }
}

HttpResponse error_response(int status, int grpc_code, const std::string& message) {
    const json body = {{"error", message}, {"code", grpc_code}, {"message", message}};
    // The replace handler turns invalid UTF-8 in the message into U+FFFD, where the default one
    // would throw.
    return {status, body.dump(-1, ' ', false, json::error_handler_t::replace)};
}

HttpResponse json_response(const json& body, int status) {
    return {status, body.dump(-1, ' ', false, json::error_handler_t::replace)};
}

}  // namespace velk::server
