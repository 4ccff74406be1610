// EXR on a file of any bytes.
#include <string>

#include "engine/render/image.h"
#include "fuzz/fuzz_target.h"

namespace velk::fuzz {

// Loads any bytes as an EXR file and, if the loader accepts them, holds the picture to the size
// limits and to four floats a pixel.
void init() {}

Outcome read(const std::uint8_t* data, std::size_t size) {
    FloatImage image;
    std::string error;
    if (!image_io::load_exr(write_file("panorama.exr", data, size), image, &error)) return refused(error);
    // The product is taken in 64 bits, as two large int sides could overflow before the
    // comparison.
    check(image.width > 0 && image.height > 0 &&
              std::int64_t(image.width) * image.height <= image_io::MAX_FLOAT_PIXELS,
          "a picture size outside the limits");
    check(image.pixels.size() == std::size_t(image.width) * std::size_t(image.height) * 4,
          "pixels and size disagree");
    return ok();
}

}  // namespace velk::fuzz
