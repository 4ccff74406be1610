/*
 * Works out how far off centre the tip may strike, judges a stroke against that limit and wears
 * the chalk down. evaluate reads the level and shot_counter without changing them, so asking again
 * with the same stroke gives the same verdict. commit lowers the level and moves the counter on,
 * so it has to follow the evaluate of the same shot.
 */
#include "game/chalk/chalk_state.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "game/game_constants.h"
#include "game/random/rng.h"
#include "physics/physics_constants.h"

namespace velk {

namespace {
// Keeps the limit above zero, so a stroke that fails the test in evaluate has a nonzero offset
// length to divide by.
constexpr double LOWEST_LIMIT = 0.05;
constexpr double MAGNITUDE_MIN = 0.6, MAGNITUDE_MAX = 1.0;
constexpr double SPEED_FACTOR_MIN = 0.7, SPEED_FACTOR_MAX = 1.0;

// Goes through unsigned because signed overflow is undefined, while unsigned arithmetic wraps.
int64_t wrap_mul(int64_t a, int64_t b) {
    return static_cast<int64_t>(static_cast<uint64_t>(a) * static_cast<uint64_t>(b));
}
int64_t wrap_add(int64_t a, int64_t b) {
    return static_cast<int64_t>(static_cast<uint64_t>(a) + static_cast<uint64_t>(b));
}
// C++20 defines >> on negative values as arithmetic.
int64_t sar(int64_t v, int n) { return v >> n; }
}  // namespace

ChalkState::ChalkState() : auto_chalk(GC::CHALK_AUTO_OPTION) {}

void ChalkState::new_match(int64_t seed) {
    levels = {1.0f, 1.0f};
    match_seed = seed;
    shot_counter = 0;
}

double ChalkState::level(int player) const { return levels[slot(player)]; }

void ChalkState::chalk(int player) { levels[slot(player)] = 1.0f; }

double ChalkState::limit(double level, double elevation, int difficulty) {
    double lim =
        GC::CHALK_LIMIT_BARE + (GC::CHALK_LIMIT_FRESH - GC::CHALK_LIMIT_BARE) * std::clamp(level, 0.0, 1.0);
    const double e = elevation * 180.0 / std::numbers::pi;
    // The penalty grows linearly from nothing at the start angle to its full value at the maximum
    // elevation; halfway between them it is half.
    if (e > GC::CHALK_ELEV_START_DEG) {
        lim -= GC::CHALK_ELEV_PENALTY *
               std::clamp((e - GC::CHALK_ELEV_START_DEG) / (GC::ELEVATION_MAX_DEG - GC::CHALK_ELEV_START_DEG),
                          0.0, 1.0);
    }
    if (difficulty == GC::DIFFICULTY_EASY) lim += GC::CHALK_EASY_LIMIT_BONUS;
    if (difficulty == GC::DIFFICULTY_HARD) lim -= GC::CHALK_HARD_LIMIT_PENALTY;
    return std::max(lim, LOWEST_LIMIT);
}

double ChalkState::safe_ratio(int player, double elevation, int difficulty) const {
    return limit(level(player), elevation, difficulty);
}

// Power counts only through the offset: a centre hit costs the base wear at any power, and half
// the largest offset at full power adds half of both other terms.
double ChalkState::wear_for(Vec2 offset, double power) {
    const double o = std::clamp(std::hypot(offset.x, offset.y) / (GC::SPIN_LIMIT * C::R), 0.0, 1.0);
    return GC::CHALK_BASE_WEAR + GC::CHALK_WEAR_OFFSET * o +
           GC::CHALK_WEAR_POWER * std::clamp(power, 0.0, 1.0) * o;
}

ShotAdjustment ChalkState::evaluate(int player, Vec2 direction, double speed, Vec2 offset, double elevation,
                                    int difficulty) const {
    const double lim = safe_ratio(player, elevation, difficulty);
    const double length = std::hypot(offset.x, offset.y);
    const double o = length / C::R;

    ShotAdjustment out;
    out.dir = direction;
    out.v0 = speed;
    out.offset = offset;
    out.limit = lim;
    out.meta.chalk_level = level(player);
    out.meta.chalk_limit = lim;
    // The tolerance keeps an offset set exactly on the limit from failing by rounding.
    if (o <= lim + 1e-9) return out;

    const double severity = std::clamp((o - lim) / GC::MISCUE_OVERSHOOT_FULL, 0.0, 1.0);
    // Seeded by match and shot number, so a shot's miscue can be repeated. The three draws share
    // one sequence, and reordering them would change the results.
    Rng rng(static_cast<uint64_t>(_mix(match_seed, shot_counter)));
    const double sign = rng.next_double() < 0.5 ? 1.0 : -1.0;
    const double magnitude = rng.range(MAGNITUDE_MIN, MAGNITUDE_MAX);
    const double speed_factor = rng.range(SPEED_FACTOR_MIN, SPEED_FACTOR_MAX);

    const double err_deg =
        sign *
        (GC::MISCUE_DIR_ERR_MIN_DEG + (GC::MISCUE_DIR_ERR_MAX_DEG - GC::MISCUE_DIR_ERR_MIN_DEG) * severity) *
        magnitude;
    const double loss =
        (GC::MISCUE_SPEED_LOSS_MIN + (GC::MISCUE_SPEED_LOSS_MAX - GC::MISCUE_SPEED_LOSS_MIN) * severity) *
        speed_factor;

    const double a = err_deg * std::numbers::pi / 180.0;
    const double ca = std::cos(a), sa = std::sin(a);
    out.miscue = true;
    out.overshoot = o - lim;
    // Pulls the tip back to the limit along its own direction: with a limit of 0.4, an offset of
    // (0.6 R, 0) becomes (0.4 R, 0) and the overshoot is 0.2.
    out.offset = {offset.x / length * lim * C::R, offset.y / length * lim * C::R};
    out.dir = {direction.x * ca - direction.y * sa, direction.x * sa + direction.y * ca};
    out.v0 = speed * (1.0 - loss);
    out.meta.miscue = true;
    out.meta.requested_offset = offset;
    out.meta.dir_error_deg = err_deg;
    out.meta.speed_loss = loss;
    out.meta.overshoot = out.overshoot;
    out.meta.seed = match_seed;
    out.meta.shot_index = shot_counter;
    return out;
}

// Wear larger than the level leaves 0, as 0.05 - 0.06 is clamped; on easy the floor applies first.
// The counter moves on after miscues too, giving the next shot fresh draws.
void ChalkState::commit(int player, Vec2 offset, double power, int difficulty) {
    double lv = level(player) - wear_for(offset, power);
    if (difficulty == GC::DIFFICULTY_EASY) lv = std::max(lv, GC::CHALK_EASY_FLOOR);
    levels[slot(player)] = static_cast<float>(std::clamp(lv, 0.0, 1.0));
    ++shot_counter;
}

int64_t ChalkState::_mix(int64_t a, int64_t b) {
    // The + 1 keeps shot 0 of seed 0 from mixing to plain 0.
    int64_t z = wrap_add(wrap_mul(a, static_cast<int64_t>(0x9E3779B97F4A7C15ull)),
                         wrap_mul(wrap_add(b, 1), static_cast<int64_t>(0xBF58476D1CE4E5B9ull)));
    z = wrap_mul(z ^ sar(z, 30), static_cast<int64_t>(0x94D049BB133111EBull));
    z = wrap_mul(z ^ sar(z, 27), static_cast<int64_t>(0xC2B2AE3D27D4EB4Full));
    return z ^ sar(z, 31);
}

}  // namespace velk
