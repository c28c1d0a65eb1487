#include <gtest/gtest.h>

#include <cstddef>
#include <string>

#include "allocation_hook.hpp"
#include "vulkan/app/scene/parallel_scene_update.hpp"

namespace quillmere::scene {
namespace {

TEST(ParallelSceneUpdateMemory, NoMemoryForThePoolOrTheListsIsAnError) {
    struct Case {
        unsigned threads;
        std::size_t smallest_refused;
        std::string message;
    };
    const Case cases[] = {
        // 100 threads' task slots take 6400 bytes.
        {100, 4096, "not enough memory for a worker pool of 100 threads"},
        // A pool of 4 is small; the list of the grid's drawn cells is not.
        {4, 64 * 1024, "not enough memory for the lists of the scene update"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        const test::RefusedAllocations refused(c.smallest_refused);

        const Result<ParallelSceneUpdate> update = ParallelSceneUpdate::create(c.threads);

        ASSERT_FALSE(update);
        EXPECT_EQ(update.error().message(), c.message);
    }
}

}  // namespace
}  // namespace quillmere::scene
