/*
 * Tries three sources in order: the machine id file, the id kept by an earlier run, then 16 new
 * random bytes written as 32 hexadecimal characters and kept for the next run.
 */
#include "engine/net/device_id.h"

#include <cctype>
#include <filesystem>
#include <fstream>

#include "engine/core/paths.h"
#include "engine/net/crypto.h"

namespace velk::net {
namespace {

// A line of 8 to 64 hexadecimal characters, else "".
std::string read_id(const std::string& path) {
    std::ifstream in(path);
    std::string line;
    if (!in || !std::getline(in, line)) return "";
    if (line.size() < 8 || line.size() > 64) return "";
    for (char c : line)
        if (!std::isxdigit(static_cast<unsigned char>(c))) return "";
    return line;
}

}  // namespace

std::string device_id(const std::string& machine_id_path, const std::string& fallback_path) {
    if (std::string id = read_id(machine_id_path); !id.empty()) return id;
    const std::string kept = fallback_path.empty() ? Paths::user_file("device_id").string() : fallback_path;
    if (std::string id = read_id(kept); !id.empty()) return id;
    const std::string id = crypto::to_hex(crypto::random_bytes(16));
    // Nothing is written without random bytes, so an empty id is not kept.
    if (id.empty()) return "";
    {
        // The inner block closes the stream before the rename below puts the complete file in
        // place.
        std::ofstream out(kept + ".tmp", std::ios::trunc);
        out << id << "\n";
        if (!out.flush()) return id;  // not kept: the next start makes another
    }
    // With an error_code a failed rename does not throw; the id still serves this run.
    std::error_code ec;
    std::filesystem::rename(kept + ".tmp", kept, ec);
    return id;
}

}  // namespace velk::net
