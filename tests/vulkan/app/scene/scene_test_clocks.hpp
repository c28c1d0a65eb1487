#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/monotonic_clock.hpp"

namespace quillmere::vulkan::testing {

constexpr std::int64_t NANOSECONDS_PER_SECOND = 1'000'000'000;

// Instant 0 plus whole milliseconds.
constexpr platform::Instant at_milliseconds(std::int64_t milliseconds) {
    return {milliseconds * 1'000'000};
}

// Returns `first` on the first reading and `later` on every reading after it, counting them.
class TwoStepClock final : public platform::Clock {
  public:
    TwoStepClock(platform::Instant first, platform::Instant later) : first_(first), later_(later) {}

    [[nodiscard]] platform::Instant now() const override {
        return readings_++ == 0 ? first_ : later_;
    }
    [[nodiscard]] std::size_t readings() const { return readings_; }

  private:
    platform::Instant first_;
    platform::Instant later_;
    mutable std::size_t readings_ = 0;
};

}  // namespace quillmere::vulkan::testing
