#pragma once
// A 2D particle emitter with a fixed pool: at most `amount` particles alive,
// emitted evenly over their life while emitting, each a soft textured dot
// that moves, falls with gravity, and blends from a start to an end colour.
// The emission point is the control's own origin; particles are drawn in its
// local coordinates. Its random draws come from its own seeded generator, so
// a run repeats.
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/ui/control.h"

namespace velk {

class Particles2D : public Control {
public:
    explicit Particles2D(std::string name = "Particles2D", int amount = 16);

    bool emitting = false;
    double lifetime = 1.0;        // seconds
    glm::vec2 direction{1, 0};    // mean direction, screen axes (y down)
    double spread_deg = 45.0;     // half angle around the direction
    glm::vec2 gravity{0, 98};     // pixels per second squared
    double speed_min = 0, speed_max = 0;   // pixels per second
    double scale_min = 1, scale_max = 1;   // of the texture's size
    glm::vec2 texture_size{32, 32};        // pixels at scale 1
    Color color_start{1, 1, 1, 1};
    Color color_end{1, 1, 1, 0};
    std::shared_ptr<Texture> texture;      // null: a soft round dot of its own

    int amount() const { return int(_pool.size()); }
    int alive() const;
    void set_emitting(bool on);
    void reseed(std::uint64_t seed) { _rng = seed ? seed : 1; }
    // Advances the particles (also what the frame callback runs).
    void advance(double dt);
    // A soft circular dot (white, alpha falling to the rim), made once.
    static std::shared_ptr<Texture> soft_dot();

    struct Particle {
        bool alive = false;
        glm::vec2 pos{0}, vel{0};
        double age = 0, scale = 1;
    };
    const std::vector<Particle>& particles() const { return _pool; }

protected:
    void _process(double delta) override { advance(delta); }
    void _draw(Canvas& canvas) override;

private:
    double next01();
    void spawn();

    std::vector<Particle> _pool;
    double _carry = 0;  // emission time owed
    std::uint64_t _rng = 0x9E3779B97F4A7C15ull;
};

}  // namespace velk
