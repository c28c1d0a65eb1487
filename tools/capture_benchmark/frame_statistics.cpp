/*
 * Reduces a set of durations to its minimum, median, 99th percentile and maximum by sorting a
 * copy, and turns a frame count and a time into a rate.
 */
#include "frame_statistics.hpp"

#include <algorithm>
#include <cstddef>
#include <vector>

namespace quillmere::benchmark {

std::optional<Spread> spread_of(std::span<const double> values) {
    if (values.empty()) {
        return std::nullopt;
    }
    std::vector<double> sorted(values.begin(), values.end());
    std::sort(sorted.begin(), sorted.end());
    const std::size_t n = sorted.size();
    const double median = n % 2 == 1 ? sorted[n / 2] : (sorted[n / 2 - 1] + sorted[n / 2]) / 2.0;
    // ceil(0.99 n) in whole numbers, so that no rounding of 0.99 moves the rank.
    const std::size_t rank = (99 * n + 99) / 100;
    // The rank counts from 1, hence the minus one: 200 values give rank 198 and index 197, while 5
    // values give rank 5, the maximum.
    return Spread{
        .min = sorted.front(),
        .median = median,
        .p99 = sorted[rank - 1],
        .max = sorted.back(),
    };
}

double frames_per_second(std::size_t frames, double total_seconds) {
    // Negated so that a NaN total gives 0 as well.
    if (!(total_seconds > 0.0)) {
        return 0.0;
    }
    return static_cast<double>(frames) / total_seconds;
}

}  // namespace quillmere::benchmark
