/*
 * Fixes the connection settings at compile time from build macros, so a changed value needs a
 * rebuild.
 */
#include "online/connection.h"

namespace velk::connection {

const std::string_view URL = VELK_CONNECTION_URL;
const std::string_view LEGACY_URL = VELK_CONNECTION_LEGACY_URL;
const std::string_view KEY = VELK_CONNECTION_KEY;
const std::string_view SESSION_SUFFIX = VELK_CONNECTION_SUFFIX;

}  // namespace velk::connection
