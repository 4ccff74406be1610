/*
 * Keeps each effect's value in range and works out the factors the mixer applies. A setter stores
 * the clamped value and passes it to _send, which does nothing until a mixer has taken the effect
 * into a bus chain; the insertion itself carries the value set before. The gain and coefficient
 * functions hold no state.
 */
#include "engine/audio/audio_effects.h"

#include <algorithm>
#include <numbers>

#include "engine/audio/mixer.h"

namespace velk {

void AudioEffect::_send(double value) const {
    if (_mixer) _mixer->_effect_changed(_bus, _slot, value);
}

void PannerEffect::set_pan(double pan) {
    _pan = std::clamp(std::isfinite(pan) ? pan : 0.0, -1.0, 1.0);
    _send(_pan);
}

void PannerEffect::gains(double pan, double& left, double& right) {
    // Pan -1 gives angle 0, so left is 1.414 and right 0; pan 0 gives pi / 4 and 1.0 on both
    // sides.
    const double a = (std::clamp(pan, -1.0, 1.0) + 1.0) * std::numbers::pi / 4.0;
    left = std::numbers::sqrt2 * std::cos(a);
    right = std::numbers::sqrt2 * std::sin(a);
}

void LowPassEffect::set_cutoff_hz(double hz) {
    _cutoff = std::clamp(std::isfinite(hz) ? hz : 2000.0, 10.0, 20000.0);
    _send(_cutoff);
}

BiquadCoefficients BiquadCoefficients::low_pass(double cutoff_hz, double rate, double q) {
    // Kept below Nyquist so the filter stays stable at any rate.
    const double f = std::clamp(cutoff_hz, 1.0, 0.49 * rate);
    const double w0 = 2.0 * std::numbers::pi * f / rate;
    const double cw = std::cos(w0);
    const double alpha = std::sin(w0) / (2.0 * q);
    const double a0 = 1.0 + alpha;
    BiquadCoefficients c;
    // b0 + b1 + b2 equals 1 + a1 + a2, so a constant signal passes with gain 1.
    c.b0 = (1.0 - cw) / 2.0 / a0;
    c.b1 = (1.0 - cw) / a0;
    c.b2 = c.b0;
    c.a1 = -2.0 * cw / a0;
    c.a2 = (1.0 - alpha) / a0;
    return c;
}

}  // namespace velk
