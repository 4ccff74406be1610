/*
 * Opens a scalable font file as a FreeType face and a HarfBuzz font that read the same memory
 * blob, and looks up characters in it. load() builds the object in steps and returns null when one
 * fails, leaving the destructor to free what was made. shared() puts a locked cache, keyed by path
 * and weight, in front of load().
 */
#include "engine/text/font_face.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_MULTIPLE_MASTERS_H
#include <hb-ot.h>
#include <hb.h>

#include <algorithm>
#include <map>
#include <mutex>
#include <utility>
#include <vector>

#include "engine/core/error_log.h"

namespace velk {

struct FreeTypeLibrary {
    FT_Library lib = nullptr;
    FreeTypeLibrary() {
        if (FT_Init_FreeType(&lib) != 0) lib = nullptr;
    }
    ~FreeTypeLibrary() {
        if (lib) FT_Done_FreeType(lib);
    }
    // Faces keep the library alive, so a face freed at exit still has it.
    static std::shared_ptr<FreeTypeLibrary> get() {
        static std::mutex m;
        static std::weak_ptr<FreeTypeLibrary> weak;
        std::lock_guard lock(m);
        // The weak pointer does not hold the library open: it closes with its last user, and a
        // later call starts a new one.
        auto lib = weak.lock();
        if (!lib) {
            lib = std::make_shared<FreeTypeLibrary>();
            weak = lib;
        }
        return lib;
    }
};

namespace {
constexpr hb_tag_t WGHT = HB_TAG('w', 'g', 'h', 't');
}

std::shared_ptr<FontFace> FontFace::load(const std::filesystem::path& path, double weight, std::string* error) {
    auto fail = [&](const std::string& why) -> std::shared_ptr<FontFace> {
        if (error) *error = why;
        return nullptr;
    };
    std::shared_ptr<FontFace> face(new FontFace());
    face->path_ = path;
    face->library_ = FreeTypeLibrary::get();
    if (!face->library_->lib) return fail("FreeType did not start");
    face->blob_ = hb_blob_create_from_file_or_fail(path.c_str());
    if (!face->blob_) return fail("cannot read the file");
    unsigned length = 0;
    const char* data = hb_blob_get_data(face->blob_, &length);
    FT_Face ft = nullptr;
    // FreeType does not copy the bytes, so the blob must outlive the face made from it.
    if (length == 0 ||
        FT_New_Memory_Face(face->library_->lib, reinterpret_cast<const FT_Byte*>(data),
                           static_cast<FT_Long>(length), 0, &ft) != 0) {
        return fail("not a font FreeType can read");
    }
    // Stored before the next check, so a failure from here on frees it through the destructor.
    face->ft_face_ = ft;
    if (!FT_IS_SCALABLE(ft)) return fail("not a scalable font");
    hb_face_t* hb_face = hb_face_create(face->blob_, 0);
    face->hb_font_ = hb_font_create(hb_face);
    // The font keeps its own reference to the face, so this one can go.
    hb_face_destroy(hb_face);
    face->upem_ = static_cast<int>(hb_face_get_upem(hb_font_get_face(face->hb_font_)));
    if (face->upem_ <= 0) return fail("no units per em");

    if (weight > 0.0 && FT_HAS_MULTIPLE_MASTERS(ft)) {
        FT_MM_Var* mm = nullptr;
        if (FT_Get_MM_Var(ft, &mm) == 0 && mm) {
            // FreeType takes a coordinate for each axis, so the others get their defaults. Values
            // are 16.16 fixed point: on an axis from 100 to 900, a weight of 950 becomes 900 and
            // is stored as 58982400.
            std::vector<FT_Fixed> coords(mm->num_axis);
            for (FT_UInt i = 0; i < mm->num_axis; ++i) {
                coords[i] = mm->axis[i].def;
                if (mm->axis[i].tag == WGHT) {
                    const double w = std::clamp(weight, mm->axis[i].minimum / 65536.0, mm->axis[i].maximum / 65536.0);
                    coords[i] = static_cast<FT_Fixed>(w * 65536.0);
                    face->has_wght_ = true;
                    face->weight_ = w;
                }
            }
            if (face->has_wght_) FT_Set_Var_Design_Coordinates(ft, mm->num_axis, coords.data());
            FT_Done_MM_Var(face->library_->lib, mm);
        }
        if (face->has_wght_) {
            // HarfBuzz must get the same weight as FreeType, or its advances would not match the
            // outlines.
            hb_variation_t v{WGHT, static_cast<float>(face->weight_)};
            hb_font_set_variations(face->hb_font_, &v, 1);
        }
    }
    // With this scale HarfBuzz reports font units, which Font::shape_uncached() relies on when it
    // divides by the units per em.
    hb_font_set_scale(face->hb_font_, face->upem_, face->upem_);

    hb_font_extents_t ext{};
    hb_font_get_h_extents(face->hb_font_, &ext);
    const double upem = face->upem_;
    face->ascent_em_ = ext.ascender / upem;
    // The descender normally lies below the baseline as a negative number; -512 of 2048 is kept as
    // 0.25.
    face->descent_em_ = -ext.descender / upem;
    face->line_gap_em_ = ext.line_gap / upem;
    return face;
}

std::shared_ptr<FontFace> FontFace::shared(const std::filesystem::path& path, double weight) {
    static std::mutex m;
    static std::map<std::pair<std::string, double>, std::shared_ptr<FontFace>> faces;
    std::lock_guard lock(m);
    const auto key = std::make_pair(path.string(), weight);
    auto it = faces.find(key);
    if (it != faces.end()) return it->second;
    std::string error;
    auto face = load(path, weight, &error);
    if (!face) ErrorLog::error("Font " + path.string() + " failed to load: " + error);
    // A failed load is stored as null too, so the same path and weight are tried and logged once.
    faces.emplace(key, face);
    return face;
}

std::filesystem::path FontFace::platform_default_path() { return VELK_PLATFORM_FONT; }

FontFace::~FontFace() {
    // Font and face go before the blob they read from. The library_ member is released after this
    // body, so FreeType is still open here.
    if (hb_font_) hb_font_destroy(hb_font_);
    if (ft_face_) FT_Done_Face(ft_face_);
    if (blob_) hb_blob_destroy(blob_);
}

bool FontFace::has_char(char32_t cp) const { return glyph_index(cp) != 0; }

std::uint32_t FontFace::glyph_index(char32_t cp) const {
    hb_codepoint_t g = 0;
    // Glyph 0 is the missing glyph in a font, so 0 can stand for "not there".
    return hb_font_get_nominal_glyph(hb_font_, cp, &g) ? g : 0;
}

}  // namespace velk
