#include "frame_timeline.hpp"

#include <cmath>

#include "vulkan/app/scene/scene_tunables.hpp"

namespace quillmere::tools {
namespace {

constexpr std::int64_t NANOSECONDS_PER_SECOND = 1'000'000'000;
// The length of the run the piece draws frames for.
constexpr float RUN_SECONDS = 75.0f;

float as_seconds_f32(std::int64_t nanoseconds) {
    return platform::elapsed_between(platform::Instant{0}, platform::Instant{nanoseconds})
        .as_seconds_f32();
}

}  // namespace

FrameTimeline::FrameTimeline(std::uint32_t fps) : fps_(fps == 0 ? 1 : fps), frame_count_(0) {
    // The piece's own test of the run's end, on the run clock of each frame.
    while (as_seconds_f32(run_nanoseconds(frame_count_)) <= RUN_SECONDS) {
        ++frame_count_;
    }
}

std::int64_t FrameTimeline::run_nanoseconds(std::uint64_t frame) const {
    const auto scaled = static_cast<std::int64_t>(frame) * NANOSECONDS_PER_SECOND;
    return (scaled + static_cast<std::int64_t>(fps_ / 2)) / static_cast<std::int64_t>(fps_);
}

platform::Instant FrameTimeline::scene_instant(platform::Instant scene_start,
                                               std::uint64_t frame) const {
    return platform::Instant{scene_start.nanoseconds + scene::CLOCK_HEAD_START_NANOSECONDS +
                             run_nanoseconds(frame)};
}

float FrameTimeline::scene_seconds(std::uint64_t frame) const {
    return as_seconds_f32(scene::CLOCK_HEAD_START_NANOSECONDS + run_nanoseconds(frame));
}

std::optional<std::uint64_t> FrameTimeline::frame_at(double run_seconds) const {
    if (!std::isfinite(run_seconds) || run_seconds < 0.0) {
        return std::nullopt;
    }
    // Nearest, with ties going to the earlier frame.
    const double scaled = run_seconds * static_cast<double>(fps_);
    const double nearest = std::ceil(scaled - 0.5);
    if (nearest >= static_cast<double>(frame_count_)) {
        return std::nullopt;
    }
    return static_cast<std::uint64_t>(nearest);
}

}  // namespace quillmere::tools
