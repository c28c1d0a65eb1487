#pragma once

#include <cstdint>

#include "dsp_math.hpp"

// The building blocks the instruments are patched from: a phase accumulator with band-limited
// waveforms, an integer noise generator, envelopes and a state-variable filter. All state is
// explicit and starts from fixed values, so a voice renders the same samples every time.
namespace soundtrack {

// A phase in cycles that advances by frequency / sample rate each sample.
class Phase {
  public:
    // Advances one sample; returns the phase before the step, in [0, 1).
    double advance(double increment) {
        const double current = value_;
        value_ += increment;
        value_ -= static_cast<double>(static_cast<int>(value_));  // increments are below 1
        return current;
    }

  private:
    double value_ = 0.0;
};

// The correction that turns a naive discontinuity into a band-limited step (two-sample polyBLEP),
// for a phase t in [0, 1) and a phase increment dt.
[[nodiscard]] inline double blep(double t, double dt) {
    if (t < dt) {
        const double u = t / dt;
        return u + u - u * u - 1.0;
    }
    if (t > 1.0 - dt) {
        const double u = (t - 1.0) / dt;
        return u * u + u + u + 1.0;
    }
    return 0.0;
}

// Rising sawtooth in [-1, 1] without the aliasing of a naive ramp.
[[nodiscard]] inline double saw_wave(double t, double dt) {
    return 2.0 * t - 1.0 - blep(t, dt);
}

// Square wave in [-1, 1].
[[nodiscard]] inline double square_wave(double t, double dt) {
    double shifted = t + 0.5;
    if (shifted >= 1.0) {
        shifted -= 1.0;
    }
    const double naive = t < 0.5 ? 1.0 : -1.0;
    return naive + blep(t, dt) - blep(shifted, dt);
}

// White noise from a 32-bit xorshift generator: integer state, so the sequence is the same on
// every machine.
class Noise {
  public:
    explicit Noise(std::uint32_t noise_start)
        : state_(noise_start == 0 ? 0x2545F491u : noise_start) {}

    // Uniform in [-1, 1).
    double next() {
        state_ ^= state_ << 13;
        state_ ^= state_ >> 17;
        state_ ^= state_ << 5;
        return static_cast<double>(state_) / 2147483648.0 - 1.0;
    }

  private:
    std::uint32_t state_;
};

// Attack-decay-sustain-release envelope, evaluated at a time since the note began; the release
// starts at `gate_seconds` from whatever level the envelope had reached.
struct Adsr {
    double attack = 0.005;
    double decay = 0.1;  // time constant towards the sustain level
    double sustain = 1.0;
    double release = 0.05;  // linear fall to zero

    [[nodiscard]] double level(double time, double gate_seconds) const {
        if (time < gate_seconds) {
            return held_level(time);
        }
        const double released = time - gate_seconds;
        if (released >= release) {
            return 0.0;
        }
        return held_level(gate_seconds) * (1.0 - released / release);
    }

    [[nodiscard]] double held_level(double time) const {
        if (time < attack) {
            return time / attack;
        }
        return sustain + (1.0 - sustain) * exponential(-(time - attack) / decay);
    }
};

// Trapezoidal state-variable filter: stable at any cutoff below Nyquist, which matters at a
// 22,050 Hz sample rate where the hats live near the top of the band.
class StateVariableFilter {
  public:
    struct Outputs {
        double low;
        double band;
        double high;
    };

    void set(double cutoff, double resonance_q, double sample_rate) {
        const double g = prewarped_gain(cutoff, sample_rate);
        k_ = 1.0 / resonance_q;
        a1_ = 1.0 / (1.0 + g * (g + k_));
        a2_ = g * a1_;
        a3_ = g * a2_;
    }

    Outputs process(double input) {
        const double v3 = input - ic2_;
        const double v1 = a1_ * ic1_ + a2_ * v3;
        const double v2 = ic2_ + a2_ * ic1_ + a3_ * v3;
        ic1_ = 2.0 * v1 - ic1_;
        ic2_ = 2.0 * v2 - ic2_;
        return {v2, v1, input - k_ * v1 - v2};
    }

  private:
    double k_ = 1.0;
    double a1_ = 0.0;
    double a2_ = 0.0;
    double a3_ = 0.0;
    double ic1_ = 0.0;
    double ic2_ = 0.0;
};

}  // namespace soundtrack
