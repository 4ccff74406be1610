/*
 * Plays the fall of balls that the simulation has logged as pocketed. poll consumes new log
 * entries through a cursor and freezes each ball's start, direction, roll and target; update then
 * advances the running drops and writes their nodes until they sink below the hide height. setup
 * has to come first, as it sizes the per-ball records, and _active must match the number of
 * running records because update returns early on zero.
 */
#include "game/table/pocket_drop.h"

#include <algorithm>
#include <cmath>

#include "game/coords.h"
#include "game/game_constants.h"
#include "physics/table_sim.h"

namespace velk {

namespace {
double smoothstep01(double s) { return s * s * (3.0 - 2.0 * s); }
}  // namespace

PocketDrop::PocketDrop() : visual_scale(game_constants::BALL_VISUAL_SCALE) {}

void PocketDrop::setup(std::vector<GeometryInstance3D*> nodes, std::vector<GeometryInstance3D*> shadows,
                       const std::vector<BallOrientation>* orientations, std::vector<Vec2> pocket_centres) {
    _nodes = std::move(nodes);
    _shadows = std::move(shadows);
    _orientations = orientations;
    _centres = std::move(pocket_centres);
    // Time to fall from rest at height R to DROP_HIDE_Y, from h = R - g t² / 2. A fall of 0.13 m
    // would take sqrt(0.26 / 3), about 0.29 s.
    duration = std::sqrt(2.0 * (C::R - DROP_HIDE_Y) / DROP_GRAVITY);
    _balls.assign(_nodes.size(), Ball{});
    reset();
}

void PocketDrop::reset() {
    _cursor = 0;
    _active = 0;
    for (auto& b : _balls) b = Ball{};
    for (auto* n : _nodes)
        if (n) n->transparency = 0.0f;
}

bool PocketDrop::is_active(int id) const {
    return id >= 0 && id < int(_balls.size()) && _balls[std::size_t(id)].running;
}

void PocketDrop::cancel(int id) {
    if (id < 0 || id >= int(_balls.size())) return;
    Ball& b = _balls[std::size_t(id)];
    if (b.running) {
        b.running = false;
        --_active;
    }
    if (auto* n = _nodes[std::size_t(id)]) n->transparency = 0.0f;
}

void PocketDrop::poll(const TableSim& sim) {
    if (_cursor > sim.pocketed.size()) _cursor = 0;  // a new, shorter log
    while (_cursor < sim.pocketed.size()) {
        const PocketEntry entry = sim.pocketed[_cursor++];
        const int id = entry.id;
        if (id < 0 || id >= int(_nodes.size())) continue;
        const SimBall* ball = sim.get_ball(id);
        if (!ball) continue;
        Ball& b = _balls[std::size_t(id)];
        // A ball logged again while still falling restarts its drop but is counted once.
        if (!b.running) ++_active;
        b.running = true;
        const double speed = std::hypot(ball->vx, ball->vy);
        b.start = ball->pos();
        b.dir = speed > 1e-6 ? Vec2{ball->vx / speed, ball->vy / speed} : Vec2{0.0, 0.0};
        b.roll = std::min(speed * CONTINUE_PER_SPEED, CONTINUE_MAX);
        const int pi = ball->pocket_index;
        // Without a known pocket the pull goes back to the entry point.
        b.target = pi >= 0 && pi < int(_centres.size()) ? _centres[std::size_t(pi)] : b.start;
        // The ball went in partway through the step, so the drop starts that much further on,
        // limited to 0.05 s to avoid a visible jump.
        b.t = std::clamp(sim.time - entry.t, 0.0, MAX_OFFSET);
        if (auto* s = _shadows.size() > std::size_t(id) ? _shadows[std::size_t(id)] : nullptr) s->hide();
        drop_started.emit(id, entry.pocket, speed);
    }
}

void PocketDrop::update(double dt) {
    if (_active == 0) return;
    for (std::size_t i = 0; i < _balls.size(); ++i) {
        Ball& b = _balls[i];
        if (!b.running) continue;
        GeometryInstance3D* node = _nodes[i];
        b.t += dt;
        const double h = C::R - 0.5 * DROP_GRAVITY * b.t * b.t;
        if (h <= DROP_HIDE_Y) {
            b.running = false;
            --_active;
            if (node) {
                node->hide();
                node->transparency = 0.0f;
            }
            drop_finished.emit(int(i));
            continue;
        }
        if (!node) continue;
        const double k = b.t / duration;
        // The roll eases out toward b.roll; after 0.08 s about 63 % of it is covered.
        const double travel = b.roll * (1.0 - std::exp(-b.t / CONTINUE_TAU));
        const Vec2 base = b.start + b.dir * travel;
        const double w = smoothstep01(std::clamp(k, 0.0, 1.0)) * CENTER_PULL;
        const Vec2 p = base + (b.target - base) * w;
        // The fade fills the last quarter of the fall. At k = 0.875, f is 0.5, which gives
        // transparency 0.3 and size 0.925.
        const double f = std::clamp((k - FADE_START) / (1.0 - FADE_START), 0.0, 1.0);
        const double size = 1.0 - SHRINK_END * smoothstep01(f);
        node->transparency = float(MAX_TRANSPARENCY * f);
        node->show();
        const glm::dmat3 rot = _orientations && i < _orientations->size() ? (*_orientations)[i].basis : glm::dmat3(1.0);
        node->set_transform(Transform3D(glm::mat3(rot * (visual_scale * size)), glm::vec3(Coords::vec_to_scene(p, h))));
    }
}

}  // namespace velk
