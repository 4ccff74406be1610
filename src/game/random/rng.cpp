/*
 * Advances 256 bits of state with each raw draw and builds the other distributions on `next_u64`,
 * so a sequence depends on the order and kind of calls as well as on the seed.
 */
#include "game/random/rng.h"

#include <cmath>

namespace velk {

namespace {
uint64_t rotl(uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }

uint64_t splitmix64(uint64_t& state) {
    uint64_t z = (state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}
}  // namespace

void Rng::reseed(uint64_t seed) {
    uint64_t sm = seed;
    for (uint64_t& word : s_) word = splitmix64(sm);
    // A spare left from the old seed would otherwise be the first normal draw of the new sequence.
    has_spare_ = false;
}

uint64_t Rng::next_u64() {
    const uint64_t result = rotl(s_[1] * 5, 7) * 9;
    const uint64_t t = s_[1] << 17;
    s_[2] ^= s_[0];
    s_[3] ^= s_[1];
    s_[1] ^= s_[2];
    s_[0] ^= s_[3];
    s_[2] ^= t;
    s_[3] = rotl(s_[3], 45);
    return result;
}

double Rng::next_double() { return static_cast<double>(next_u64() >> 11) * 0x1.0p-53; }

uint64_t Rng::below(uint64_t n) {
    // Reject the top partial block so every residue is equally likely.
    const uint64_t limit = UINT64_MAX - UINT64_MAX % n;
    uint64_t x;
    // For n = 10 the limit is UINT64_MAX - 5, so the six largest values are redrawn.
    do {
        x = next_u64();
    } while (x >= limit);
    return x % n;
}

int64_t Rng::range_int(int64_t lo, int64_t hi) {
    // Unsigned arithmetic wraps where signed would overflow: lo = -3, hi = 3 gives span 7, and a
    // draw of 5 returns 2.
    const uint64_t span = static_cast<uint64_t>(hi) - static_cast<uint64_t>(lo) + 1;
    if (span == 0) return static_cast<int64_t>(next_u64());  // the whole 64-bit range
    return static_cast<int64_t>(static_cast<uint64_t>(lo) + below(span));
}

double Rng::normal() {
    if (has_spare_) {
        has_spare_ = false;
        return spare_;
    }
    double u, v, s;
    // Points outside the unit circle are redrawn, and s = 0 too, since the logarithm and the
    // division need it positive.
    do {
        u = 2.0 * next_double() - 1.0;
        v = 2.0 * next_double() - 1.0;
        s = u * u + v * v;
    } while (s >= 1.0 || s == 0.0);
    const double f = std::sqrt(-2.0 * std::log(s) / s);
    spare_ = v * f;
    has_spare_ = true;
    return u * f;
}

}  // namespace velk
