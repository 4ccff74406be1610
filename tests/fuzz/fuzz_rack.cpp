// The snooker rack reader on a rack file of any bytes.
#include <cmath>
#include <string>

#include "fuzz/fuzz_target.h"
#include "game/rules/snooker_rack.h"

namespace velk::fuzz {

void init() {}

// Sends the bytes through both entry points, a file on disk and a string in memory, and demands
// the same verdict and the same balls; the two error texts are not compared.
Outcome read(const std::uint8_t* data, std::size_t size) {
    const SnookerRackFile file = SnookerRack::read(write_file("snooker_asset_spec.json", data, size));
    const SnookerRackFile parsed = SnookerRack::parse(std::string(reinterpret_cast<const char*>(data), size));
    check(file.ok() == parsed.ok() && file.balls == parsed.balls, "the file and its bytes read differently");
    if (!file.ok()) {
        check(file.balls.empty(), "a refused rack kept balls");
        return refused(file.error);
    }
    bool object_ball = false;
    for (const auto& [id, p] : file.balls) {
        check(id >= 0 && id <= 21, "a ball id outside 0..21");
        check(std::isfinite(p.x) && std::isfinite(p.y), "a ball position is not finite");
        // Ball 0 passes the id check but leaves object_ball false, so a rack holding only ball 0
        // has to be refused by the reader.
        object_ball = object_ball || id > 0;
    }
    check(object_ball, "a rack without an object ball was read");
    return ok();
}

}  // namespace velk::fuzz
