// Counts every heap allocation of the process, on any thread, by replacing the global operator
// new; the count only matters while a test has switched counting on.
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <new>

#if defined(_WIN32)
#include <malloc.h>
#endif

#include <gtest/gtest.h>

#include "started_update.hpp"
#include "test_clocks.hpp"
#include "vulkan/app/scene/glyph_text.hpp"
#include "vulkan/app/scene/parallel_scene_update.hpp"
#include "vulkan/app/scene/update_scene.hpp"

namespace {

std::atomic<bool> counting{false};
std::atomic<std::int64_t> allocations{0};

void* allocate(std::size_t size) {
    if (counting.load(std::memory_order_relaxed)) {
        allocations.fetch_add(1, std::memory_order_relaxed);
    }
    if (void* memory = std::malloc(size == 0 ? 1 : size)) {
        return memory;
    }
    throw std::bad_alloc();
}

void* allocate_aligned(std::size_t size, std::align_val_t alignment) {
    if (counting.load(std::memory_order_relaxed)) {
        allocations.fetch_add(1, std::memory_order_relaxed);
    }
    const auto align = static_cast<std::size_t>(alignment);
#if defined(_WIN32)
    // The Windows C runtime has no aligned_alloc; its aligned blocks have their own free.
    void* memory = _aligned_malloc(size == 0 ? 1 : size, align);
#else
    // aligned_alloc wants a size that is a multiple of the alignment.
    void* memory = std::aligned_alloc(align, (size + align - 1) / align * align);
#endif
    if (memory != nullptr) {
        return memory;
    }
    throw std::bad_alloc();
}

void release_aligned(void* memory) {
#if defined(_WIN32)
    _aligned_free(memory);
#else
    std::free(memory);
#endif
}

}  // namespace

void* operator new(std::size_t size) {
    return allocate(size);
}
void* operator new[](std::size_t size) {
    return allocate(size);
}
void* operator new(std::size_t size, std::align_val_t alignment) {
    return allocate_aligned(size, alignment);
}
void* operator new[](std::size_t size, std::align_val_t alignment) {
    return allocate_aligned(size, alignment);
}
void operator delete(void* memory) noexcept {
    std::free(memory);
}
void operator delete[](void* memory) noexcept {
    std::free(memory);
}
void operator delete(void* memory, std::size_t) noexcept {
    std::free(memory);
}
void operator delete[](void* memory, std::size_t) noexcept {
    std::free(memory);
}
void operator delete(void* memory, std::align_val_t) noexcept {
    release_aligned(memory);
}
void operator delete[](void* memory, std::align_val_t) noexcept {
    release_aligned(memory);
}
void operator delete(void* memory, std::size_t, std::align_val_t) noexcept {
    release_aligned(memory);
}
void operator delete[](void* memory, std::size_t, std::align_val_t) noexcept {
    release_aligned(memory);
}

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

std::int64_t allocations_in_frames(ParallelSceneUpdate& update, SceneState& scene) {
    allocations = 0;
    counting = true;
    for (const FrameClock& frame : FRAMES) {
        scene.animation_time = frame.animation_time;
        const FirstThenLaterClock clock({frame.reading}, {frame.reading});
        const UniformBufferObject ubo = update.update(scene, 1920, 1080, clock);
        static_cast<void>(ubo);
        record_instance_count(scene);
    }
    counting = false;
    return allocations.load();
}

TEST(ParallelSceneUpdateAllocation, CountsAllocationsAtAll) {
    // The counter sees what it should: a frame from an empty list allocates the list.
    ParallelSceneUpdate update = test::started_update(1);
    SceneState scene = SceneState::starting_at(platform::Instant{CLOCK_HEAD_START_NANOSECONDS});
    scene.glyph_text = build_glyph_text();
    EXPECT_GT(allocations_in_frames(update, scene), 0);
}

TEST(ParallelSceneUpdateAllocation, AllocatesNothingOnceWarm) {
    constexpr unsigned THREAD_COUNTS[] = {1, 4, 0};
    for (unsigned threads : THREAD_COUNTS) {
        SCOPED_TRACE(threads);
        ParallelSceneUpdate update = test::started_update(threads);
        SceneState scene = SceneState::starting_at(platform::Instant{CLOCK_HEAD_START_NANOSECONDS});
        scene.glyph_text = build_glyph_text();
        allocations_in_frames(update, scene);  // the first frames may allocate
        EXPECT_EQ(allocations_in_frames(update, scene), 0);
    }
}

}  // namespace
}  // namespace quillmere::scene
