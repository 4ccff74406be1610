#pragma once
// Tells a double tap: a finger pressed again within 300 ms and 20 px of its
// last tap. A double tap is not the first tap of the next one.
#include <cstdint>
#include <vector>

#include "engine/core/input_event.h"

namespace velk {

class DoubleTapDetector {
public:
    static constexpr uint64_t WINDOW_MS = 300;
    static constexpr float RADIUS_PX = 20.0f;

    // A press of finger `index` at `pos`, time in milliseconds; true when it
    // is a double tap.
    bool press(int index, Vec2f pos, uint64_t time_ms);
    void clear() { _last.clear(); }

private:
    struct Tap {
        bool valid = false;
        Vec2f pos;
        uint64_t time_ms = 0;
    };
    std::vector<Tap> _last;  // by finger index
};

}  // namespace velk
