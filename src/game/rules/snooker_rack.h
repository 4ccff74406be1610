#pragma once
// The snooker rack: ball id -> table position, read from the asset
// description models/snooker_asset_spec.json (key "rack", positions in the
// snooker model's units, scaled to the simulation's ball radius on reading).
#include <cstddef>
#include <map>
#include <string>

#include "physics/vec2.h"

namespace velk {

struct SnookerRackFile {
    std::map<int, Vec2> balls;  // table positions, already scaled
    std::string error;          // empty when the file was read

    bool ok() const { return error.empty(); }
};

class SnookerRack {
public:
    // The resource's path under the build's resource root.
    static std::string default_path();
    // The file the snooker ruleset racks from: default_path() unless set
    // (tests and tools point it at their own file).
    static const std::string& path();
    static void set_path(std::string path);

    // The file is under a kilobyte; one beyond this is refused unread.
    static constexpr std::size_t MAX_FILE_BYTES = 1 << 20;

    // Reads and checks one file. Any fault (missing file, bad JSON, no "rack"
    // object, a key that is not a ball id 0..21, a value that is not [x, y],
    // no object ball at all) leaves `balls` empty and says why in `error`.
    static SnookerRackFile read(const std::string& path);
    static SnookerRackFile parse(const std::string& text);

    // The rack of the snooker spots: the colours on their spots, the reds in a
    // triangle behind the pink, the cue ball on its starting point in the D.
    static std::map<int, Vec2> on_spots();

    // The rack for play: the file's, or the rack on the spots when the file
    // cannot be used, so a snooker table never gets a pool triangle. Each path
    // is read once; a fault is written to the error log that one time.
    static const std::map<int, Vec2>& for_play(const std::string& path);
};

}  // namespace velk
