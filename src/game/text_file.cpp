#include "game/text_file.h"

#include <fmt/format.h>

#include <cerrno>
#include <cstring>
#include <fstream>

namespace velk {

std::optional<std::string> read_text_file(const std::string& path, std::size_t limit, std::string* error) {
    auto fail = [&](std::string why) -> std::optional<std::string> {
        if (error) *error = std::move(why);
        return std::nullopt;
    };
    std::ifstream in(path, std::ios::binary);
    if (!in) return fail(fmt::format("cannot open {}: {}", path, std::strerror(errno)));
    std::string text;
    char buffer[1 << 16];
    // Read in pieces and stop one piece past the limit, so a huge file (or a
    // device that never ends) costs no more than the limit.
    while (in) {
        in.read(buffer, sizeof buffer);
        text.append(buffer, static_cast<std::size_t>(in.gcount()));
        if (text.size() > limit) return fail(fmt::format("{} is larger than {} bytes", path, limit));
    }
    if (in.bad()) return fail(fmt::format("cannot read {}", path));
    return text;
}

}  // namespace velk
