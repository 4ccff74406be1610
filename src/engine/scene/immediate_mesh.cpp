/*
 * Collects vertices into the last surface between surface_begin and surface_end, and recycles
 * emptied surfaces through a spare list. Beginning or clearing while a surface is open ends that
 * one first. Colors always match the positions in number; normals and uvs are either empty or
 * match too.
 */
#include "engine/scene/immediate_mesh.h"

namespace velk {

void ImmediateMesh::clear_surfaces() {
    if (_open) surface_end();
    while (!surfaces.empty()) {
        // Moved last to first, so the first surface ends on top of the spares and the next
        // surface_begin gets its storage back.
        _spare.push_back(std::move(surfaces.back()));
        surfaces.pop_back();
    }
    changed();
}

void ImmediateMesh::surface_begin(Primitive primitive, MaterialRef material) {
    if (_open) surface_end();
    Surface s;
    if (!_spare.empty()) {
        s = std::move(_spare.back());
        _spare.pop_back();
    }
    s.primitive = primitive;
    s.material = std::move(material);
    s.positions.clear();
    s.normals.clear();
    s.uvs.clear();
    s.uvs2.clear();
    s.colors.clear();
    s.indices.clear();
    surfaces.push_back(std::move(s));
    _open = true;
    _color = glm::vec4(1.0f);
    _has_normal = _has_uv = false;
}

void ImmediateMesh::surface_set_normal(const glm::vec3& n) {
    _normal = n;
    if (!_open || _has_normal) return;
    // Vertices added before the first normal get the default one.
    Surface& s = surfaces.back();
    // This backfill keeps normals level with positions: after two vertices without a normal, two
    // defaults go in before the third vertex adds its own.
    s.normals.assign(s.positions.size(), glm::vec3(0.0f, 1.0f, 0.0f));
    _has_normal = true;
}

void ImmediateMesh::surface_set_uv(const glm::vec2& uv) {
    _uv = uv;
    if (!_open || _has_uv) return;
    Surface& s = surfaces.back();
    s.uvs.assign(s.positions.size(), glm::vec2(0.0f));
    _has_uv = true;
}

void ImmediateMesh::surface_add_vertex(const glm::vec3& p) {
    if (!_open) return;
    Surface& s = surfaces.back();
    s.positions.push_back(p);
    s.colors.push_back(_color);
    if (_has_normal) s.normals.push_back(_normal);
    if (_has_uv) s.uvs.push_back(_uv);
}

bool ImmediateMesh::surface_end() {
    if (!_open) return false;
    _open = false;
    Surface& s = surfaces.back();
    std::size_t per = s.primitive == Primitive::LINES ? 2 : 3;
    // Integer division rounds down to whole primitives: 7 triangle vertices give 7 / 3 * 3 = 6.
    std::size_t whole = s.positions.size() / per * per;
    // An unfinished last line or triangle is dropped.
    s.positions.resize(whole);
    s.colors.resize(whole);
    if (_has_normal) s.normals.resize(whole);
    if (_has_uv) s.uvs.resize(whole);
    changed();
    if (whole == 0) {
        // The storage must be moved out before pop_back destroys the surface that s refers to.
        _spare.push_back(std::move(s));
        surfaces.pop_back();
        return false;
    }
    return true;
}

}  // namespace velk
