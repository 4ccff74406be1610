#pragma once
// Reads a whole file that a person or a damaged disk may have made arbitrarily
// large: the memory it takes is capped by the caller's limit.
#include <cstddef>
#include <optional>
#include <string>

namespace velk {

// The file's bytes, or nothing with the reason in `error` when it cannot be read
// or holds more than `limit` bytes.
std::optional<std::string> read_text_file(const std::string& path, std::size_t limit,
                                          std::string* error = nullptr);

}  // namespace velk
