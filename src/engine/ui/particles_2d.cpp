/*
 * Runs a fixed array of particles through birth, motion and death, and draws the living ones as
 * tinted quads. Each advance first ages and moves the living particles, then pays out the owed
 * emission time by reviving dead slots. The pool never grows after construction, and its size also
 * sets the emission rate.
 */
#include "engine/ui/particles_2d.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/render/gradient.h"
#include "engine/render/texture.h"

namespace velk {

// At least one slot, since advance divides by the pool size.
Particles2D::Particles2D(std::string name, int amount) : Control(std::move(name)) {
    _pool.resize(static_cast<size_t>(std::max(amount, 1)));
    mouse_filter = MouseFilter::IGNORE;
}

int Particles2D::alive() const {
    return int(std::count_if(_pool.begin(), _pool.end(), [](const Particle& p) { return p.alive; }));
}

void Particles2D::set_emitting(bool on) {
    // Only a real start clears the owed time; repeating the call while emitting keeps the rhythm.
    if (on && !emitting) _carry = 0;
    emitting = on;
}

// Keeps the top 53 bits of the product and scales by 2^-53, giving a value from 0 up to but not
// including 1. A zero state would stay zero for good, which is why reseed replaces 0 with 1.
double Particles2D::next01() {
    // xorshift64*: small, fast and the same everywhere.
    _rng ^= _rng >> 12;
    _rng ^= _rng << 25;
    _rng ^= _rng >> 27;
    return double((_rng * 2685821657736338717ull) >> 11) * (1.0 / 9007199254740992.0);
}

void Particles2D::spawn() {
    auto it = std::find_if(_pool.begin(), _pool.end(), [](const Particle& p) { return !p.alive; });
    // With no free slot the particle is dropped, not queued.
    if (it == _pool.end()) return;
    const double base = std::atan2(direction.y, direction.x);
    // Maps the draw to -1..1 around the mean direction: a spread of 45 gives up to 45 degrees to
    // either side.
    const double a = base + (next01() * 2 - 1) * spread_deg * std::numbers::pi / 180.0;
    const double v = speed_min + (speed_max - speed_min) * next01();
    it->alive = true;
    it->age = 0;
    it->pos = {0, 0};
    it->vel = glm::vec2(float(std::cos(a) * v), float(std::sin(a) * v));
    it->scale = scale_min + (scale_max - scale_min) * next01();
}

void Particles2D::advance(double dt) {
    if (dt <= 0) return;
    bool any = false;
    for (Particle& p : _pool) {
        if (!p.alive) continue;
        p.age += dt;
        // Expiry comes before emission, so a slot freed in this step can be used again in it.
        if (p.age >= lifetime) {
            p.alive = false;
            continue;
        }
        // Velocity changes first and the position uses the new velocity, so results depend
        // slightly on the step size.
        p.vel += gravity * float(dt);
        p.pos += p.vel * float(dt);
        any = true;
    }
    // A lifetime of 0 would make the interval 0 and the loop below endless. With 16 slots and a
    // lifetime of 1 s the interval is 0.0625 s, so a step of 0.25 s spawns four particles.
    if (emitting && lifetime > 0) {
        const double interval = lifetime / double(_pool.size());
        _carry += dt;
        while (_carry >= interval) {
            _carry -= interval;
            spawn();
            any = true;
        }
    }
    if (any || alive() > 0) queue_redraw();
}

std::shared_ptr<Texture> Particles2D::soft_dot() {
    static std::shared_ptr<Texture> dot = [] {
        Gradient g;
        g.stops = {{0.0f, {1, 1, 1, 1}}, {0.45f, {1, 1, 1, 0.6f}}, {1.0f, {1, 1, 1, 0}}};
        return Texture::from_image(radial_gradient_image(g, 32, 32), "particles_2d:soft_dot");
    }();
    return dot;
}

void Particles2D::_draw(Canvas& canvas) {
    const std::shared_ptr<Texture> tex = texture ? texture : soft_dot();
    for (const Particle& p : _pool) {
        if (!p.alive) continue;
        // The clamp matters when lifetime is shortened while older particles still live.
        const float t = float(std::clamp(p.age / lifetime, 0.0, 1.0));
        const Color c{color_start.r + (color_end.r - color_start.r) * t, color_start.g + (color_end.g - color_start.g) * t,
                      color_start.b + (color_end.b - color_start.b) * t, color_start.a + (color_end.a - color_start.a) * t};
        const glm::vec2 sz = texture_size * float(p.scale);
        canvas.draw_texture({p.pos - sz * 0.5f, sz}, tex, c);
    }
}

}  // namespace velk
