/*
 * Draws the chalking animation frame by frame and writes it as a sprite sheet with a JSON
 * description. The frame number gives a pose, and the cue, the hand with the chalk and the dust
 * are painted from it in that order, later shapes covering earlier ones. Shapes are laid out in
 * fractions of the frame and scaled by its side, so a frame can be drawn at another size. The
 * motion, the dust and the described phases depend on the same frame constants and stay in step
 * through them.
 */
#include "chalk_anim.h"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <numbers>

#include <nlohmann/json.hpp>

#include "assetgen.h"

namespace velk::assetgen {

namespace {

constexpr double PI = std::numbers::pi;

// Where the tip sits in the frame (the overlay's dust rises there too).
constexpr P2 TIP{0.46, 0.5};

const RColor SKIN{0.93, 0.74, 0.60};
const RColor SKIN_SHADE{0.80, 0.58, 0.45};
const RColor SKIN_LINE{0.55, 0.36, 0.27, 0.9};
const RColor NAIL{0.98, 0.86, 0.80};
const RColor CHALK_SIDE{0.14, 0.34, 0.70};
const RColor CHALK_TOP{0.30, 0.52, 0.88};
const RColor CHALK_EDGE{0.08, 0.20, 0.45, 0.9};
const RColor MAPLE_A{0.93, 0.83, 0.62};
const RColor MAPLE_B{0.78, 0.62, 0.40};
const RColor FERRULE{0.96, 0.95, 0.90};
const RColor TIP_WORN{0.2, 0.14, 0.1};
const RColor TIP_CHALKED{0.2478, 0.4236, 0.7674};

double smooth(double t) {
    t = std::clamp(t, 0.0, 1.0);
    return t * t * (3 - 2 * t);
}

// Alpha is blended like the colours, and t is not clamped, so callers keep it within 0..1.
RColor mix(RColor a, RColor b, double t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

// A capsule from a to b of radius r (a finger, a shaft piece).
Path capsule(P2 a, P2 b, double r) {
    // The outline is two half circles of 17 points: the first goes round the back of a, the second
    // round the front of b, and the polygon's straight edges join them into the sides.
    Path p;
    const P2 d = b - a;
    const double len = glm::length(d);
    const double ang = std::atan2(d.y, d.x);
    std::vector<P2> pts;
    const int seg = 16;
    for (int i = 0; i <= seg; ++i) {
        const double t = ang + PI / 2 + PI * i / seg;
        pts.push_back(a + r * P2{std::cos(t), std::sin(t)});
    }
    for (int i = 0; i <= seg; ++i) {
        const double t = ang - PI / 2 + PI * i / seg;
        // The lower limit on len avoids a division by zero; when a equals b the two halves close
        // into a full circle.
        pts.push_back(a + d / std::max(len, 1e-9) * len + r * P2{std::cos(t), std::sin(t)});
    }
    p.polygon(pts);
    return p;
}

// The pose of the hand in one frame: offset from the tip (in frame units),
// tilt (radians) and how far the chalk is turned while rubbing.
struct Pose {
    P2 offset;
    double tilt;
    double rub;  // 0..1 of the rubbing done: the tip's colour follows it
};

Pose pose_of(int frame) {
    // y grows downwards in the frame, so the negative y puts the resting place up and to the right
    // of the tip.
    const P2 away{0.40, -0.34};
    if (frame < CHALK_RUB_FIRST) {
        // Frame 0 starts at the full distance. The ease would reach zero at frame 5, which is
        // where the rubbing takes over, so the hand does not jump.
        const double t = smooth(double(frame) / CHALK_RUB_FIRST);
        return {away * (1 - t), 0.35 * (1 - t), 0.0};
    }
    if (frame <= CHALK_RUB_LAST) {
        // k runs from 0 at frame 5 to 1 at frame 17, and one rub takes four frames: the sideways
        // offset goes 0, 0.035, 0, -0.035 over frames 5 to 8. Three whole turns end on the tip
        // again, ready for the way out.
        const double k = double(frame - CHALK_RUB_FIRST) / (CHALK_RUB_LAST - CHALK_RUB_FIRST);
        const double phase = k * 2 * PI * 3;  // three rubs
        return {{0.035 * std::sin(phase), 0.012 * std::sin(phase * 2)}, 0.14 * std::sin(phase), k};
    }
    // Frame 18 has covered about 0.07 of the way and frame 23 all of it. The rub value stays at 1,
    // so the tip keeps its chalk.
    const double t = smooth(double(frame - CHALK_RUB_LAST) / (CHALK_FRAMES - 1 - CHALK_RUB_LAST));
    return {away * t, 0.35 * t, 1.0};
}

void draw_cue(Raster& r, double s, double rub) {
    // The shaft comes up from the bottom left to the tip.
    const P2 tip = TIP * s;
    const P2 dir = glm::normalize(P2{0.55, -0.62});
    // The butt lies outside the picture, at about (-0.14, 1.17) of the frame, so the shaft runs
    // off the edge instead of ending in view.
    const P2 butt = tip - dir * (0.9 * s);
    // n is dir turned by a right angle; adding and subtracting it gives the two long sides of the
    // shaft.
    const P2 n{-dir.y, dir.x};
    const double r_tip = 0.035 * s, r_butt = 0.055 * s;
    const P2 ferrule_end = tip - dir * (0.05 * s);
    Path shaft;
    shaft.polygon({ferrule_end + n * r_tip, butt + n * r_butt, butt - n * r_butt, ferrule_end - n * r_tip});
    // The gradient runs across the shaft, from light on the +n side to dark on the other, which
    // makes it look round.
    r.fill(shaft, Paint::linear(ferrule_end + n * r_tip, MAPLE_A, ferrule_end - n * r_tip, MAPLE_B));
    Path ferrule;
    const P2 tip_base = tip - dir * (0.012 * s);
    ferrule.polygon({tip_base + n * r_tip, ferrule_end + n * r_tip, ferrule_end - n * r_tip, tip_base - n * r_tip});
    r.fill(ferrule, FERRULE);
    Path leather;
    std::vector<P2> dome;
    // The cosine is 0 at both ends and 1 in the middle, so the dome meets the ferrule at its rims
    // and rises 0.018 of the frame between them.
    for (int i = 0; i <= 20; ++i) {
        const double a = -PI / 2 + PI * i / 20;
        dome.push_back(tip_base + dir * (std::cos(a) * 0.018 * s) + n * (std::sin(a) * r_tip));
    }
    leather.polygon(dome);
    // The colour follows the rubbing: worn up to frame 5, half blended at frame 11, fully chalked
    // from frame 17 on.
    r.fill(leather, mix(TIP_WORN, TIP_CHALKED, rub));
    r.stroke({butt + n * r_butt, ferrule_end + n * r_tip}, 0.006 * s, RColor{0.5, 0.38, 0.22, 0.6});
}

void draw_hand(Raster& r, double s, const Pose& p) {
    const P2 centre = (TIP + p.offset) * s;
    // Shapes are given in frame units round the chalk's centre, then scaled, tilted and moved into
    // place. Stroke widths do not pass through m, so they are multiplied by s on their own.
    const Affine2 m = Affine2::translate(centre) * Affine2::rotate(p.tilt) * Affine2::scale(s, s);
    // Chalk cube over the tip, seen slightly from above: its hollow faces the tip.
    Path side;
    // The face spans the origin, so with no offset it hides the leather tip painted before it.
    side.rounded_rect({-0.075, -0.065}, {0.15, 0.11}, 0.012);
    r.fill(side.transformed(m), CHALK_SIDE);
    Path top;
    top.polygon({{-0.075, -0.065}, {0.075, -0.065}, {0.045, -0.105}, {-0.105, -0.105}});
    r.fill(top.transformed(m), CHALK_TOP);
    std::vector<P2> edge{{-0.075, -0.065}, {0.075, -0.065}, {0.075, 0.045}, {-0.075, 0.045}};
    for (P2& q : edge) q = m.apply(q);
    r.stroke(edge, 0.006 * s, CHALK_EDGE, true);
    // The hand grips the cube from the upper right: palm, four fingers and a thumb.
    Path palm;
    palm.ellipse({0.2, -0.2}, 0.16, 0.12, -0.6);
    // Only the path is transformed, not the paint, so the gradient's ends go through m by hand to
    // stay fixed to the palm.
    r.fill(palm.transformed(m), Paint::linear(m.apply({0.1, -0.3}), SKIN, m.apply({0.3, -0.05}), SKIN_SHADE));
    const P2 knuckles[4] = {{0.09, -0.23}, {0.14, -0.18}, {0.18, -0.12}, {0.21, -0.06}};
    const P2 tips[4] = {{-0.02, -0.14}, {0.04, -0.07}, {0.08, -0.01}, {0.12, 0.04}};
    for (int i = 0; i < 4; ++i) {
        // The fingers get thinner from 0.034 to 0.022.
        const double w = 0.034 - 0.004 * i;
        r.fill(capsule(knuckles[i], tips[i], w).transformed(m), SKIN);
        // The crease sits 55 percent of the way from knuckle to fingertip and reaches 0.6 w to
        // both sides, which keeps it inside the finger's outline.
        std::vector<P2> crease{m.apply(knuckles[i] + (tips[i] - knuckles[i]) * 0.55 + P2{-w * 0.6, 0.0}),
                               m.apply(knuckles[i] + (tips[i] - knuckles[i]) * 0.55 + P2{w * 0.6, 0.0})};
        r.stroke(crease, 0.004 * s, SKIN_LINE);
        Path nail;
        nail.ellipse(tips[i] + (knuckles[i] - tips[i]) * 0.12, w * 0.55, w * 0.42);
        r.fill(nail.transformed(m), NAIL);
    }
    // The thumb is drawn twice: the wider dark capsule leaves a thin shaded rim round the lighter
    // one on top.
    r.fill(capsule({0.16, -0.31}, {-0.06, -0.12}, 0.036).transformed(m), SKIN_SHADE);
    r.fill(capsule({0.16, -0.31}, {-0.05, -0.125}, 0.03).transformed(m), SKIN);
    // The wrist leaves the frame.
    r.fill(capsule({0.3, -0.3}, {0.7, -0.6}, 0.1).transformed(m), SKIN_SHADE);
}

void draw_dust(Raster& r, double s, int frame) {
    // Dust shows on frames 6 to 17; at frame 5 the rubbing has not moved yet.
    if (frame < CHALK_RUB_FIRST + 1 || frame > CHALK_RUB_LAST) return;
    // A fixed scatter per frame: the same picture on every run.
    uint32_t h = 2166136261u ^ static_cast<uint32_t>(frame * 7919);
    // A xorshift step, with the low 24 bits scaled to 0..1, 1 excluded. The state must not be
    // zero, as it would stay zero. The dots depend on the order of the calls, so an extra call
    // changes the later ones.
    auto next = [&h] {
        h ^= h << 13;
        h ^= h >> 17;
        h ^= h << 5;
        return (h & 0xffffff) / double(0x1000000);
    };
    for (int i = 0; i < 9; ++i) {
        // The angles fan out 0.9 radians to both sides of straight up, and the distance from the
        // tip runs from 0.05 to 0.21 of the frame.
        const double a = -PI / 2 - 0.9 + 1.8 * next();
        const double d = 0.05 + 0.16 * next();
        const P2 c = (TIP + P2{std::cos(a), std::sin(a)} * d) * s;
        Path dot;
        dot.circle(c, (0.006 + 0.01 * next()) * s);
        r.fill(dot, RColor{0.72, 0.86, 1.0, 0.35 + 0.4 * next()});
    }
}

}  // namespace

Raster draw_chalk_frame(int frame, int side) {
    Raster r(side, side);
    // A frame number outside the range takes the pose of the first or last frame; draw_dust gets
    // the raw number and draws nothing for it.
    const Pose p = pose_of(std::clamp(frame, 0, CHALK_FRAMES - 1));
    draw_cue(r, side, p.rub);
    draw_hand(r, side, p);
    draw_dust(r, side, frame);
    return r;
}

Raster draw_chalk_atlas() {
    // Frames fill the sheet row by row: frame 7 goes to column 2, row 1, at pixel (512, 256). With
    // 24 frames on 25 cells, the last cell gets no picture.
    Raster sheet(CHALK_COLUMNS * CHALK_FRAME_SIZE, CHALK_ROWS * CHALK_FRAME_SIZE);
    for (int f = 0; f < CHALK_FRAMES; ++f)
        sheet.blit(draw_chalk_frame(f, CHALK_FRAME_SIZE), (f % CHALK_COLUMNS) * CHALK_FRAME_SIZE,
                   (f / CHALK_COLUMNS) * CHALK_FRAME_SIZE);
    return sheet;
}

std::string chalk_anim_json() {
    // The ordered type keeps the keys as inserted. The phases come out as frames 0 to 4, 5 to 17
    // and 18 to 23, without gaps or overlap.
    nlohmann::ordered_json j;
    j["fps"] = CHALK_FPS;
    j["frame_count"] = CHALK_FRAMES;
    j["columns"] = CHALK_COLUMNS;
    j["rows"] = CHALK_ROWS;
    j["frame_size"] = {CHALK_FRAME_SIZE, CHALK_FRAME_SIZE};
    j["phases"]["approach"] = {{"first_frame", 0}, {"last_frame", CHALK_RUB_FIRST - 1}};
    j["phases"]["rub"] = {{"first_frame", CHALK_RUB_FIRST}, {"last_frame", CHALK_RUB_LAST}};
    j["phases"]["leave"] = {{"first_frame", CHALK_RUB_LAST + 1}, {"last_frame", CHALK_FRAMES - 1}};
    return j.dump(2) + "\n";
}

bool write_chalk_anim(const std::string& assets_dir, std::string& error) {
    const std::filesystem::path dir = std::filesystem::path(assets_dir) / "ui" / "hand";
    if (!make_folder(dir.string(), error)) return false;
    std::string e;
    if (!image_io::save_png((dir / CHALK_ATLAS_FILE).string(), draw_chalk_atlas().to_image(), &e)) {
        error = e;
        return false;
    }
    std::ofstream out(dir / CHALK_META_FILE, std::ios::binary | std::ios::trunc);
    out << chalk_anim_json();
    // A file that could not be opened is caught here too, since the stream is already in a failed
    // state and the write does nothing.
    if (!out) {
        error = "cannot write " + (dir / CHALK_META_FILE).string();
        return false;
    }
    return true;
}

}  // namespace velk::assetgen
