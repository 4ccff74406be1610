#pragma once

#include <filesystem>
#include <string_view>

namespace velk {

// Where the program reads its resources and keeps the user's files.
struct Paths {
    static constexpr const char* APP_DIR = "velk";

    // The user data folder: $XDG_DATA_HOME/velk, else ~/.local/share/velk,
    // unless overridden (tests point it at a temporary folder).
    static std::filesystem::path user_data_dir();
    static void set_user_data_dir(const std::filesystem::path& dir);  // empty: default
    // A file in the user data folder; creates the folder when missing.
    static std::filesystem::path user_file(std::string_view name);
    static bool ensure_user_data_dir();

    // The resource root: the environment variable VELK_RES_ROOT when set,
    // else the build's resource root, unless overridden.
    static std::filesystem::path res_root();
    static void set_res_root(const std::filesystem::path& dir);  // empty: default
    // A resource by its path under the root ("scripts/physics/table_layout.json").
    static std::filesystem::path res(std::string_view relative);
};

}  // namespace velk
