/*
 * Rounds a layout tree, turns it into text and puts text on disk. layout_text runs the tree
 * through _snap, which rebuilds containers recursively and rounds the reals at the leaves, so the
 * caller's tree keeps its full precision. write_file_whole knows nothing of Json and takes
 * finished text.
 */
#include "tools/layout_writer.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>

namespace velk::tools {

const char* const LAYOUT_AXES_TEXT =
    "simulation axes are the table model's modelling axes: x along the table's length, y across its width, "
    "z up (right-handed); on import into the scene, scene x = simulation x, scene y = simulation z, "
    "scene z = -simulation y";

// Adding 0.0 turns a negative zero into a plain one: -0.0000002 rounds to -0, and the sum is 0.
double snap6(double v) { return std::round(v * 1e6) / 1e6 + 0.0; }

Json _snap(const Json& v) {
    if (v.is_object()) {
        Json out = Json::object();
        for (auto it = v.begin(); it != v.end(); ++it) out[it.key()] = _snap(it.value());
        return out;
    }
    if (v.is_array()) {
        Json out = Json::array();
        for (const auto& e : v) out.push_back(_snap(e));
        return out;
    }
    // Integers, strings and booleans fall through unchanged, so a count stays an integer in the
    // text.
    if (v.is_number_float()) return Json(snap6(v.get<double>()));
    return v;
}

std::string layout_text(const Json& layout) { return _snap(layout).dump(1, '\t'); }

bool write_file_whole(const std::string& path, const std::string& text, std::string& error) {
    const std::string tmp = path + ".tmp";
    {
        std::ofstream f(tmp, std::ios::binary | std::ios::trunc);
        if (!f) {
            error = "cannot open " + tmp + " for writing";
            return false;
        }
        f << text;
        // Closing flushes the buffer, so a full disk shows up in the test below, before the old
        // file is replaced.
        f.close();
        if (!f) {
            error = "cannot write " + tmp;
            std::remove(tmp.c_str());
            return false;
        }
    }
    std::error_code ec;
    std::filesystem::rename(tmp, path, ec);
    if (ec) {
        error = "cannot replace " + path + ": " + ec.message();
        std::remove(tmp.c_str());
        return false;
    }
    return true;
}

}  // namespace velk::tools
