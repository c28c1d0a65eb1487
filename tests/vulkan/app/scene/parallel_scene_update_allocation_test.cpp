// Heap allocations of the scene update once warm, counted on every thread by the allocation hook.
#include <cstdint>

#include <gtest/gtest.h>

#include "allocation_hook.hpp"
#include "started_update.hpp"
#include "test_clocks.hpp"
#include "vulkan/app/scene/glyph_text.hpp"
#include "vulkan/app/scene/parallel_scene_update.hpp"
#include "vulkan/app/scene/update_scene.hpp"

namespace quillmere::scene {
namespace {

using test::FirstThenLaterClock;

struct FrameClock {
    std::int64_t reading;  // nanoseconds after the scene's start
    float animation_time;
};

// Full, empty and middling fields one after another, so the list grows and shrinks.
constexpr FrameClock FRAMES[] = {
    {25'000'000'000, 17.5f}, {33'000'000'000, 0.0f}, {41'000'000'000, 9.0f},
    {52'000'000'000, 17.5f}, {73'000'000'000, 3.0f}, {12'000'000'000, 17.5f},
};

std::size_t allocations_in_frames(ParallelSceneUpdate& update, SceneState& scene) {
    const test::CountedAllocations allocations;
    for (const FrameClock& frame : FRAMES) {
        scene.animation_time = frame.animation_time;
        const FirstThenLaterClock clock({frame.reading}, {frame.reading});
        const UniformBufferObject ubo = update.update(scene, 1920, 1080, clock);
        static_cast<void>(ubo);
        record_instance_count(scene);
    }
    return allocations.count();
}

TEST(ParallelSceneUpdateAllocation, CountsAllocationsAtAll) {
    // The counter sees what it should: a frame from an empty list allocates the list.
    ParallelSceneUpdate update = test::started_update(1);
    SceneState scene = SceneState::starting_at(platform::Instant{CLOCK_HEAD_START_NANOSECONDS});
    scene.glyph_text = build_glyph_text();
    EXPECT_GT(allocations_in_frames(update, scene), 0u);
}

TEST(ParallelSceneUpdateAllocation, AllocatesNothingOnceWarm) {
    constexpr unsigned THREAD_COUNTS[] = {1, 4, 0};
    for (unsigned threads : THREAD_COUNTS) {
        SCOPED_TRACE(threads);
        ParallelSceneUpdate update = test::started_update(threads);
        SceneState scene = SceneState::starting_at(platform::Instant{CLOCK_HEAD_START_NANOSECONDS});
        scene.glyph_text = build_glyph_text();
        allocations_in_frames(update, scene);  // the first frames may allocate
        EXPECT_EQ(allocations_in_frames(update, scene), 0u);
    }
}

}  // namespace
}  // namespace quillmere::scene
