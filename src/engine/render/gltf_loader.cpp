#include "engine/render/gltf_loader.h"

#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>
#include <glm/gtc/type_ptr.hpp>
#define GLM_ENABLE_EXPERIMENTAL
#include <tiny_gltf.h>

#include <glm/gtx/matrix_decompose.hpp>

namespace velk::gltf_loader {

namespace {

float linear_to_srgb(float c) { return std::pow(std::max(c, 0.0f), 1.0f / 2.2f); }

// Reads an accessor into floats, `comps` per element, normalising integer data.
bool read_floats(const tinygltf::Model& m, int accessor_index, int comps, std::vector<float>& out) {
    if (accessor_index < 0 || accessor_index >= int(m.accessors.size())) return false;
    const auto& acc = m.accessors[std::size_t(accessor_index)];
    int n = tinygltf::GetNumComponentsInType(std::uint32_t(acc.type));
    if (n <= 0 || acc.bufferView < 0 || acc.bufferView >= int(m.bufferViews.size())) return false;
    const auto& view = m.bufferViews[std::size_t(acc.bufferView)];
    if (view.buffer < 0 || view.buffer >= int(m.buffers.size())) return false;
    const auto& buf = m.buffers[std::size_t(view.buffer)];
    int csize = tinygltf::GetComponentSizeInBytes(std::uint32_t(acc.componentType));
    if (csize <= 0) return false;
    std::size_t stride = view.byteStride ? view.byteStride : std::size_t(csize * n);
    std::size_t base = view.byteOffset + acc.byteOffset;
    if (acc.count > 0 && base + stride * (acc.count - 1) + std::size_t(csize * n) > buf.data.size())
        return false;
    out.assign(acc.count * std::size_t(comps), comps == 4 ? 1.0f : 0.0f);
    for (std::size_t i = 0; i < acc.count; ++i) {
        const unsigned char* p = buf.data.data() + base + stride * i;
        for (int c = 0; c < std::min(n, comps); ++c) {
            const unsigned char* q = p + c * csize;
            float v = 0.0f;
            switch (acc.componentType) {
                case TINYGLTF_COMPONENT_TYPE_FLOAT:
                    std::memcpy(&v, q, 4);
                    break;
                case TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE:
                    v = float(*q) / (acc.normalized || comps == 4 ? 255.0f : 1.0f);
                    break;
                case TINYGLTF_COMPONENT_TYPE_BYTE:
                    v = float(*reinterpret_cast<const std::int8_t*>(q));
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
                    return false;
            }
            out[i * std::size_t(comps) + std::size_t(c)] = v;
        }
    }
    return true;
}

bool read_indices(const tinygltf::Model& m, int accessor_index, std::vector<std::uint32_t>& out) {
    const auto& acc = m.accessors[std::size_t(accessor_index)];
    if (acc.bufferView < 0 || acc.bufferView >= int(m.bufferViews.size())) return false;
    const auto& view = m.bufferViews[std::size_t(acc.bufferView)];
    if (view.buffer < 0 || view.buffer >= int(m.buffers.size())) return false;
    const auto& buf = m.buffers[std::size_t(view.buffer)];
    int csize = tinygltf::GetComponentSizeInBytes(std::uint32_t(acc.componentType));
    if (csize != 1 && csize != 2 && csize != 4) return false;
    std::size_t stride = view.byteStride ? view.byteStride : std::size_t(csize);
    std::size_t base = view.byteOffset + acc.byteOffset;
    if (acc.count > 0 && base + stride * (acc.count - 1) + std::size_t(csize) > buf.data.size()) return false;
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

double number(const tinygltf::Value& obj, const char* key, double fallback) {
    if (!obj.IsObject() || !obj.Has(key)) return fallback;
    const auto& v = obj.Get(key);
    return v.IsNumber() ? v.GetNumberAsDouble() : fallback;
}

}  // namespace

bool load(const std::string& path, ModelData& out, std::string* error) {
    tinygltf::TinyGLTF loader;
    tinygltf::Model m;
    std::string err, warn;
    bool binary = path.size() >= 4 && (path.compare(path.size() - 4, 4, ".glb") == 0 ||
                                       path.compare(path.size() - 4, 4, ".GLB") == 0);
    if (!std::filesystem::exists(path)) {
        if (error) *error = "no such model: " + path;
        return false;
    }
    bool ok = binary ? loader.LoadBinaryFromFile(&m, &err, &warn, path)
                     : loader.LoadASCIIFromFile(&m, &err, &warn, path);
    if (!ok) {
        if (error) *error = "cannot load model " + path + ": " + err;
        return false;
    }
    ModelData data;
    data.path = path;
    std::filesystem::path fp(path);
    std::string dir = fp.parent_path().string();
    std::string stem = fp.stem().string();

    for (std::size_t i = 0; i < m.images.size(); ++i) {
        const auto& img = m.images[i];
        Image im;
        if (img.width > 0 && img.height > 0 && !img.image.empty()) {
            im.width = img.width;
            im.height = img.height;
            int comp = img.component;
            std::size_t count = std::size_t(img.width) * std::size_t(img.height);
            im.pixels.resize(count * 4);
            bool sixteen = img.bits == 16;
            for (std::size_t p = 0; p < count; ++p)
                for (int c = 0; c < 4; ++c) {
                    std::uint8_t v = c == 3 ? 255 : 0;
                    if (c < comp) {
                        std::size_t at = p * std::size_t(comp) + std::size_t(c);
                        v = sixteen ? img.image[at * 2 + 1] : img.image[at];
                    } else if (comp == 1 && c < 3) {
                        v = sixteen ? img.image[p * 2 + 1] : img.image[p];
                    }
                    im.pixels[p * 4 + std::size_t(c)] = v;
                }
        }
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
        if (texture_index < 0 || texture_index >= int(m.textures.size())) return nullptr;
        int src = m.textures[std::size_t(texture_index)].source;
        if (src < 0 || src >= int(data.textures.size())) return nullptr;
        return data.textures[std::size_t(src)];
    };

    for (const auto& gm : m.materials) {
        auto mat = std::make_shared<StandardMaterial>();
        mat->name = gm.name;
        const auto& pbr = gm.pbrMetallicRoughness;
        if (pbr.baseColorFactor.size() == 4)
            mat->albedo = {linear_to_srgb(float(pbr.baseColorFactor[0])),
                           linear_to_srgb(float(pbr.baseColorFactor[1])),
                           linear_to_srgb(float(pbr.baseColorFactor[2])), float(pbr.baseColorFactor[3])};
        mat->albedo_texture = texture_of(pbr.baseColorTexture.index);
        mat->metallic = float(pbr.metallicFactor);
        mat->roughness = float(pbr.roughnessFactor);
        if (gm.emissiveFactor.size() == 3 &&
            (gm.emissiveFactor[0] > 0.0 || gm.emissiveFactor[1] > 0.0 || gm.emissiveFactor[2] > 0.0)) {
            mat->emission_enabled = true;
            mat->emission = {linear_to_srgb(float(gm.emissiveFactor[0])),
                             linear_to_srgb(float(gm.emissiveFactor[1])),
                             linear_to_srgb(float(gm.emissiveFactor[2]))};
        }
        mat->transparent = gm.alphaMode == "BLEND";
        mat->cull = gm.doubleSided ? CullMode::DISABLED : CullMode::BACK;
        auto ext = gm.extensions.find("KHR_materials_clearcoat");
        if (ext != gm.extensions.end()) {
            mat->clearcoat_enabled = true;
            mat->clearcoat = float(number(ext->second, "clearcoatFactor", 0.0));
            mat->clearcoat_roughness = float(number(ext->second, "clearcoatRoughnessFactor", 0.0));
        }
        if (gm.extensions.count("KHR_materials_unlit")) mat->unshaded = true;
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
            if (prim.mode == TINYGLTF_MODE_LINE)
                s.primitive = Primitive::LINES;
            else if (prim.mode != TINYGLTF_MODE_TRIANGLES && prim.mode != -1)
                continue;  // strips and fans are not produced by our generators
            auto attr = [&](const char* name) {
                auto it = prim.attributes.find(name);
                return it == prim.attributes.end() ? -1 : it->second;
            };
            std::vector<float> f;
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
            if (read_floats(m, attr("COLOR_0"), 4, f))
                for (std::size_t i = 0; i + 3 < f.size(); i += 4)
                    s.colors.push_back(
                        {linear_to_srgb(f[i]), linear_to_srgb(f[i + 1]), linear_to_srgb(f[i + 2]), f[i + 3]});
            if (prim.indices >= 0 && !read_indices(m, prim.indices, s.indices)) {
                if (error) *error = "model " + path + ": mesh " + gmesh.name + " has unreadable indices";
                return false;
            }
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
        data.meshes.push_back(mesh);
    }

    for (const auto& gn : m.nodes) {
        ModelNode n;
        n.name = gn.name;
        if (gn.matrix.size() == 16) {
            glm::dmat4 dm = glm::make_mat4(gn.matrix.data());
            glm::vec3 skew;
            glm::vec4 persp;
            glm::decompose(glm::mat4(dm), n.scale, n.rotation, n.translation, skew, persp);
        } else {
            if (gn.translation.size() == 3)
                n.translation = {float(gn.translation[0]), float(gn.translation[1]),
                                 float(gn.translation[2])};
            if (gn.rotation.size() == 4)
                n.rotation = glm::quat(float(gn.rotation[3]), float(gn.rotation[0]), float(gn.rotation[1]),
                                       float(gn.rotation[2]));
            if (gn.scale.size() == 3) n.scale = {float(gn.scale[0]), float(gn.scale[1]), float(gn.scale[2])};
        }
        n.mesh = gn.mesh >= 0 && gn.mesh < int(data.meshes.size()) ? gn.mesh : -1;
        for (int c : gn.children)
            if (c >= 0 && c < int(m.nodes.size())) n.children.push_back(c);
        data.nodes.push_back(std::move(n));
    }
    int scene = m.defaultScene >= 0 ? m.defaultScene : 0;
    if (scene < int(m.scenes.size())) {
        for (int r : m.scenes[std::size_t(scene)].nodes)
            if (r >= 0 && r < int(data.nodes.size())) data.roots.push_back(r);
    } else {
        std::vector<bool> child(data.nodes.size(), false);
        for (const auto& n : data.nodes)
            for (int c : n.children) child[std::size_t(c)] = true;
        for (std::size_t i = 0; i < data.nodes.size(); ++i)
            if (!child[i]) data.roots.push_back(int(i));
    }
    // A node that is its own ancestor would make the scene layer recurse forever.
    std::vector<int> state(data.nodes.size(), 0);
    bool cyclic = false;
    std::function<void(int)> visit = [&](int i) {
        if (cyclic) return;
        if (state[std::size_t(i)] == 1) {
            cyclic = true;
            return;
        }
        if (state[std::size_t(i)] == 2) return;
        state[std::size_t(i)] = 1;
        for (int c : data.nodes[std::size_t(i)].children) visit(c);
        state[std::size_t(i)] = 2;
    };
    for (int r : data.roots) visit(r);
    if (cyclic) {
        if (error) *error = "model " + path + ": node hierarchy has a cycle";
        return false;
    }
    out = std::move(data);
    return true;
}

}  // namespace velk::gltf_loader
