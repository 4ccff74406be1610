/*
 * Gives the fuzz targets their check and their scratch files. The first write_file makes the
 * process's folder through scratch_dir, and later calls reuse it. A failed write ends in check,
 * which aborts.
 */
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "fuzz/fuzz_target.h"

namespace velk::fuzz {

void check(bool holds, std::string_view what) {
    if (holds) return;
    std::fprintf(stderr, "fuzz check failed: %.*s\n", int(what.size()), what.data());
    std::abort();
}

const std::string& scratch_dir() {
    static const std::string dir = [] {
        namespace fs = std::filesystem;
        // Memory-backed when there is such a folder: a file is written every run.
        fs::path base = fs::exists("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path();
        fs::path d = base / ("velk-fuzz-" + std::to_string(::getpid()));
        // Process ids are reused, so a folder of this name may be left from an earlier process.
        fs::remove_all(d);
        fs::create_directories(d);
        // The atexit handler captures nothing, so it needs a static; built before the handler is
        // registered, the string is destroyed only after it has run.
        static const std::string removed = d.string();
        std::atexit([] {
            std::error_code ec;
            std::filesystem::remove_all(removed, ec);
        });
        return d.string();
    }();
    return dir;
}

std::string write_file(std::string_view name, const std::uint8_t* data, std::size_t size) {
    std::string path = scratch_dir() + "/" + std::string(name);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), std::streamsize(size));
    out.close();
    // Tested after close(), since buffered bytes may fail to reach the disk only then.
    check(bool(out), "cannot write the scratch file " + path);
    return path;
}

}  // namespace velk::fuzz
