/*
 * Builds the aiming guide's geometry from the table view and the shot input beside this node.
 * _process advances a clock and calls update, which empties three vertex lists, decides whether
 * the guide may show, lets compute_path probe the table if its inputs changed, and appends lines
 * and rings. emit then uploads the lists, and every way out of update passes through it. Two
 * styles share this path: plain line primitives, and for touch mode a halo with a core on top,
 * both made of triangles. Stroke widths are held in pixels and converted to table lengths with
 * px_per_m.
 */
#include "game/aim/aim_helper.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/scene/camera_3d.h"
#include "engine/scene/immediate_mesh.h"
#include "engine/scene/viewport.h"
#include "game/coords.h"
#include "game/game_constants.h"
#include "game/input/shot_input.h"
#include "game/rules/ruleset.h"
#include "game/scene/game_scene.h"
#include "game/table/table_view.h"

namespace velk {

namespace {

constexpr double PI = std::numbers::pi;
constexpr double LIFT = C::R + 0.001;

glm::dvec4 rgba(const GC::Rgba& c) { return {c.r, c.g, c.b, c.a}; }

glm::dvec3 lift(Vec2 p) { return Coords::vec_to_scene(p, LIFT); }

// A zero vector yields {1, 0} instead of a division by zero, so callers can rely on a direction of
// length 1.
Vec2 unit(Vec2 v) {
    const double l = v.length();
    return l > 0 ? v / l : Vec2{1, 0};
}

}  // namespace

AimHelper::AimHelper() : MeshInstance3D("AimHelper") {
    _imesh = std::make_shared<ImmediateMesh>();
    _mat = std::make_shared<StandardMaterial>();
    _mat->name = "AimGuide";
    _mat->unshaded = true;
    // Colour and alpha come from the vertices, which is what lets one material serve the fades,
    // the pulse and both styles.
    _mat->vertex_color_use_as_albedo = true;
    _mat->transparent = true;
    _mat->no_depth_test = true;
    _mat->depth_write = false;
    _mat->cull = CullMode::DISABLED;
    _mat->render_priority = 10;  // after the balls
    _mat->receive_shadows = false;
    set_mesh(_imesh);
    set_cast_shadow(false);
}

AimHelper::~AimHelper() = default;

// A sibling that is absent or of another type leaves its pointer null; compute_path then does
// nothing and update draws an empty guide.
void AimHelper::_ready() {
    if (Node* p = parent()) {
        _view = dynamic_cast<TableView*>(p->get_node_or_null("TableView"));
        _input = dynamic_cast<ShotInput*>(p->get_node_or_null("ShotInput"));
    }
}

GameScene* AimHelper::scene() const { return dynamic_cast<GameScene*>(parent()); }

// A level from the scene is clamped to 0..2; with no scene, or a scene that gives no level, the
// easy level applies.
int AimHelper::aid_level() const {
    GameScene* s = scene();
    return s ? std::clamp(s->aim_aid_level().value_or(GC::DIFFICULTY_EASY), 0, 2) : GC::DIFFICULTY_EASY;
}

void AimHelper::compute_path() {
    if (!_view || !_view->sim || !_input) return;
    const TableSim& sim = *_view->sim;
    // The key is built in a member so that its vector keeps its capacity from frame to frame; it
    // is copied into _key only when it differs.
    Key& k = _scratch;
    k.others.clear();
    for (const SimBall& b : sim.balls)
        if (b.id != 0 && b.state != SimBall::POCKETED) k.others.push_back({b.id, b.pos()});
    // Sorting by id makes the key independent of the order of sim.balls, so a mere reordering does
    // not cause a new probe.
    std::sort(k.others.begin(), k.others.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    const SimBall* cue = sim.get_ball(0);
    k.cue = cue ? cue->pos() : Vec2{};
    k.dir = unit(_input->aim_dir_sim());
    k.level = aid_level();
    // The layout takes part in the comparison by its address, not by its contents.
    k.layout = &_view->layout;
    // Positions and direction are compared exactly, without a tolerance. On a match the results of
    // the earlier probe stay in place and are drawn again.
    if (_key && *_key == k) return;
    _key = k;
    const TableLayout& layout = _view->layout;
    const double reach = AimPath::reach_for(layout);
    last_event = _probe.first_event(layout, k.cue, k.dir, k.others, reach);
    // Cleared first because at most one of the two is filled below; at the hard level both stay
    // empty and only the line and ring remain.
    last_post = {};
    last_reflection.reset();
    if (last_event.kind == "ball") {
        Vec2 tp;
        for (const auto& [id, p] : k.others)
            if (id == last_event.ball_id) tp = p;
        if (k.level == GC::DIFFICULTY_EASY)
            last_post = _probe.post_contact_lines(layout, last_event.pos, k.dir, last_event.ball_id, tp, k.others,
                                                  GC::AIM_TARGET_LINE_LENGTH, GC::AIM_DEFLECTION_LINE_LENGTH);
        else if (k.level == GC::DIFFICULTY_MEDIUM)
            last_post = _probe.post_contact_lines(layout, last_event.pos, k.dir, last_event.ball_id, tp, k.others,
                                                  GC::AIM_EXPERT_TARGET_LENGTH, GC::AIM_EXPERT_DEFLECTION_LENGTH);
    } else if (last_event.kind == "cushion" && k.level < GC::DIFFICULTY_HARD && SHOW_REFLECTION) {
        const Vec2 r = AimPath::reflect(k.dir, last_event.normal);
        const AimEvent ev2 = _probe.first_event(layout, last_event.pos, r, k.others, REFLECTION_MAX);
        // The rebound ends at the next obstacle or at the cap, whichever is nearer. At the easy
        // level the cap is 0.5, so an obstacle at 0.3 gives a length of 0.3 and a free path gives
        // 0.5.
        const double cap = k.level == GC::DIFFICULTY_EASY ? REFLECTION_MAX : GC::AIM_EXPERT_REFLECTION_LENGTH;
        last_reflection = Reflection{r, ev2.kind != "none" ? std::min(ev2.dist, cap) : cap};
    }
}

// Projects two points one ball radius apart and divides their screen distance by that radius: a
// radius of 0.03 covering 15 px would give 500 px per metre. Returns 0 without a camera, which
// callers must check before dividing.
double AimHelper::px_per_m(Vec2 c) const {
    Camera3D* cam = _input ? _input->camera() : nullptr;
    if (!cam) return 0.0;
    const glm::vec2 a = cam->unproject_position(glm::vec3(lift(c)));
    const glm::vec2 b = cam->unproject_position(glm::vec3(lift(c + Vec2{C::R, 0})));
    return glm::length(b - a) / C::R;
}

// Vertices are added in pairs, start then end, and emit depends on that when it walks _lines two
// at a time. Pieces too short to have a usable direction are dropped.
void AimHelper::line(Vec2 a, Vec2 b, glm::dvec4 ca, glm::dvec4 cb) {
    if ((b - a).length() < 0.000001) return;
    _lines.push_back({lift(a), ca});
    _lines.push_back({lift(b), cb});
}

// Alpha falls linearly from 0.5 to 0, and each piece starts with the alpha its predecessor ended
// on, so no joint shows. With four steps and m = 1, the second piece would run from 0.375 to 0.25.
void AimHelper::faded_line(Vec2 a, Vec2 b, double m) {
    const int n = GC::AIM_EXPERT_FADE_STEPS;
    for (int i = 0; i < n; ++i) {
        const double f0 = double(i) / n, f1 = double(i + 1) / n;
        line(a + (b - a) * f0, a + (b - a) * f1, {1, 1, 1, 0.5 * (1 - f0) * m}, {1, 1, 1, 0.5 * (1 - f1) * m});
    }
}

void AimHelper::band(std::vector<Vertex>& out, Vec2 c, double r0, double r1, glm::dvec4 col) {
    // A wide halo can ask for a negative inner radius; at 0 the band simply becomes a filled disc.
    r0 = std::max(r0, 0.0);
    for (int i = 0; i < RING_SEGMENTS; ++i) {
        // Each of the 64 segments spans 5.625 degrees and is made of two triangles sharing the
        // diagonal i0-o1. Neighbours use the same angles at their common edge, so the ring closes
        // without gaps.
        const double a0 = 2 * PI * i / RING_SEGMENTS, a1 = 2 * PI * (i + 1) / RING_SEGMENTS;
        const Vec2 u0{std::cos(a0), std::sin(a0)}, u1{std::cos(a1), std::sin(a1)};
        const glm::dvec3 i0 = lift(c + u0 * r0), o0 = lift(c + u0 * r1), i1 = lift(c + u1 * r0), o1 = lift(c + u1 * r1);
        out.insert(out.end(), {{i0, col}, {o0, col}, {o1, col}, {i0, col}, {o1, col}, {i1, col}});
    }
}

// Makes a rectangle centred on c: hl is half its length along u, ht half its thickness along n,
// which is u turned by 90 degrees.
void AimHelper::slash(std::vector<Vertex>& out, Vec2 c, double ht, double hl, glm::dvec4 col) {
    const double a = GC::AIM_BAD_SLASH_DEG * PI / 180.0;
    const Vec2 u{std::cos(a), std::sin(a)}, n{-u.y, u.x};
    const glm::dvec3 p0 = lift(c - u * hl - n * ht), p1 = lift(c + u * hl - n * ht), p2 = lift(c + u * hl + n * ht),
                     p3 = lift(c - u * hl + n * ht);
    out.insert(out.end(), {{p0, col}, {p1, col}, {p2, col}, {p0, col}, {p2, col}, {p3, col}});
}

void AimHelper::ring(Vec2 c, glm::dvec4 q, bool warn) {
    const double scale = px_per_m(c);
    const double stroke = warn ? ring_px * GC::AIM_BAD_RING_MULT : ring_px;
    // Pixels become metres here: 1.5 px at 500 px per metre is 0.003. The cap of half a radius
    // keeps a hole in the ring when the camera is far away, and 0.0006 stands in when there is no
    // scale.
    const double w = std::min(scale > 0 ? stroke / scale : 0.0006, C::R / 2);
    if (!mobile_style) {
        band(_core, c, C::R - w, C::R, {q.r, q.g, q.b, q.a * ring_alpha});
        if (warn)
            slash(_core, c, w * 0.5 * GC::AIM_BAD_SLASH_WIDTH_MULT, std::max(C::R - w, C::R / 4),
                  {q.r, q.g, q.b, q.a * ring_alpha});
        return;
    }
    // The halo sticks out by e on both sides of the stroke, so its full width is w + 2e, or w
    // times the factor. A factor of 3 would make e equal to w.
    const double e = w * (GC::AIM_HALO_WIDTH_FACTOR - 1) / 2;
    // In this style the alpha of q is replaced by fixed values, so the fade and the blink reach
    // the ring through ring_alpha alone.
    const glm::dvec4 halo{q.r, q.g, q.b, GC::AIM_HALO_ALPHA * ring_alpha};
    const glm::dvec4 core{q.r, q.g, q.b, GC::AIM_CORE_ALPHA_MOBILE * ring_alpha};
    band(_halo, c, C::R - w - e, C::R + e, halo);
    band(_core, c, C::R - w, C::R, core);
    if (warn) {
        slash(_halo, c, w * 0.5 * GC::AIM_BAD_SLASH_WIDTH_MULT + e, std::max(C::R - w - e, C::R / 4), halo);
        slash(_core, c, w * 0.5 * GC::AIM_BAD_SLASH_WIDTH_MULT, std::max(C::R - w, C::R / 4), core);
    }
}

void AimHelper::_process(double delta) {
    _clock += delta;
    update(_clock);
}

void AimHelper::update(double t) {
    _lines.clear();
    _core.clear();
    _halo.clear();
    first_contact_illegal = false;
    if (!_view || !_input || !_view->sim) {
        // Emitting the empty lists clears the mesh; returning without it would leave the previous
        // frame's guide on the screen.
        emit();
        return;
    }
    const bool theatre = theatre_on && _input->ai_locked;
    GameScene* s = scene();
    // Theatre mode overrides both the lock and the help_enabled switch, but not the table state or
    // the intro. remote_aim_visible lifts only the lock, so help_enabled still applies to it.
    const bool hidden = _view->state != TableView::State::AIMING ||
                        (_input->ai_locked && !theatre && !remote_aim_visible) || (!theatre && !help_enabled) ||
                        (s && s->intro_busy());
    if (hidden) {
        emit();
        return;
    }
    compute_path();
    if (_input->is_touch_mode()) {
        Camera3D* cam = _input->camera();
        // Without a camera the height counts as 0 and both widths fall back to their minimum in
        // pixels.
        const double vh = cam ? cam->view_size().y : 0.0;
        mobile_style = true;
        core_px = std::max(GC::AIM_LINE_WIDTH_MOBILE_SCALE * vh, GC::AIM_LINE_MIN_PX_MOBILE);
        ring_px = std::max(GC::AIM_RING_STROKE_MOBILE_SCALE * vh, GC::AIM_LINE_MIN_PX_MOBILE);
    } else {
        mobile_style = false;
        core_px = 0.0;
        ring_px = RING_STROKE_PX;
    }
    const SimBall* cue = _view->sim->get_ball(0);
    const Vec2 p = cue ? cue->pos() : Vec2{};
    const Vec2 d = unit(_input->aim_dir_sim());
    const Vec2 end = last_event.pos;
    if (!theatre && (!_input->ai_locked || remote_aim_visible) && last_event.kind == "ball" && s) {
        if (Ruleset* rules = s->match_rules(); rules && rules->phase != Phase::GAME_OVER) {
            // Nominating precedes the legality query and is skipped while ai_locked is set, so an
            // aim that is merely being watched nominates nothing.
            if (!_input->ai_locked) s->nominate_aimed_snooker(last_event.ball_id);
            first_contact_illegal = !rules->is_legal_first_contact(last_event.ball_id, rules->current_player);
        }
    }
    glm::dvec4 warn_col = LINE_COLOR;
    double k = 1.0;
    if (first_contact_illegal) {
        // The pulse swings between 0 and 1 and drives colour and opacity in phase, each from its
        // own minimum up to 1. At the middle of the swing, a minimum of 0.4 would give 0.4 + 0.6 *
        // 0.5 = 0.7.
        const double pulse = 0.5 + 0.5 * std::sin(2 * PI * GC::AIM_BAD_PULSE_HZ * t);
        const double blend = GC::AIM_BAD_PULSE_MIN + (1 - GC::AIM_BAD_PULSE_MIN) * pulse;
        warn_col = LINE_COLOR + (rgba(GC::AIM_BAD_COLOR) - LINE_COLOR) * blend;
        k = GC::AIM_BAD_BLINK_MIN + (1 - GC::AIM_BAD_BLINK_MIN) * pulse;
    }
    const bool line_only = _input->elevation_deg >= GC::HELPER_HIDE_PLAYER_ELEVATION_DEG;
    const double m = theatre ? std::clamp(theatre_alpha, 0.0, 1.0) : 1.0;
    // The start keeps the normal colour and only the end takes the warning colour, so the line
    // shades towards the contact.
    const glm::dvec4 start_col{LINE_COLOR.r, LINE_COLOR.g, LINE_COLOR.b, LINE_COLOR.a * m * k};
    const glm::dvec4 end_col{warn_col.r, warn_col.g, warn_col.b, warn_col.a * m * k};
    // With the cue raised this far, the line runs right to the ghost ball's centre and the ring
    // and follow-up lines are left out.
    if (line_only && !theatre) {
        line(p + d * C::R, end, start_col, end_col);
        emit();
        return;
    }
    // Stops one radius short of the centre, where the ring's outer edge lies.
    line(p + d * C::R, end - d * C::R, start_col, end_col);
    if (last_event.kind != "none") {
        // ring multiplies by this member, so warn_col is passed with its alpha unscaled; otherwise
        // m and k would count twice.
        ring_alpha = m * k;
        ring(end, {warn_col.r, warn_col.g, warn_col.b, warn_col.a}, first_contact_illegal);
        ring_alpha = 1.0;
    }
    if (last_event.kind == "ball") {
        if (last_post.target) faded_line(last_post.target->first, last_post.target->second, m);
        if (last_post.cue) faded_line(last_post.cue->first, last_post.cue->second, m);
    } else if (last_event.kind == "cushion" && last_reflection && last_reflection->length > C::R) {
        const Vec2 r = last_reflection->dir;
        // The length is measured from the ghost ball's centre but drawing begins at its edge,
        // hence one radius less.
        const Vec2 a0 = end + r * C::R;
        const double len = last_reflection->length - C::R;
        for (int i = 0; i < REFLECTION_STEPS; ++i) {
            const double f0 = double(i) / REFLECTION_STEPS, f1 = double(i + 1) / REFLECTION_STEPS;
            line(a0 + r * (len * f0), a0 + r * (len * f1), {1, 1, 1, 0.5 * (1 - f0) * m}, {1, 1, 1, 0.5 * (1 - f1) * m});
        }
    }
    emit();
}

void AimHelper::emit() {
    ImmediateMesh& mesh = *_imesh;
    mesh.clear_surfaces();
    if (mobile_style) {
        // Every line piece becomes a halo ribbon and a core ribbon.
        std::vector<Vertex> lines;
        // Takes the pieces out of _lines, which ends up empty in this style, so line_vertices()
        // then reports 0. The swap after the loop hands the buffer back to keep its capacity.
        lines.swap(_lines);
        for (size_t i = 0; i + 1 < lines.size(); i += 2) {
            const Vertex& a = lines[i];
            const Vertex& b = lines[i + 1];
            const Vec2 pa = Coords::dir_to_sim(a.p), pb = Coords::dir_to_sim(b.p);
            const Vec2 mid = (pa + pb) * 0.5;
            // Each piece gets a single width, measured at its midpoint. At 500 px per metre, a 3
            // px core has a half width of 0.003.
            const double scale = px_per_m(mid);
            const double len = (pb - pa).length();
            if (scale <= 0 || len <= 0) continue;
            const double hw = core_px / scale / 2;
            const Vec2 u = (pb - pa) / len, n{-u.y, u.x};
            auto ribbon = [&](std::vector<Vertex>& out, double h, double alpha_a, double alpha_b) {
                const glm::dvec4 ca{a.c.r, a.c.g, a.c.b, alpha_a}, cb{b.c.r, b.c.g, b.c.b, alpha_b};
                const glm::dvec3 p0 = lift(pa - n * h), p1 = lift(pb - n * h), p2 = lift(pb + n * h), p3 = lift(pa + n * h);
                out.insert(out.end(), {{p0, ca}, {p1, cb}, {p2, cb}, {p0, ca}, {p2, cb}, {p3, ca}});
            };
            // Guide lines normally peak at alpha 0.5, so dividing by it maps that peak onto the
            // style's own alpha and keeps fades in proportion: 0.25 becomes half of
            // AIM_HALO_ALPHA.
            const double hk = GC::AIM_HALO_ALPHA / 0.5, ck = GC::AIM_CORE_ALPHA_MOBILE / 0.5;
            ribbon(_halo, hw * GC::AIM_HALO_WIDTH_FACTOR, a.c.a * hk, b.c.a * hk);
            ribbon(_core, hw, std::min(a.c.a * ck, 1.0), std::min(b.c.a * ck, 1.0));
        }
        lines.clear();
        _lines.swap(lines);
        _lines.clear();
    }
    auto surface = [&](Primitive prim, const std::vector<Vertex>& vs) {
        if (vs.empty()) return;
        mesh.surface_begin(prim, _mat);
        for (const Vertex& v : vs) {
            mesh.surface_set_color(glm::vec4(v.c));
            mesh.surface_add_vertex(glm::vec3(v.p));
        }
        mesh.surface_end();
    };
    // The halo is submitted before the core, which belongs on top of it.
    if (mobile_style) surface(Primitive::TRIANGLES, _halo);
    surface(Primitive::LINES, _lines);
    surface(Primitive::TRIANGLES, _core);
}

}  // namespace velk
