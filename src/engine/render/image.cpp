#include "engine/render/image.h"

#include <stb_image.h>
#include <stb_image_write.h>
#include <tinyexr.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace velk {

void Image::create(int w, int h, glm::u8vec4 fill) {
    width = std::max(w, 0);
    height = std::max(h, 0);
    pixels.resize(std::size_t(width) * std::size_t(height) * 4);
    for (std::size_t i = 0; i < pixels.size(); i += 4) {
        pixels[i] = fill.r;
        pixels[i + 1] = fill.g;
        pixels[i + 2] = fill.b;
        pixels[i + 3] = fill.a;
    }
}

glm::u8vec4 Image::pixel(int x, int y) const {
    if (x < 0 || y < 0 || x >= width || y >= height) return {0, 0, 0, 0};
    const std::uint8_t* p = &pixels[(std::size_t(y) * width + x) * 4];
    return {p[0], p[1], p[2], p[3]};
}

void Image::set_pixel(int x, int y, glm::u8vec4 c) {
    if (x < 0 || y < 0 || x >= width || y >= height) return;
    std::uint8_t* p = &pixels[(std::size_t(y) * width + x) * 4];
    p[0] = c.r;
    p[1] = c.g;
    p[2] = c.b;
    p[3] = c.a;
}

glm::vec4 Image::average(int x, int y, int r) const {
    glm::vec4 sum(0.0f);
    int n = 0;
    for (int j = y - r; j <= y + r; ++j)
        for (int i = x - r; i <= x + r; ++i) {
            if (i < 0 || j < 0 || i >= width || j >= height) continue;
            sum += glm::vec4(pixel(i, j));
            ++n;
        }
    return n ? sum / float(n) : sum;
}

namespace image_io {

static void set_error(std::string* error, std::string text) {
    if (error) *error = std::move(text);
}

static bool take_stb(std::uint8_t* data, int w, int h, Image& out) {
    out.width = w;
    out.height = h;
    out.pixels.assign(data, data + std::size_t(w) * std::size_t(h) * 4);
    stbi_image_free(data);
    return true;
}

bool load_png(const std::string& path, Image& out, std::string* error) {
    int w = 0, h = 0, comp = 0;
    std::uint8_t* data = stbi_load(path.c_str(), &w, &h, &comp, 4);
    if (!data) {
        set_error(error, "cannot read image " + path + ": " +
                             (stbi_failure_reason() ? stbi_failure_reason() : "unknown"));
        return false;
    }
    return take_stb(data, w, h, out);
}

bool load_png_memory(const std::uint8_t* bytes, std::size_t size, Image& out, std::string* error) {
    int w = 0, h = 0, comp = 0;
    std::uint8_t* data = stbi_load_from_memory(bytes, int(size), &w, &h, &comp, 4);
    if (!data) {
        set_error(error, std::string("cannot decode image: ") +
                             (stbi_failure_reason() ? stbi_failure_reason() : "unknown"));
        return false;
    }
    return take_stb(data, w, h, out);
}

bool save_png(const std::string& path, const Image& image, std::string* error) {
    if (image.empty()) {
        set_error(error, "cannot write an empty image to " + path);
        return false;
    }
    if (!stbi_write_png(path.c_str(), image.width, image.height, 4, image.pixels.data(), image.width * 4)) {
        set_error(error, "cannot write image " + path);
        return false;
    }
    return true;
}

bool load_exr(const std::string& path, FloatImage& out, std::string* error) {
    float* rgba = nullptr;
    int w = 0, h = 0;
    const char* err = nullptr;
    if (LoadEXR(&rgba, &w, &h, path.c_str(), &err) != TINYEXR_SUCCESS) {
        set_error(error, "cannot read EXR " + path + ": " + (err ? err : "unknown"));
        if (err) FreeEXRErrorMessage(err);
        return false;
    }
    out.width = w;
    out.height = h;
    out.pixels.assign(rgba, rgba + std::size_t(w) * std::size_t(h) * 4);
    std::free(rgba);
    return true;
}

bool save_exr(const std::string& path, const FloatImage& image, std::string* error) {
    if (image.empty()) {
        set_error(error, "cannot write an empty image to " + path);
        return false;
    }
    const char* err = nullptr;
    if (SaveEXR(image.pixels.data(), image.width, image.height, 4, 0, path.c_str(), &err) !=
        TINYEXR_SUCCESS) {
        set_error(error, "cannot write EXR " + path + ": " + (err ? err : "unknown"));
        if (err) FreeEXRErrorMessage(err);
        return false;
    }
    return true;
}

}  // namespace image_io
}  // namespace velk
