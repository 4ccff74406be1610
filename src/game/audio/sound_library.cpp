/*
 * Loads every listed sound at the first lookup and serves it from two maps, one by stream name and
 * one by file name. streams() is the single table behind both; load_all walks it and rebuilds the
 * maps, and _reload repeats that on demand. load_resource stands apart from the maps, so other
 * callers can load a file directly.
 */
#include "game/audio/sound_library.h"

#include <fmt/format.h>

#include <map>

#include "engine/core/error_log.h"
#include "engine/core/paths.h"

namespace velk::SoundLibrary {

namespace {

struct Loaded {
    bool done = false;
    // The transparent comparator lets find take a string_view without building a string.
    std::map<std::string, std::vector<Clip>, std::less<>> by_name;
    std::map<std::string, Clip, std::less<>> by_file;
};

Loaded& loaded() {
    static Loaded l;
    return l;
}

void load_all() {
    Loaded& l = loaded();
    l.done = true;
    l.by_name.clear();
    l.by_file.clear();
    for (const Stream& s : streams()) {
        std::vector<Clip>& list = l.by_name[std::string(s.name)];
        for (std::string_view file : s.files) {
            // Folder and stream name can differ: "cue_hit" lives in "cue_strike".
            const std::string rel = fmt::format("assets/sounds/{}/{}", s.folder, file);
            std::string error;
            Clip c = load_resource(rel, error);
            if (!c) ErrorLog::print(fmt::format("SoundManager: klip yuklenemedi, bu ses susacak: {} ({})", rel, error));
            // A failed clip is stored as null, keeping list positions in step with the table.
            list.push_back(c);
            // The key omits the folder, so file names must be unique across all streams.
            l.by_file[std::string(file)] = c;
        }
    }
}

}  // namespace

const std::vector<Stream>& streams() {
    static const std::vector<Stream> list = {
        {"ball_ball", "ball_ball",
         {"ball_ball_soft_01.ogg", "ball_ball_medium_01.ogg", "ball_ball_normal_01.ogg", "ball_ball_01.ogg",
          "ball_ball_02.ogg", "ball_ball_03.ogg"}},
        {"cushion", "cushion", {"cushion_only_01.ogg"}},
        {"pocket_drop", "pocket_drop", {"pocket_drop_pool_01.ogg", "pocket_drop_pool_02.ogg", "pocket_drop_pool_03.ogg"}},
        {"cue_hit", "cue_strike",
         {"cue_strike_soft_01.ogg", "cue_strike_medium_01.ogg", "cue_strike_medium_02.ogg", "cue_strike_hard_01.ogg",
          "cue_strike_very_hard_01.ogg"}},
        {"chalk", "chalk", {"chalk_chalk_01.ogg", "chalk_chalk_02.ogg", "chalk_chalk_03.ogg"}},
        {"break", "break",
         {"break_full_01.ogg", "break_full_02.ogg", "break_soft_01.ogg", "break_soft_02.ogg", "break_soft_03.ogg",
          "break_soft_04.ogg"}},
        {"rack", "rack", {"rack_rack_01.ogg", "rack_rack_02.ogg"}},
        {"rolling", "rolling", {"rolling_01.ogg", "rolling_02.ogg", "rolling_03.ogg"}},
    };
    return list;
}

// An unknown name gives a shared empty list. The reference to a found list is invalidated by
// _reload, which clears the map.
const std::vector<Clip>& clips(std::string_view name) {
    static const std::vector<Clip> none;
    if (!loaded().done) load_all();
    const auto it = loaded().by_name.find(name);
    return it == loaded().by_name.end() ? none : it->second;
}

// Null means either an unknown file or one that failed to load.
Clip clip(std::string_view file) {
    if (!loaded().done) load_all();
    const auto it = loaded().by_file.find(file);
    return it == loaded().by_file.end() ? nullptr : it->second;
}

Clip load_resource(std::string_view relative, std::string& error) {
    return AudioClip::load_ogg(Paths::res(relative).string(), error);
}

void _reload() { load_all(); }

}  // namespace velk::SoundLibrary
