/*
 * Works out the user data and resource folders afresh on each call: an override comes first, then
 * environment variables, then a fallback. A mutex guards the two overrides, which the setters may
 * change while other threads ask for paths.
 */
#include "engine/core/paths.h"

#include <cstdlib>
#include <mutex>
#include <system_error>

#include "engine/core/error_log.h"

namespace velk {

namespace {
std::mutex mutex;
std::filesystem::path user_override;
std::filesystem::path res_override;

const char* non_empty_env(const char* name) {
    const char* v = std::getenv(name);
    // A variable that is set but empty counts as unset; otherwise it would produce a path relative
    // to the working directory.
    return v && *v ? v : nullptr;
}
}  // namespace

std::filesystem::path Paths::user_data_dir() {
    {
        // The inner scope releases the lock before the environment is read. The mutex is not
        // recursive, so code holding it must not call back into these functions.
        std::lock_guard lock(mutex);
        if (!user_override.empty()) return user_override;
    }
    if (const char* xdg = non_empty_env("XDG_DATA_HOME")) return std::filesystem::path(xdg) / APP_DIR;
    if (const char* home = non_empty_env("HOME"))
        return std::filesystem::path(home) / ".local" / "share" / APP_DIR;
    return std::filesystem::current_path() / APP_DIR;
}

void Paths::set_user_data_dir(const std::filesystem::path& dir) {
    std::lock_guard lock(mutex);
    user_override = dir;
}

bool Paths::ensure_user_data_dir() {
    const auto dir = user_data_dir();
    std::error_code ec;
    // An existing folder is not an error here, so repeated calls succeed.
    std::filesystem::create_directories(dir, ec);
    if (ec) {
        ErrorLog::error("cannot create the user data folder " + dir.string() + ": " + ec.message());
        return false;
    }
    return true;
}

std::filesystem::path Paths::user_file(std::string_view name) {
    // The result is ignored: the path is returned even when the folder could not be created, and
    // opening the file then fails.
    ensure_user_data_dir();
    return user_data_dir() / std::filesystem::path(name);
}

std::filesystem::path Paths::res_root() {
    {
        std::lock_guard lock(mutex);
        if (!res_override.empty()) return res_override;
    }
    if (const char* env = non_empty_env("VELK_RES_ROOT")) return env;
#ifdef VELK_RES_ROOT
    return VELK_RES_ROOT;
#else
    return std::filesystem::current_path() / "res";
#endif
}

void Paths::set_res_root(const std::filesystem::path& dir) {
    std::lock_guard lock(mutex);
    res_override = dir;
}

std::filesystem::path Paths::res(std::string_view relative) {
    return res_root() / std::filesystem::path(relative);
}

}  // namespace velk
