#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "platform/monotonic_clock.hpp"

// The clocks the tests hand to the code under test in place of the monotonic clock, each named for
// how its readings go.
namespace quillmere::test {

constexpr std::int64_t NANOSECONDS_PER_SECOND = 1'000'000'000;

// Instant 0 plus whole milliseconds.
constexpr platform::Instant at_milliseconds(std::int64_t milliseconds) {
    return {milliseconds * 1'000'000};
}

// Reads whatever the test last set `reading` to.
class ManualClock final : public platform::Clock {
  public:
    explicit ManualClock(platform::Instant start = {}) : reading(start) {}
    [[nodiscard]] platform::Instant now() const override { return reading; }

    platform::Instant reading;
};

// Moves on by the next of `steps` nanoseconds (round and round) each time it is read, from `start`:
// a measuring clock whose every interval the test chose.
class SteppingClock final : public platform::Clock {
  public:
    SteppingClock(platform::Instant start, std::vector<std::int64_t> steps)
        : reading_(start.nanoseconds), steps_(std::move(steps)) {}

    [[nodiscard]] platform::Instant now() const override {
        reading_ += steps_[reads_ % steps_.size()];
        ++reads_;
        return {reading_};
    }
    [[nodiscard]] std::size_t reads() const { return reads_; }

  private:
    mutable std::int64_t reading_;
    std::vector<std::int64_t> steps_;
    mutable std::size_t reads_ = 0;
};

// Reads `first` once, then `later` + k * `step` nanoseconds at its k-th reading after that (k from
// 0); it counts its readings. It may be read from several threads at once; with a step of 0 every
// reading after the first is `later`, whatever order the threads read in.
class FirstThenLaterClock final : public platform::Clock {
  public:
    FirstThenLaterClock(platform::Instant first, platform::Instant later, std::int64_t step = 0)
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

}  // namespace quillmere::test
