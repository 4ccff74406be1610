#pragma once
// The game's own pseudo-random generator: xoshiro256** seeded through
// SplitMix64. Every seeded draw in the game (rack shuffles, miscues, the
// computer's choices) goes through it, so the same seed gives the same
// sequence on every platform and compiler.
#include <cstdint>

namespace velk {

class Rng {
public:
    explicit Rng(uint64_t seed = 0) { reseed(seed); }

    void reseed(uint64_t seed);

    uint64_t next_u64();
    // Uniform in [0, 1), 53 bits.
    double next_double();
    // Uniform in [lo, hi).
    double range(double lo, double hi) { return lo + (hi - lo) * next_double(); }
    // Uniform integer in [0, n); n > 0. Unbiased (rejection sampling).
    uint64_t below(uint64_t n);
    // Uniform integer in [lo, hi], both inclusive; lo <= hi.
    int64_t range_int(int64_t lo, int64_t hi);
    // Uniform 32-bit integer.
    uint32_t next_u32() { return static_cast<uint32_t>(next_u64() >> 32); }
    // Standard normal draw (Marsaglia's polar method; the spare value is kept).
    double normal();

private:
    uint64_t s_[4];
    double spare_ = 0.0;
    bool has_spare_ = false;
};

}  // namespace velk
