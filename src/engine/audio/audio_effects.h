#pragma once
// The effects a bus can carry in its chain: a stereo panner and a low-pass
// filter. The objects here are the main thread's handles; setting a value
// sends it to the audio thread, which applies it at the next block.
#include <cmath>

namespace velk {

class Mixer;

class AudioEffect {
public:
    enum class Kind { PANNER, LOW_PASS };
    virtual ~AudioEffect() = default;
    virtual Kind kind() const = 0;
    // The one value of the effect (the pan, the cutoff).
    virtual double value() const = 0;

protected:
    void _send(double value) const;

private:
    friend class Mixer;
    Mixer* _mixer = nullptr;
    int _bus = -1;
    int _slot = -1;
};

// Constant power, unity at the centre: pan -1 is fully left, +1 fully right.
class PannerEffect : public AudioEffect {
public:
    explicit PannerEffect(double pan = 0.0) { set_pan(pan); }
    Kind kind() const override { return Kind::PANNER; }
    double value() const override { return _pan; }
    double pan() const { return _pan; }
    void set_pan(double pan);

    // gL = sqrt(2) cos((p + 1) pi / 4), gR = sqrt(2) sin((p + 1) pi / 4).
    static void gains(double pan, double& left, double& right);

private:
    double _pan = 0.0;
};

// A second-order low-pass (Q = 1/sqrt(2)) whose cutoff may change while it plays.
class LowPassEffect : public AudioEffect {
public:
    static constexpr double Q = 0.70710678118654752;
    explicit LowPassEffect(double cutoff_hz = 2000.0) { set_cutoff_hz(cutoff_hz); }
    Kind kind() const override { return Kind::LOW_PASS; }
    double value() const override { return _cutoff; }
    double cutoff_hz() const { return _cutoff; }
    void set_cutoff_hz(double hz);

private:
    double _cutoff = 2000.0;
};

// Biquad coefficients of the low-pass, normalised by a0.
struct BiquadCoefficients {
    double b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
    static BiquadCoefficients low_pass(double cutoff_hz, double rate, double q = LowPassEffect::Q);
};

}  // namespace velk
