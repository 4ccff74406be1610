#pragma once
// CPU-side pictures: 8-bit RGBA for textures and screenshots, float RGBA for
// panoramas. Loading and saving report failures through a text, never throw.
#include <cstdint>
#include <glm/vec4.hpp>
#include <string>
#include <vector>

namespace velk {

struct Image {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> pixels;  // RGBA8, rows top to bottom

    bool empty() const { return width <= 0 || height <= 0 || pixels.empty(); }
    void create(int w, int h, glm::u8vec4 fill = {0, 0, 0, 0});
    glm::u8vec4 pixel(int x, int y) const;
    void set_pixel(int x, int y, glm::u8vec4 c);
    // Mean colour of the (2r+1)^2 block around (x, y), clipped to the image.
    glm::vec4 average(int x, int y, int r) const;
    // The part inside (x, y, w, h), cut to the image; empty when nothing is left.
    Image cropped(int x, int y, int w, int h) const;
    // Resampled to w by h with a Lanczos-3 filter (separable, weighted by
    // alpha so transparent pixels lend no colour). Empty for a size below 1.
    Image resized(int w, int h) const;
    // The next mip level: each side halved and rounded down (at least 1),
    // each texel the rounded mean of the 2x2 block above it. A side of one
    // texel reads it twice; an odd last row or column is left out.
    Image halved() const;
};

struct FloatImage {
    int width = 0;
    int height = 0;
    std::vector<float> pixels;  // RGBA32F, rows top to bottom

    bool empty() const { return width <= 0 || height <= 0 || pixels.empty(); }
};

namespace image_io {

// The largest pictures read: every shipped picture is far smaller. A file that
// claims more is refused before anything is decoded, so a read takes at most
// about twice the decoded picture: 64 MB for an 8-bit picture, 256 MB for a
// float one.
inline constexpr int MAX_SIDE = 16384;
inline constexpr std::int64_t MAX_PIXELS = std::int64_t{1} << 24;
inline constexpr std::int64_t MAX_FLOAT_PIXELS = std::int64_t{1} << 24;
inline constexpr std::size_t MAX_EXR_FILE_BYTES = std::size_t{512} << 20;

bool load_png(const std::string& path, Image& out, std::string* error = nullptr);
bool load_png_memory(const std::uint8_t* data, std::size_t size, Image& out, std::string* error = nullptr);
bool save_png(const std::string& path, const Image& image, std::string* error = nullptr);
bool load_exr(const std::string& path, FloatImage& out, std::string* error = nullptr);
bool save_exr(const std::string& path, const FloatImage& image, std::string* error = nullptr);

}  // namespace image_io
}  // namespace velk
