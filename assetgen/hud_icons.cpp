#include "hud_icons.h"

#include <cmath>
#include <filesystem>
#include <numbers>

#include <glm/geometric.hpp>

#include "assetgen.h"

namespace velk::assetgen {
namespace {

constexpr double PI = std::numbers::pi;

const RColor SKIN_LIGHT{0.97, 0.82, 0.69};
const RColor SKIN_SHADE{0.86, 0.65, 0.52};
const RColor LINE{0.36, 0.22, 0.16};
const RColor CREASE{0.55, 0.36, 0.27, 0.55};
const RColor NAIL{0.99, 0.90, 0.85, 0.9};
const RColor SHADOW{0.0, 0.0, 0.0, 0.28};

P2 dir(double rad) { return {std::cos(rad), std::sin(rad)}; }
P2 rot90(P2 v) { return {-v.y, v.x}; }

// A capsule from a to b of radius r as one outline, wound like every other
// outline of the hand, so that the union of all of them fills once.
void add_capsule(Path& p, P2 a, P2 b, double r) {
    const P2 d = b - a;
    const double ang = std::atan2(d.y, d.x);
    constexpr int SEG = 20;
    std::vector<P2> pts;
    for (int i = 0; i <= SEG; ++i) pts.push_back(a + r * dir(ang + PI / 2 + PI * i / SEG));
    for (int i = 0; i <= SEG; ++i) pts.push_back(b + r * dir(ang - PI / 2 + PI * i / SEG));
    p.polygon(pts);
}

void add_ellipse(Path& p, P2 c, double ru, double rv, P2 u) {
    const P2 v = rot90(u);
    constexpr int SEG = 48;
    std::vector<P2> pts;
    for (int i = 0; i < SEG; ++i) {
        const double t = 2 * PI * i / SEG;
        pts.push_back(c + ru * std::cos(t) * u + rv * std::sin(t) * v);
    }
    p.polygon(pts);
}

// The hand in a 1 x 1 frame: the palm on the hotspot, the ball where the
// overlay puts it (up and to the left of the palm, 1/3.2 of the picture in
// radius), the fingers over the ball's lower right rim, the forearm leaving
// at the lower right. Open: fingers spread and straight; grab: curled in.
struct Finger {
    std::vector<P2> joints;  // base, (knuckle,) tip
    double r;
};

struct Hand {
    P2 palm;
    P2 u;  // from the palm towards the ball
    double palm_u, palm_v;
    P2 wrist_a, wrist_b;
    double wrist_r;
    std::vector<Finger> fingers;  // the thumb last
};

Hand hand_shape(bool grab) {
    Hand h;
    h.palm = grab ? HAND_GRAB_PALM : HAND_OPEN_PALM;
    const P2 ball = h.palm - P2{0.3, 0.38};
    const double rb = 1.0 / 3.2;
    h.u = glm::normalize(ball - h.palm);
    const P2 v = rot90(h.u);
    h.palm_u = 0.115;
    h.palm_v = 0.13;
    h.wrist_a = h.palm - 0.04 * h.u;
    h.wrist_b = h.palm - 0.95 * h.u;
    h.wrist_r = 0.098;
    // Fingertips on a circle round the ball, fanned about the line to the palm.
    const double back = std::atan2(-h.u.y, -h.u.x);  // from the ball towards the palm
    const double side[4] = {0.085, 0.029, -0.027, -0.08};
    const double fan_open[4] = {-0.62, -0.21, 0.2, 0.58};
    const double fan_grab[4] = {-0.42, -0.14, 0.13, 0.39};
    const double reach_open[4] = {0.74, 0.66, 0.67, 0.76};
    const double reach_grab[4] = {0.6, 0.52, 0.53, 0.62};
    for (int i = 0; i < 4; ++i) {
        const P2 base = h.palm + 0.085 * h.u + side[i] * v;
        const double a = back + (grab ? fan_grab[i] : fan_open[i]);
        const P2 tip = ball + rb * (grab ? reach_grab[i] : reach_open[i]) * dir(a);
        if (!grab) {
            h.fingers.push_back({{base, tip}, 0.033});
        } else {
            // Bent at the middle joint, which stands off the line outwards.
            const P2 mid = base + 0.55 * (tip - base) + 0.03 * glm::normalize(base - h.palm);
            h.fingers.push_back({{base, mid, tip}, 0.035});
        }
    }
    // The thumb from the palm's lower left side, along the ball's rim.
    const P2 tb = h.palm - 0.02 * h.u - 0.11 * v;
    if (!grab) {
        const P2 tip = ball + rb * 0.95 * dir(back + 1.05);
        h.fingers.push_back({{tb, tb + 0.55 * (tip - tb) - 0.035 * v, tip}, 0.038});
    } else {
        const P2 tip = ball + rb * 0.8 * dir(back + 0.8);
        h.fingers.push_back({{tb, tb + 0.55 * (tip - tb) - 0.025 * v, tip}, 0.04});
    }
    return h;
}

// The hand's whole silhouette grown by `grow`, moved by `offset` (frame units), in pixels.
Path silhouette(const Hand& h, double side, P2 offset, double grow) {
    auto px = [&](P2 p) { return (p + offset) * side; };
    Path p;
    add_capsule(p, px(h.wrist_a), px(h.wrist_b), (h.wrist_r + grow) * side);
    add_ellipse(p, px(h.palm), (h.palm_u + grow) * side, (h.palm_v + grow) * side, h.u);
    for (const Finger& f : h.fingers)
        for (size_t i = 0; i + 1 < f.joints.size(); ++i)
            add_capsule(p, px(f.joints[i]), px(f.joints[i + 1]), (f.r + grow) * side);
    return p;
}

}  // namespace

Raster draw_hand(bool grab, int side) {
    Raster r(side, side);
    const Hand h = hand_shape(grab);
    const double s = side;
    const double line = 0.011;
    r.fill(silhouette(h, s, {0.016, 0.024}, line), SHADOW);
    r.fill(silhouette(h, s, {0, 0}, line), LINE);
    // Skin lit from the upper left, towards the ball.
    r.fill(silhouette(h, s, {0, 0}, 0.0),
           Paint::linear((h.palm + 0.25 * h.u) * s, SKIN_LIGHT, (h.palm - 0.3 * h.u) * s, SKIN_SHADE));
    // The knuckle line across the back of the hand, creases at the joints, nails.
    const P2 v = rot90(h.u);
    r.stroke({(h.palm + 0.07 * h.u + 0.09 * v) * s, (h.palm + 0.085 * h.u) * s, (h.palm + 0.07 * h.u - 0.085 * v) * s},
             0.008 * s, CREASE);
    for (size_t i = 0; i < h.fingers.size(); ++i) {
        const Finger& f = h.fingers[i];
        const P2 a = f.joints[f.joints.size() - 2], b = f.joints.back();
        const P2 d = glm::normalize(b - a), n = rot90(d);
        if (f.joints.size() == 3) {
            const P2 k = f.joints[1];
            r.stroke({(k + 0.6 * f.r * n) * s, (k - 0.6 * f.r * n) * s}, 0.006 * s, CREASE);
        }
        Path nail;
        nail.ellipse((b - 0.35 * f.r * d) * s, 0.55 * f.r * s, 0.42 * f.r * s, std::atan2(d.y, d.x));
        r.fill(nail, NAIL);
    }
    return r;
}

Raster draw_chalk_icon(bool worn, int side) {
    Raster r(side, side);
    const double s = side;
    auto P = [&](double x, double y) { return P2{x * s, y * s}; };
    const RColor top = worn ? RColor{0.46, 0.58, 0.78} : RColor{0.32, 0.55, 0.92};
    const RColor left = worn ? RColor{0.26, 0.36, 0.55} : RColor{0.15, 0.35, 0.72};
    const RColor right = worn ? RColor{0.20, 0.28, 0.45} : RColor{0.10, 0.25, 0.56};
    const RColor edge{0.05, 0.12, 0.28, 0.95};
    // A cube seen from above and the front: top, left and right faces.
    const P2 t0 = P(0.5, 0.14), t1 = P(0.86, 0.32), t2 = P(0.5, 0.5), t3 = P(0.14, 0.32);
    const P2 b1 = P(0.86, 0.7), b2 = P(0.5, 0.88), b3 = P(0.14, 0.7);
    Path shadow;
    shadow.ellipse(P(0.52, 0.87), 0.36 * s, 0.055 * s);
    r.fill(shadow, RColor{0, 0, 0, 0.25});
    Path outline;
    outline.polygon({t0, t1, b1, b2, b3, t3});
    r.stroke({t0, t1, b1, b2, b3, t3}, 0.05 * s, edge, true);
    Path lf, rf, tf;
    lf.polygon({t3, t2, b2, b3});
    rf.polygon({t2, t1, b1, b2});
    tf.polygon({t0, t1, t2, t3});
    r.fill(lf, left);
    r.fill(rf, right);
    r.fill(tf, Paint::linear(t0, top, t2, RColor{top.r * 0.85, top.g * 0.85, top.b * 0.9}));
    // The cup the tip has worn into the top: shallow when fresh, deep and scuffed when worn.
    Path cup;
    cup.ellipse(P(0.5, 0.32), (worn ? 0.2 : 0.11) * s, (worn ? 0.1 : 0.055) * s);
    r.fill(cup, RColor{0.06, 0.16, 0.38, worn ? 0.75 : 0.45});
    if (worn) {
        r.stroke({P(0.33, 0.55), P(0.4, 0.62)}, 0.018 * s, RColor{0.85, 0.9, 1.0, 0.5});
        r.stroke({P(0.62, 0.58), P(0.7, 0.52), P(0.76, 0.56)}, 0.016 * s, RColor{0.85, 0.9, 1.0, 0.45});
        Path chip;
        chip.polygon({t1, P(0.77, 0.29), P(0.8, 0.37)});
        r.fill(chip, RColor{0.75, 0.82, 0.95, 0.7});
    } else {
        r.stroke({P(0.2, 0.32), P(0.5, 0.17), P(0.8, 0.32)}, 0.012 * s, RColor{1, 1, 1, 0.35});
    }
    r.stroke({t2, b2}, 0.02 * s, edge);
    r.stroke({t3, t2, t1}, 0.02 * s, edge.with_alpha(0.8));
    return r;
}

bool write_hud_icons(const std::string& assets_dir, std::string& error) {
    const std::filesystem::path dir = std::filesystem::path(assets_dir) / "ui" / "hand";
    if (!make_folder(dir.string(), error)) return false;
    const struct {
        const char* name;
        Raster picture;
    } files[] = {
        {"hand_open.png", draw_hand(false, HAND_SIZE)},      {"hand_grab.png", draw_hand(true, HAND_SIZE)},
        {"hand_open_128.png", draw_hand(false, HAND_SMALL)}, {"hand_grab_128.png", draw_hand(true, HAND_SMALL)},
        {"chalk_icon.png", draw_chalk_icon(false, CHALK_ICON_SIZE)},
        {"chalk_icon_worn.png", draw_chalk_icon(true, CHALK_ICON_SIZE)},
    };
    for (const auto& f : files) {
        std::string err;
        if (!image_io::save_png((dir / f.name).string(), f.picture.to_image(), &err)) {
            error = "cannot write " + (dir / f.name).string() + ": " + err;
            return false;
        }
    }
    return true;
}

}  // namespace velk::assetgen
