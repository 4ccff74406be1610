/*
 * Reads the number after the first colon and uses it as the index into AVATAR_GLYPHS, with bad
 * input mapped into 0..3 so that the lookup stays inside the table.
 */
#include "online/avatar_glyph.h"

#include <algorithm>
#include <charconv>

namespace velk::online {

int avatar_index(std::string_view url) {
    if (url.empty()) return 0;
    const size_t colon = url.find(':');
    if (colon == std::string_view::npos) return 0;
    const std::string_view rest = url.substr(colon + 1);
    if (rest.empty()) return 0;
    long long n = 0;
    const auto [end, ec] = std::from_chars(rest.data(), rest.data() + rest.size(), n);
    // On overflow from_chars leaves n at 0, so the sign decides which end of the range applies.
    if (ec == std::errc::result_out_of_range) return rest.front() == '-' ? 0 : 3;
    if (ec != std::errc() || end == rest.data()) return 0;
    return static_cast<int>(std::clamp<long long>(n, 0, 3));
}

std::string avatar_glyph(std::string_view url) { return AVATAR_GLYPHS[avatar_index(url)]; }

}  // namespace velk::online
