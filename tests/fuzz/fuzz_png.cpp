// PNG (and whatever else the picture decoder knows) on a file of any bytes.
#include <string>

#include "engine/render/image.h"
#include "fuzz/fuzz_target.h"

namespace velk::fuzz {

void init() {}

Outcome read(const std::uint8_t* data, std::size_t size) {
    Image from_file, from_memory;
    std::string error, memory_error;
    const bool loaded = image_io::load_png(write_file("picture.png", data, size), from_file, &error);
    const bool decoded = image_io::load_png_memory(data, size, from_memory, &memory_error);
    // The file and its bytes take different input paths through stb, which
    // treat a damaged end differently (one may decode, or to other pixels):
    // each result must be sound.
    if (!loaded) return refused(error);
    for (const Image* im : {&from_file, &from_memory}) {
        if (im == &from_memory && !decoded) continue;
        check(im->width > 0 && im->height > 0 && im->width <= image_io::MAX_SIDE && im->height <= image_io::MAX_SIDE,
              "a picture size outside the limits");
        check(im->pixels.size() == std::size_t(im->width) * std::size_t(im->height) * 4,
              "pixels and size disagree");
    }
    return ok();
}

}  // namespace velk::fuzz
