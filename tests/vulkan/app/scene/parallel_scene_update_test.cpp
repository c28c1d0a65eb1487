#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "started_update.hpp"
#include "test_clocks.hpp"
#include "vulkan/app/scene/glyph_text.hpp"
#include "vulkan/app/scene/parallel_scene_update.hpp"
#include "vulkan/app/scene/scene_state.hpp"
#include "vulkan/app/scene/update_scene.hpp"

namespace quillmere::scene {
namespace {

using test::FirstThenLaterClock;

constexpr std::int64_t SECOND = 1'000'000'000;

// Both versions start from this state; the scene clock counts from instant 0.
SceneState scene_at(float last_elapsed, float animation_time, float fill_ratio) {
    SceneState scene = SceneState::starting_at(platform::Instant{CLOCK_HEAD_START_NANOSECONDS});
    scene.last_elapsed = last_elapsed;
    scene.animation_time = animation_time;
    scene.fill_ratio = fill_ratio;
    scene.glyph_text = build_glyph_text();
    return scene;
}

template <typename T>
bool same_bytes(const T& a, const T& b) {
    return std::memcmp(&a, &b, sizeof(T)) == 0;
}

// Everything a frame leaves behind, compared bit for bit; the first differing record is named.
void expect_same_frame(const UniformBufferObject& reference_ubo, const SceneState& reference,
                       const UniformBufferObject& fast_ubo, const SceneState& fast) {
    EXPECT_TRUE(same_bytes(reference_ubo, fast_ubo));
    EXPECT_TRUE(same_bytes(reference.last_elapsed, fast.last_elapsed));
    EXPECT_TRUE(same_bytes(reference.animation_time, fast.animation_time));
    EXPECT_TRUE(same_bytes(reference.glyph_text.anchor, fast.glyph_text.anchor));
    ASSERT_EQ(reference.instances.size(), fast.instances.size());
    for (std::size_t i = 0; i < reference.instances.size(); ++i) {
        ASSERT_TRUE(same_bytes(reference.instances[i], fast.instances[i])) << "record " << i;
    }
}

struct Frame {
    const char* name;
    std::int64_t first_reading;  // nanoseconds after the scene's start
    std::int64_t cell_reading;
    float last_elapsed;
    float animation_time;
    float fill_ratio;
};

// Clock readings over the whole run, the fade edges exactly, and animation times that give full,
// middling and nearly empty fields while the text crosses the field.
constexpr Frame FRAMES[] = {
    {"first frame", 4'600'000'000, 4'600'000'000, 0.0f, 0.0f, 1.0f},
    {"fading in, sparse", 7'250'000'000, 7'250'000'000, 7.2f, 3.9f, 0.02f},
    {"just before the fade-in ends", 9'999'999'000, 9'999'999'000, 9.9f, 1.3f, 0.4f},
    {"fade-in ends", 10 * SECOND, 10 * SECOND, 9.98f, 2.2f, 0.3f},
    {"text entering", 12'345'678'901, 12'345'678'901, 12.3f, 11.0f, 0.05f},
    {"dense, text across", 25 * SECOND, 25 * SECOND, 24.9f, 0.0f, 0.5f},
    {"text across, sparse", 33'333'333'333, 33'333'333'333, 33.3f, 17.5f, 0.005f},
    {"frame start and cells apart", 40 * SECOND, 41'500'000'000, 39.0f, 6.0f, 0.15f},
    {"ramp ends", 60 * SECOND, 60 * SECOND, 59.9f, 29.0f, 0.2f},
    {"text leaving", 64'500'000'000, 64'500'000'000, 64.0f, 40.0f, 0.08f},
    {"fade-out starts", 70 * SECOND, 70 * SECOND, 69.9f, 45.5f, 0.12f},
    {"fading out", 72'500'000'000, 72'500'000'000, 72.4f, 52.0f, 0.01f},
    {"faded out", 75 * SECOND, 75 * SECOND, 74.9f, 60.0f, 0.6f},
    {"after the end", 80 * SECOND, 80 * SECOND, 79.0f, 61.0f, 0.0f},
};

// Pools of one thread, of a few, and of every core, each compared with the same reference frame.
constexpr unsigned THREAD_COUNTS[] = {1, 3, 0};

struct FastUpdates {
    ParallelSceneUpdate one = test::started_update(THREAD_COUNTS[0]);
    ParallelSceneUpdate few = test::started_update(THREAD_COUNTS[1]);
    ParallelSceneUpdate all = test::started_update(THREAD_COUNTS[2]);
    ParallelSceneUpdate* each[3] = {&one, &few, &all};
};

// Runs one frame through the reference and through every pool from copies of `before`, with
// clocks that give every pool's cells the same reading, and expects the same results. Returns
// the reference's state after the frame.
SceneState expect_same_as_reference(FastUpdates& fast_updates, const SceneState& before,
                                    std::int64_t first_reading, std::int64_t cell_reading,
                                    std::uint32_t width, std::uint32_t height) {
    SceneState reference = before;
    const FirstThenLaterClock reference_clock({first_reading}, {cell_reading});
    const UniformBufferObject reference_ubo =
        update_scene(reference, width, height, reference_clock);
    for (ParallelSceneUpdate* fast_update : fast_updates.each) {
        SCOPED_TRACE(std::to_string(fast_update->thread_count()) + " threads");
        SceneState fast = before;
        const FirstThenLaterClock fast_clock({first_reading}, {cell_reading});
        const UniformBufferObject fast_ubo = fast_update->update(fast, width, height, fast_clock);
        expect_same_frame(reference_ubo, reference, fast_ubo, fast);
        EXPECT_EQ(fast_clock.readings(), reference_clock.readings());
    }
    return reference;
}

TEST(ParallelSceneUpdate, EqualsTheReferenceOverTheWholeRun) {
    FastUpdates fast_updates;
    std::size_t fewest = GRID_CELLS;
    std::size_t most = 0;
    for (const Frame& frame : FRAMES) {
        SCOPED_TRACE(frame.name);
        const SceneState after = expect_same_as_reference(
            fast_updates, scene_at(frame.last_elapsed, frame.animation_time, frame.fill_ratio),
            frame.first_reading, frame.cell_reading, 1920, 1080);
        fewest = std::min(fewest, after.instances.size());
        most = std::max(most, after.instances.size());
    }
    // The table really spans empty and full fields.
    EXPECT_LT(fewest, 1000u);
    EXPECT_GT(most, 40000u);
}

TEST(ParallelSceneUpdate, FollowsTheReferenceFromFrameToFrame) {
    // The count of each frame sets the speed of the next, so one wrong record anywhere sends the
    // runs apart. The swapchain extent changes on the way.
    FastUpdates fast_updates;
    SceneState scene = scene_at(0.0f, 0.0f, 1.0f);
    for (int frame = 0; frame < 12; ++frame) {
        SCOPED_TRACE(frame);
        const std::int64_t reading = 4'700'000'000 + frame * 6'123'456'789;
        scene = expect_same_as_reference(fast_updates, scene, reading, reading,
                                         frame < 6 ? 1920 : 800, 600);
        record_instance_count(scene);
    }
}

TEST(ParallelSceneUpdate, FollowsAChangedText) {
    // The text the index was built from is replaced: by an empty one (before the renderer builds
    // it) and by one with a glyph moved.
    FastUpdates fast_updates;
    GlyphText moved = build_glyph_text();
    moved.glyphs[3].offset.y = 0.07f;
    const GlyphText texts[] = {build_glyph_text(), GlyphText{}, moved, build_glyph_text()};
    for (const GlyphText& text : texts) {
        SceneState before = scene_at(30.9f, 0.0f, 0.5f);
        before.glyph_text = text;
        expect_same_as_reference(fast_updates, before, 31 * SECOND, 31 * SECOND, 640, 480);
    }
}

struct SteppingFrame {
    const char* name;
    std::int64_t first_reading;
    std::int64_t step;  // nanoseconds between the cells' readings
};

// On one thread the cells read the clock in walk order, so a clock that moves on with every
// reading gives both versions the same time for every cell: the text moves and the fades and the
// ramp pass their edges within one frame, and readings both repeat and change from cell to cell.
constexpr SteppingFrame STEPPING_FRAMES[] = {
    {"across the fade-in, readings shared", 9'990'000'000, 250},
    {"text moving through the field", 5 * SECOND, 100'000},
    {"across the ramp's end and the fade-out", 59'500'000'000, 150'000},
    {"across the end, every reading new", 74'990'000'000, 1'000},
};

TEST(ParallelSceneUpdate, OnOneThreadReadsTheClockForEveryCellInWalkOrder) {
    ParallelSceneUpdate fast_update = test::started_update(1);
    for (const SteppingFrame& frame : STEPPING_FRAMES) {
        SCOPED_TRACE(frame.name);
        SceneState reference = scene_at(1.0f, 3.0f, 0.3f);
        SceneState fast = scene_at(1.0f, 3.0f, 0.3f);
        const FirstThenLaterClock reference_clock({frame.first_reading}, {frame.first_reading},
                                                  frame.step);
        const FirstThenLaterClock fast_clock({frame.first_reading}, {frame.first_reading},
                                             frame.step);
        const UniformBufferObject reference_ubo =
            update_scene(reference, 1920, 1080, reference_clock);
        const UniformBufferObject fast_ubo = fast_update.update(fast, 1920, 1080, fast_clock);
        expect_same_frame(reference_ubo, reference, fast_ubo, fast);
        EXPECT_EQ(fast_clock.readings(), 1 + static_cast<std::int64_t>(GRID_CELLS));
    }
}

}  // namespace
}  // namespace quillmere::scene
