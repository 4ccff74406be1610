/*
 * Eases a handful of numbers toward targets each frame and hands them to the ring and beam
 * shaders. PocketCall::step passes itself in, and every target is read afresh from it: what is
 * called, hovered, pending or shown. Only the last called pocket is remembered here, so that a
 * change can start the flash. Ball rings are stepped before the pocket part because that part
 * returns early while there are no pocket marks, and the beam comes last, behind that same return.
 * The nodes are handed over to the PocketCall with add_child, so the pointers kept here are
 * borrowed. All animations run on the one clock t.
 */
#include "game/call/call_markers.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include <fmt/format.h>

#include "engine/core/error_log.h"
#include "engine/core/paths.h"
#include "engine/render/material.h"
#include "engine/render/primitives.h"
#include "engine/scene/node_3d.h"
#include "game/call/pocket_call.h"
#include "game/coords.h"
#include "game/game_constants.h"
#include "physics/physics_constants.h"

namespace velk {

namespace GC = game_constants;

namespace {

constexpr double TAU = 2.0 * std::numbers::pi;
// The beam is a truncated cone: its top radius, radial segments and rings.
constexpr float BEAM_TOP_RADIUS = 0.004f;
constexpr int BEAM_SEGMENTS = 18;
constexpr int NEON_PRIORITY = 10;

// Moves v toward target by at most one step and clamps, so it can't overshoot or tremble round the
// target. With delta 0.05 and a fade of 0.25 s the step is 0.2: 0.5 becomes 0.7, while 0.9 becomes
// 1.0 and not 1.1.
double approach(double v, double target, double up_rate, double down_rate) {
    if (v < target) return std::min(target, v + up_rate);
    return std::max(target, v - down_rate);
}

double lerp(double a, double b, double t) { return a + (b - a) * t; }

glm::vec3 colour(const GC::Rgba& c) { return {float(c.r), float(c.g), float(c.b)}; }

glm::vec3 blend(const GC::Rgba& a, const GC::Rgba& b, double t) {
    return glm::mix(colour(a), colour(b), float(t));
}

glm::vec4 v4(double x, double y, double z, double w) { return {float(x), float(y), float(z), float(w)}; }

// A failed load is logged and gives null. As neon_material tests its stored source for null, it
// then tries the load again for the next ring.
std::shared_ptr<ShaderSource> load(const char* path) {
    std::string error;
    auto src = load_shader_source(Paths::res(path).string(), &error);
    if (!src) ErrorLog::error("pocket markers: " + error);
    return src;
}

}  // namespace

// 32-bit FNV-1a; the multiplication is meant to wrap, which unsigned arithmetic allows. Going
// through unsigned char keeps bytes above 127 from being sign-extended, so a name hashes alike
// whether char is signed or not.
unsigned CallMarkers::stable_hash(const std::string& text) {
    unsigned h = 2166136261u;
    for (unsigned char ch : text) h = (h ^ ch) * 16777619u;
    return h;
}

// Reached from PocketCall::clear. Without it, a pocket called again before the next step would
// compare equal to _last_called and not flash. A flash already running is left to finish.
void CallMarkers::forget() {
    _last_called.clear();
    _burst_waiting.clear();
}

// The shader source is shared by all rings, but each ring gets a material of its own because tint,
// radius and phase are set per ring.
std::shared_ptr<ShaderMaterial> CallMarkers::neon_material() {
    if (!_neon_source) _neon_source = load(NEON_SHADER);
    auto m = std::make_shared<ShaderMaterial>();
    m->name = "PocketNeon";
    m->shader = _neon_source;
    m->render_priority = NEON_PRIORITY;
    m->transparent = true;
    m->unshaded = true;
    m->depth_write = false;
    m->cull = CullMode::DISABLED;
    return m;
}

// Replaces all pocket marks. The old nodes belong to the PocketCall, so they are queued for
// freeing before the pointers to them are dropped. The new marks start with vis 0 and no flash,
// hence the rings fade in again after a layout swap.
void CallMarkers::make_pockets(PocketCall& call) {
    for (PocketMark& p : _pockets)
        if (p.node) p.node->queue_free();
    _pockets.clear();
    // Full side of the square. The shader lengths set in step are divided by the half side
    // instead, so there 1.0 means the square's edge.
    const float side = float(2.0 * GC::CALL_NEON_QUAD_HALF);
    MeshRef square = primitives::plane({side, side});
    for (const PocketCall::Pocket& k : call.pockets()) {
        PocketMark mark;
        mark.name = k.name;
        mark.material = neon_material();
        auto node = std::make_unique<MeshInstance3D>("Neon_" + k.name);
        node->set_mesh(square);
        node->material_override = mark.material;
        node->set_cast_shadow(false);
        node->set_position(glm::vec3(Coords::vec_to_scene(k.hc, 0.0)) + glm::vec3(0.0f, float(GC::CALL_NEON_PLANE_Y), 0.0f));
        node->hide();
        mark.node = call.add_child(std::move(node));
        _pockets.push_back(std::move(mark));
    }
    // Stored after the build, so that step sees a difference only when the pocket table has been
    // built anew since.
    _pockets_version = call.pockets_version();
}

void CallMarkers::step(PocketCall& call, double delta) {
    t += delta;
    if (!call.pockets().empty() && (_pockets.empty() || _pockets_version != call.pockets_version()))
        make_pockets(call);
    step_balls(call, delta);
    if (_pockets.empty()) return;

    // Only a change to a non-empty name asks for a flash. It then waits until the rings are shown,
    // so a call made while they are hidden still flashes once they appear.
    if (call.called != _last_called) {
        if (!call.called.empty()) _burst_waiting = call.called;
        _last_called = call.called;
    }
    const bool on = call.shown();
    if (!_burst_waiting.empty() && on)
        for (PocketMark& p : _pockets)
            if (p.name == _burst_waiting) {
                // From 0.0 the flash is running; -1.0 means none. It is advanced further down in
                // this same step, so the first value drawn is already a little above 0.
                p.burst = 0.0;
                _burst_waiting.clear();
            }
    const bool warning = call.warn_left > 0.0 && call.called.empty();
    // The product of the sines stays within -1 and 1, so the brightness factor stays between 0.96
    // and 1.04.
    const double flicker = 1.0 + 0.04 * std::sin(37.0 * t + 1.3) * std::sin(23.7 * t);
    const bool sel = on && !call.called.empty() && call.pocket(call.called);
    // A human's hover takes precedence; the computer's show of hesitation is used only when there
    // is none.
    const std::string hv = call.hover().empty() ? call.bot_hover : call.hover();
    const bool reveal = sel && !hv.empty() && hv != call.called;
    const double tube = GC::CALL_NEON_TUBE_HALF / GC::CALL_NEON_QUAD_HALF * (call.touch_mode() ? 1.3 : 1.0);

    last_drawn = 0;
    for (PocketMark& p : _pockets) {
        const PocketCall::Pocket* k = call.pocket(p.name);
        if (!k) continue;
        // With nothing called, every ring is fully lit. With A called and no hover, only A is lit.
        // With A called and B hovered, A and B are at 1.0 and the others at CALL_NEON_REVEAL. When
        // the rings aren't shown, all fade to 0.
        double vis_target = 0.0;
        if (on) {
            if (!sel || p.name == call.called)
                vis_target = 1.0;
            else if (reveal)
                vis_target = p.name == hv ? 1.0 : GC::CALL_NEON_REVEAL;
        }
        // The called pocket gets no hover effect, so pointing at it leaves its look unchanged.
        const double hov_target = on && p.name == hv && p.name != call.called ? 1.0 : 0.0;
        const double sel_target = sel && p.name == call.called ? 1.0 : 0.0;
        p.vis = approach(p.vis, vis_target, delta / GC::CALL_NEON_FADE_IN, delta / GC::CALL_NEON_FADE_OUT);
        p.mode = approach(p.mode, sel_target, delta / 0.25, delta / 0.25);
        p.hov = approach(p.hov, hov_target, delta / 0.12, delta / 0.12);
        // Progress runs from 0 to 1 over CALL_NEON_BURST_TIME and then falls back to the idle
        // value -1.
        if (p.burst >= 0.0) {
            p.burst += delta / GC::CALL_NEON_BURST_TIME;
            if (p.burst >= 1.0) p.burst = -1.0;
        }
        // A running flash keeps the square visible even when vis is almost 0. Hidden squares skip
        // the parameter updates below but are still eased above, so they come back with current
        // values.
        const bool visible = p.vis > 0.004 || p.burst >= 0.0;
        p.node->set_visible(visible);
        if (p.vis > 0.02) ++last_drawn;
        if (!visible) continue;
        // The hover blend is made first and the select colour is laid over it, so at mode 1.0 the
        // hover tint no longer shows.
        const glm::vec3 tint =
            glm::mix(blend(GC::CALL_NEON_IDLE, GC::CALL_NEON_HOVER, p.hov), colour(GC::CALL_NEON_SELECT), float(p.mode));
        const double radius =
            k->hr * GC::CALL_NEON_HOLE_FILL / GC::CALL_NEON_QUAD_HALF * (1.0 + GC::CALL_NEON_HOVER_GROW * p.hov);
        // At vis 1 a called ring reaches 1.1 and a hovered one 1.25; the warning boost multiplies
        // on top of that.
        double intensity = p.vis * (1.0 + 0.1 * p.mode) * (1.0 + 0.25 * p.hov);
        double speed = 1.0;
        if (warning) {
            intensity *= GC::CALL_NEON_WARN_BOOST;
            speed = GC::CALL_NEON_WARN_SPEED;
        }
        // As mode goes from 0 to 1, three wavering rings settle into a single steadier one,
        // passing through fractional ring counts on the way.
        const double wobble = lerp(0.35, 0.1, p.mode);
        const double rings = lerp(3.0, 1.0, p.mode);
        // The hash remainder of 0 to 96 gives each name a fixed phase between 0 and 35.52, so the
        // rings need not move in step.
        const double anim = t * speed + double(stable_hash(p.name) % 97u) * 0.37;
        p.material->set_shader_parameter("tint", tint);
        // The order inside these vectors is an agreement with the neon shader, which the ball
        // rings use too; change it in both places and in the shader together.
        p.material->set_shader_parameter("a", v4(radius, intensity, rings, p.burst));
        p.material->set_shader_parameter("b", v4(anim, tube, flicker, wobble));
        p.material->set_shader_parameter("c", v4(k->hr * GC::CALL_NEON_CLIP / GC::CALL_NEON_QUAD_HALF, 0, 0, 0));
    }
    step_beam(call, delta);
}

// Rings are made once per ball id and then reused. A ball that is no longer callable loses its
// ring at once, without a fade, and vis 0 makes it fade in from nothing the next time.
void CallMarkers::step_balls(PocketCall& call, double delta) {
    const std::vector<int> ringed = call.balls_shown() ? call.candidates() : std::vector<int>{};
    for (auto& [id, mark] : _balls)
        if (std::find(ringed.begin(), ringed.end(), id) == ringed.end()) {
            mark.node->hide();
            mark.vis = 0.0;
        }
    ball_marks_drawn = 0;
    // Swings between 0 and 1 at CALL_BALL_BLINK_HZ; below, it moves an unselected ring between 45%
    // and 100% of CALL_BALL_ALPHA.
    const double blink = 0.5 + 0.5 * std::sin(TAU * GC::CALL_BALL_BLINK_HZ * t);
    // The ring at 1.3 R round the ball, in units of the square's half side (1.75 R).
    const double ring = GC::CALL_BALL_RING_MULT / GC::CALL_BALL_QUAD_MULT;
    const double tube = GC::CALL_NEON_TUBE_HALF / (C::R * GC::CALL_BALL_QUAD_MULT);
    for (int id : ringed) {
        std::optional<Vec2> pos = call.ball_pos(id);
        if (!pos) continue;
        // Creates an empty entry on first use, recognised by its null node. This must stay after
        // the position check: the hiding loop above dereferences the node of every entry, so none
        // may be left without one.
        BallMark& mark = _balls[id];
        if (!mark.node) {
            mark.material = neon_material();
            const float side = float(2.0 * C::R * GC::CALL_BALL_QUAD_MULT);
            auto node = std::make_unique<MeshInstance3D>(fmt::format("CallRing_{}", id));
            node->set_mesh(primitives::plane({side, side}));
            node->material_override = mark.material;
            node->set_cast_shadow(false);
            node->hide();
            mark.node = call.add_child(std::move(node));
        }
        mark.node->set_position(glm::vec3(Coords::vec_to_scene(*pos, GC::CALL_NEON_PLANE_Y)));
        const bool selected = id == call.called_ball;
        const bool pending = id == call.pending_ball;
        // Until a ball is called every ring is lit. With ball 5 called, ring 5 stays, along with a
        // pending one if there is any, and the rest fade out.
        const double target = call.called_ball < 0 || selected || pending ? 1.0 : 0.0;
        mark.vis = approach(mark.vis, target, delta / GC::CALL_BALL_FADE_IN, delta / GC::CALL_BALL_FADE_OUT);
        glm::vec3 tint = colour(selected ? GC::CALL_BALL_SELECT : pending ? GC::CALL_BALL_PENDING : GC::CALL_BALL_IDLE);
        double intensity = selected ? GC::CALL_BALL_SEL_ALPHA : GC::CALL_BALL_ALPHA * (0.45 + 0.55 * blink);
        const double wobble = selected ? 0.0 : 0.38;
        // The ball the computer is considering glows steadily, without the blink, in a colour 60%
        // of the way to the selected one.
        if (id == call.bot_ball && !selected) {
            tint = blend(GC::CALL_BALL_IDLE, GC::CALL_BALL_SELECT, 0.6);
            intensity = GC::CALL_BALL_ALPHA;
        }
        mark.material->set_shader_parameter("tint", tint);
        // The -1.0 is the idle flash value: ball rings have no flash.
        mark.material->set_shader_parameter("a", v4(ring, intensity * mark.vis, 1.0, -1.0));
        mark.material->set_shader_parameter("b", v4(t, tube, 1.0, wobble));
        mark.material->set_shader_parameter("c", v4(1.0, 0.0, 0.0, 0.0));
        const bool visible = mark.vis > 0.02;
        mark.node->set_visible(visible);
        if (visible) ++ball_marks_drawn;
    }
}

// Builds the beam on the first call, then only eases and places it. Its nodes and material are
// kept for good, so the constant parameters are set just once.
void CallMarkers::step_beam(PocketCall& call, double delta) {
    if (!_beam) {
        _beam_material = std::make_shared<ShaderMaterial>();
        _beam_material->name = "PocketBeam";
        _beam_material->shader = load(BEAM_SHADER);
        _beam_material->transparent = true;
        _beam_material->unshaded = true;
        _beam_material->depth_write = false;
        _beam_material->cull = CullMode::DISABLED;
        _beam_material->set_shader_parameter("beam_color", colour(GC::CALL_BEAM_COLOR));
        _beam_material->set_shader_parameter("opacity", float(GC::CALL_BEAM_OPACITY));
        _beam_material->set_shader_parameter("pulse_hz", float(GC::CALL_BEAM_PULSE_HZ));
        _beam_material->set_shader_parameter("fade_pow", float(GC::CALL_BEAM_FADE_POW));
        _beam_material->set_shader_parameter("t", 0.0f);
        auto node = std::make_unique<MeshInstance3D>("CallBeam");
        node->set_mesh(primitives::cone(BEAM_TOP_RADIUS, float(GC::CALL_BEAM_RADIUS), float(GC::CALL_BEAM_HEIGHT),
                                        BEAM_SEGMENTS, 1));
        node->material_override = _beam_material;
        node->set_cast_shadow(false);
        node->hide();
        _beam = call.add_child(std::move(node));
    }
    beam_on = approach(beam_on, call.beam_shown() ? 1.0 : 0.0, delta / GC::CALL_BEAM_FADE_IN,
                       delta / GC::CALL_NEON_FADE_OUT);
    const bool visible = beam_on > 0.004;
    _beam->set_visible(visible);
    // Moved only while a pocket is called. After the call is cleared the beam therefore fades out
    // where it stood.
    if (const PocketCall::Pocket* k = call.called.empty() ? nullptr : call.pocket(call.called))
        _beam->set_position(glm::vec3(Coords::vec_to_scene(k->hc, GC::CALL_BEAM_HEIGHT / 2.0)));
    if (!visible) return;
    _beam_material->set_shader_parameter("t", float(t));
    // Replaces the opacity given at creation, scaled by the fade, so the beam swells and dims
    // smoothly.
    _beam_material->set_shader_parameter("opacity", float(GC::CALL_BEAM_OPACITY * beam_on));
}

}  // namespace velk
