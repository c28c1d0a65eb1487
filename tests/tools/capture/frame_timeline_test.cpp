// The capture's clock: which frames the run holds and the scene clock reading of each.
#include "frame_timeline.hpp"

#include <cstdint>
#include <optional>

#include <gtest/gtest.h>

#include "vulkan/app/scene/scene_tunables.hpp"

namespace quillmere::tools {
namespace {

// The piece draws a frame still at exactly 75.0 run seconds, none after: 75 * fps + 1 frames.
TEST(FrameTimeline, HoldsEveryFrameUpToAndIncludingTheOneAt75Seconds) {
    const struct {
        std::uint32_t fps;
        std::uint64_t frames;
    } cases[] = {{1, 76}, {24, 1801}, {30, 2251}, {60, 4501}, {144, 10801}, {1000, 75001}};
    for (const auto& [fps, frames] : cases) {
        const FrameTimeline timeline(fps);
        EXPECT_EQ(timeline.frame_count(), frames) << fps << " fps";
        EXPECT_EQ(timeline.run_nanoseconds(frames - 1), 75'000'000'000) << fps << " fps";
    }
}

TEST(FrameTimeline, FrameKReadsTheSceneClockAt4Point5PlusKOverFps) {
    const FrameTimeline timeline(60);
    EXPECT_EQ(timeline.scene_seconds(0), 4.5f);
    EXPECT_EQ(timeline.run_nanoseconds(1), 16'666'667);  // rounded to the nearest nanosecond
    EXPECT_EQ(timeline.run_nanoseconds(3), 50'000'000);
    EXPECT_EQ(timeline.scene_seconds(330), 10.0f);  // the end of the fade-in
    EXPECT_EQ(timeline.scene_seconds(4500), 79.5f);

    // The instant handed to the clock converts, as the scene converts readings, to that value.
    const platform::Instant start{123'456'789};
    for (const std::uint64_t frame : {0ull, 1ull, 59ull, 1234ull, 4500ull}) {
        const platform::Instant reading = timeline.scene_instant(start, frame);
        EXPECT_EQ(platform::elapsed_between(start, reading).as_seconds_f32(),
                  timeline.scene_seconds(frame))
            << frame;
        EXPECT_EQ(reading.nanoseconds - start.nanoseconds,
                  scene::CLOCK_HEAD_START_NANOSECONDS + timeline.run_nanoseconds(frame));
    }
}

TEST(FrameTimeline, AStillTimeTakesTheNearestFrameOfTheRun) {
    const FrameTimeline timeline(60);
    const struct {
        double seconds;
        std::optional<std::uint64_t> frame;
    } cases[] = {
        {0.0, 0},
        {30.0, 1800},
        {72.0, 4320},
        {75.0, 4500},
        {1.0 / 120, 0},
        {0.01, 1},
        {75.005, 4500},
        {75.01, std::nullopt},
        {-0.5, std::nullopt},
        {1e300, std::nullopt},
    };
    for (const auto& [seconds, frame] : cases) {
        EXPECT_EQ(timeline.frame_at(seconds), frame) << seconds;
    }
}

}  // namespace
}  // namespace quillmere::tools
