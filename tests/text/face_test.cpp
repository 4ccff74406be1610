// Font faces: a weight axis is set to the asked weight. No shipped face has
// one, so the test makes a variable copy of the main face: its tables plus a
// weight axis ("fvar") and empty glyph variations ("gvar").
#include <gtest/gtest.h>
#include <unistd.h>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_MULTIPLE_MASTERS_H
#include <hb-ot.h>
#include <hb.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/text/font_face.h"
#include "text/text_fonts.h"

namespace velk {
namespace {

void put16(std::vector<char>& b, unsigned v) {
    b.push_back(static_cast<char>(v >> 8));
    b.push_back(static_cast<char>(v));
}
void put32(std::vector<char>& b, std::uint32_t v) {
    put16(b, v >> 16);
    put16(b, v & 0xFFFF);
}

hb_blob_t* blob_of(const std::vector<char>& bytes) {
    return hb_blob_create(bytes.data(), static_cast<unsigned>(bytes.size()), HB_MEMORY_MODE_DUPLICATE, nullptr,
                          nullptr);
}

// Writes the copy with a weight axis from 100 to 900 (default 400); returns its path.
std::filesystem::path write_variable_copy(const std::string& source) {
    hb_blob_t* src_blob = hb_blob_create_from_file_or_fail(source.c_str());
    EXPECT_NE(src_blob, nullptr);
    hb_face_t* src = hb_face_create(src_blob, 0);
    hb_face_t* out = hb_face_builder_create();
    hb_tag_t tags[64];
    unsigned count = 64;
    hb_face_get_table_tags(src, 0, &count, tags);
    for (unsigned i = 0; i < count; ++i) {
        hb_blob_t* t = hb_face_reference_table(src, tags[i]);
        hb_face_builder_add_table(out, tags[i], t);
        hb_blob_destroy(t);
    }
    std::vector<char> fvar;
    put16(fvar, 1), put16(fvar, 0);                  // version 1.0
    put16(fvar, 16), put16(fvar, 2);                 // axes at 16, reserved
    put16(fvar, 1), put16(fvar, 20);                 // one axis of 20 bytes
    put16(fvar, 0), put16(fvar, 8);                  // no named instances
    put32(fvar, HB_TAG('w', 'g', 'h', 't'));
    put32(fvar, 100u << 16), put32(fvar, 400u << 16), put32(fvar, 900u << 16);
    put16(fvar, 0), put16(fvar, 256);                // flags, name id
    const unsigned glyphs = hb_face_get_glyph_count(src);
    std::vector<char> gvar;
    put16(gvar, 1), put16(gvar, 0);                  // version 1.0
    put16(gvar, 1), put16(gvar, 0), put32(gvar, 0);  // one axis, no shared tuples
    put16(gvar, glyphs), put16(gvar, 0);             // short offsets
    put32(gvar, 20 + (glyphs + 1) * 2);
    for (unsigned i = 0; i <= glyphs; ++i) put16(gvar, 0);  // no glyph has variations
    hb_blob_t* f = blob_of(fvar);
    hb_blob_t* g = blob_of(gvar);
    hb_face_builder_add_table(out, HB_TAG('f', 'v', 'a', 'r'), f);
    hb_face_builder_add_table(out, HB_TAG('g', 'v', 'a', 'r'), g);
    hb_blob_t* bytes = hb_face_reference_blob(out);
    unsigned length = 0;
    const char* data = hb_blob_get_data(bytes, &length);
    const auto path = std::filesystem::temp_directory_path() / ("velk_var_" + std::to_string(::getpid()) + ".ttf");
    std::ofstream(path, std::ios::binary).write(data, length);
    for (hb_blob_t* b : {f, g, bytes, src_blob}) hb_blob_destroy(b);
    hb_face_destroy(out);
    hb_face_destroy(src);
    return path;
}

TEST(FontFace, AWeightAxisIsSetToTheAskedWeight) {
    const auto path = write_variable_copy(test::font_path("LilitaOne-Regular.ttf"));
    struct Case {
        double asked;
        bool set;
        double weight;  // the axis value in use
    };
    for (const Case& c : {Case{700.0, true, 700.0}, Case{1200.0, true, 900.0}, Case{0.0, false, 400.0}}) {
        std::string error;
        const auto face = FontFace::load(path, c.asked, &error);
        ASSERT_TRUE(face) << error;
        EXPECT_EQ(face->has_weight_axis(), c.set) << c.asked;
        EXPECT_DOUBLE_EQ(face->weight(), c.set ? c.weight : 0.0) << c.asked;
        // Both the rasteriser and the shaper use the weight.
        FT_Fixed coord = 0;
        ASSERT_EQ(FT_Get_Var_Design_Coordinates(face->ft_face(), 1, &coord), 0);
        EXPECT_DOUBLE_EQ(coord / 65536.0, c.weight) << c.asked;
        unsigned n = 0;
        const float* hb_coords = hb_font_get_var_coords_design(face->hb_font(), &n);
        if (c.set) {
            ASSERT_EQ(n, 1u);
            EXPECT_FLOAT_EQ(hb_coords[0], static_cast<float>(c.weight));
        }
        EXPECT_TRUE(face->has_char(U'A'));
    }
    // A static face keeps its own outlines whatever weight is asked.
    const auto fixed = FontFace::load(test::font_path("Baloo2.ttf"), 700.0);
    ASSERT_TRUE(fixed);
    EXPECT_FALSE(fixed->has_weight_axis());
    EXPECT_DOUBLE_EQ(fixed->weight(), 0.0);
    std::filesystem::remove(path);
}

}  // namespace
}  // namespace velk
