#pragma once

#include <cstdint>
#include <optional>

#include "platform/monotonic_clock.hpp"

namespace quillmere::tools {

// When each frame of a capture happens, as a viewer with a perfect display at `fps` frames a
// second would see it: frame k is drawn k / fps seconds into the run, which is 4.5 + k / fps on
// the scene clock (the scene clock starts 4.5 s early and the capture spends no time getting
// ready). The piece still draws a frame at exactly 75.0 run seconds and stops once more than 75.0
// have passed, so the capture holds every frame whose run time, converted to f32 seconds as the
// piece converts it, is at most 75.0: 75 * fps + 1 frames.
class FrameTimeline {
  public:
    explicit FrameTimeline(std::uint32_t fps);

    [[nodiscard]] std::uint32_t fps() const { return fps_; }
    [[nodiscard]] std::uint64_t frame_count() const { return frame_count_; }

    // Whole nanoseconds from the start of the run to frame k, k / fps rounded to the nearest.
    [[nodiscard]] std::int64_t run_nanoseconds(std::uint64_t frame) const;
    // The instant every clock reading of frame k returns, for a scene clock that starts at
    // `scene_start`.
    [[nodiscard]] platform::Instant scene_instant(platform::Instant scene_start,
                                                  std::uint64_t frame) const;
    // Frame k's scene clock reading in f32 seconds, as the scene converts it.
    [[nodiscard]] float scene_seconds(std::uint64_t frame) const;

    // The frame nearest to `run_seconds` (the earlier one on a tie); nothing outside the run.
    [[nodiscard]] std::optional<std::uint64_t> frame_at(double run_seconds) const;

  private:
    std::uint32_t fps_;
    std::uint64_t frame_count_;
};

}  // namespace quillmere::tools
