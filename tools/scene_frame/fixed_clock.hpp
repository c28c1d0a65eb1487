#pragma once

#include <optional>

#include "platform/monotonic_clock.hpp"

namespace quillmere::tools {

// A clock whose every reading is the same instant.
class FixedClock final : public platform::Clock {
  public:
    explicit FixedClock(platform::Instant reading) : reading_(reading) {}
    [[nodiscard]] platform::Instant now() const override { return reading_; }

  private:
    platform::Instant reading_;
};

// The earliest instant whose elapsed time since `start`, converted to f32 seconds the way the
// program converts it, is exactly `seconds`; nothing when no nanosecond count converts to it
// (negative or non-finite values, values too large, and some values below about 0.01 that fall
// between nanoseconds).
[[nodiscard]] std::optional<platform::Instant> instant_at_seconds(platform::Instant start,
                                                                  float seconds);

}  // namespace quillmere::tools
