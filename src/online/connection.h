#pragma once
// Where the online client connects: build settings (CMake cache values
// VELK_SERVER_URL, VELK_SERVER_LEGACY_URL, VELK_SERVER_KEY, VELK_SESSION_SUFFIX).
#include <string_view>

namespace velk::connection {

// The game server's HTTPS base address, no trailing slash.
extern const std::string_view URL;
// A former plain-HTTP development server; only an old saved session for it is
// still accepted. Empty in release builds.
extern const std::string_view LEGACY_URL;
// Sent as the user name of Basic authorization before there is a session.
extern const std::string_view KEY;
// The fixed tail of the session file's pass phrase (15 characters).
extern const std::string_view SESSION_SUFFIX;

}  // namespace velk::connection
