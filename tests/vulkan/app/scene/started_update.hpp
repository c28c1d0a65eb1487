#pragma once

#include <cstdlib>
#include <memory>
#include <utility>

#include <gtest/gtest.h>

#include "vulkan/app/scene/parallel_scene_update.hpp"
#include "vulkan/app/scene/parallel_worker_pool.hpp"

// The fast update and its pool with their threads started; a test that cannot have them ends at
// once, since every case needs them.
namespace quillmere::test {

inline std::unique_ptr<scene::WorkerPool> started_pool(unsigned thread_count) {
    Result<std::unique_ptr<scene::WorkerPool>> pool = scene::WorkerPool::create(thread_count);
    if (!pool) {
        ADD_FAILURE() << pool.error().message();
        std::abort();
    }
    return std::move(*pool);
}

inline scene::ParallelSceneUpdate started_update(unsigned thread_count) {
    Result<scene::ParallelSceneUpdate> update = scene::ParallelSceneUpdate::create(thread_count);
    if (!update) {
        ADD_FAILURE() << update.error().message();
        std::abort();
    }
    return std::move(*update);
}

}  // namespace quillmere::test
