#pragma once
// One font file, loaded once: a FreeType face for rasterising and a HarfBuzz
// font for shaping over the same bytes. A face with a weight axis ("wght") is
// set to the asked weight; a static face is used as it is.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

struct FT_FaceRec_;
struct hb_font_t;
struct hb_blob_t;

namespace velk {

struct FreeTypeLibrary;

class FontFace {
public:
    // Loads a face; nullptr with the reason in `error` when it fails.
    // weight > 0 sets the weight axis when the face has one.
    static std::shared_ptr<FontFace> load(const std::filesystem::path& path, double weight = 0.0,
                                          std::string* error = nullptr);
    // The process's copy of a face: loaded on the first ask for this file and
    // weight. A face that fails to load writes one log line and stays absent.
    static std::shared_ptr<FontFace> shared(const std::filesystem::path& path, double weight = 0.0);
    // The platform's default face (DejaVu Sans), the last of every chain.
    static std::filesystem::path platform_default_path();

    ~FontFace();
    FontFace(const FontFace&) = delete;
    FontFace& operator=(const FontFace&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::string name() const { return path_.filename().string(); }
    // Whether the character map has the character.
    bool has_char(char32_t cp) const;
    std::uint32_t glyph_index(char32_t cp) const;
    int units_per_em() const { return upem_; }
    // Typographic extents per em (ascent and descent both positive).
    double ascent_em() const { return ascent_em_; }
    double descent_em() const { return descent_em_; }
    double line_gap_em() const { return line_gap_em_; }
    // The weight axis value in use; 0 for a face without the axis.
    double weight() const { return weight_; }
    bool has_weight_axis() const { return has_wght_; }

    // For the shaper and the rasteriser. HarfBuzz's scale is units_per_em.
    hb_font_t* hb_font() const { return hb_font_; }
    FT_FaceRec_* ft_face() const { return ft_face_; }

private:
    FontFace() = default;
    std::filesystem::path path_;
    std::shared_ptr<FreeTypeLibrary> library_;
    hb_blob_t* blob_ = nullptr;
    hb_font_t* hb_font_ = nullptr;
    FT_FaceRec_* ft_face_ = nullptr;
    int upem_ = 1000;
    double ascent_em_ = 0.8, descent_em_ = 0.2, line_gap_em_ = 0.0;
    double weight_ = 0.0;
    bool has_wght_ = false;
};

}  // namespace velk
