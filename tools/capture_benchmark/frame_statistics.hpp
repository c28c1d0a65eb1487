#pragma once

#include <optional>
#include <span>

namespace quillmere::benchmark {

// How a set of durations spreads out.
//
// - median: the middle value of the sorted set, or the mean of the two middle values when the
//   count is even;
// - p99: the 99th percentile by nearest rank, the sorted value at rank ceil(0.99 n) counting from
//   1, so that at least 99% of the values are at most it and it is always one of them (with fewer
//   than 100 values it is the maximum).
struct Spread {
    double min = 0.0;
    double median = 0.0;
    double p99 = 0.0;
    double max = 0.0;
};

// Nothing for an empty set.
[[nodiscard]] std::optional<Spread> spread_of(std::span<const double> values);

// Frames per second over frames that took `total_seconds` one after another; 0 when no time
// passed.
[[nodiscard]] double frames_per_second(std::size_t frames, double total_seconds);

}  // namespace quillmere::benchmark
