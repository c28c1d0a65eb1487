#pragma once

#include <atomic>
#include <cstdint>

#include "platform/monotonic_clock.hpp"

namespace quillmere::tools {

// A clock that stands still at the instant it was last set to, so that every reading of a frame,
// on every thread of the scene update, is the same. Set between frames only.
class SteppedClock final : public platform::Clock {
  public:
    explicit SteppedClock(platform::Instant reading) : nanoseconds_(reading.nanoseconds) {}

    [[nodiscard]] platform::Instant now() const override {
        return platform::Instant{nanoseconds_.load(std::memory_order_relaxed)};
    }
    void set(platform::Instant reading) {
        nanoseconds_.store(reading.nanoseconds, std::memory_order_relaxed);
    }

  private:
    // Relaxed is enough: the worker pool's hand-over orders the set before every reading.
    std::atomic<std::int64_t> nanoseconds_;
};

}  // namespace quillmere::tools
