/*
 * Turns a glTF model, text or binary, into ModelData. The file is read whole under a size limit,
 * and its JSON part is checked for length and nesting before tinygltf parses it from memory.
 * Images, materials, meshes and nodes are then converted in that order, since materials point to
 * images, surfaces to materials and nodes to meshes. Each output list keeps one entry per source
 * entry, so the file's indices stay usable after a range check. Geometry comes out of the raw
 * buffers through bounds-checked accessor readers, and the finished node tree is checked last.
 */
#include "engine/render/gltf_loader.h"

#include <cmath>
#include <cstring>
#include <filesystem>
#include <cstdint>
#include <fstream>
#include <glm/gtc/type_ptr.hpp>
#define GLM_ENABLE_EXPERIMENTAL
#include <tiny_gltf.h>

#include <glm/gtx/matrix_decompose.hpp>

namespace velk::gltf_loader {

namespace {

// Declared early because load() calls it ahead of its definition; the second unnamed namespace
// below is the same one reopened.
bool load_checked(const std::string& path, ModelData& out, std::string* error);

// Inverse of the shaders' to_linear(), a plain 2.2 power, so a linear factor from the file
// survives the round trip: 0.5 is stored as about 0.73 and shaded as 0.5 again. Negative input
// becomes 0, since a fractional power of it would be NaN; values above 1 are kept.
float linear_to_srgb(float c) { return std::pow(std::max(c, 0.0f), 1.0f / 2.2f); }

// Whether `count` elements of `element` bytes, `stride` apart from `offset`, lie
// inside a buffer of `size` bytes; the sums are checked, so a count or offset
// claimed by a damaged file cannot wrap round.
bool span_fits(std::size_t offset, std::size_t stride, std::size_t count, std::size_t element, std::size_t size) {
    // An empty span fits whatever its offset, as nothing will be read.
    if (count == 0) return true;
    // The offset is compared first, so size - offset cannot wrap below zero.
    if (offset > size || element > size - offset) return false;
    // With size 100, offset 4, element 12 and stride 16, room is 84 and allows 5 further steps, so
    // 6 elements fit: the last covers bytes 84 to 95.
    const std::size_t room = size - offset - element;  // for the steps after the first element
    return stride == 0 || count - 1 <= room / stride;
}

// The first byte of an accessor inside its buffer, or false when the offsets wrap.
bool accessor_base(const tinygltf::Accessor& acc, const tinygltf::BufferView& view, std::size_t& base) {
    // Comparing against the remaining headroom keeps the test itself from overflowing.
    if (acc.byteOffset > SIZE_MAX - view.byteOffset) return false;
    base = view.byteOffset + acc.byteOffset;
    return true;
}

// Reads an accessor into floats, `comps` per element, normalising integer data.
bool read_floats(const tinygltf::Model& m, int accessor_index, int comps, std::vector<float>& out) {
    // An absent attribute arrives as -1 and is refused here, which lets callers treat optional
    // data as simply not read.
    if (accessor_index < 0 || accessor_index >= int(m.accessors.size())) return false;
    const auto& acc = m.accessors[std::size_t(accessor_index)];
    int n = tinygltf::GetNumComponentsInType(std::uint32_t(acc.type));
    if (n <= 0 || acc.bufferView < 0 || acc.bufferView >= int(m.bufferViews.size())) return false;
    const auto& view = m.bufferViews[std::size_t(acc.bufferView)];
    if (view.buffer < 0 || view.buffer >= int(m.buffers.size())) return false;
    const auto& buf = m.buffers[std::size_t(view.buffer)];
    int csize = tinygltf::GetComponentSizeInBytes(std::uint32_t(acc.componentType));
    if (csize <= 0) return false;
    // A byteStride of 0 means tightly packed, for example 12 bytes for three floats.
    std::size_t stride = view.byteStride ? view.byteStride : std::size_t(csize * n);
    std::size_t base = 0;
    if (!accessor_base(acc, view, base) || !span_fits(base, stride, acc.count, std::size_t(csize * n), buf.data.size()))
        return false;
    // Components the file does not have keep this fill, so an RGB vertex colour read with comps 4
    // gets alpha 1. span_fits has already tied count to the buffer's size, so a false count cannot
    // ask for an enormous allocation.
    out.assign(acc.count * std::size_t(comps), comps == 4 ? 1.0f : 0.0f);
    for (std::size_t i = 0; i < acc.count; ++i) {
        const unsigned char* p = buf.data.data() + base + stride * i;
        // Surplus source components are skipped and missing ones keep the fill value.
        for (int c = 0; c < std::min(n, comps); ++c) {
            const unsigned char* q = p + c * csize;
            float v = 0.0f;
            switch (acc.componentType) {
                case TINYGLTF_COMPONENT_TYPE_FLOAT:
                    // Copied rather than cast, because offsets and strides from the file need not
                    // be aligned for a float.
                    std::memcpy(&v, q, 4);
                    break;
                case TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE:
                    // Vertex colours are the only four-component read and are scaled to 0..1 even
                    // without the normalized flag; other data is scaled only when flagged.
                    v = float(*q) / (acc.normalized || comps == 4 ? 255.0f : 1.0f);
                    break;
                case TINYGLTF_COMPONENT_TYPE_BYTE:
                    v = float(*reinterpret_cast<const std::int8_t*>(q));
                    // -128 / 127 falls just below -1, hence the clamp.
                    if (acc.normalized) v = std::max(v / 127.0f, -1.0f);
                    break;
                case TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT: {
                    std::uint16_t s;
                    std::memcpy(&s, q, 2);
                    v = float(s) / (acc.normalized || comps == 4 ? 65535.0f : 1.0f);
                    break;
                }
                case TINYGLTF_COMPONENT_TYPE_SHORT: {
                    std::int16_t s;
                    std::memcpy(&s, q, 2);
                    v = float(s);
                    if (acc.normalized) v = std::max(v / 32767.0f, -1.0f);
                    break;
                }
                case TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT: {
                    std::uint32_t s;
                    std::memcpy(&s, q, 4);
                    v = float(s);
                    break;
                }
                default:
                    // Reached for component types with a known size but no conversion here. The
                    // output already holds fill values by then, so it must not be used after a
                    // false return.
                    return false;
            }
            out[i * std::size_t(comps) + std::size_t(c)] = v;
        }
    }
    return true;
}

// Widens 1, 2 or 4 byte indices to 32 bits, choosing the width by component size alone. The values
// are not compared with the vertex count here; load_checked does that once the positions are
// known.
bool read_indices(const tinygltf::Model& m, int accessor_index, std::vector<std::uint32_t>& out) {
    if (accessor_index < 0 || accessor_index >= int(m.accessors.size())) return false;
    const auto& acc = m.accessors[std::size_t(accessor_index)];
    if (acc.bufferView < 0 || acc.bufferView >= int(m.bufferViews.size())) return false;
    const auto& view = m.bufferViews[std::size_t(acc.bufferView)];
    if (view.buffer < 0 || view.buffer >= int(m.buffers.size())) return false;
    const auto& buf = m.buffers[std::size_t(view.buffer)];
    int csize = tinygltf::GetComponentSizeInBytes(std::uint32_t(acc.componentType));
    if (csize != 1 && csize != 2 && csize != 4) return false;
    std::size_t stride = view.byteStride ? view.byteStride : std::size_t(csize);
    std::size_t base = 0;
    if (!accessor_base(acc, view, base) || !span_fits(base, stride, acc.count, std::size_t(csize), buf.data.size()))
        return false;
    out.resize(acc.count);
    for (std::size_t i = 0; i < acc.count; ++i) {
        const unsigned char* p = buf.data.data() + base + stride * i;
        std::uint32_t v = 0;
        if (csize == 1)
            v = *p;
        else if (csize == 2) {
            std::uint16_t s;
            std::memcpy(&s, p, 2);
            v = s;
        } else
            std::memcpy(&v, p, 4);
        out[i] = v;
    }
    return true;
}

// Embedded pictures are decoded by our own reader, which refuses pictures
// larger than it allows, into 8-bit RGBA.
bool load_image(tinygltf::Image* image, const int, std::string* err, std::string*, int, int,
                const unsigned char* bytes, int size, void*) {
    Image picture;
    std::string why;
    if (size <= 0 || !image_io::load_png_memory(bytes, std::size_t(size), picture, &why)) {
        // The text is appended, as err may already hold other messages; load_checked quotes it
        // when the load fails.
        if (err) *err += "image " + image->name + ": " + (why.empty() ? "empty" : why) + "\n";
        return false;
    }
    image->width = picture.width;
    image->height = picture.height;
    // These fields must describe the pixel buffer exactly: load_checked recomputes its size from
    // them, 16 bytes for a 2 by 2 picture, and leaves the texture empty on a mismatch.
    image->component = 4;
    image->bits = 8;
    image->pixel_type = TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE;
    image->image = std::move(picture.pixels);
    return true;
}

// How deep the JSON nests (brackets outside strings), stopping once past `limit`.
int json_depth(const unsigned char* text, std::size_t size, int limit) {
    // For {"a":[1,{"b":"]"}]} the result is 3: the bracket inside the string is not counted.
    int depth = 0, deepest = 0;
    bool in_string = false;
    for (std::size_t i = 0; i < size && deepest <= limit; ++i) {
        const unsigned char c = text[i];
        if (in_string) {
            // Skips the escaped character, so an escaped quote does not end the string.
            if (c == '\\')
                ++i;
            else if (c == '"')
                in_string = false;
        } else if (c == '"') {
            in_string = true;
        } else if (c == '[' || c == '{') {
            deepest = std::max(deepest, ++depth);
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return deepest;
}

// Appends the file to bytes. On failure why is filled in, and the caller relies on that text to
// notice it.
bool read_model_file(const std::string& path, std::vector<unsigned char>& bytes, std::string& why) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        why = "cannot be opened";
        return false;
    }
    // In pieces up to just past the limit, so a huge file costs no more.
    char buffer[1 << 16];
    // The last, short read sets the stream's fail state and ends the loop; gcount() gives the
    // bytes it still delivered.
    while (in) {
        in.read(buffer, sizeof buffer);
        bytes.insert(bytes.end(), buffer, buffer + in.gcount());
        // Tested after each piece, so memory use passes the limit by at most one buffer of 64 KiB.
        if (bytes.size() > MAX_FILE_BYTES) {
            why = "is larger than " + std::to_string(MAX_FILE_BYTES) + " bytes";
            return false;
        }
    }
    // Reaching the end sets eof and fail but not bad, so only a real read error is reported.
    if (in.bad()) {
        why = "cannot be read";
        return false;
    }
    return true;
}

// The JSON part of a model: the whole of a .gltf, the first chunk of a .glb.
bool check_json_part(const std::vector<unsigned char>& bytes, bool binary, std::string& why) {
    std::size_t offset = 0, length = bytes.size();
    if (binary) {
        if (bytes.size() < 20) return true;  // tinygltf says what is wrong
        std::uint32_t chunk = 0;
        // A .glb has a 12-byte header, then the first chunk's length and type at 4 bytes each,
        // which puts the JSON at byte 20.
        std::memcpy(&chunk, bytes.data() + 12, 4);
        offset = 20;
        // The length is the file's own claim, so it is cut to the bytes present and the scan
        // cannot run past the end.
        length = std::min<std::size_t>(chunk, bytes.size() - offset);
    }
    if (length > MAX_JSON_BYTES) {
        why = "its JSON is larger than " + std::to_string(MAX_JSON_BYTES) + " bytes";
        return false;
    }
    // Has to come before parsing: nesting deep enough to exhaust the stack of recursive code would
    // not raise an exception that load() could catch.
    if (json_depth(bytes.data() + offset, length, MAX_JSON_DEPTH) > MAX_JSON_DEPTH) {
        why = "its JSON nests deeper than " + std::to_string(MAX_JSON_DEPTH) + " levels";
        return false;
    }
    return true;
}

// Every node has at most one parent and the hierarchy from the roots is no
// deeper than MAX_DEPTH: a broken file can neither loop nor make the scene
// layer build one node many times over.
bool check_hierarchy(const ModelData& data, std::string& why) {
    // Indexes by child without a range check, relying on load_checked having dropped children
    // outside the node list.
    std::vector<int> parent(data.nodes.size(), -1);
    for (std::size_t i = 0; i < data.nodes.size(); ++i)
        for (int c : data.nodes[i].children) {
            // Also catches a node listed as its own child, and one listed twice by the same
            // parent.
            if (parent[std::size_t(c)] != -1 || c == int(i)) {
                why = "node " + std::to_string(c) + " has more than one parent";
                return false;
            }
            parent[std::size_t(c)] = int(i);
        }
    // With one parent each, a node on a cycle never reaches a node without a parent.
    std::vector<int> depth(data.nodes.size(), -1);
    // Climbs from each node to the first ancestor whose depth is known, then fills in the chain,
    // so each depth is set only once.
    for (std::size_t i = 0; i < data.nodes.size(); ++i) {
        std::vector<int> chain;
        int at = int(i);
        // The length bound ends the climb on a cycle: with two nodes pointing at each other, the
        // chain reaches 3 entries, more than the nodes there are.
        while (at != -1 && depth[std::size_t(at)] == -1 && chain.size() <= data.nodes.size()) {
            chain.push_back(at);
            at = parent[std::size_t(at)];
        }
        if (chain.size() > data.nodes.size()) {
            why = "node hierarchy has a cycle";
            return false;
        }
        // Starts at -1 above a root, so the root gets depth 0. The chain runs from child to
        // ancestor and is walked backwards: below an ancestor of depth 2, its entries get 3, 4 and
        // so on, leaving the deepest in d.
        int d = at == -1 ? -1 : depth[std::size_t(at)];
        for (auto it = chain.rbegin(); it != chain.rend(); ++it) depth[std::size_t(*it)] = ++d;
        if (d > MAX_DEPTH) {
            why = "node hierarchy is deeper than " + std::to_string(MAX_DEPTH) + " levels";
            return false;
        }
    }
    return true;
}

// Reads an optional extension field; a missing key, a value that is not a number or a non-object
// gives the fallback.
double number(const tinygltf::Value& obj, const char* key, double fallback) {
    if (!obj.IsObject() || !obj.Has(key)) return fallback;
    const auto& v = obj.Get(key);
    return v.IsNumber() ? v.GetNumberAsDouble() : fallback;
}

}  // namespace

// The model is built in locals and moved to out as the last step, so false or an exception leaves
// the caller's ModelData as it was. error may be null.
bool load(const std::string& path, ModelData& out, std::string* error) {
    try {
        return load_checked(path, out, error);
    } catch (const std::exception& e) {
        // tinygltf can throw on some damaged files (a zero-length binary buffer, say).
        if (error) *error = "cannot load model " + path + ": " + e.what();
        return false;
    }
}

namespace {

bool load_checked(const std::string& path, ModelData& out, std::string* error) {
    if (!std::filesystem::exists(path)) {
        if (error) *error = "no such model: " + path;
        return false;
    }
    std::vector<unsigned char> bytes;
    std::string why;
    // A binary model starts with its magic, whatever the file is called.
    const bool binary = [&] {
        if (!read_model_file(path, bytes, why)) return false;
        return bytes.size() >= 4 && std::memcmp(bytes.data(), "glTF", 4) == 0;
    }();
    // A non-empty why means the read inside the lambda failed; testing it first keeps
    // check_json_part away from partial data.
    if (!why.empty() || !check_json_part(bytes, binary, why)) {
        if (error) *error = "cannot load model " + path + ": the file " + why;
        return false;
    }
    tinygltf::TinyGLTF loader;
    // Must be set before loading, as tinygltf decodes pictures during the parse.
    loader.SetImageLoader(&load_image, nullptr);
    tinygltf::Model m;
    std::string err, warn;
    // Loading from memory gives tinygltf no path, so it needs the directory to find external
    // buffers and images.
    const std::string dir = std::filesystem::path(path).parent_path().string();
    bool ok = binary ? loader.LoadBinaryFromMemory(&m, &err, &warn, bytes.data(), unsigned(bytes.size()), dir)
                     : loader.LoadASCIIFromString(&m, &err, &warn, reinterpret_cast<const char*>(bytes.data()),
                                                  unsigned(bytes.size()), dir);
    if (!ok) {
        if (error) *error = "cannot load model " + path + ": " + err;
        return false;
    }
    ModelData data;
    data.path = path;
    std::filesystem::path fp(path);
    std::string stem = fp.stem().string();

    // An unusable picture still adds a texture, with an empty Image, because texture_of looks
    // textures up by image index.
    for (std::size_t i = 0; i < m.images.size(); ++i) {
        const auto& img = m.images[i];
        Image im;
        const std::size_t bytes_per_channel = img.bits == 16 ? 2 : 1;
        // The exact size match is what keeps the copy loop below inside img.image.
        if (img.width > 0 && img.height > 0 && img.component >= 1 && img.component <= 4 &&
            (img.bits == 8 || img.bits == 16) &&
            img.image.size() == std::size_t(img.width) * std::size_t(img.height) * std::size_t(img.component) *
                                    bytes_per_channel) {
            im.width = img.width;
            im.height = img.height;
            int comp = img.component;
            std::size_t count = std::size_t(img.width) * std::size_t(img.height);
            im.pixels.resize(count * 4);
            bool sixteen = img.bits == 16;
            for (std::size_t p = 0; p < count; ++p)
                for (int c = 0; c < 4; ++c) {
                    // Missing alpha becomes 255 and a single channel is spread over red, green and
                    // blue, so a grey value 90 turns into (90, 90, 90, 255).
                    std::uint8_t v = c == 3 ? 255 : 0;
                    if (c < comp) {
                        std::size_t at = p * std::size_t(comp) + std::size_t(c);
                        // For 16-bit samples the second byte is the high one in little-endian
                        // order: 0x80FF keeps 0x80.
                        v = sixteen ? img.image[at * 2 + 1] : img.image[at];
                    } else if (comp == 1 && c < 3) {
                        v = sixteen ? img.image[p * 2 + 1] : img.image[p];
                    }
                    im.pixels[p * 4 + std::size_t(c)] = v;
                }
        }
        // An external picture keeps its own path. An embedded one gets a name made from the
        // model's: unnamed image 2 of car.glb becomes car_2.png beside it.
        std::string tex_path;
        if (!img.uri.empty() && img.uri.rfind("data:", 0) != 0)
            tex_path = (std::filesystem::path(dir) / img.uri).string();
        else
            tex_path = (std::filesystem::path(dir) /
                        (stem + "_" + (img.name.empty() ? std::to_string(i) : img.name) + ".png"))
                           .string();
        data.textures.push_back(Texture::from_image(std::move(im), tex_path));
    }
    auto texture_of = [&](int texture_index) -> TextureRef {
        // A material names a texture, which in turn names its source image; -1 or a bad index at
        // either step gives no texture.
        if (texture_index < 0 || texture_index >= int(m.textures.size())) return nullptr;
        int src = m.textures[std::size_t(texture_index)].source;
        if (src < 0 || src >= int(data.textures.size())) return nullptr;
        return data.textures[std::size_t(src)];
    };

    for (const auto& gm : m.materials) {
        auto mat = std::make_shared<StandardMaterial>();
        mat->name = gm.name;
        const auto& pbr = gm.pbrMetallicRoughness;
        // The file's factors are linear while the material's colours are gamma encoded; alpha is
        // copied as it is.
        if (pbr.baseColorFactor.size() == 4)
            mat->albedo = {linear_to_srgb(float(pbr.baseColorFactor[0])),
                           linear_to_srgb(float(pbr.baseColorFactor[1])),
                           linear_to_srgb(float(pbr.baseColorFactor[2])), float(pbr.baseColorFactor[3])};
        mat->albedo_texture = texture_of(pbr.baseColorTexture.index);
        mat->metallic = float(pbr.metallicFactor);
        mat->roughness = float(pbr.roughnessFactor);
        // The factor is all zeros when a material does not glow, so emission is enabled only if
        // some channel is above zero.
        if (gm.emissiveFactor.size() == 3 &&
            (gm.emissiveFactor[0] > 0.0 || gm.emissiveFactor[1] > 0.0 || gm.emissiveFactor[2] > 0.0)) {
            mat->emission_enabled = true;
            mat->emission = {linear_to_srgb(float(gm.emissiveFactor[0])),
                             linear_to_srgb(float(gm.emissiveFactor[1])),
                             linear_to_srgb(float(gm.emissiveFactor[2]))};
        }
        // Only BLEND sets this; MASK and OPAQUE both leave it false.
        mat->transparent = gm.alphaMode == "BLEND";
        mat->cull = gm.doubleSided ? CullMode::DISABLED : CullMode::BACK;
        auto ext = gm.extensions.find("KHR_materials_clearcoat");
        if (ext != gm.extensions.end()) {
            mat->clearcoat_enabled = true;
            mat->clearcoat = float(number(ext->second, "clearcoatFactor", 0.0));
            mat->clearcoat_roughness = float(number(ext->second, "clearcoatRoughnessFactor", 0.0));
        }
        // Presence alone decides, since this extension carries no values.
        if (gm.extensions.count("KHR_materials_unlit")) mat->unshaded = true;
        // The shader's base reflectance is 0.16 times specular squared, so factor 1 maps to 0.5
        // and gives 0.04, the usual 4 percent. Without the extension the material keeps its own
        // default.
        ext = gm.extensions.find("KHR_materials_specular");
        if (ext != gm.extensions.end())
            mat->specular = 0.5f * float(number(ext->second, "specularFactor", 1.0));
        data.materials.push_back(mat);
    }

    for (const auto& gmesh : m.meshes) {
        auto mesh = std::make_shared<Mesh>();
        mesh->name = gmesh.name;
        for (const auto& prim : gmesh.primitives) {
            Surface s;
            // Mode -1 is tinygltf's unset value and counts as triangles; points, strips and fans
            // are skipped.
            if (prim.mode == TINYGLTF_MODE_LINE)
                s.primitive = Primitive::LINES;
            else if (prim.mode != TINYGLTF_MODE_TRIANGLES && prim.mode != -1)
                continue;  // strips and fans are not produced by our generators
            auto attr = [&](const char* name) {
                auto it = prim.attributes.find(name);
                return it == prim.attributes.end() ? -1 : it->second;
            };
            std::vector<float> f;
            // Positions are the one required attribute; the others below stay empty when they
            // cannot be read.
            if (!read_floats(m, attr("POSITION"), 3, f)) {
                if (error) *error = "model " + path + ": mesh " + gmesh.name + " has no readable positions";
                return false;
            }
            for (std::size_t i = 0; i + 2 < f.size(); i += 3)
                s.positions.push_back({f[i], f[i + 1], f[i + 2]});
            if (read_floats(m, attr("NORMAL"), 3, f))
                for (std::size_t i = 0; i + 2 < f.size(); i += 3)
                    s.normals.push_back({f[i], f[i + 1], f[i + 2]});
            if (read_floats(m, attr("TEXCOORD_0"), 2, f))
                for (std::size_t i = 0; i + 1 < f.size(); i += 2) s.uvs.push_back({f[i], f[i + 1]});
            if (read_floats(m, attr("TEXCOORD_1"), 2, f))
                for (std::size_t i = 0; i + 1 < f.size(); i += 2) s.uvs2.push_back({f[i], f[i + 1]});
            // Encoded because the standard shader multiplies vertex colours with the albedo before
            // making the product linear.
            if (read_floats(m, attr("COLOR_0"), 4, f))
                for (std::size_t i = 0; i + 3 < f.size(); i += 4)
                    s.colors.push_back(
                        {linear_to_srgb(f[i]), linear_to_srgb(f[i + 1]), linear_to_srgb(f[i + 2]), f[i + 3]});
            // A negative accessor means the surface is not indexed, and its index list stays
            // empty.
            if (prim.indices >= 0 && !read_indices(m, prim.indices, s.indices)) {
                if (error) *error = "model " + path + ": mesh " + gmesh.name + " has unreadable indices";
                return false;
            }
            // Each index is checked here so that later users of the surface cannot be sent past
            // its vertices.
            for (auto idx : s.indices)
                if (idx >= s.positions.size()) {
                    if (error)
                        *error = "model " + path + ": mesh " + gmesh.name + " has an index out of range";
                    return false;
                }
            if (prim.material >= 0 && prim.material < int(data.materials.size()))
                s.material = data.materials[std::size_t(prim.material)];
            mesh->surfaces.push_back(std::move(s));
        }
        // Added even when all its primitives were skipped, so that node mesh indices still match.
        data.meshes.push_back(mesh);
    }

    for (const auto& gn : m.nodes) {
        ModelNode n;
        n.name = gn.name;
        // A node has either a matrix or separate parts. Both glTF and glm store matrices by
        // column, so no transpose is needed; skew and perspective from the split are dropped.
        if (gn.matrix.size() == 16) {
            glm::dmat4 dm = glm::make_mat4(gn.matrix.data());
            glm::vec3 skew;
            glm::vec4 persp;
            glm::decompose(glm::mat4(dm), n.scale, n.rotation, n.translation, skew, persp);
        } else {
            if (gn.translation.size() == 3)
                n.translation = {float(gn.translation[0]), float(gn.translation[1]),
                                 float(gn.translation[2])};
            // glTF stores x, y, z, w but glm's constructor takes w first: the identity [0, 0, 0,
            // 1] becomes quat(1, 0, 0, 0).
            if (gn.rotation.size() == 4)
                n.rotation = glm::quat(float(gn.rotation[3]), float(gn.rotation[0]), float(gn.rotation[1]),
                                       float(gn.rotation[2]));
            if (gn.scale.size() == 3) n.scale = {float(gn.scale[0]), float(gn.scale[1]), float(gn.scale[2])};
        }
        n.mesh = gn.mesh >= 0 && gn.mesh < int(data.meshes.size()) ? gn.mesh : -1;
        // Filtering here is what lets check_hierarchy and the root search index by child directly.
        for (int c : gn.children)
            if (c >= 0 && c < int(m.nodes.size())) n.children.push_back(c);
        data.nodes.push_back(std::move(n));
    }
    int scene = m.defaultScene >= 0 ? m.defaultScene : 0;
    if (scene < int(m.scenes.size())) {
        for (int r : m.scenes[std::size_t(scene)].nodes)
            if (r >= 0 && r < int(data.nodes.size())) data.roots.push_back(r);
    } else {
        // With no such scene, the roots are the nodes that no other node lists as a child.
        std::vector<bool> child(data.nodes.size(), false);
        for (const auto& n : data.nodes)
            for (int c : n.children) child[std::size_t(c)] = true;
        for (std::size_t i = 0; i < data.nodes.size(); ++i)
            if (!child[i]) data.roots.push_back(int(i));
    }
    // Runs before the result is handed over, so the caller does not receive a looping or overly
    // deep tree.
    if (!check_hierarchy(data, why)) {
        if (error) *error = "model " + path + ": " + why;
        return false;
    }
    out = std::move(data);
    return true;
}

}  // namespace

}  // namespace velk::gltf_loader
