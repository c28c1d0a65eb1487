#pragma once

// Elementary functions for the synthesizer, built from +, -, *, / and the exactly rounded floor and
// ldexp only. The C library's sin and exp may differ in their last bits between platforms, and the
// soundtrack must come out as the same bytes on every machine that builds it.
namespace soundtrack {

inline constexpr double PI = 3.14159265358979323846;

// sin(2 pi * phase), for a phase in cycles (any real value).
[[nodiscard]] double sine_cycles(double phase);

// e^x; 0 below -700, where audio stops caring.
[[nodiscard]] double exponential(double x);

// 2^x.
[[nodiscard]] double power_of_two(double x);

// The equal-tempered frequency of a MIDI note number (69 = A4 = 440 Hz).
[[nodiscard]] double note_frequency(double note);

// tan(pi * frequency / sample_rate), the prewarped gain of a trapezoidal filter.
[[nodiscard]] double prewarped_gain(double frequency, double sample_rate);

// A tanh-like curve: odd, monotonic, 1 at |x| >= 3, slope 1 at 0.
[[nodiscard]] double soft_clip(double x);

// The factor by which a level falls in one sample to decay by e over `seconds`.
[[nodiscard]] double decay_factor(double seconds, double sample_rate);

}  // namespace soundtrack
