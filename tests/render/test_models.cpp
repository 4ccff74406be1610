/*
 * Turns a plain description of materials, nodes and boxes into a glTF file that a test can load.
 * write_test_model builds the document in memory: the shared texture if needed, then materials,
 * then nodes with their box meshes, and last one scene, which tinygltf writes out. Vertex and
 * index arrays go through push_data, which appends them to the single buffer as a view, and then
 * accessor, which gives that view its element type and count. References are plain indices, so
 * materials and nodes keep the caller's order and the caller's indices stay right.
 */
#include "render/test_models.h"

#include <tiny_gltf.h>

#include <cmath>
#include <cstring>

namespace velk::test {

namespace {

// Returns the index of the new view. Needs m.buffers[0] to exist. The zero padding starts each
// view on a multiple of 4, as float data needs; a buffer of 6 bytes would grow to 8 first.
int push_data(tinygltf::Model& m, const void* data, std::size_t bytes, int target) {
    auto& buf = m.buffers[0].data;
    while (buf.size() % 4) buf.push_back(0);
    std::size_t offset = buf.size();
    buf.resize(offset + bytes);
    // The address is taken after the resize, which may have moved the buffer.
    std::memcpy(buf.data() + offset, data, bytes);
    tinygltf::BufferView v;
    v.buffer = 0;
    v.byteOffset = offset;
    v.byteLength = bytes;
    v.target = target;
    m.bufferViews.push_back(v);
    return int(m.bufferViews.size() - 1);
}

// The accessor's own byte offset stays 0, so it starts at the beginning of its view. count is in
// elements, not bytes or floats: 72 position floats are 24 VEC3.
int accessor(tinygltf::Model& m, int view, int comp, int type, std::size_t count) {
    tinygltf::Accessor a;
    a.bufferView = view;
    a.componentType = comp;
    a.type = type;
    a.count = count;
    m.accessors.push_back(a);
    return int(m.accessors.size() - 1);
}

}  // namespace

bool write_test_model(const TestModel& tm, const std::string& path) {
    tinygltf::Model m;
    m.asset.version = "2.0";
    m.buffers.emplace_back();
    bool need_texture = false;
    for (const auto& mat : tm.materials) need_texture |= mat.textured;
    // One image and one texture serve all textured materials, which is why they refer to index 0
    // below. A model without such a material gets neither.
    if (need_texture) {
        tinygltf::Image img;
        img.name = "checker";
        img.width = 2;
        img.height = 2;
        img.component = 4;
        img.bits = 8;
        img.pixel_type = TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE;
        // Four RGBA pixels, row by row: white, black, then black, white.
        img.image = {255, 255, 255, 255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255, 255};
        img.mimeType = "image/png";
        m.images.push_back(img);
        tinygltf::Texture t;
        t.source = 0;
        m.textures.push_back(t);
    }
    for (const auto& tmat : tm.materials) {
        tinygltf::Material mat;
        mat.name = tmat.name;
        mat.pbrMetallicRoughness.baseColorFactor = {tmat.base_color.r, tmat.base_color.g, tmat.base_color.b,
                                                    tmat.base_color.a};
        mat.pbrMetallicRoughness.metallicFactor = tmat.metallic;
        mat.pbrMetallicRoughness.roughnessFactor = tmat.roughness;
        if (tmat.textured) mat.pbrMetallicRoughness.baseColorTexture.index = 0;
        if (tmat.blend) mat.alphaMode = "BLEND";
        mat.doubleSided = tmat.double_sided;
        // Zero still writes the extension, with a factor of 0; only a negative value leaves it
        // out.
        if (tmat.clearcoat >= 0.0f) {
            tinygltf::Value::Object o;
            o["clearcoatFactor"] = tinygltf::Value(double(tmat.clearcoat));
            o["clearcoatRoughnessFactor"] = tinygltf::Value(0.1);
            mat.extensions["KHR_materials_clearcoat"] = tinygltf::Value(o);
            m.extensionsUsed.push_back("KHR_materials_clearcoat");
        }
        m.materials.push_back(mat);
    }
    for (const auto& tn : tm.nodes) {
        tinygltf::Node n;
        n.name = tn.name;
        n.translation = {tn.translation.x, tn.translation.y, tn.translation.z};
        n.scale = {tn.scale.x, tn.scale.y, tn.scale.z};
        // A quaternion takes half the angle, so degrees go times pi / 360. A yaw of 90 gives 0.785
        // and the rotation (0, 0.707, 0, 0.707), in glTF's x, y, z, w order.
        float half = tn.yaw_deg * 3.14159265f / 360.0f;
        n.rotation = {0.0, std::sin(half), 0.0, std::cos(half)};
        // Indices into tm.nodes hold unchanged because each node there adds exactly one to
        // m.nodes, in the same order.
        n.children = tn.children;
        if (!tn.primitives.empty()) {
            tinygltf::Mesh mesh;
            mesh.name = tn.mesh_name.empty() ? tn.name : tn.mesh_name;
            for (const auto& tp : tn.primitives) {
                std::vector<float> pos, nor, uv, col;
                std::vector<std::uint16_t> idx;
                const float nrm[6][3] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
                for (auto& nn : nrm) {
                    float n3[3] = {nn[0], nn[1], nn[2]};
                    // A helper axis that is not parallel to the normal: x for the top and bottom
                    // faces, y for the others. A parallel one would make the cross product below
                    // zero.
                    float a[3] = {std::abs(n3[1]) > 0.5f ? 1.0f : 0.0f, std::abs(n3[1]) > 0.5f ? 0.0f : 1.0f,
                                  0.0f};
                    // t = a x n and b = n x t, so t x b points along the normal. For n = (1, 0, 0)
                    // this gives t = (0, 0, -1) and b = (0, 1, 0).
                    float t[3] = {a[1] * n3[2] - a[2] * n3[1], a[2] * n3[0] - a[0] * n3[2],
                                  a[0] * n3[1] - a[1] * n3[0]};
                    float b[3] = {n3[1] * t[2] - n3[2] * t[1], n3[2] * t[0] - n3[0] * t[2],
                                  n3[0] * t[1] - n3[1] * t[0]};
                    // Faces share no corners, since each needs its own normal and UVs: 24 vertices
                    // per box. The third face starts at 8.
                    std::uint16_t base = std::uint16_t(pos.size() / 3);
                    const float c[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
                    for (auto& k : c) {
                        for (int i = 0; i < 3; ++i) {
                            float s = i == 0 ? tp.size.x : i == 1 ? tp.size.y : tp.size.z;
                            // On each axis just one of n, t and b is non-zero, so the sum is +1 or
                            // -1 and the box is centred on the origin. A size of 2 gives -1 and 1.
                            pos.push_back((n3[i] + t[i] * k[0] + b[i] * k[1]) * s * 0.5f);
                            nor.push_back(n3[i]);
                        }
                        uv.push_back((k[0] + 1) * 0.5f);
                        uv.push_back((k[1] + 1) * 0.5f);
                        col.insert(col.end(), {0.2f, 0.4f, 0.8f, 1.0f});
                    }
                    // The corners run counter-clockwise seen from outside, the front side in glTF.
                    // The quad is split into 0, 1, 2 and 0, 2, 3; another order would turn faces
                    // inward.
                    idx.insert(idx.end(), {base, std::uint16_t(base + 1), std::uint16_t(base + 2), base,
                                           std::uint16_t(base + 2), std::uint16_t(base + 3)});
                }
                tinygltf::Primitive p;
                p.mode = TINYGLTF_MODE_TRIANGLES;
                int pa = accessor(m, push_data(m, pos.data(), pos.size() * 4, TINYGLTF_TARGET_ARRAY_BUFFER),
                                  TINYGLTF_COMPONENT_TYPE_FLOAT, TINYGLTF_TYPE_VEC3, pos.size() / 3);
                // glTF requires the bounds on the POSITION accessor. They must match the corners
                // made above.
                m.accessors[std::size_t(pa)].minValues = {-tp.size.x / 2, -tp.size.y / 2, -tp.size.z / 2};
                m.accessors[std::size_t(pa)].maxValues = {tp.size.x / 2, tp.size.y / 2, tp.size.z / 2};
                p.attributes["POSITION"] = pa;
                p.attributes["NORMAL"] =
                    accessor(m, push_data(m, nor.data(), nor.size() * 4, TINYGLTF_TARGET_ARRAY_BUFFER),
                             TINYGLTF_COMPONENT_TYPE_FLOAT, TINYGLTF_TYPE_VEC3, nor.size() / 3);
                p.attributes["TEXCOORD_0"] =
                    accessor(m, push_data(m, uv.data(), uv.size() * 4, TINYGLTF_TARGET_ARRAY_BUFFER),
                             TINYGLTF_COMPONENT_TYPE_FLOAT, TINYGLTF_TYPE_VEC2, uv.size() / 2);
                if (tp.vertex_colors)
                    p.attributes["COLOR_0"] =
                        accessor(m, push_data(m, col.data(), col.size() * 4, TINYGLTF_TARGET_ARRAY_BUFFER),
                                 TINYGLTF_COMPONENT_TYPE_FLOAT, TINYGLTF_TYPE_VEC4, col.size() / 4);
                p.indices = accessor(
                    m, push_data(m, idx.data(), idx.size() * 2, TINYGLTF_TARGET_ELEMENT_ARRAY_BUFFER),
                    TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT, TINYGLTF_TYPE_SCALAR, idx.size());
                p.material = tp.material;
                mesh.primitives.push_back(p);
            }
            m.meshes.push_back(mesh);
            n.mesh = int(m.meshes.size() - 1);
        }
        m.nodes.push_back(n);
    }
    tinygltf::Scene scene;
    scene.nodes = tm.roots;
    m.scenes.push_back(scene);
    m.defaultScene = 0;
    // The length test keeps size() - 4 from wrapping round on short paths. The match is
    // case-sensitive, so "a.GLB" is written as text.
    bool binary = path.size() > 4 && path.compare(path.size() - 4, 4, ".glb") == 0;
    tinygltf::TinyGLTF writer;
    // The two true arguments embed images and buffers, so the test gets one file with nothing
    // beside it. The false one turns off pretty printing.
    return writer.WriteGltfSceneToFile(&m, path, true, true, false, binary);
}

}  // namespace velk::test
