#pragma once

#include <atomic>
#include <cstdint>

#include "platform/monotonic_clock.hpp"

namespace quillmere::vulkan::testing {

// A clock that may be read from several threads at once: the first reading is `first`, and
// reading k after it is `later` + k * `step` nanoseconds. With a step of 0 every later reading is
// `later`, whatever the order the threads read in.
class ScriptedClock final : public platform::Clock {
  public:
    ScriptedClock(platform::Instant first, platform::Instant later, std::int64_t step = 0)
        : first_(first), later_(later), step_(step) {}

    [[nodiscard]] platform::Instant now() const override {
        const std::int64_t reading = readings_.fetch_add(1, std::memory_order_relaxed);
        if (reading == 0) {
            return first_;
        }
        return {later_.nanoseconds + (reading - 1) * step_};
    }

    [[nodiscard]] std::int64_t readings() const { return readings_.load(); }

  private:
    platform::Instant first_;
    platform::Instant later_;
    std::int64_t step_;
    mutable std::atomic<std::int64_t> readings_{0};
};

}  // namespace quillmere::vulkan::testing
