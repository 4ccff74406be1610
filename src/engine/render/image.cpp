/*
 * Keeps RGBA pictures in memory, resamples them, and moves them between memory and PNG or EXR
 * files. Pixels lie row by row with four values each and no padding, so the index (y * width + x)
 * * 4 used throughout holds only while width, height and the pixel vector change together. The
 * resampling methods leave their source alone and return a new picture, which is empty when there
 * is nothing to produce. The loaders check signature and claimed size before decoding, and write
 * to the caller's picture only once decoding has succeeded.
 */
#include "engine/render/image.h"

#include <stb_image.h>
#include <stb_image_write.h>
#include <tinyexr.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <fstream>
#include <cstdlib>
#include <cstring>

namespace velk {

// Negative sides become 0, which leaves an empty picture. Resizing the vector keeps old bytes, so
// the fill runs over every pixel and a reused picture shows nothing of its former content.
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

// Outside the picture this reads as transparent black, so callers may probe past the edges without
// a check of their own.
glm::u8vec4 Image::pixel(int x, int y) const {
    if (x < 0 || y < 0 || x >= width || y >= height) return {0, 0, 0, 0};
    const std::uint8_t* p = &pixels[(std::size_t(y) * width + x) * 4];
    return {p[0], p[1], p[2], p[3]};
}

// Writes outside the picture are dropped, the counterpart of what pixel() does for reads.
void Image::set_pixel(int x, int y, glm::u8vec4 c) {
    if (x < 0 || y < 0 || x >= width || y >= height) return;
    std::uint8_t* p = &pixels[(std::size_t(y) * width + x) * 4];
    p[0] = c.r;
    p[1] = c.g;
    p[2] = c.b;
    p[3] = c.a;
}

// Mean over a square of side 2r + 1 around (x, y), in 0..255 units. Texels outside are left out of
// both sum and count, so they don't darken the edges: at a corner with r = 1 the divisor is 4, not
// 9. With no texel inside, the result is zero.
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

// Each output pixel is the mean of a 2 x 2 block, and a side never falls below 1. The clamps on x1
// and y1 matter only for a side of 1, where the same row or column is counted twice: a 4 x 1
// picture becomes 2 x 1. The four channels are averaged independently, without the alpha weighting
// that resized() applies.
Image Image::halved() const {
    Image out;
    if (empty()) return out;
    out.create(std::max(1, width / 2), std::max(1, height / 2));
    for (int y = 0; y < out.height; ++y) {
        const int y0 = std::min(2 * y, height - 1), y1 = std::min(2 * y + 1, height - 1);
        for (int x = 0; x < out.width; ++x) {
            const int x0 = std::min(2 * x, width - 1), x1 = std::min(2 * x + 1, width - 1);
            const std::uint8_t* a = &pixels[(std::size_t(y0) * std::size_t(width) + std::size_t(x0)) * 4];
            const std::uint8_t* b = &pixels[(std::size_t(y0) * std::size_t(width) + std::size_t(x1)) * 4];
            const std::uint8_t* c = &pixels[(std::size_t(y1) * std::size_t(width) + std::size_t(x0)) * 4];
            const std::uint8_t* d = &pixels[(std::size_t(y1) * std::size_t(width) + std::size_t(x1)) * 4];
            std::uint8_t* o = &out.pixels[(std::size_t(y) * std::size_t(out.width) + std::size_t(x)) * 4];
            // The sum is taken in int, so four bytes cannot overflow, and adding 2 rounds to
            // nearest: 1, 1, 0, 0 gives 1 where plain division would give 0.
            for (int k = 0; k < 4; ++k) o[k] = std::uint8_t((a[k] + b[k] + c[k] + d[k] + 2) / 4);
        }
    }
    return out;
}

// Returns the part of the rectangle that lies inside the picture, so the result can be smaller
// than asked for: x = -2 with w = 5 yields the columns 0 to 2. No overlap gives an empty picture.
Image Image::cropped(int x, int y, int w, int h) const {
    Image out;
    int x0 = std::max(x, 0), y0 = std::max(y, 0);
    int x1 = std::min(x + w, width), y1 = std::min(y + h, height);
    if (x1 <= x0 || y1 <= y0) return out;
    out.create(x1 - x0, y1 - y0);
    std::size_t row = std::size_t(out.width) * 4;
    for (int j = y0; j < y1; ++j)
        std::memcpy(&out.pixels[std::size_t(j - y0) * row], &pixels[(std::size_t(j) * width + x0) * 4], row);
    return out;
}

namespace {

// Windowed sinc, sinc(x) * sinc(x / 3), merged into one fraction. It is 1 at 0, where the fraction
// would be 0 / 0, and vanishes from 3 outwards. Between 1 and 2 it is negative, about -0.135 at
// 1.5, so filtered values can overshoot their input range.
double lanczos3(double x) {
    x = std::fabs(x);
    if (x < 1e-9) return 1.0;
    if (x >= 3.0) return 0.0;
    const double pi = 3.14159265358979323846;
    double px = pi * x;
    return 3.0 * std::sin(px) * std::sin(px / 3.0) / (px * px);
}

// Taps of one output coordinate: first source index and normalised weights.
struct Taps {
    int first = 0;
    std::vector<double> w;
};

// Works out the weights for one axis once, so that every row or column of a pass can share them.
// Both sizes must be above zero, which resized() ensures before calling.
std::vector<Taps> filter_taps(int src, int dst) {
    std::vector<Taps> out(static_cast<std::size_t>(dst));
    double scale = double(src) / double(dst);
    double support = 3.0 * std::max(scale, 1.0);  // widen when shrinking
    double stretch = std::max(scale, 1.0);
    for (int i = 0; i < dst; ++i) {
        // Pixel centres are aligned, hence the two halves. Going from 8 to 4, scale is 2 and
        // support 6, so output 0 is centred on 0.5 and its taps -5 to 6 are cut to 0 to 6. The
        // centre stays within half a pixel of the source, so at least one tap remains.
        double centre = (i + 0.5) * scale - 0.5;
        int lo = int(std::floor(centre - support)) + 1, hi = int(std::ceil(centre + support)) - 1;
        lo = std::max(lo, 0);
        hi = std::min(hi, src - 1);
        Taps& t = out[std::size_t(i)];
        t.first = lo;
        double sum = 0.0;
        for (int k = lo; k <= hi; ++k) {
            double w = lanczos3((k - centre) / stretch);
            t.w.push_back(w);
            sum += w;
        }
        // Taps cut off at the border and the sampling of the kernel leave sums other than 1.
        // Dividing by the sum keeps a flat colour flat right up to the edges.
        if (sum != 0.0)
            for (double& w : t.w) w /= sum;
    }
    return out;
}

}  // namespace

Image Image::resized(int w, int h) const {
    Image out;
    if (w <= 0 || h <= 0 || empty()) return out;
    // Premultiplied floats, horizontal pass then vertical.
    std::vector<Taps> tx = filter_taps(width, w), ty = filter_taps(height, h);
    // Holds the new width but still the old height, as the vertical pass needs every source row.
    // Colours are 0..255 times alpha, alpha is 0..1.
    std::vector<double> mid(std::size_t(w) * height * 4, 0.0);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < w; ++x) {
            const Taps& t = tx[std::size_t(x)];
            double acc[4] = {0, 0, 0, 0};
            for (std::size_t k = 0; k < t.w.size(); ++k) {
                const std::uint8_t* p = &pixels[(std::size_t(y) * width + t.first + int(k)) * 4];
                // Weighting by alpha keeps the hidden colour of transparent pixels out of the
                // result: opaque red mixed equally with transparent green gives red 127.5 and
                // alpha 0.5, which divides back to pure red at half opacity.
                double a = p[3] / 255.0;
                acc[0] += t.w[k] * p[0] * a;
                acc[1] += t.w[k] * p[1] * a;
                acc[2] += t.w[k] * p[2] * a;
                acc[3] += t.w[k] * a;
            }
            std::copy(acc, acc + 4, &mid[(std::size_t(y) * w + x) * 4]);
        }
    out.create(w, h);
    for (int y = 0; y < h; ++y) {
        const Taps& t = ty[std::size_t(y)];
        for (int x = 0; x < w; ++x) {
            double acc[4] = {0, 0, 0, 0};
            for (std::size_t k = 0; k < t.w.size(); ++k) {
                const double* p = &mid[(std::size_t(t.first + int(k)) * w + x) * 4];
                for (int c = 0; c < 4; ++c) acc[c] += t.w[k] * p[c];
            }
            // The negative lobes can push alpha outside 0..1. Colour is divided by the unclamped
            // acc[3] because both carry the same overshoot; a above 0 guarantees that this divisor
            // is positive.
            double a = std::clamp(acc[3], 0.0, 1.0);
            std::uint8_t* q = &out.pixels[(std::size_t(y) * w + x) * 4];
            for (int c = 0; c < 3; ++c)
                q[c] = a > 0.0 ? std::uint8_t(std::lround(std::clamp(acc[c] / acc[3], 0.0, 255.0))) : 0;
            q[3] = std::uint8_t(std::lround(a * 255.0));
        }
    }
    return out;
}

namespace image_io {

static void set_error(std::string* error, std::string text) {
    if (error) *error = std::move(text);
}

// Takes over a four-channel buffer allocated by stb: the pixels are copied and the buffer is
// released here, so callers must not touch data afterwards.
static bool take_stb(std::uint8_t* data, int w, int h, Image& out) {
    out.width = w;
    out.height = h;
    out.pixels.assign(data, data + std::size_t(w) * std::size_t(h) * 4);
    stbi_image_free(data);
    return true;
}

// Whether a picture of this size may be read; the reason in `error` when not.
static bool size_allowed(std::int64_t w, std::int64_t h, std::int64_t max_pixels, const std::string& what,
                         std::string* error) {
    // Empty and negative sizes are refused too. The arguments are 64-bit so that the product of
    // two large sides is compared without wrapping.
    if (w <= 0 || h <= 0 || w > MAX_SIDE || h > MAX_SIDE || w * h > max_pixels) {
        set_error(error, what + " claims " + std::to_string(w) + " x " + std::to_string(h) +
                             " pixels, more than is read (" + std::to_string(MAX_SIDE) + " a side, " +
                             std::to_string(max_pixels) + " in all)");
        return false;
    }
    return true;
}

// The pictures read are PNG, also inside models. The other formats stb knows
// are not tried: TGA has no signature, so any damaged file may pass for one
// and read as a picture of zeros as large as its header claims, and stb's JPEG
// decoder writes past a table on a damaged file.
static bool known_format(const std::uint8_t* bytes, std::size_t size) {
    static const std::uint8_t png[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    return size >= 8 && std::memcmp(bytes, png, 8) == 0;
}

// A file that cannot be opened, or holds fewer than 8 bytes, yields a short count and so fails the
// signature test like any other non-PNG.
static bool known_format(const std::string& path) {
    std::uint8_t head[8] = {};
    std::ifstream in(path, std::ios::binary);
    in.read(reinterpret_cast<char*>(head), sizeof head);
    return known_format(head, std::size_t(in.gcount()));
}

bool load_png(const std::string& path, Image& out, std::string* error) {
    int w = 0, h = 0, comp = 0;
    if (!known_format(path)) {
        set_error(error, "cannot read image " + path + ": not a PNG file");
        return false;
    }
    // Only the header is read here, so an oversized picture is refused before its pixels are
    // allocated. If the header itself cannot be parsed, the load below fails and supplies the
    // reason.
    if (stbi_info(path.c_str(), &w, &h, &comp) && !size_allowed(w, h, MAX_PIXELS, "image " + path, error))
        return false;
    // The final 4 makes stb expand every picture to RGBA, which take_stb relies on; comp only
    // reports what the file had.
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
    // stb takes the length as an int, so this test has to come before the casts below.
    if (size > std::size_t(INT_MAX)) {
        set_error(error, "cannot decode image: larger than " + std::to_string(INT_MAX) + " bytes");
        return false;
    }
    if (!known_format(bytes, size)) {
        set_error(error, "cannot decode image: not a PNG picture");
        return false;
    }
    if (stbi_info_from_memory(bytes, int(size), &w, &h, &comp) &&
        !size_allowed(w, h, MAX_PIXELS, "image", error))
        return false;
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

// Reads one scan-line EXR into interleaved RGBA floats. The header is checked step by step before
// decoding, and each exit after its initialisation has to free it exactly once.
bool load_exr(const std::string& path, FloatImage& out, std::string* error) {
    std::vector<unsigned char> bytes;
    {
        std::ifstream in(path, std::ios::binary);
        if (!in) {
            set_error(error, "cannot read EXR " + path + ": the file cannot be opened");
            return false;
        }
        // In pieces up to just past the limit, so a huge file costs no more.
        char buffer[1 << 16];
        while (in) {
            in.read(buffer, sizeof buffer);
            bytes.insert(bytes.end(), buffer, buffer + in.gcount());
            if (bytes.size() > MAX_EXR_FILE_BYTES) {
                set_error(error, "cannot read EXR " + path + ": larger than " +
                                     std::to_string(MAX_EXR_FILE_BYTES) + " bytes");
                return false;
            }
        }
    }
    // tinyexr's one-call reader leaks its header on a damaged file and reads
    // tiles without bounds, so the steps are taken here: version, header (the
    // size checked before anything is decoded), image, then the channels.
    const auto fail = [&](std::string why) {
        set_error(error, "cannot read EXR " + path + ": " + why);
        return false;
    };
    const auto tinyexr_error = [](const char* err, const char* otherwise) {
        std::string why = err ? err : otherwise;
        // The message belongs to tinyexr, so it is released once copied.
        if (err) FreeEXRErrorMessage(err);
        while (!why.empty() && why.back() == '\n') why.pop_back();
        return why;
    };
    EXRVersion version;
    if (bytes.empty() || ParseEXRVersionFromMemory(&version, bytes.data(), bytes.size()) != TINYEXR_SUCCESS)
        return fail("not an EXR file");
    // Our panoramas are single scan-line images; tinyexr reads the tile
    // attribute of other kinds without checking its size.
    if (version.multipart || version.non_image || version.tiled)
        return fail("tiled, multi-part and deep images are not read");
    EXRHeader header;
    InitEXRHeader(&header);
    const char* err = nullptr;
    if (ParseEXRHeaderFromMemory(&header, &version, bytes.data(), bytes.size(), &err) != TINYEXR_SUCCESS) {
        FreeEXRHeader(&header);
        return fail(tinyexr_error(err, "damaged header"));
    }
    // Data window bounds are inclusive: 0 to 1023 is 1024 wide. Widening before the subtraction
    // avoids int overflow with extreme bounds.
    const std::int64_t claimed_w = std::int64_t(header.data_window.max_x) - header.data_window.min_x + 1;
    const std::int64_t claimed_h = std::int64_t(header.data_window.max_y) - header.data_window.min_y + 1;
    if (!size_allowed(claimed_w, claimed_h, MAX_FLOAT_PIXELS, "EXR " + path, error)) {
        FreeEXRHeader(&header);
        return false;
    }
    // tinyexr sizes its offset table by the chunk count the header claims: each
    // chunk holds a line at least, and its offset is in the file.
    if (header.chunk_count > 0 &&
        (header.chunk_count > claimed_h || std::size_t(header.chunk_count) * 8 > bytes.size())) {
        // Offsets take 8 bytes each: 100 chunks need a file of at least 800 bytes, and a picture
        // 100 lines tall may not claim 101.
        FreeEXRHeader(&header);
        return fail("the header claims " + std::to_string(header.chunk_count) + " chunks");
    }
    // tinyexr's PIZ decoder reads past a damaged block's end; our pictures are
    // written plain or ZIP compressed, so only the simple compressions are read.
    if (header.compression_type != TINYEXR_COMPRESSIONTYPE_NONE &&
        header.compression_type != TINYEXR_COMPRESSIONTYPE_RLE &&
        header.compression_type != TINYEXR_COMPRESSIONTYPE_ZIPS &&
        header.compression_type != TINYEXR_COMPRESSIONTYPE_ZIP) {
        FreeEXRHeader(&header);
        return fail("compression " + std::to_string(header.compression_type) + " is not read");
    }
    for (int c = 0; c < header.num_channels; ++c) {
        if (header.pixel_types[c] == TINYEXR_PIXELTYPE_UINT) {
            FreeEXRHeader(&header);
            return fail("integer channels are not read");
        }
        // Half channels are converted while loading, so every plane can be read as float further
        // down.
        header.requested_pixel_types[c] = TINYEXR_PIXELTYPE_FLOAT;
    }
    EXRImage image;
    InitEXRImage(&image);
    // tinyexr frees a failed image by its channel count, which it sets only on
    // success: set beforehand, the channels of a damaged file are freed too.
    image.num_channels = header.num_channels;
    if (LoadEXRImageFromMemory(&image, &header, bytes.data(), bytes.size(), &err) != TINYEXR_SUCCESS) {
        // A failed image is already freed by tinyexr (its pointers left dangling).
        FreeEXRHeader(&header);
        return fail(tinyexr_error(err, "damaged pixels"));
    }
    static const char* const names[4] = {"R", "G", "B", "A"};
    // Channels are matched by name because EXR stores them alphabetically, so RGBA arrives as A,
    // B, G, R. -1 marks a missing one.
    int channel[4] = {-1, -1, -1, -1};
    for (int c = 0; c < header.num_channels; ++c)
        for (int k = 0; k < 4; ++k)
            if (std::strcmp(header.channels[c].name, names[k]) == 0) channel[k] = c;
    std::string why;
    // A lone channel, whatever its name, is copied into all four components, alpha included.
    if (header.num_channels == 1) {
        channel[0] = channel[1] = channel[2] = channel[3] = 0;
    } else if (channel[0] < 0 || channel[1] < 0 || channel[2] < 0) {
        why = "no R, G and B channels";
    } else if (image.width != claimed_w || image.height != claimed_h) {
        why = "the pixels do not match the header";
    }
    // Filled separately so that out keeps its old content when a check fails.
    FloatImage result;
    if (why.empty()) {
        result.width = image.width;
        result.height = image.height;
        result.pixels.assign(std::size_t(image.width) * std::size_t(image.height) * 4, 1.0f);
        if (image.images && !header.tiled) {
            const std::size_t count = std::size_t(image.width) * std::size_t(image.height);
            for (int k = 0; k < 4; ++k) {
                if (channel[k] < 0) continue;  // no alpha: opaque
                const float* plane = reinterpret_cast<const float*>(image.images[channel[k]]);
                // Turns separate planes into interleaved pixels: sample 5 of the blue plane lands
                // at index 22.
                for (std::size_t i = 0; i < count; ++i) result.pixels[i * 4 + std::size_t(k)] = plane[i];
            }
        } else {
            why = "no pixels";
        }
    }
    // Success and failure both pass here, which is why the checks above record a reason instead of
    // returning.
    FreeEXRImage(&image);
    FreeEXRHeader(&header);
    if (!why.empty()) return fail(why);
    out = std::move(result);
    return true;
}

bool save_exr(const std::string& path, const FloatImage& image, std::string* error) {
    if (image.empty()) {
        set_error(error, "cannot write an empty image to " + path);
        return false;
    }
    const char* err = nullptr;
    // The 4 is the channel count, and the 0 asks for full 32-bit floats instead of halves.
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
