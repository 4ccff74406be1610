/*
 * Paints the pool ball atlases texel by texel: a texel's place in its cell gives a direction on
 * the unit sphere, and shade picks the colour for that direction. A ball's number is rendered once
 * through FreeType into a coverage box, which shade then samples for the texels of the number
 * discs. The painting loop and atlas_uv use the same cell order and inset, so they must change
 * together or the models will show shifted pictures. The FreeType library and face live only
 * within one make_ball_atlas call.
 */
#include "ball_atlas.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "assetgen.h"

namespace velk::assetgen {

namespace {

constexpr double PI = 3.14159265358979323846;
constexpr Rgb8 WHITE{0xF4, 0xF1, 0xE6};
constexpr Rgb8 INK{0x12, 0x12, 0x12};

Rgb8 from_unit(double r, double g, double b) {
    // Clamping first keeps the cast to a byte from wrapping; 0.498 gives 126.99 and rounds to 127.
    auto c = [](double v) { return std::uint8_t(std::lround(std::clamp(v, 0.0, 1.0) * 255.0)); };
    return {c(r), c(g), c(b)};
}

// A digit string rendered once: coverage 0..255, its box in pixels.
struct Glyphs {
    int w = 0, h = 0;
    std::vector<std::uint8_t> alpha;
    double at(double x, double y) const {  // x, y in 0..1 of the box, bilinear
        // Points outside the box count as no ink, so the disc stays white round the digits.
        if (w == 0 || x < 0 || y < 0 || x > 1 || y > 1) return 0.0;
        // Scaling by w - 1 puts x = 1 exactly on the last column, and the min on x1 and y1 keeps
        // the neighbour inside the box there. With w = 81, x = 0.5 lands on column 40.
        const double fx = x * (w - 1), fy = y * (h - 1);
        const int x0 = int(fx), y0 = int(fy), x1 = std::min(x0 + 1, w - 1), y1 = std::min(y0 + 1, h - 1);
        const double ax = fx - x0, ay = fy - y0;
        auto p = [&](int xx, int yy) { return double(alpha[std::size_t(yy * w + xx)]); };
        return ((p(x0, y0) * (1 - ax) + p(x1, y0) * ax) * (1 - ay) + (p(x0, y1) * (1 - ax) + p(x1, y1) * ax) * ay) /
               255.0;
    }
};

bool render_number(FT_Face face, int number, Glyphs& out, std::string& error) {
    const std::string text = std::to_string(number);
    const int px = 120;
    if (FT_Set_Pixel_Sizes(face, 0, px)) {
        error = "cannot size the number font";
        return false;
    }
    // Lay the digits on one baseline in a canvas, then crop to the ink.
    const int cw = px * 2, ch = px * 2, base = px * 3 / 2;
    // The canvas is 240 x 240 with the baseline at row 180, and the pen starts at 30 to leave room
    // for ink that reaches left of it.
    std::vector<std::uint8_t> canvas(std::size_t(cw * ch), 0);
    int pen = px / 4;
    for (char c : text) {
        // FreeType keeps one glyph slot per face and the next load overwrites it, so the bitmap is
        // copied out before the next digit.
        if (FT_Load_Char(face, FT_ULong(c), FT_LOAD_RENDER)) {
            error = std::string("cannot render the digit ") + c;
            return false;
        }
        const FT_GlyphSlot g = face->glyph;
        for (unsigned r = 0; r < g->bitmap.rows; ++r)
            for (unsigned k = 0; k < g->bitmap.width; ++k) {
                // bitmap_top counts upwards from the baseline while rows count downwards, hence
                // the minus: a top of 86 starts the glyph at row 94.
                const int x = pen + g->bitmap_left + int(k), y = base - g->bitmap_top + int(r);
                if (x < 0 || y < 0 || x >= cw || y >= ch) continue;
                auto& v = canvas[std::size_t(y * cw + x)];
                // Taking the larger value keeps earlier ink where the boxes of two digits overlap.
                v = std::max(v, g->bitmap.buffer[r * unsigned(g->bitmap.pitch) + k]);
            }
        // The advance is in 1/64 pixel, so the shift drops the fraction: 4416 moves the pen by 69.
        pen += int(g->advance.x >> 6);
    }
    // The box starts inside out, so the first inked pixel sets all four sides; x1 still at -1
    // afterwards means no ink was found.
    int x0 = cw, y0 = ch, x1 = -1, y1 = -1;
    for (int y = 0; y < ch; ++y)
        for (int x = 0; x < cw; ++x)
            if (canvas[std::size_t(y * cw + x)] > 0) {
                x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
            }
    if (x1 < 0) {
        error = "the number font draws no ink";
        return false;
    }
    // Both ends of the box are inclusive, hence the + 1.
    out.w = x1 - x0 + 1;
    out.h = y1 - y0 + 1;
    out.alpha.resize(std::size_t(out.w * out.h));
    for (int y = 0; y < out.h; ++y)
        for (int x = 0; x < out.w; ++x)
            out.alpha[std::size_t(y * out.w + x)] = canvas[std::size_t((y + y0) * cw + x + x0)];
    return true;
}

// The colour of ball id at unit direction d (model axes, pole along z).
Rgb8 shade(int id, const Rgb8& own, const Glyphs& number, double dx, double dy, double dz) {
    Rgb8 c = own;
    // This must come before the disc code: ball 0 has no rendered number, and its width over
    // height would be 0 / 0.
    if (id == 0) return c;
    if (is_stripe(id)) c = std::abs(dz) < STRIPE_BAND ? own : WHITE;
    // Number discs face +x and -x; the digits stand along the pole axis.
    for (double side : {1.0, -1.0}) {
        // This is the cosine of the angle to the disc's centre, so a smaller value than cos(0.40),
        // about 0.921, lies outside the disc.
        const double cosang = dx * side;
        if (cosang < std::cos(NUMBER_DISC_RAD)) continue;
        const double tan_r = std::tan(NUMBER_DISC_RAD);
        // Dividing by cosang projects onto the plane touching the ball at the disc's centre, and
        // tan_r scales the rim to 1. The side factor turns the horizontal axis round on the -x
        // disc, so the digits are not mirrored there.
        const double s = (dy * side) / cosang / tan_r;  // -1..1 across the disc, gnomonic
        const double t = dz / cosang / tan_r;
        // The digits are 1.15 high on a disc 2 across, and the width follows the box's
        // proportions. As t grows upwards and box rows downwards, t = 0.575 samples y = 0, the top
        // row.
        const double gh = 1.15, gw = gh * double(number.w) / double(number.h);
        const double a = number.at(s / gw + 0.5, 0.5 - t / gh);
        c = {std::uint8_t(std::lround(WHITE[0] * (1 - a) + INK[0] * a)),
             std::uint8_t(std::lround(WHITE[1] * (1 - a) + INK[1] * a)),
             std::uint8_t(std::lround(WHITE[2] * (1 - a) + INK[2] * a))};
    }
    return c;
}

}  // namespace

bool is_stripe(int id) { return id >= 9 && id <= 15; }

Rgb8 pool_ball_rgb(int id) {
    // The remainder pairs a stripe with its solid: 9 gives 1, 15 gives 7. Balls 0 and 8 both give
    // 0 and are told apart in the default case.
    switch (id % 8) {
        case 1:
            return {0xF2, 0xC0, 0x12};  // yellow
        case 2:
            return {0x1B, 0x3F, 0xA0};  // blue
        case 3:
            return {0xC8, 0x18, 0x1E};  // red
        case 4:
            return {0x4B, 0x22, 0x70};  // purple
        case 5:
            return {0xEC, 0x6A, 0x12};  // orange
        case 6:
            return {0x0E, 0x7A, 0x3A};  // green
        case 7:
            return {0x7A, 0x1A, 0x14};  // maroon
        default:
            return id == 8 ? Rgb8{0x14, 0x14, 0x14} : WHITE;
    }
}

Rgb8 pool_ball_rgb_cb(int id) {
    // The colour-blind palette (stripes take their solid's colour).
    static const double CB[9][3] = {{0.98, 0.98, 0.96},    {0.941, 0.784, 0.118}, {0.0, 0.792, 1.0},
                                    {0.0, 0.443, 0.8},     {0.427, 0.255, 0.0},   {0.2, 0.02, 0.392},
                                    {0.341, 0.498, 0.439}, {0.643, 0.816, 0.749}, {0.078, 0.078, 0.078}};
    // Stripes 9 to 15 use rows 1 to 7, and an id outside 0..15 falls back to row 0, which keeps
    // the index inside the table.
    const int k = id >= 9 && id <= 15 ? id - 8 : (id >= 0 && id <= 8 ? id : 0);
    return from_unit(CB[k][0], CB[k][1], CB[k][2]);
}

std::array<float, 2> atlas_uv(int id, double u, double v) {
    // Ids fill the grid row by row: ball 6 is in column 2, row 1, and its u runs from about
    // 0.50195 to 0.74805, two texels inside the cell on both sides.
    const int col = id % ATLAS_GRID, row = id / ATLAS_GRID;
    const double span = 1.0 - 2.0 * ATLAS_INSET;
    return {float((col + ATLAS_INSET + u * span) / ATLAS_GRID), float((row + ATLAS_INSET + v * span) / ATLAS_GRID)};
}

bool make_ball_atlas(bool color_blind, Image& out, std::string& error) {
    FT_Library lib = nullptr;
    if (FT_Init_FreeType(&lib)) {
        error = "cannot start FreeType";
        return false;
    }
    FT_Face face = nullptr;
    if (FT_New_Face(lib, NUMBER_FONT, 0, &face)) {
        FT_Done_FreeType(lib);
        error = std::string("cannot open the number font ") + NUMBER_FONT + " (fonts-noto-core)";
        return false;
    }
    // After the face is open, a failure only clears ok, so control still reaches the release of
    // the face and library below.
    bool ok = true;
    const int size = ATLAS_GRID * ATLAS_CELL;
    out.create(size, size, {0, 0, 0, 255});
    for (int id = 0; id < ATLAS_GRID * ATLAS_GRID && ok; ++id) {
        Glyphs number;
        if (id > 0) ok = render_number(face, id, number, error);
        if (!ok) break;
        const Rgb8 own = color_blind ? pool_ball_rgb_cb(id) : pool_ball_rgb(id);
        const int x0 = (id % ATLAS_GRID) * ATLAS_CELL, y0 = (id / ATLAS_GRID) * ATLAS_CELL;
        const double span = 1.0 - 2.0 * ATLAS_INSET;
        for (int y = 0; y < ATLAS_CELL; ++y)
            for (int x = 0; x < ATLAS_CELL; ++x) {
                // Texels of the inset margin repeat the nearest edge of the picture.
                const double u = std::clamp(((x + 0.5) / ATLAS_CELL - ATLAS_INSET) / span, 0.0, 1.0);
                // The half samples the middle of the texel: texel 0 comes out negative and clamps
                // to 0, and texel 2 is the first one inside the picture.
                const double v = std::clamp(((y + 0.5) / ATLAS_CELL - ATLAS_INSET) / span, 0.0, 1.0);
                // u = 0 faces +x and v = 0 is the +z pole. One number disc is therefore split by
                // the seam at u = 0 and 1, and the other is centred on u = 0.5, v = 0.5.
                const double theta = 2.0 * PI * u, phi = PI * v;
                const Rgb8 c = shade(id, own, number, std::sin(phi) * std::cos(theta), std::sin(phi) * std::sin(theta),
                                     std::cos(phi));
                out.set_pixel(x0 + x, y0 + y, {c[0], c[1], c[2], 255});
            }
    }
    // Closing the library frees its faces too, so the face has to go first.
    FT_Done_Face(face);
    FT_Done_FreeType(lib);
    return ok;
}

bool write_ball_atlases(const std::string& res_root, std::string& error) {
    const auto dir = std::filesystem::path(res_root) / ATLAS_DIR;
    if (!make_folder(dir.string(), error)) return false;
    // The normal atlas is written first and stays on disk if the colour-blind one fails.
    for (bool cb : {false, true}) {
        Image img;
        if (!make_ball_atlas(cb, img, error)) return false;
        const std::string path = (dir / (cb ? ATLAS_CB_FILE : ATLAS_FILE)).string();
        std::string e;
        if (!image_io::save_png(path, img, &e)) {
            error = e;
            return false;
        }
    }
    return true;
}

}  // namespace velk::assetgen
