#pragma once

#include <cstdint>

namespace quillmere::platform {

// A reading of the system's monotonic clock, in nanoseconds from an arbitrary origin.
struct Instant {
    std::int64_t nanoseconds = 0;

    friend constexpr bool operator==(Instant, Instant) = default;
    friend constexpr auto operator<=>(Instant, Instant) = default;
};

// Time between two instants as whole seconds plus nanoseconds; never negative.
struct Elapsed {
    std::uint64_t seconds = 0;
    std::uint32_t nanoseconds = 0;

    // f32(seconds) + f32(nanoseconds) / 1e9, in single precision: the program's one conversion
    // of elapsed time to seconds.
    [[nodiscard]] float as_seconds_f32() const {
        return static_cast<float>(seconds) + static_cast<float>(nanoseconds) / 1.0e9f;
    }
};

// `later - earlier`, clamped at zero.
[[nodiscard]] constexpr Elapsed elapsed_between(Instant earlier, Instant later) {
    const std::int64_t delta = later.nanoseconds - earlier.nanoseconds;
    if (delta <= 0) {
        return {};
    }
    const auto total = static_cast<std::uint64_t>(delta);
    return {total / 1'000'000'000u, static_cast<std::uint32_t>(total % 1'000'000'000u)};
}

// `instant` moved back by the given whole nanoseconds.
[[nodiscard]] constexpr Instant instant_before(Instant instant, std::int64_t nanoseconds) {
    return {instant.nanoseconds - nanoseconds};
}

// Reads the system's monotonic clock (QueryPerformanceCounter on Windows, CLOCK_MONOTONIC
// elsewhere).
[[nodiscard]] Instant monotonic_now();

// A source of clock readings. The program reads the monotonic clock; tests and tools hand in
// fixed or scripted readings.
class Clock {
  public:
    virtual ~Clock() = default;
    [[nodiscard]] virtual Instant now() const = 0;
};

class MonotonicClock final : public Clock {
  public:
    [[nodiscard]] Instant now() const override { return monotonic_now(); }
};

// The process-wide monotonic clock.
[[nodiscard]] const Clock& system_clock();

}  // namespace quillmere::platform
