#pragma once

#include <cstdint>

// The soundtrack's time grid: 170 beats a minute in 4/4, sixteenth-note steps, twelve sections of
// four bars. Step positions are exact rationals of the sample rate, rounded down to a frame.
namespace soundtrack {

inline constexpr std::int64_t SAMPLE_RATE = 22'050;
// The same rate as the synthesis arithmetic uses it.
inline constexpr double RATE = static_cast<double>(SAMPLE_RATE);
inline constexpr std::int64_t FRAME_COUNT = 1'494'212;
inline constexpr std::int64_t BEATS_PER_MINUTE = 170;
inline constexpr std::int64_t STEPS_PER_BEAT = 4;
inline constexpr std::int64_t BEATS_PER_BAR = 4;
inline constexpr std::int64_t STEPS_PER_BAR = STEPS_PER_BEAT * BEATS_PER_BAR;
inline constexpr std::int64_t BARS_PER_SECTION = 4;
inline constexpr std::int64_t STEPS_PER_SECTION = STEPS_PER_BAR * BARS_PER_SECTION;
inline constexpr std::int64_t SECTION_COUNT = 12;

// The first frame of a sixteenth-note step (a step may lie past the end).
[[nodiscard]] constexpr std::int64_t frame_at_step(std::int64_t step) {
    return step * SAMPLE_RATE * 60 / (BEATS_PER_MINUTE * STEPS_PER_BEAT);
}

[[nodiscard]] constexpr std::int64_t section_start_frame(std::int64_t section) {
    return frame_at_step(section * STEPS_PER_SECTION);
}

// Twelve sections of 16 beats fill the recording to within a frame.
static_assert(frame_at_step(SECTION_COUNT * STEPS_PER_SECTION) <= FRAME_COUNT);
static_assert(FRAME_COUNT - frame_at_step(SECTION_COUNT * STEPS_PER_SECTION) <= 1);

[[nodiscard]] constexpr double seconds_of_frames(std::int64_t frames) {
    return static_cast<double>(frames) / static_cast<double>(SAMPLE_RATE);
}

}  // namespace soundtrack
