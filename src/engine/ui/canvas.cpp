/*
 * Records 2D drawing calls as a list of commands, then turns that list into vertices, indices and
 * draws in target pixels. The recording half only stores parameters; transforms, clips, masks and
 * blending are worked out when CanvasBatcher::add walks the commands in order and keeps the
 * current state on a stack. For a shape, add builds an outline in pixels and hands it to a fill,
 * stroke or ring routine, which writes through vertex and tri into the draw that begin opened
 * last, so begin must come first. Text goes through a shared glyph atlas, and its texture
 * coordinates are finished only when the batcher is destroyed, so the batch must not be used
 * before that.
 */
#include "engine/ui/canvas.h"

#include <algorithm>
#include <cmath>
#include <glm/geometric.hpp>

#include "engine/text/text_draw.h"

namespace velk {

namespace {

constexpr float PI = 3.14159265358979f;

// Shoelace sum, whose sign gives the winding: with y pointing down, (0,0) (1,0) (1,1) (0,1) runs
// clockwise on screen and gives +1. The normals and the ear clipper both take their orientation
// from this sign.
float signed_area(const std::vector<glm::vec2>& p) {
    // Summed in double, since the products of large pixel coordinates nearly cancel and float
    // would lose the small difference.
    double a = 0.0;
    for (std::size_t i = 0, n = p.size(); i < n; ++i) {
        const glm::vec2& u = p[i];
        const glm::vec2& v = p[(i + 1) % n];
        a += double(u.x) * v.y - double(v.x) * u.y;
    }
    return float(a * 0.5);
}

// Outward unit normal of each edge i -> i+1 (zero for a zero-length edge).
void edge_normals(const std::vector<glm::vec2>& p, bool closed, float orient, std::vector<glm::vec2>& out) {
    // An open path has one edge fewer than points, so its last entry stays zero and vertex_normals
    // must not read it. The path must not be empty, as n - 1 would wrap.
    std::size_t n = p.size();
    out.assign(n, glm::vec2(0.0f));
    std::size_t edges = closed ? n : n - 1;
    for (std::size_t i = 0; i < edges; ++i) {
        glm::vec2 d = p[(i + 1) % n] - p[i];
        float len = glm::length(d);
        // Dividing by such a length would give infinite or meaningless normals, so the entry stays
        // zero as a mark for the passes below. Two passes are needed because edge 0 borrows from
        // the last edge, which may itself be filled only at the end of the first pass.
        if (len < 1e-6f) continue;
        d /= len;
        // For a clockwise outline the top edge has d = (1,0) and gets (0,-1), which points up and
        // out; the other winding needs the opposite turn.
        out[i] = orient >= 0.0f ? glm::vec2(d.y, -d.x) : glm::vec2(-d.y, d.x);
    }
    // A zero-length edge takes its neighbour's normal.
    for (int pass = 0; pass < 2; ++pass)
        for (std::size_t i = 0; i < edges; ++i)
            if (out[i] == glm::vec2(0.0f)) out[i] = out[(i + edges - 1) % edges];
}

// Miter normals per vertex from the edge normals, length capped.
void vertex_normals(const std::vector<glm::vec2>& en, bool closed, std::vector<glm::vec2>& out) {
    std::size_t n = en.size();
    out.resize(n);
    for (std::size_t i = 0; i < n; ++i) {
        glm::vec2 a, b;
        if (closed) {
            a = en[(i + n - 1) % n];
            b = en[i];
        } else {
            // The ends of an open path have one edge each, so both a and b take it and the normal
            // is square to that edge. The last vertex reads entry n - 2, because entry n - 1
            // belongs to no edge.
            a = i > 0 ? en[i - 1] : en[0];
            b = i + 1 < n ? en[i] : en[n >= 2 ? n - 2 : 0];
        }
        glm::vec2 m = a + b;
        float l2 = glm::dot(m, m);
        // The path doubles back on itself, so the two normals cancel and no miter exists; one
        // edge's normal stands in for it.
        if (l2 < 1e-6f) {
            out[i] = b;
            continue;
        }
        // The length becomes 1/cos(half angle), so moving a vertex by m * t moves both its edges
        // by t. At a right angle (0,-1) and (1,0) give (1,-1), of length 1.41.
        m *= 2.0f / l2;  // (a+b)/|a+b| / cos(half angle)
        float len = glm::length(m);
        // Sharp corners would otherwise shoot out into long spikes, since the length grows without
        // bound as the edges fold together.
        if (len > 4.0f) m *= 4.0f / len;
        out[i] = m;
    }
}

// The count grows with the square root of the radius, which keeps the gap between chord and curve
// about even at every size. A full turn at radius 16 gives 6.28 * 4 * 1.3 = 32.7, so 33 pieces;
// the clamp keeps tiny shapes a polygon and huge ones affordable.
int auto_segments(float radius_px, float angle) {
    int n = int(std::ceil(std::fabs(angle) * std::sqrt(std::max(radius_px, 0.0f)) * 1.3f));
    return std::clamp(n, 3, 96);
}

}  // namespace

// --- recording -------------------------------------------------------------

CanvasCommand& Canvas::add(CanvasOp op) {
    // The returned reference points into the vector, so it holds only until the next command is
    // added. Fields the caller leaves alone keep the defaults of CanvasCommand.
    _commands.emplace_back();
    _commands.back().op = op;
    return _commands.back();
}

void Canvas::append(const Canvas& other) {
    // Points, colours and strings are copied, while fonts, shaped text and textures stay shared
    // through their pointers.
    _commands.insert(_commands.end(), other._commands.begin(), other._commands.end());
}

void Canvas::draw_rect(const Rect2& r, Color c, bool filled, float width) {
    // An outline is recorded as a closed polyline centred on the edge, so half its width falls
    // outside r.
    if (!filled) {
        glm::vec2 a = r.pos, b = r.end();
        draw_polyline({a, {b.x, a.y}, b, {a.x, b.y}}, c, width, true, false);
        return;
    }
    auto& k = add(CanvasOp::RECT);
    k.rect = r;
    k.color = c;
    k.antialiased = false;
}

void Canvas::draw_box(const Rect2& r, const BoxStyle& box) {
    auto& k = add(CanvasOp::BOX);
    k.rect = r;
    k.box = box;
    k.antialiased = box.anti_aliased;
}

void Canvas::draw_disc(glm::vec2 center, float radius, Color c, bool antialiased) {
    auto& k = add(CanvasOp::DISC);
    k.center = center;
    k.radius = radius;
    k.color = c;
    k.antialiased = antialiased;
}

void Canvas::draw_polygon(std::vector<glm::vec2> points, Color c, bool antialiased) {
    auto& k = add(CanvasOp::POLYGON);
    k.points = std::move(points);
    k.color = c;
    k.antialiased = antialiased;
}

void Canvas::draw_polyline(std::vector<glm::vec2> points, Color c, float width, bool closed, bool antialiased) {
    auto& k = add(CanvasOp::POLYLINE);
    k.points = std::move(points);
    k.color = c;
    k.width = width;
    k.closed = closed;
    k.antialiased = antialiased;
}

void Canvas::draw_line(glm::vec2 a, glm::vec2 b, Color c, float width, bool antialiased) {
    draw_polyline({a, b}, c, width, false, antialiased);
}

void Canvas::draw_arc(glm::vec2 center, float radius, float start, float end, int segments, Color c, float width,
                      bool antialiased) {
    auto& k = add(CanvasOp::ARC);
    k.center = center;
    k.radius = radius;
    k.start_angle = start;
    k.end_angle = end;
    // At least one piece, because the batcher divides by this count when it spaces the angles.
    k.segments = std::max(segments, 1);
    k.color = c;
    k.width = width;
    k.antialiased = antialiased;
}

void Canvas::draw_circle(glm::vec2 center, float radius, int segments, Color c, float width, bool antialiased) {
    draw_arc(center, radius, 0.0f, 2.0f * PI, segments, c, width, antialiased);
    // Marks the arc just recorded as closed, so the batcher leaves out the end point that would
    // repeat the start and joins the ends with a proper corner. This relies on draw_arc adding
    // exactly one command.
    _commands.back().closed = true;
}

void Canvas::draw_mesh(std::vector<glm::vec2> points, std::vector<Color> colors, std::vector<std::uint32_t> indices) {
    auto& k = add(CanvasOp::MESH);
    k.points = std::move(points);
    k.colors = std::move(colors);
    k.indices = std::move(indices);
}

void Canvas::draw_texture(const Rect2& r, std::shared_ptr<Texture> tex, Color tint, Rect2 uv) {
    auto& k = add(CanvasOp::TEXTURE);
    k.rect = r;
    k.texture = std::move(tex);
    k.color = tint;
    k.uv = uv;
}

void Canvas::draw_text(std::shared_ptr<const Font> font, glm::vec2 pos, std::string_view text, float font_size,
                       Color c, float outline_size, Color outline_color) {
    if (!font) return;
    // Shaping has to come before the call below, which moves the font away.
    auto shaped = font->shape(text);
    draw_shaped(std::move(font), pos, std::move(shaped), font_size, c, outline_size, outline_color);
}

void Canvas::draw_shaped(std::shared_ptr<const Font> font, glm::vec2 pos, std::shared_ptr<const ShapedText> shaped,
                         float font_size, Color c, float outline_size, Color outline_color) {
    if (!font || !shaped) return;
    auto& k = add(CanvasOp::TEXT);
    k.center = pos;
    // Copied out before shaped is moved into the command further down.
    k.text = shaped->text;
    k.font = std::move(font);
    k.shaped = std::move(shaped);
    k.font_size = font_size;
    k.color = c;
    k.outline_size = outline_size;
    k.outline_color = outline_color;
}

// The pushes and pops only record markers; nothing here checks that they pair up. The batcher
// matches them when it replays the list.
void Canvas::push_transform(const Transform2D& t) { add(CanvasOp::PUSH_TRANSFORM).transform = t; }
void Canvas::pop_transform() { add(CanvasOp::POP_TRANSFORM); }
void Canvas::push_clip(const Rect2& r) { add(CanvasOp::PUSH_CLIP).rect = r; }
void Canvas::pop_clip() { add(CanvasOp::POP_CLIP); }
void Canvas::push_rounded_mask(const Rect2& r, float radius) {
    CanvasCommand& k = add(CanvasOp::PUSH_MASK);
    k.rect = r;
    k.radius = radius;
}
void Canvas::pop_rounded_mask() { add(CanvasOp::POP_MASK); }
void Canvas::set_blend(CanvasBlend b) { add(CanvasOp::SET_BLEND).blend = b; }

// --- geometry helpers ------------------------------------------------------

void rounded_rect_points(const Rect2& r, float radius, std::vector<glm::vec2>& out, int segs) {
    out.clear();
    // The sides must not be negative, or the upper bound of the clamp would fall below its lower
    // one. The BOX case drops such rectangles before it calls this.
    float rad = std::clamp(radius, 0.0f, 0.5f * std::min(r.size.x, r.size.y));
    glm::vec2 a = r.pos, b = r.end();
    // A square rectangle gives exactly 4 points, not 4 * (segs + 1); the BOX case allows for that
    // when it pairs two outlines.
    if (rad <= 0.0f) {
        out = {a, {b.x, a.y}, b, {a.x, b.y}};
        return;
    }
    // A radius of 8 gives ceil(2.83 * 2) = 6 pieces a corner, hence 7 points a corner and 28 in
    // all.
    if (segs <= 0) segs = std::clamp(int(std::ceil(std::sqrt(rad) * 2.0f)), 2, 24);
    const glm::vec2 centres[4] = {{a.x + rad, a.y + rad}, {b.x - rad, a.y + rad}, {b.x - rad, b.y - rad},
                                  {a.x + rad, b.y - rad}};
    for (int c = 0; c < 4; ++c) {
        float start = PI + c * 0.5f * PI;  // top left starts pointing left
        // Both ends of the quarter turn are included, so every corner gives segs + 1 points and
        // the straight sides arise between one corner's last point and the next one's first.
        for (int i = 0; i <= segs; ++i) {
            float t = start + 0.5f * PI * float(i) / float(segs);
            out.push_back(centres[c] + rad * glm::vec2(std::cos(t), std::sin(t)));
        }
    }
}

void triangulate(const std::vector<glm::vec2>& pts, std::vector<std::uint32_t>& out) {
    // Triangles are appended, so out is not cleared here. Each cut removes one corner and the
    // closing fan turns the m that remain into m - 2 triangles, so n points give n - 2: five
    // points take two cuts and one last triangle.
    std::size_t n = pts.size();
    if (n < 3) return;
    std::vector<std::uint32_t> idx(n);
    for (std::size_t i = 0; i < n; ++i) idx[i] = std::uint32_t(i);
    // Multiplying by this sign lets the tests below treat either winding as positive.
    float orient = signed_area(pts) >= 0.0f ? 1.0f : -1.0f;
    auto cross = [](glm::vec2 o, glm::vec2 a, glm::vec2 b) {
        return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x);
    };
    auto inside = [&](glm::vec2 p, glm::vec2 a, glm::vec2 b, glm::vec2 c) {
        float d1 = cross(a, b, p) * orient, d2 = cross(b, c, p) * orient, d3 = cross(c, a, p) * orient;
        // Points on the border count as inside, so a corner that merely touches the candidate
        // triangle also blocks it.
        return d1 >= 0 && d2 >= 0 && d3 >= 0;
    };
    std::size_t guard = 0;
    while (idx.size() > 3 && guard < n * n) {
        ++guard;
        bool cut = false;
        for (std::size_t i = 0; i < idx.size(); ++i) {
            std::size_t ip = (i + idx.size() - 1) % idx.size(), in = (i + 1) % idx.size();
            glm::vec2 a = pts[idx[ip]], b = pts[idx[i]], c = pts[idx[in]];
            if (cross(a, b, c) * orient <= 0.0f) continue;  // reflex or flat
            bool ear = true;
            for (std::size_t j = 0; j < idx.size() && ear; ++j) {
                if (j == ip || j == i || j == in) continue;
                glm::vec2 p = pts[idx[j]];
                // A corner at the same place as one of the ear's own would count as inside and
                // block the ear, so outlines that visit a point twice could get stuck.
                if (p == a || p == b || p == c) continue;
                if (inside(p, a, b, c)) ear = false;
            }
            if (!ear) continue;
            out.insert(out.end(), {idx[ip], idx[i], idx[in]});
            idx.erase(idx.begin() + std::ptrdiff_t(i));
            cut = true;
            break;
        }
        if (!cut) break;  // degenerate: fan what is left
    }
    // Also emits the last triangle of an ordinary run, when exactly three corners remain.
    for (std::size_t i = 1; i + 1 < idx.size(); ++i) out.insert(out.end(), {idx[0], idx[i], idx[i + 1]});
}

// --- batching --------------------------------------------------------------

void CanvasBatcher::begin(const Texture* tex, bool coverage) {
    // Makes the last draw one that matches the current state, and keeps it if it already does, so
    // neighbouring shapes with equal state share one draw. Only the last draw ever grows, so each
    // covers an unbroken stretch of the index buffer.
    auto& draws = _out.draws;
    glm::ivec4 clip{0};
    const glm::vec4 mask = _state.masked ? glm::vec4(_state.mask.pos, _state.mask.size) : glm::vec4(0.0f);
    if (_state.clipped) {
        // Rounded outward to whole pixels so that partly covered ones stay: a span from 10.3 to
        // 20.6 becomes x = 10, width 11. The comparison below uses the rounded box, so clips that
        // differ only within a pixel still share a draw.
        glm::vec2 a = glm::floor(_state.clip.pos), b = glm::ceil(_state.clip.end());
        clip = glm::ivec4(int(a.x), int(a.y), std::max(0, int(b.x - a.x)), std::max(0, int(b.y - a.y)));
    }
    if (!draws.empty()) {
        const CanvasDraw& d = draws.back();
        if (d.texture == tex && d.coverage == coverage && d.blend == _blend && d.clipped == _state.clipped &&
            (!d.clipped || d.clip == clip) && d.masked == _state.masked &&
            (!d.masked || (d.mask == mask && d.mask_radius == _state.mask_radius)))
            return;
        // The last draw got no triangles before the state changed, so it is replaced rather than
        // left behind empty.
        if (d.count == 0) draws.pop_back();
    }
    CanvasDraw d;
    d.first = std::uint32_t(_out.indices.size());
    d.texture = tex;
    d.coverage = coverage;
    d.blend = _blend;
    d.clipped = _state.clipped;
    d.clip = clip;
    d.masked = _state.masked;
    d.mask = mask;
    d.mask_radius = _state.mask_radius;
    draws.push_back(d);
}

// Colours are expected premultiplied. The returned index counts from the start of the whole batch,
// not of the current draw.
std::uint32_t CanvasBatcher::vertex(glm::vec2 p, glm::vec4 c, glm::vec2 uv) {
    _out.vertices.push_back({p, uv, c});
    return std::uint32_t(_out.vertices.size() - 1);
}

void CanvasBatcher::tri(std::uint32_t a, std::uint32_t b, std::uint32_t c) {
    CanvasDraw& d = _out.draws.back();
    if (d.clipped) {
        // A triangle wholly outside the clip would only be scissored away
        // after the renderer had set it up: it is left out here.
        const glm::vec2 p = _out.vertices[a].pos, q = _out.vertices[b].pos, r = _out.vertices[c].pos;
        const glm::vec2 lo = glm::min(p, glm::min(q, r)), hi = glm::max(p, glm::max(q, r));
        // A triangle that only touches the clip's edge covers no pixel inside it, hence <= and >=.
        // Its vertices stay in the buffer, merely without an index naming them.
        if (hi.x <= float(d.clip.x) || hi.y <= float(d.clip.y) || lo.x >= float(d.clip.x + d.clip.z) ||
            lo.y >= float(d.clip.y + d.clip.w))
            return;
    }
    _out.indices.insert(_out.indices.end(), {a, b, c});
    d.count += 3;
}

// Joins the filled outline to a transparent ring outside it. The caller has already pulled the
// inner vertices in by half a pixel, so the fade is one pixel wide and centred on the true edge;
// inner must hold one index per point, in the same order.
void CanvasBatcher::fringe(const std::vector<glm::vec2>& pts, const std::vector<std::uint32_t>& inner, glm::vec4 c) {
    // Outer ring at alpha 0, half a pixel beyond the edge.
    std::vector<glm::vec2> en, vn;
    edge_normals(pts, true, signed_area(pts), en);
    vertex_normals(en, true, vn);
    std::size_t n = pts.size();
    std::uint32_t first = std::uint32_t(_out.vertices.size());
    for (std::size_t i = 0; i < n; ++i) vertex(pts[i] + vn[i] * 0.5f, glm::vec4(0.0f));
    (void)c;
    for (std::size_t i = 0; i < n; ++i) {
        std::size_t j = (i + 1) % n;
        tri(inner[i], inner[j], first + std::uint32_t(j));
        tri(inner[i], first + std::uint32_t(j), first + std::uint32_t(i));
    }
}

void CanvasBatcher::fill_convex(const std::vector<glm::vec2>& pts, glm::vec4 c, bool aa) {
    if (pts.size() < 3) return;
    std::size_t n = pts.size();
    std::vector<std::uint32_t> inner(n);
    if (aa) {
        std::vector<glm::vec2> en, vn;
        edge_normals(pts, true, signed_area(pts), en);
        vertex_normals(en, true, vn);
        // Pulled in by half a pixel to make room for the inner half of the fringe.
        for (std::size_t i = 0; i < n; ++i) inner[i] = vertex(pts[i] - vn[i] * 0.5f, c);
    } else {
        for (std::size_t i = 0; i < n; ++i) inner[i] = vertex(pts[i], c);
    }
    // A strip zig-zagging from the first point round both ways: each
    // triangle stays near its stretch of the outline, where a fan from one
    // point would lay long slivers across the shape.
    for (std::size_t lo = 0, hi = n - 1; lo + 1 < hi;) {
        // With six points the triangles are 0-1-5, 1-4-5, 1-2-4 and 2-3-4: lo and hi step inward
        // by turns until they meet.
        tri(inner[lo], inner[lo + 1], inner[hi]);
        if (++lo + 1 < hi) tri(inner[lo], inner[hi - 1], inner[hi]), --hi;
    }
    if (aa) fringe(pts, inner, c);
}

void CanvasBatcher::fill_concave(const std::vector<glm::vec2>& pts, glm::vec4 c, bool aa) {
    if (pts.size() < 3) return;
    std::size_t n = pts.size();
    std::vector<std::uint32_t> tris;
    // Works on the original outline, not the inset one, since pulling the points in could make
    // narrow parts cross. The resulting positions in pts are mapped to batch vertices through
    // inner.
    triangulate(pts, tris);
    std::vector<std::uint32_t> inner(n);
    std::vector<glm::vec2> en, vn;
    if (aa) {
        edge_normals(pts, true, signed_area(pts), en);
        vertex_normals(en, true, vn);
    }
    for (std::size_t i = 0; i < n; ++i) inner[i] = vertex(aa ? pts[i] - vn[i] * 0.5f : pts[i], c);
    for (std::size_t i = 0; i + 2 < tris.size(); i += 3) tri(inner[tris[i]], inner[tris[i + 1]], inner[tris[i + 2]]);
    if (aa) fringe(pts, inner, c);
}

void CanvasBatcher::stroke(const std::vector<glm::vec2>& pts, bool closed, float width, glm::vec4 c, bool aa) {
    std::size_t n = pts.size();
    if (n < 2 || width <= 0.0f) return;
    std::vector<glm::vec2> en, vn;
    // The winding does not matter here, because the stroke extends equally to both sides of the
    // path.
    edge_normals(pts, closed, 1.0f, en);
    vertex_normals(en, closed, vn);
    float half = width * 0.5f;
    // The solid part ends half a pixel inside each edge and the fade half a pixel outside: a width
    // of 3 gives core 1 and outer 2.
    float core = aa ? std::max(half - 0.5f, 0.0f) : half;
    float outer = aa ? half + 0.5f : half;
    if (aa && width < 1.0f) {
        // The colour is premultiplied, so scaling all four channels lowers the opacity without
        // changing the hue. A width of 0.4 is drawn as a full pixel-wide fade at 40 percent.
        c *= width;  // a hairline fades rather than thins
        core = 0.0f;
        outer = 1.0f;
    }
    std::uint32_t first = std::uint32_t(_out.vertices.size());
    // Vertices laid across the path at each point: transparent, solid, solid, transparent, or just
    // the two solid ones without smoothing. The index arithmetic below depends on this order.
    int per = aa ? 4 : 2;
    for (std::size_t i = 0; i < n; ++i) {
        glm::vec2 p = pts[i], m = vn[i];
        if (aa) {
            vertex(p - m * outer, glm::vec4(0.0f));
            vertex(p - m * core, c);
            vertex(p + m * core, c);
            vertex(p + m * outer, glm::vec4(0.0f));
        } else {
            vertex(p - m * core, c);
            vertex(p + m * core, c);
        }
    }
    // An open path gets no quad from its last point back to its first, and its ends are cut
    // straight at the end points with no fade across them.
    std::size_t segs = closed ? n : n - 1;
    // A hairline's core has no width: only its two fringes are drawn.
    const bool no_core = aa && core <= 0.0f;
    for (std::size_t i = 0; i < segs; ++i) {
        std::uint32_t a = first + std::uint32_t(i * per), b = first + std::uint32_t(((i + 1) % n) * per);
        for (int k = 0; k + 1 < per; ++k) {
            // Strip 1 is the solid middle, whose two sides coincide here.
            if (k == 1 && no_core) continue;
            tri(a + k, b + k, b + k + 1);
            tri(a + k, b + k + 1, a + k + 1);
        }
    }
}

void CanvasBatcher::ring(const std::vector<glm::vec2>& outer, const std::vector<glm::vec2>& inner, glm::vec4 c,
                         bool aa) {
    // Both outlines run parallel: the outer one's normals serve both.
    std::size_t n = outer.size();
    // The outlines are joined point by point, so they must have equally many points; otherwise
    // nothing is drawn.
    if (n < 3 || inner.size() != n) return;
    std::vector<glm::vec2> en, vn;
    edge_normals(outer, true, signed_area(outer), en);
    vertex_normals(en, true, vn);
    float f = aa ? 0.5f : 0.0f;
    int per = aa ? 4 : 2;
    std::uint32_t first = std::uint32_t(_out.vertices.size());
    for (std::size_t i = 0; i < n; ++i) {
        // Across the band the order is transparent, solid, solid, transparent, as in stroke. The
        // inner outline's solid vertex lies toward the outer one, so its fade runs into the hole.
        if (aa) vertex(outer[i] + vn[i] * f, glm::vec4(0.0f));
        vertex(outer[i] - vn[i] * f, c);
        vertex(inner[i] + vn[i] * f, c);
        if (aa) vertex(inner[i] - vn[i] * f, glm::vec4(0.0f));
    }
    for (std::size_t i = 0; i < n; ++i) {
        std::uint32_t a = first + std::uint32_t(i * per), b = first + std::uint32_t(((i + 1) % n) * per);
        for (int k = 0; k + 1 < per; ++k) {
            tri(a + k, b + k, b + k + 1);
            tri(a + k, b + k + 1, a + k + 1);
        }
    }
}

TextAtlas& TextAtlas::shared() {
    // Built at the first call and kept until the program ends, so batchers that use the default
    // argument share the same glyphs.
    static TextAtlas atlas;
    return atlas;
}

TextAtlas::TextAtlas() : atlas(std::make_unique<GlyphAtlas>()) {
    texture = Texture::from_image(atlas->image());
    texture->set_filter(TextureFilter::LINEAR);
    texture->set_repeat(false);
    // The texture was just made from this very image, so it is recorded as current and the first
    // sync uploads nothing unless glyphs were added since.
    synced_generation = atlas->generation();
    atlas->clear_dirty();
}

TextAtlas::~TextAtlas() = default;

void TextAtlas::sync() {
    // Either sign alone calls for an upload: a changed generation or a marked area. The upload
    // replaces the whole image, not just the marked part.
    if (atlas->generation() == synced_generation && atlas->dirty().empty()) return;
    texture->set_image(atlas->image());
    synced_generation = atlas->generation();
    atlas->clear_dirty();
}

void CanvasBatcher::text(const CanvasCommand& k) {
    const Texture* tex = _text.texture.get();
    // Glyphs are made at their final pixel size instead of being stretched: font size 16 under a
    // scale of 2 asks for 32.
    const float s = std::fabs(_state.xf.scale.x);
    const double size = double(k.font_size) * s;
    if (size <= 0.0) return;
    glm::vec2 origin = _state.xf.apply(k.center);
    // Glyphs at the size they show at; the atlas size is read after they are in.
    _glyphs.clear();
    // Outline quads go in first because later triangles are drawn over earlier ones, which puts
    // the fill on top. outline_end marks where one kind stops and the other starts.
    if (k.outline_size > 0.0f)
        text_quads(*k.font, *k.shaped, origin, size, *_text.atlas, _glyphs, double(k.outline_size) * s);
    std::size_t outline_end = _glyphs.size();
    text_quads(*k.font, *k.shaped, origin, size, *_text.atlas, _glyphs);
    // Returning before begin avoids opening a draw for text that has nothing to show.
    if (_glyphs.empty()) return;
    begin(tex, true);
    std::uint32_t first_vertex = std::uint32_t(_out.vertices.size());
    glm::vec4 oc = k.outline_color.premultiplied(), fc = k.color.premultiplied();
    for (std::size_t i = 0; i < _glyphs.size(); ++i) {
        const GlyphQuad& g = _glyphs[i];
        if (g.src.empty()) continue;
        glm::vec4 c = i < outline_end ? oc : fc;
        glm::vec2 a = g.pos, b = g.pos + g.size;
        // Still in atlas pixels, since later glyphs may change the size to divide by. The range
        // stored at the end tells the destructor which vertices to convert.
        glm::vec2 ua(g.src.x, g.src.y), ub(g.src.x + g.src.w, g.src.y + g.src.h);
        std::uint32_t i0 = vertex(a, c, ua), i1 = vertex({b.x, a.y}, c, {ub.x, ua.y});
        std::uint32_t i2 = vertex(b, c, ub), i3 = vertex({a.x, b.y}, c, {ua.x, ub.y});
        tri(i0, i1, i2);
        tri(i0, i2, i3);
    }
    _text_vertices.push_back({first_vertex, std::uint32_t(_out.vertices.size())});
}

CanvasBatcher::~CanvasBatcher() {
    // The size is read once all text is in, so every range is scaled by the same final size: u =
    // 128 in an image 512 wide becomes 0.25. The ranges hold indices, so growth of the vertex
    // buffer does not upset them, but the vertices must not be removed or reordered meanwhile.
    const Image& img = _text.atlas->image();
    glm::vec2 px(1.0f / float(std::max(img.width, 1)), 1.0f / float(std::max(img.height, 1)));
    for (auto [a, b] : _text_vertices)
        for (std::uint32_t i = a; i < b; ++i) _out.vertices[i].uv *= px;
    _text.sync();
}

void CanvasBatcher::add(const Canvas& canvas, const Transform2D& base, const Rect2* clip) {
    // Starting afresh means an unmatched push or a blend left set in one canvas cannot affect the
    // next. The text ranges are kept, as they wait for the destructor.
    _stack.clear();
    _state = State{};
    _state.xf = base;
    if (clip) {
        _state.clipped = true;
        _state.clip = *clip;
    }
    _blend = CanvasBlend::ALPHA;
    std::vector<glm::vec2>& pts = _scratch;
    for (const CanvasCommand& k : canvas.commands()) {
        const Transform2D& xf = _state.xf;
        // Widths, radii and font sizes have just one factor, taken from the x scale; under an
        // uneven scale only positions follow y.
        const float s = std::fabs(xf.scale.x);
        switch (k.op) {
            case CanvasOp::PUSH_TRANSFORM:
                _stack.push_back(_state);
                // The new transform applies first and the current one after it. With scale 2,
                // offset 10 outside and scale 3, offset 1 inside, the product has scale 6, offset
                // 12, so 1 lands on 18.
                _state.xf = xf * k.transform;
                continue;
            case CanvasOp::PUSH_CLIP: {
                _stack.push_back(_state);
                Rect2 r = xf.apply(k.rect);
                // A nested clip can only narrow the one around it.
                _state.clip = _state.clipped ? _state.clip.intersection(r) : r;
                _state.clipped = true;
                continue;
            }
            case CanvasOp::PUSH_MASK:
                _stack.push_back(_state);
                // Unlike a clip, an inner mask replaces the outer one until its pop brings that
                // back.
                _state.masked = true;
                _state.mask = xf.apply(k.rect);
                _state.mask_radius = k.radius * s;
                continue;
            case CanvasOp::POP_TRANSFORM:
            case CanvasOp::POP_CLIP:
            case CanvasOp::POP_MASK:
                // Each push saved the whole state, so one pop serves all three kinds, provided
                // they nest properly. A pop with nothing saved is ignored.
                if (!_stack.empty()) {
                    _state = _stack.back();
                    _stack.pop_back();
                }
                continue;
            case CanvasOp::SET_BLEND:
                // Blending is not part of the saved state, so it survives pops and lasts until the
                // next SET_BLEND or the end of the canvas.
                _blend = k.blend;
                continue;
            default:
                break;
        }
        if (k.op == CanvasOp::TEXT) {
            if (k.font && k.shaped) text(k);
            continue;
        }
        if (k.op == CanvasOp::TEXTURE) {
            if (!k.texture) continue;
            // The draw receives a plain pointer with no share in the texture, so something else,
            // such as the canvas, must keep it alive while the batch is in use.
            begin(k.texture.get(), false);
            Rect2 r = xf.apply(k.rect);
            glm::vec4 c = k.color.premultiplied();
            glm::vec2 a = r.pos, b = r.end(), ua = k.uv.pos, ub = k.uv.end();
            std::uint32_t i0 = vertex(a, c, ua), i1 = vertex({b.x, a.y}, c, {ub.x, ua.y});
            std::uint32_t i2 = vertex(b, c, ub), i3 = vertex({a.x, b.y}, c, {ua.x, ub.y});
            tri(i0, i1, i2);
            tri(i0, i2, i3);
            continue;
        }
        begin(nullptr, false);
        if (k.op == CanvasOp::MESH) {
            // A point without a colour, or the reverse, does not count. With 4 points and 3
            // colours n is 3, and a triple naming point 3 is left out.
            const std::size_t n = std::min(k.points.size(), k.colors.size());
            const std::uint32_t first = std::uint32_t(_out.vertices.size());
            for (std::size_t i = 0; i < n; ++i) vertex(xf.apply(k.points[i]), k.colors[i].premultiplied());
            for (std::size_t i = 0; i + 2 < k.indices.size(); i += 3)
                if (k.indices[i] < n && k.indices[i + 1] < n && k.indices[i + 2] < n)
                    tri(first + k.indices[i], first + k.indices[i + 1], first + k.indices[i + 2]);
            continue;
        }
        glm::vec4 c = k.color.premultiplied();
        switch (k.op) {
            case CanvasOp::RECT: {
                Rect2 r = xf.apply(k.rect);
                pts = {r.pos, {r.end().x, r.pos.y}, r.end(), {r.pos.x, r.end().y}};
                fill_convex(pts, c, k.antialiased);
                break;
            }
            case CanvasOp::BOX: {
                const BoxStyle& b = k.box;
                Rect2 r = xf.apply(k.rect);
                if (r.size.x <= 0.0f || r.size.y <= 0.0f) break;
                float rad = float(b.corner_radius) * s, bw = float(b.border_width) * s;
                bool border = b.border_width > 0 && b.border.a > 0.0f;
                rounded_rect_points(r, rad, pts);
                // Reads back the pieces per corner that rounded_rect_points chose, 28 / 4 - 1 = 6,
                // so the inner outline can be built with the same count.
                int segs = b.corner_radius > 0 ? int(pts.size() / 4) - 1 : 0;
                if (border) {
                    Rect2 in(r.pos + glm::vec2(bw), glm::max(r.size - glm::vec2(2 * bw), glm::vec2(0.0f)));
                    // The radius is first cut as rounded_rect_points cuts it, then reduced by the
                    // border so both curves share their centres: radius 8 with border 3 leaves 5.
                    // A border thicker than the radius leaves 0, a square inside.
                    float rad_in = std::max(std::min(rad, 0.5f * std::min(r.size.x, r.size.y)) - bw, 0.0f);
                    if (segs > 0)
                        rounded_rect_points(in, rad_in, _scratch2, segs);
                    else
                        rounded_rect_points(in, 0.0f, _scratch2);
                    if (segs > 0 && rad_in <= 0.0f) {
                        // Square inside: repeat each corner so both outlines pair up.
                        std::vector<glm::vec2> sq = _scratch2;
                        // Radius 2 gives 3 pieces, so the outer outline has 4 points a corner, 16
                        // in all, and each inner corner is repeated 4 times to match what ring
                        // requires.
                        _scratch2.clear();
                        for (glm::vec2 p : sq)
                            for (int i = 0; i <= segs; ++i) _scratch2.push_back(p);
                    }
                    // The fill covers only the inner outline and goes in before the ring, so a
                    // translucent border does not show the fill beneath it, apart from where their
                    // soft edges meet.
                    if (b.fill.a > 0.0f && in.size.x > 0 && in.size.y > 0)
                        fill_convex(_scratch2, b.fill.premultiplied(), k.antialiased);
                    ring(pts, _scratch2, b.border.premultiplied(), k.antialiased);
                } else if (b.fill.a > 0.0f) {
                    fill_convex(pts, b.fill.premultiplied(), k.antialiased);
                }
                break;
            }
            case CanvasOp::DISC: {
                float rpx = k.radius * s;
                // Uses the radius on screen, so a disc that is scaled up gets more points rather
                // than visible corners.
                int n = auto_segments(rpx, 2.0f * PI);
                pts.resize(std::size_t(n));
                for (int i = 0; i < n; ++i) {
                    float t = 2.0f * PI * float(i) / float(n);
                    pts[std::size_t(i)] = xf.apply(k.center + k.radius * glm::vec2(std::cos(t), std::sin(t)));
                }
                fill_convex(pts, c, k.antialiased);
                break;
            }
            case CanvasOp::POLYGON: {
                pts.clear();
                for (glm::vec2 p : k.points) pts.push_back(xf.apply(p));
                fill_concave(pts, c, k.antialiased);
                break;
            }
            case CanvasOp::POLYLINE: {
                pts.clear();
                for (glm::vec2 p : k.points) pts.push_back(xf.apply(p));
                stroke(pts, k.closed, k.width * s, c, k.antialiased);
                break;
            }
            case CanvasOp::ARC: {
                int n = k.segments;
                pts.clear();
                // An open arc needs both its ends, one point more than its pieces. A closed circle
                // of 4 pieces stops at 0, 90, 180 and 270 degrees, and stroke draws the last side
                // back to the start.
                int count = k.closed ? n : n + 1;
                for (int i = 0; i < count; ++i) {
                    float t = k.start_angle + (k.end_angle - k.start_angle) * float(i) / float(n);
                    pts.push_back(xf.apply(k.center + k.radius * glm::vec2(std::cos(t), std::sin(t))));
                }
                stroke(pts, k.closed, k.width * s, c, k.antialiased);
                break;
            }
            default:
                break;
        }
    }
    // begin may have opened a draw for a last shape that gave no triangles, such as an empty box
    // or one wholly clipped away, and no later begin would remove it.
    if (!_out.draws.empty() && _out.draws.back().count == 0) _out.draws.pop_back();
}

}  // namespace velk
