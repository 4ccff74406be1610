/*
 * Reads a binary glTF into two flat vectors, nodes and meshes, whose entries refer to one another
 * by index, and answers questions about the resulting tree. Loading copies geometry out of the
 * file's buffers through read_accessor, folds each node's placement into one Transform and puts an
 * extra root at index 0, so every file node sits one place later than in the file. It then links
 * parents and refuses a second parent or a cycle. The loops in tree_order and global_transform
 * rely on that check to end. Positions stay in their mesh's own space.
 */
#include "tools/model_tree.h"

#include <tiny_gltf.h>

#include <algorithm>
#include <cstring>
#include <cstdint>

namespace velk::tools {

// The basis is stored by columns, so b[0] to b[2] is where the x axis goes. With a basis that
// doubles and origin (1, 0, 0), the point (3, 0, 0) becomes (7, 0, 0).
Vec3d Transform::apply(Vec3d p) const {
    const auto& b = basis;
    return {b[0] * p.x + b[3] * p.y + b[6] * p.z + origin.x, b[1] * p.x + b[4] * p.y + b[7] * p.z + origin.y,
            b[2] * p.x + b[5] * p.y + b[8] * p.z + origin.z};
}

// Column c of the result is this basis applied to column c of o, so the product acts as o first
// and this second. Swapping the operands gives a different transform in general.
Transform Transform::operator*(const Transform& o) const {
    Transform r;
    for (int c = 0; c < 3; ++c) {
        for (int row = 0; row < 3; ++row) {
            r.basis[c * 3 + row] = basis[row] * o.basis[c * 3] + basis[3 + row] * o.basis[c * 3 + 1] +
                                   basis[6 + row] * o.basis[c * 3 + 2];
        }
    }
    // The other origin is a point in this transform's input space, so it needs the full apply,
    // offset included, and not the basis alone.
    r.origin = apply(o.origin);
    return r;
}

// The comparison is exact: a basis entry of 0.9999999 left by rounding already makes this false.
bool Transform::is_identity() const {
    const Transform id;
    return basis == id.basis && origin.x == 0.0 && origin.y == 0.0 && origin.z == 0.0;
}

void Box::add(Vec3d p) {
    // The first point sets both corners. The default corners are zeros, and taking the minimum
    // against them would pull the coordinate origin into the box.
    if (empty) {
        lo = hi = p;
        empty = false;
        return;
    }
    lo = {std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
    hi = {std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)};
}

void Box::merge(const Box& o) {
    // An empty box still holds zero corners that are not real points, so they must not be added.
    // For a filled one, its two extreme corners are enough because the sides follow the axes.
    if (o.empty) return;
    add(o.lo);
    add(o.hi);
}

// Counts every stored position, even one that no index uses, without any node transform. A mesh
// with no positions gives an empty box.
Box MeshData::bounds() const {
    Box b;
    for (const auto& s : surfaces) {
        for (const auto& p : s.positions) b.add(p);
    }
    return b;
}

namespace {

Transform node_transform(const tinygltf::Node& n) {
    Transform t;
    // A full matrix wins over separate scale, rotation and translation. It is 4x4 by columns, so
    // the step of 4 passes over the bottom row: basis[5] (c = 1, r = 2) comes from matrix[6].
    if (n.matrix.size() == 16) {
        for (int c = 0; c < 3; ++c) {
            for (int r = 0; r < 3; ++r) t.basis[c * 3 + r] = n.matrix[c * 4 + r];
        }
        t.origin = {n.matrix[12], n.matrix[13], n.matrix[14]};
        return t;
    }
    double sx = 1, sy = 1, sz = 1;
    if (n.scale.size() == 3) {
        sx = n.scale[0];
        sy = n.scale[1];
        sz = n.scale[2];
    }
    if (n.rotation.size() == 4) {
        const double x = n.rotation[0], y = n.rotation[1], z = n.rotation[2], w = n.rotation[3];
        // The quaternion comes as x, y, z, w and the formula assumes unit length. For 90 degrees
        // about z, z = w = 0.7071, the first column comes out as (0, 1, 0).
        const std::array<double, 9> r{
            1 - 2 * (y * y + z * z), 2 * (x * y + z * w),     2 * (x * z - y * w),
            2 * (x * y - z * w),     1 - 2 * (x * x + z * z), 2 * (y * z + x * w),
            2 * (x * z + y * w),     2 * (y * z - x * w),     1 - 2 * (x * x + y * y)};
        t.basis = r;
    }
    // Scaling whole columns applies the scale before the rotation. With scale (2, 1, 1) and the
    // same quarter turn, the x axis ends up at (0, 2, 0).
    for (int r = 0; r < 3; ++r) {
        t.basis[r] *= sx;
        t.basis[3 + r] *= sy;
        t.basis[6 + r] *= sz;
    }
    if (n.translation.size() == 3) t.origin = {n.translation[0], n.translation[1], n.translation[2]};
    return t;
}

// Element i of an accessor as doubles (up to 4 components).
bool read_accessor(const tinygltf::Model& m, int index, std::vector<std::array<double, 4>>& out, int& comps,
                   std::string& error) {
    if (index < 0 || index >= static_cast<int>(m.accessors.size())) {
        error = "accessor index out of range";
        return false;
    }
    const auto& acc = m.accessors[index];
    comps = tinygltf::GetNumComponentsInType(acc.type);
    // The upper limit of 4 protects the fixed four-slot rows of out. Callers still check for the
    // exact count they need.
    if (acc.bufferView < 0 || comps < 1 || comps > 4) {
        error = "unsupported accessor";
        return false;
    }
    if (acc.bufferView >= static_cast<int>(m.bufferViews.size())) {
        error = "buffer view index out of range";
        return false;
    }
    const auto& view = m.bufferViews[acc.bufferView];
    if (view.buffer < 0 || view.buffer >= static_cast<int>(m.buffers.size())) {
        error = "buffer index out of range";
        return false;
    }
    const auto& buf = m.buffers[view.buffer].data;
    const int csize = tinygltf::GetComponentSizeInBytes(acc.componentType);
    if (csize <= 0) {
        error = "unsupported component type";
        return false;
    }
    const size_t element = static_cast<size_t>(csize * comps);
    // A stride of 0 means tightly packed elements. Interleaved data has a larger one: 12-byte
    // positions with a stride of 24 skip 12 bytes of other attributes each time.
    const size_t stride = view.byteStride ? view.byteStride : element;
    // Checked so that offsets and counts claimed by a damaged file cannot wrap round.
    const bool fits = [&] {
        // With no elements nothing is read, and count - 1 below would wrap to a huge number.
        if (acc.count == 0) return true;
        if (acc.byteOffset > SIZE_MAX - view.byteOffset) return false;
        const size_t base = view.byteOffset + acc.byteOffset;
        if (base > buf.size() || element > buf.size() - base) return false;
        // The last element needs only its own bytes, not a whole stride. With 36 bytes, base 0,
        // element 12 and stride 24, the quotient is 1, so two elements fit, at bytes 0 and 24.
        return acc.count - 1 <= (buf.size() - base - element) / stride;
    }();
    if (!fits) {
        error = "accessor runs past its buffer";
        return false;
    }
    const size_t base = view.byteOffset + acc.byteOffset;
    // Allocating waits until the count has been checked against the buffer, so a false count
    // cannot ask for unlimited memory. Unused components stay 0.
    out.assign(acc.count, {0, 0, 0, 0});
    for (size_t i = 0; i < acc.count; ++i) {
        const unsigned char* p = buf.data() + base + stride * i;
        for (int c = 0; c < comps; ++c) {
            const unsigned char* q = p + c * csize;
            double v = 0.0;
            switch (acc.componentType) {
                case TINYGLTF_COMPONENT_TYPE_FLOAT: {
                    float f;
                    // The bytes may lie at any alignment, so they are copied out instead of being
                    // read through a cast pointer.
                    std::memcpy(&f, q, 4);
                    v = f;
                    break;
                }
                case TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT: {
                    uint32_t u;
                    std::memcpy(&u, q, 4);
                    v = u;
                    break;
                }
                case TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT: {
                    uint16_t u;
                    std::memcpy(&u, q, 2);
                    v = u;
                    break;
                }
                case TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE:
                    v = *q;
                    break;
                // Signed integers and doubles have a valid size and pass the earlier check, so
                // they are turned away here.
                default:
                    error = "unsupported component type";
                    return false;
            }
            out[i][c] = v;
        }
    }
    return true;
}

}  // namespace

bool ModelTree::load_glb(const std::string& path, std::string& error) {
    try {
        return load_checked(path, error);
    } catch (const std::exception& e) {
        // tinygltf can throw on some damaged files (a zero-length binary buffer, say).
        nodes.clear();
        meshes.clear();
        error = "cannot read " + path + ": " + e.what();
        return false;
    }
}

bool ModelTree::load_checked(const std::string& path, std::string& error) {
    tinygltf::Model m;
    tinygltf::TinyGLTF loader;
    // The tools need the geometry only: pictures are not decoded at all.
    loader.SetImageLoader(
        [](tinygltf::Image*, const int, std::string*, std::string*, int, int, const unsigned char*, int, void*) {
            // Returning true reports the picture as handled, so loading carries on without pixels.
            return true;
        },
        nullptr);
    std::string warn, err;
    if (!loader.LoadBinaryFromFile(&m, &err, &warn, path)) {
        error = "cannot read " + path + (err.empty() ? "" : ": " + err);
        return false;
    }
    // The old tree is dropped only once the file has parsed; when the loader returns false it
    // stays as it was.
    nodes.clear();
    meshes.clear();
    for (const auto& gm : m.meshes) {
        MeshData md;
        md.name = gm.name;
        for (const auto& prim : gm.primitives) {
            Surface s;
            // A mode of -1 means none was set, and glTF's default is triangles.
            if (prim.mode != TINYGLTF_MODE_TRIANGLES && prim.mode != -1) {
                error = "mesh " + gm.name + " has a surface that is not a triangle list";
                return false;
            }
            auto it = prim.attributes.find("POSITION");
            if (it == prim.attributes.end()) {
                error = "mesh " + gm.name + " has a surface without positions";
                return false;
            }
            std::vector<std::array<double, 4>> data;
            int comps = 0;
            if (!read_accessor(m, it->second, data, comps, error) || comps != 3) {
                error = "mesh " + gm.name + ": " + (error.empty() ? "positions are not 3D" : error);
                return false;
            }
            for (const auto& d : data) s.positions.push_back({d[0], d[1], d[2]});
            if (prim.indices >= 0) {
                // This call overwrites data and comps, so the positions have to be copied into the
                // surface first.
                if (!read_accessor(m, prim.indices, data, comps, error) || comps != 1) {
                    error = "mesh " + gm.name + ": " + (error.empty() ? "bad index list" : error);
                    return false;
                }
                for (const auto& d : data) {
                    // Checked before the cast: an index list of floats may hold anything.
                    if (!(d[0] >= 0.0 && d[0] < static_cast<double>(s.positions.size()))) {
                        error = "mesh " + gm.name + " has an index out of range";
                        return false;
                    }
                    s.indices.push_back(static_cast<uint32_t>(d[0]));
                }
            } else {
                // Without an index list the vertices are used in order, 0, 1, 2 being the first
                // triangle, so later code can rely on indices for every surface.
                for (size_t i = 0; i < s.positions.size(); ++i) s.indices.push_back(static_cast<uint32_t>(i));
            }
            // Indices must form whole triangles: 6 pass as two, 7 are refused.
            if (s.indices.size() % 3 != 0 || std::any_of(s.indices.begin(), s.indices.end(), [&](uint32_t i) {
                    return i >= s.positions.size();
                })) {
                error = "mesh " + gm.name + " has an index out of range";
                return false;
            }
            md.surfaces.push_back(std::move(s));
        }
        meshes.push_back(std::move(md));
    }
    // The root must go in first, since the rest of the class takes index 0 to be it. It has an
    // identity transform, no mesh and no parent.
    nodes.push_back(ModelNode{"root", {}, -1, -1, {}});
    const size_t offset = 1;
    for (const auto& gn : m.nodes) {
        ModelNode n;
        n.name = gn.name;
        n.local = node_transform(gn);
        if (gn.mesh < -1 || gn.mesh >= static_cast<int>(meshes.size())) {
            error = "node mesh out of range";
            return false;
        }
        n.mesh = gn.mesh;
        // File child 4 is stored as 5. A file value of -1 becomes 0, which the linking loop
        // refuses, so no node can claim the root as its child.
        for (int c : gn.children) n.children.push_back(static_cast<int>(c + offset));
        nodes.push_back(std::move(n));
    }
    // Linking needs a second pass because a node may name a child that comes later in the file.
    for (size_t i = 1; i < nodes.size(); ++i) {
        for (int c : nodes[i].children) {
            if (c <= 0 || c >= static_cast<int>(nodes.size())) {
                error = "node child out of range";
                return false;
            }
            // A parent of -1 means not yet claimed, so this also catches a child listed twice by
            // the same node.
            if (nodes[c].parent != -1) {
                error = "node with more than one parent";
                return false;
            }
            nodes[c].parent = static_cast<int>(i);
        }
    }
    // Without a default scene the first is used; a file with no scenes leaves the root childless.
    // Nodes outside the chosen scene stay in the vector but are not reached from the root.
    const int scene = m.defaultScene >= 0 ? m.defaultScene : 0;
    if (scene < static_cast<int>(m.scenes.size())) {
        for (int n : m.scenes[scene].nodes) {
            const int idx = static_cast<int>(n + offset);
            if (idx <= 0 || idx >= static_cast<int>(nodes.size())) {
                error = "scene node out of range";
                return false;
            }
            if (nodes[idx].parent != -1) {
                error = "scene node with more than one parent";
                return false;
            }
            nodes[0].children.push_back(idx);
            nodes[idx].parent = 0;
        }
    }
    // With one parent each, a node on a cycle never reaches the root: the walks
    // up (global_transform) and down (tree_order) must end.
    std::vector<char> done(nodes.size(), 0);
    done[0] = 1;
    for (size_t i = 1; i < nodes.size(); ++i) {
        std::vector<int> chain;
        int at = static_cast<int>(i);
        // The climb ends at a checked node, at a top node, or once the chain is longer than the
        // node count, which proves a repeat. If nodes 1 and 2 of three are each other's parent,
        // the chain 1, 2, 1, 2 has length 4 and is refused.
        while (at >= 0 && !done[at] && chain.size() <= nodes.size()) {
            chain.push_back(at);
            at = nodes[at].parent;
        }
        if (chain.size() > nodes.size()) {
            error = "node hierarchy has a cycle";
            return false;
        }
        // Marking the whole chain lets later climbs stop early, so each node is climbed through
        // once.
        for (int c : chain) done[c] = 1;
    }
    return true;
}

std::vector<int> ModelTree::tree_order() const {
    std::vector<int> out;
    if (nodes.empty()) return out;
    // Depth first without recursion: a deep hierarchy must not exhaust the stack.
    std::vector<int> stack{0};
    while (!stack.empty()) {
        const int i = stack.back();
        stack.pop_back();
        out.push_back(i);
        const auto& children = nodes[i].children;
        // Children go on in reverse so that the first is popped first: for 3 and 5, node 3 and all
        // below it come out before 5.
        for (auto it = children.rbegin(); it != children.rend(); ++it) stack.push_back(*it);
    }
    return out;
}

int ModelTree::find(const std::string& name) const {
    for (int i : tree_order()) {
        if (nodes[i].name == name) return i;
    }
    return -1;
}

Transform ModelTree::global_transform(int node) const {
    Transform t;
    // Each parent multiplies from the left, so it acts after its child. For the path 0, 2, 5 the
    // result is local 0 * local 2 * local 5; a node of -1 gives the identity.
    for (int i = node; i >= 0; i = nodes[i].parent) t = nodes[i].local * t;
    return t;
}

// Only vertex positions change; node transforms, their origins included, keep their values.
void ModelTree::scale_meshes(double s) {
    for (auto& m : meshes) {
        for (auto& surf : m.surfaces) {
            for (auto& p : surf.positions) p = {p.x * s, p.y * s, p.z * s};
        }
    }
}

}  // namespace velk::tools
