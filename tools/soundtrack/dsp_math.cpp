#include "dsp_math.hpp"

#include <cmath>

namespace soundtrack {

double sine_cycles(double phase) {
    double x = phase - std::floor(phase);  // [0, 1)
    if (x >= 0.5) {
        x -= 1.0;  // [-0.5, 0.5)
    }
    // sin is symmetric about a quarter cycle, so fold into [-1/4, 1/4], where the series is short.
    if (x > 0.25) {
        x = 0.5 - x;
    } else if (x < -0.25) {
        x = -0.5 - x;
    }
    const double t = x * (2.0 * PI);
    const double t2 = t * t;
    // Taylor series to t^15; the first omitted term is below 1e-11 at pi/2.
    double sum = 1.0 / 1307674368000.0;
    sum = sum * -t2 + 1.0 / 6227020800.0;
    sum = sum * -t2 + 1.0 / 39916800.0;
    sum = sum * -t2 + 1.0 / 362880.0;
    sum = sum * -t2 + 1.0 / 5040.0;
    sum = sum * -t2 + 1.0 / 120.0;
    sum = sum * -t2 + 1.0 / 6.0;
    sum = sum * -t2 + 1.0;
    return sum * t;
}

double exponential(double x) {
    if (x < -700.0) {
        return 0.0;
    }
    constexpr double LN2 = 0.69314718055994530942;
    constexpr double LOG2E = 1.44269504088896340736;
    // e^x = 2^k * e^r with |r| <= ln2 / 2.
    const double k = std::floor(x * LOG2E + 0.5);
    const double r = x - k * LN2;
    double sum = 1.0;
    for (int n = 13; n >= 1; --n) {
        sum = 1.0 + sum * r / static_cast<double>(n);
    }
    return std::ldexp(sum, static_cast<int>(k));
}

double power_of_two(double x) {
    return exponential(x * 0.69314718055994530942);
}

double note_frequency(double note) {
    return 440.0 * power_of_two((note - 69.0) / 12.0);
}

double prewarped_gain(double frequency, double sample_rate) {
    const double half_turn = frequency / (2.0 * sample_rate);  // pi * f / fs, in cycles
    return sine_cycles(half_turn) / sine_cycles(half_turn + 0.25);
}

double soft_clip(double x) {
    if (x >= 3.0) {
        return 1.0;
    }
    if (x <= -3.0) {
        return -1.0;
    }
    const double x2 = x * x;
    return x * (27.0 + x2) / (27.0 + 9.0 * x2);
}

double decay_factor(double seconds, double sample_rate) {
    return exponential(-1.0 / (seconds * sample_rate));
}

}  // namespace soundtrack
