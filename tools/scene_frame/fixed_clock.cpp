#include "fixed_clock.hpp"

#include <cmath>
#include <cstdint>

namespace quillmere::tools {
namespace {

constexpr std::uint64_t NANOSECONDS_PER_SECOND = 1'000'000'000;
// Beyond this many seconds the search range would leave the instant's 64-bit range.
constexpr float LARGEST_SECONDS = 1.0e9f;

float seconds_after(std::uint64_t nanoseconds) {
    return platform::Elapsed{nanoseconds / NANOSECONDS_PER_SECOND,
                             static_cast<std::uint32_t>(nanoseconds % NANOSECONDS_PER_SECOND)}
        .as_seconds_f32();
}

}  // namespace

std::optional<platform::Instant> instant_at_seconds(platform::Instant start, float seconds) {
    if (!std::isfinite(seconds) || seconds < 0.0f || seconds > LARGEST_SECONDS) {
        return std::nullopt;
    }
    // The conversion never decreases as the nanosecond count grows, so the earliest count that
    // reaches `seconds` is found by bisection; it either converts to exactly `seconds` or
    // nothing does.
    std::uint64_t low = 0;
    std::uint64_t high = (static_cast<std::uint64_t>(seconds) + 2) * NANOSECONDS_PER_SECOND;
    while (low < high) {
        const std::uint64_t middle = low + (high - low) / 2;
        if (seconds_after(middle) < seconds) {
            low = middle + 1;
        } else {
            high = middle;
        }
    }
    if (seconds_after(low) != seconds) {
        return std::nullopt;
    }
    return platform::Instant{start.nanoseconds + static_cast<std::int64_t>(low)};
}

}  // namespace quillmere::tools
