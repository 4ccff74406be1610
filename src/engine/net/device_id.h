#pragma once
// A stable identifier of this device: the system's machine id, else a random
// one made once and kept in the user data folder.
#include <string>

namespace velk::net {

// `machine_id_path` and `fallback_path` can be pointed elsewhere by tests.
std::string device_id(const std::string& machine_id_path = "/etc/machine-id",
                      const std::string& fallback_path = "");

}  // namespace velk::net
