/*
 * Collects materials, meshes and nodes in vectors and turns them into a tinygltf model only when
 * write_glb runs. The indices handed out are positions in those vectors and go into the file
 * unchanged, so entries must never be reordered or removed. Vertex and index data of all meshes
 * end up in one shared buffer, which add_view fills and add_accessor describes. Materials are
 * named by string until writing, when each name is resolved to its index.
 */
#include "gltf_document.h"

#include <tiny_gltf.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <limits>

#include "assetgen.h"

namespace velk::assetgen {

namespace {

// The sRGB transfer curve, rounded to six decimals. An input of 10 gives 0.0392, still on the
// straight part, and becomes 0.003035; 11 gives 0.0431 and already takes the power branch.
double srgb_to_linear(int c) {
    const double v = c / 255.0;
    const double lin = v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    return std::round(lin * 1e6) / 1e6;
}

// Appends raw bytes to the buffer, 4-byte aligned, and returns a view index.
int add_view(tinygltf::Model& m, const void* data, size_t bytes, int target) {
    // Buffer 0 must exist before the first call; write_glb creates it up front.
    auto& buf = m.buffers[0].data;
    while (buf.size() % 4 != 0) buf.push_back(0);
    tinygltf::BufferView view;
    view.buffer = 0;
    // Read after the padding, so the offset is a multiple of four, as float and 32-bit index
    // accessors require.
    view.byteOffset = buf.size();
    view.byteLength = bytes;
    view.target = target;
    const auto* p = static_cast<const unsigned char*>(data);
    buf.insert(buf.end(), p, p + bytes);
    m.bufferViews.push_back(view);
    return static_cast<int>(m.bufferViews.size() - 1);
}

// Describes a whole view as one tightly packed array, starting at its first byte. The bounds stay
// empty except for positions, where glTF demands them.
int add_accessor(tinygltf::Model& m, int view, int component, int type, size_t count,
                 std::vector<double> min = {}, std::vector<double> max = {}) {
    tinygltf::Accessor a;
    a.bufferView = view;
    a.byteOffset = 0;
    a.componentType = component;
    a.type = type;
    a.count = count;
    a.minValues = std::move(min);
    a.maxValues = std::move(max);
    m.accessors.push_back(a);
    return static_cast<int>(m.accessors.size() - 1);
}

}  // namespace

// Alpha is fixed at 1.0, and channels outside 0..255 are not clamped.
std::array<double, 4> srgb(int r, int g, int b) {
    return {srgb_to_linear(r), srgb_to_linear(g), srgb_to_linear(b), 1.0};
}

// The size is read before the push, so it is the index of the new entry. _materials and
// _texture_uris grow together and share that index. A repeated name redirects later lookups to the
// newer entry, while the older one stays in the list and is still written.
void GltfDocument::add_material(const MaterialDef& material, std::string texture_uri) {
    _material_index[material.name] = static_cast<int>(_materials.size());
    _materials.push_back(material);
    _texture_uris.push_back(std::move(texture_uri));
}

// Stores a copy, so later changes to the caller's mesh have no effect. Material names are not
// checked until write_glb.
int GltfDocument::add_mesh(const Mesh& mesh) {
    _meshes.push_back(mesh);
    return static_cast<int>(_meshes.size() - 1);
}

// The node starts without children and belongs to no scene until add_child or add_root links it.
int GltfDocument::add_node(const std::string& name, int mesh, Vec3 translation) {
    _nodes.push_back({name, mesh, translation, {}});
    return static_cast<int>(_nodes.size() - 1);
}

// Both arguments must be indices from add_node, so the two nodes have to exist before they are
// linked.
void GltfDocument::add_child(int parent, int child) { _nodes[parent].children.push_back(child); }

void GltfDocument::add_root(int node) { _roots.push_back(node); }

// Builds the complete model in memory before it touches the disk, so an unknown material returns
// false without creating a folder or a file. The document itself is not changed and can be written
// again.
bool GltfDocument::write_glb(const std::string& path, std::string& error) const {
    tinygltf::Model m;
    m.asset.version = "2.0";
    m.asset.generator = "velk assetgen";
    // The single buffer that every add_view call below appends to.
    m.buffers.emplace_back();

    for (std::size_t mi = 0; mi < _materials.size(); ++mi) {
        const MaterialDef& mat = _materials[mi];
        const std::string& texture_uri = _texture_uris[mi];
        tinygltf::Material g;
        g.name = mat.name;
        g.pbrMetallicRoughness.baseColorFactor.assign(mat.base_color.begin(), mat.base_color.end());
        g.pbrMetallicRoughness.metallicFactor = mat.metallic;
        g.pbrMetallicRoughness.roughnessFactor = mat.roughness;
        if (!texture_uri.empty()) {
            tinygltf::Image image;
            image.uri = texture_uri;
            image.mimeType = "image/png";
            m.images.push_back(image);
            // One sampler serves all textures and is made with the first of them, so index 0 below
            // is valid and a document without pictures carries no sampler.
            if (m.samplers.empty()) {
                tinygltf::Sampler sampler;
                sampler.magFilter = TINYGLTF_TEXTURE_FILTER_LINEAR;
                sampler.minFilter = TINYGLTF_TEXTURE_FILTER_LINEAR_MIPMAP_LINEAR;
                m.samplers.push_back(sampler);
            }
            tinygltf::Texture texture;
            texture.source = int(m.images.size()) - 1;
            texture.sampler = 0;
            m.textures.push_back(texture);
            g.pbrMetallicRoughness.baseColorTexture.index = int(m.textures.size()) - 1;
        }
        m.materials.push_back(g);
    }

    for (const auto& mesh : _meshes) {
        tinygltf::Mesh gm;
        gm.name = mesh.name;
        for (const auto& prim : mesh.primitives) {
            auto it = _material_index.find(prim.material);
            if (it == _material_index.end()) {
                error = "mesh " + mesh.name + " uses the unknown material " + prim.material;
                return false;
            }
            tinygltf::Primitive gp;
            gp.mode = TINYGLTF_MODE_TRIANGLES;
            gp.material = it->second;
            // This count is also used for the normals accessor, so a primitive needs exactly one
            // normal per position; add_vertex keeps the two in step.
            const size_t n = prim.positions.size();

            std::vector<float> pos;
            // Starting from the infinities lets the first vertex set both bounds.
            std::vector<double> lo(3, std::numeric_limits<double>::infinity());
            std::vector<double> hi(3, -std::numeric_limits<double>::infinity());
            for (const auto& p : prim.positions) {
                // Narrowed before the bounds are taken, so min and max match the stored data
                // exactly. The float nearest to 0.1 is slightly larger than the double 0.1, so a
                // maximum taken from the double would lie below the stored value.
                const float v[3] = {static_cast<float>(p.x), static_cast<float>(p.y),
                                    static_cast<float>(p.z)};
                for (int k = 0; k < 3; ++k) {
                    pos.push_back(v[k]);
                    lo[k] = std::min(lo[k], static_cast<double>(v[k]));
                    hi[k] = std::max(hi[k], static_cast<double>(v[k]));
                }
            }
            int view = add_view(m, pos.data(), pos.size() * sizeof(float), TINYGLTF_TARGET_ARRAY_BUFFER);
            gp.attributes["POSITION"] =
                add_accessor(m, view, TINYGLTF_COMPONENT_TYPE_FLOAT, TINYGLTF_TYPE_VEC3, n, lo, hi);

            std::vector<float> nrm;
            for (const auto& v : prim.normals) {
                nrm.push_back(static_cast<float>(v.x));
                nrm.push_back(static_cast<float>(v.y));
                nrm.push_back(static_cast<float>(v.z));
            }
            view = add_view(m, nrm.data(), nrm.size() * sizeof(float), TINYGLTF_TARGET_ARRAY_BUFFER);
            gp.attributes["NORMAL"] =
                add_accessor(m, view, TINYGLTF_COMPONENT_TYPE_FLOAT, TINYGLTF_TYPE_VEC3, n);

            if (!prim.uvs.empty()) {
                std::vector<float> uv;
                auto uvs = prim.uvs;
                // Brings a short or long list to the vertex count, because the accessor promises n
                // entries; missing coordinates become 0, 0.
                uvs.resize(n, {0.0f, 0.0f});
                for (const auto& t : uvs) {
                    uv.push_back(t[0]);
                    uv.push_back(t[1]);
                }
                view = add_view(m, uv.data(), uv.size() * sizeof(float), TINYGLTF_TARGET_ARRAY_BUFFER);
                gp.attributes["TEXCOORD_0"] =
                    add_accessor(m, view, TINYGLTF_COMPONENT_TYPE_FLOAT, TINYGLTF_TYPE_VEC2, n);
            }
            if (!prim.colors.empty()) {
                std::vector<float> col;
                auto colors = prim.colors;
                // Vertices added after the last coloured one get the default Rgba, opaque white,
                // which leaves the material colour unchanged.
                colors.resize(n);
                for (const auto& c : colors) {
                    col.insert(col.end(), {c.r, c.g, c.b, c.a});
                }
                view = add_view(m, col.data(), col.size() * sizeof(float), TINYGLTF_TARGET_ARRAY_BUFFER);
                gp.attributes["COLOR_0"] =
                    add_accessor(m, view, TINYGLTF_COMPONENT_TYPE_FLOAT, TINYGLTF_TYPE_VEC4, n);
            }

            // Indices are written as 32-bit values whatever the vertex count, matching the
            // component type given to the accessor.
            view = add_view(m, prim.indices.data(), prim.indices.size() * sizeof(uint32_t),
                            TINYGLTF_TARGET_ELEMENT_ARRAY_BUFFER);
            gp.indices = add_accessor(m, view, TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT, TINYGLTF_TYPE_SCALAR,
                                      prim.indices.size());
            gm.primitives.push_back(gp);
        }
        m.meshes.push_back(gm);
    }
    while (m.buffers[0].data.size() % 4 != 0) m.buffers[0].data.push_back(0);

    for (const auto& node : _nodes) {
        tinygltf::Node gn;
        gn.name = node.name;
        gn.mesh = node.mesh;
        gn.children = node.children;
        // A zero translation is left out, since that is the glTF default.
        if (node.translation.x != 0.0 || node.translation.y != 0.0 || node.translation.z != 0.0) {
            gn.translation = {node.translation.x, node.translation.y, node.translation.z};
        }
        m.nodes.push_back(gn);
    }
    tinygltf::Scene scene;
    scene.nodes = _roots;
    m.scenes.push_back(scene);
    m.defaultScene = 0;

    // A bare file name has an empty parent path, and then there is no folder to make.
    const auto parent = std::filesystem::path(path).parent_path();
    if (!parent.empty() && !make_folder(parent.string(), error)) return false;
    tinygltf::TinyGLTF writer;
    // Pictures stay outside the model, named by their URI: nothing is written or embedded.
    writer.SetImageWriter([](const std::string*, const std::string*, const tinygltf::Image*, bool, std::string*,
                             void*) { return false; },
                          nullptr);
    // The flags stand for embedded images, embedded buffers, no pretty printing and binary output,
    // so the geometry is stored inside the .glb.
    if (!writer.WriteGltfSceneToFile(&m, path, true, true, false, true)) {
        error = "cannot write " + path;
        return false;
    }
    return true;
}

}  // namespace velk::assetgen
