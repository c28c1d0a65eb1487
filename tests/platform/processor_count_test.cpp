// The processors counted are the ones the process may run on, as `taskset -c 0` or a Windows
// affinity setting leaves them.
#include "platform/processor_count.hpp"

#include <bit>

#include <gtest/gtest.h>

#if defined(_WIN32)
#include "platform/windows_headers.hpp"
#else
#include <sched.h>
#endif

namespace quillmere::platform {
namespace {

#if defined(_WIN32)
TEST(UsableProcessors, FollowTheAffinityMask) {
    DWORD_PTR saved = 0;
    DWORD_PTR system = 0;
    ASSERT_NE(GetProcessAffinityMask(GetCurrentProcess(), &saved, &system), 0);
    EXPECT_EQ(usable_processor_count(), static_cast<unsigned>(std::popcount(saved)));
    // Keeps the lowest set bit alone: for 0b1100, ~saved + 1 ends in 0100, and the AND gives
    // 0b0100.
    const DWORD_PTR lowest = saved & (~saved + 1);
    ASSERT_NE(SetProcessAffinityMask(GetCurrentProcess(), lowest), 0);
    const unsigned pinned = usable_processor_count();
    // The mask is restored before the count is checked, so later tests in this process get all
    // their processors back.
    ASSERT_NE(SetProcessAffinityMask(GetCurrentProcess(), saved), 0);
    EXPECT_EQ(pinned, 1U);
}
#else
TEST(UsableProcessors, FollowTheAffinityMask) {
    cpu_set_t saved;
    ASSERT_EQ(sched_getaffinity(0, sizeof saved, &saved), 0);
    EXPECT_EQ(usable_processor_count(), static_cast<unsigned>(CPU_COUNT(&saved)));
    std::size_t first = 0;
    // Processor 0 may be outside the allowed set, so the first allowed one is looked up. The
    // search ends because a running thread has at least one.
    while (!CPU_ISSET(first, &saved)) {
        ++first;
    }
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(first, &one);
    // A pid of 0 means the calling thread, the same one that then counts.
    ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
    const unsigned pinned = usable_processor_count();
    ASSERT_EQ(sched_setaffinity(0, sizeof saved, &saved), 0);
    EXPECT_EQ(pinned, 1U);
}
#endif

}  // namespace
}  // namespace quillmere::platform
