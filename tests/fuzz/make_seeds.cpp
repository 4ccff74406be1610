// Writes the generated seeds of the fuzz targets: a settings file written by
// the settings store, small pictures in PNG and EXR, and a text glTF model with
// an embedded buffer and picture.
//   fuzz_make_seeds <seed root>
#include <stb_image_write.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/core/error_log.h"
#include "engine/core/paths.h"
#include "engine/render/image.h"
#include "game/app_settings.h"

namespace fs = std::filesystem;
using namespace velk;

namespace {

bool write_text(const fs::path& p, const std::string& text) {
    std::ofstream out(p, std::ios::binary);
    out << text;
    return bool(out);
}

// Packs three bytes into 24 bits and cuts them into four 6-bit digits. Bytes missing at the end
// count as zero and their digits become '='. The single byte 0xFF gives v = 0xFF0000, digits 63
// and 48, and so "/w==".
std::string base64(const std::vector<unsigned char>& bytes) {
    static const char* abc = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        unsigned v = unsigned(bytes[i]) << 16;
        if (i + 1 < bytes.size()) v |= unsigned(bytes[i + 1]) << 8;
        if (i + 2 < bytes.size()) v |= bytes[i + 2];
        out += abc[(v >> 18) & 63];
        out += abc[(v >> 12) & 63];
        out += i + 1 < bytes.size() ? abc[(v >> 6) & 63] : '=';
        out += i + 2 < bytes.size() ? abc[v & 63] : '=';
    }
    return out;
}

// Write callback for stb, which may hand over a picture in several pieces, so each call appends.
// The context must be the vector given to stbi_write_png_to_func.
void to_memory(void* context, void* data, int size) {
    auto* out = static_cast<std::vector<unsigned char>*>(context);
    const auto* p = static_cast<const unsigned char*>(data);
    out->insert(out->end(), p, p + size);
}

// The folder and the path are set before the store is touched, so that it writes into the seed
// folder. The set_value results are not looked at; success is judged by settings.cfg being there
// afterwards.
bool settings(const fs::path& dir) {
    Paths::set_user_data_dir(dir.string());
    AppSettings::set_path((dir / "settings.cfg").string());
    AppSettings::reset_defaults();
    AppSettings::set_value(AppSettings::LANGUAGE, AppSettings::Value(std::string("pt_BR")), false);
    AppSettings::set_value(AppSettings::MUSIC, AppSettings::Value(35.5), false);
    // std::int64_t names the integer type of the value exactly; with the string and the real
    // above, three value types are stored.
    AppSettings::set_value(AppSettings::QUALITY, AppSettings::Value(std::int64_t{2}), false);
    return fs::exists(dir / "settings.cfg") &&
           write_text(dir / "locale.cfg", "[ui]\nlanguage=\"de\"\n") &&
           write_text(dir / "audio_settings.cfg", "[audio]\nsfx_volume=250\n");
}

// After the first failed write the && skips the remaining writes, and the function returns false.
bool pictures(const fs::path& png_dir, const fs::path& exr_dir) {
    bool ok = true;
    for (int comps : {1, 3, 4}) {
        const int w = 7, h = 5;
        std::vector<unsigned char> pixels(std::size_t(w * h * comps));
        // The cast keeps the low eight bits, so the values run through the byte range: i = 7 gives
        // 259, stored as 3.
        for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<unsigned char>(i * 37);
        const fs::path p = png_dir / ("picture_" + std::to_string(comps) + ".png");
        // Rows are packed without padding, so the stride is w * comps, 21 bytes for three
        // components. stb returns 0 on failure.
        ok = ok && stbi_write_png(p.c_str(), w, h, comps, pixels.data(), w * comps) != 0;
    }
    FloatImage f;
    f.width = 8;
    f.height = 4;
    f.pixels.resize(8 * 4 * 4);
    // The 128 floats run from -3.0 to 28.75 in steps of 0.25, so the picture has values below 0
    // and above 1, which a PNG could not hold.
    for (std::size_t i = 0; i < f.pixels.size(); ++i) f.pixels[i] = float(i) * 0.25f - 3.0f;
    std::string error;
    ok = ok && image_io::save_exr((exr_dir / "panorama.exr").string(), f, &error);
    if (!error.empty()) std::fprintf(stderr, "fuzz seeds: %s\n", error.c_str());
    return ok;
}

// One triangle with normals, texture coordinates, indices, a material with a
// picture, under a small node tree.
bool text_model(const fs::path& dir) {
    // The order of the put calls fixes the byte offsets written in bufferViews below: positions at
    // 0, normals at 36, texture coordinates at 72, indices at 96. Changing an array or the order
    // means changing those numbers too.
    std::vector<unsigned char> buffer;
    auto put = [&](const void* p, std::size_t n) {
        const auto* b = static_cast<const unsigned char*>(p);
        buffer.insert(buffer.end(), b, b + n);
    };
    const float positions[] = {0, 0, 0, 1, 0, 0, 0, 1, 0};
    const float normals[] = {0, 0, 1, 0, 0, 1, 0, 0, 1};
    const float uvs[] = {0, 0, 1, 0, 0, 1};
    // The triangle uses three indices (count 3, 6 bytes); the fourth only fills the buffer up to
    // 104 bytes, a multiple of four.
    const std::uint16_t indices[] = {0, 1, 2, 0};
    put(positions, sizeof positions);
    put(normals, sizeof normals);
    put(uvs, sizeof uvs);
    put(indices, sizeof indices);
    std::vector<unsigned char> png;
    const unsigned char texels[] = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 128};
    stbi_write_png_to_func(&to_memory, &png, 2, 2, 4, texels, 8);
    // The buffer length and both data URIs are computed from the bytes above, but the counts, view
    // lengths and the min and max of the positions are plain text and must be kept in step by
    // hand.
    const std::string json = R"({
  "asset": {"version": "2.0"},
  "scene": 0,
  "scenes": [{"nodes": [0]}],
  "nodes": [{"name": "Root", "children": [1], "translation": [0, 1, 0]},
            {"name": "Triangle", "mesh": 0, "rotation": [0, 0, 0, 1], "scale": [2, 2, 2]}],
  "meshes": [{"name": "Tri", "primitives": [{"attributes": {"POSITION": 0, "NORMAL": 1, "TEXCOORD_0": 2},
                                            "indices": 3, "material": 0}]}],
  "materials": [{"name": "Cloth", "pbrMetallicRoughness": {"baseColorFactor": [0.1, 0.5, 0.2, 1],
                 "baseColorTexture": {"index": 0}, "metallicFactor": 0, "roughnessFactor": 0.9},
                 "extensions": {"KHR_materials_clearcoat": {"clearcoatFactor": 1}}}],
  "textures": [{"source": 0}],
  "images": [{"name": "check", "uri": "data:image/png;base64,)" + base64(png) + R"("}],
  "accessors": [
    {"bufferView": 0, "componentType": 5126, "count": 3, "type": "VEC3", "min": [0, 0, 0], "max": [1, 1, 0]},
    {"bufferView": 1, "componentType": 5126, "count": 3, "type": "VEC3"},
    {"bufferView": 2, "componentType": 5126, "count": 3, "type": "VEC2"},
    {"bufferView": 3, "componentType": 5123, "count": 3, "type": "SCALAR"}],
  "bufferViews": [
    {"buffer": 0, "byteOffset": 0, "byteLength": 36},
    {"buffer": 0, "byteOffset": 36, "byteLength": 36},
    {"buffer": 0, "byteOffset": 72, "byteLength": 24},
    {"buffer": 0, "byteOffset": 96, "byteLength": 6}],
  "buffers": [{"byteLength": )" + std::to_string(buffer.size()) +
                             R"(, "uri": "data:application/octet-stream;base64,)" + base64(buffer) + R"("}]
}
)";
    return write_text(dir / "triangle.gltf", json);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: fuzz_make_seeds <seed root>\n");
        return 2;
    }
    ErrorLog::set_echo(false);
    const fs::path root = argv[1];
    // The folders come first because opening a file for writing does not create its parent folder.
    for (const char* d : {"settings", "png", "exr", "gltf"}) fs::create_directories(root / d);
    // The first group that fails stops the rest. The exit code is then 1, while a wrong argument
    // count gives 2.
    const bool ok = settings(root / "settings") && pictures(root / "png", root / "exr") && text_model(root / "gltf");
    if (!ok) std::fprintf(stderr, "fuzz seeds: could not write the seeds under %s\n", root.c_str());
    return ok ? 0 : 1;
}
