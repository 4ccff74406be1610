/*
 * Computes the hand's square, its pulse and the hint's place as plain functions of their
 * arguments, plus one piece of shared state: the hotspots, loaded on first use and kept until
 * reload_hotspots. hand_rect combines hand_size, the palm offset and the hotspot.
 */
#include "game/hud/hand_geometry.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <optional>

#include "engine/core/paths.h"
#include "game/game_constants.h"
#include "game/text_file.h"

namespace velk::HandGeometry {
namespace {

// A hotspot file is a few hundred bytes; anything far larger is not one.
constexpr std::size_t HOTSPOT_FILE_LIMIT = 64 * 1024;

struct Hotspots {
    glm::dvec2 open = FALLBACK_OPEN;
    glm::dvec2 grab = FALLBACK_GRAB;
};

// An empty optional means "not read yet", which is what reload_hotspots restores.
std::optional<Hotspots>& loaded() {
    static std::optional<Hotspots> h;
    return h;
}

// Leaves `out` untouched unless both coordinates are finite numbers, so a half-written hotspot
// never mixes with a built-in one.
void read_pose(const nlohmann::json& poses, const char* name, glm::dvec2& out) {
    const auto it = poses.find(name);
    if (it == poses.end() || !it->is_object()) return;
    const auto hs = it->find("hotspot");
    if (hs == it->end() || !hs->is_object()) return;
    const auto x = hs->find("x"), y = hs->find("y");
    if (x == hs->end() || y == hs->end() || !x->is_number() || !y->is_number()) return;
    const double fx = x->get<double>(), fy = y->get<double>();
    if (!std::isfinite(fx) || !std::isfinite(fy)) return;
    out = {fx, fy};
}

}  // namespace

void hotspots_from_json(const std::string& text, glm::dvec2& open, glm::dvec2& grab) {
    open = FALLBACK_OPEN;
    grab = FALLBACK_GRAB;
    // With exceptions off, malformed text gives a discarded value, which is not an object, and the
    // built-in values stand.
    const nlohmann::json j = nlohmann::json::parse(text, nullptr, false);
    if (!j.is_object()) return;
    const auto poses = j.find("poses");
    if (poses == j.end() || !poses->is_object()) return;
    read_pose(*poses, "hand_open", open);
    read_pose(*poses, "hand_grab", grab);
}

void reload_hotspots() { loaded().reset(); }

glm::dvec2 hotspot(Pose pose) {
    auto& h = loaded();
    if (!h) {
        // Filled before the file is read: if reading fails, the built-in values stay and later
        // calls do not try the file again.
        h = Hotspots{};
        if (auto text = read_text_file(Paths::res(HOTSPOT_FILE).string(), HOTSPOT_FILE_LIMIT))
            hotspots_from_json(*text, h->open, h->grab);
    }
    return pose == Pose::GRAB ? h->grab : h->open;
}

double hand_size(double r) { return std::max(GC::HAND_MIN_PX, GC::HAND_SIZE_BALL_DIAMETERS * 2.0 * r); }

Rect2 hand_rect(glm::vec2 c, double r, Pose pose, double scale) {
    const double base = hand_size(r);
    // The palm offset uses the unscaled size while the picture uses the scaled one, so a pulsing
    // hand grows around its hotspot and that point stays still. For a side of 100 px and the
    // built-in open pose, the corner lies 49.46 px left of and 40.1 px above the palm.
    const glm::dvec2 palm = glm::dvec2(c) + glm::dvec2(GC::HAND_OFFSET.x, GC::HAND_OFFSET.y) * base;
    const double side = base * scale;
    const glm::dvec2 tl = palm - hotspot(pose) * side;
    return Rect2(float(tl.x), float(tl.y), float(side), float(side));
}

// Runs from 0 to 1, starting at 0.5; from it the opacity swings between 0.4 and 1 and the scale
// between 1 and 1.06.
double pulse_wave(double t) { return 0.5 + 0.5 * std::sin(2.0 * std::numbers::pi * GC::HAND_PULSE_HZ * t); }
double pulse_alpha(double t) { return 0.4 + 0.6 * pulse_wave(t); }
double pulse_scale(double t) { return 1.0 + 0.06 * pulse_wave(t); }

int hint_font_px(glm::dvec2 screen, bool touch) {
    const double f = touch ? GC::NOTICE_FONT_TOUCH : GC::NOTICE_FONT_DESKTOP;
    return std::max(12, int(screen.y * f * 0.82));
}

Rect2 hint_rect(const Rect2& avail, glm::dvec2 screen, bool touch) {
    const double fs = hint_font_px(screen, touch);
    const double h = 1.75 * fs, w = 0.94 * avail.size.x;
    const double cx = avail.pos.x + avail.size.x * 0.5;
    const double cy = avail.pos.y + avail.size.y * GC::HAND_HINT_Y_OF_AVAIL;
    return Rect2(float(cx - w / 2), float(cy - h / 2), float(w), float(h));
}

}  // namespace velk::HandGeometry
