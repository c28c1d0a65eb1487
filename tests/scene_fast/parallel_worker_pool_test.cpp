/*
 * Runs batches of tasks through a WorkerPool and counts the runs per task and per worker. The
 * counters are atomic because tasks run on several threads at once, and they are read only after
 * run returns.
 */
#include <atomic>
#include <cstddef>
#include <latch>
#include <vector>

#include <gtest/gtest.h>

#include "vulkan/app/scene/parallel_worker_pool.hpp"

namespace quillmere::vulkan {
namespace {

TEST(WorkerPool, RunsEveryTaskOnceOnAKnownWorker) {
    constexpr unsigned THREAD_COUNTS[] = {1, 2, 3, 8};
    // Includes an empty batch, batches smaller than the pool, such as 2 tasks for 8 threads, and
    // batches far larger than it.
    constexpr std::size_t TASK_COUNTS[] = {0, 1, 2, 7, 300, 1000};
    for (unsigned threads : THREAD_COUNTS) {
        WorkerPool pool(threads);
        ASSERT_EQ(pool.thread_count(), threads);
        // Several batches through the same pool: the workers come back for each.
        for (std::size_t tasks : TASK_COUNTS) {
            // Sized on construction, since atomics cannot be moved by a growing vector; the
            // counters start at zero.
            std::vector<std::atomic<int>> runs(tasks);
            std::atomic<bool> bad_worker{false};
            auto task = [&](std::size_t index, unsigned worker) {
                runs[index].fetch_add(1);
                // Worker numbers must lie in 0 to threads - 1, because callers may index
                // per-worker data with them.
                if (worker >= threads) {
                    bad_worker = true;
                }
            };
            pool.run(tasks, task);
            for (std::size_t i = 0; i < tasks; ++i) {
                ASSERT_EQ(runs[i].load(), 1)
                    << threads << " threads, task " << i << " of " << tasks;
            }
            EXPECT_FALSE(bad_worker.load());
        }
    }
}

TEST(WorkerPool, RunsTasksOnAllItsThreadsAtOnce) {
    // Each of the first tasks waits for all the others: only a pool whose threads all take part
    // gets past the latch.
    constexpr unsigned THREADS = 4;
    WorkerPool pool(THREADS);
    for (int batch = 0; batch < 20; ++batch) {
        // With 4 tasks and a latch of 4, no task can end before all have started. A pool using
        // only 3 threads would hang here, not fail a check.
        std::latch all_in(THREADS);
        std::vector<std::atomic<int>> by_worker(THREADS);
        auto task = [&](std::size_t, unsigned worker) {
            by_worker[worker].fetch_add(1);
            all_in.arrive_and_wait();
        };
        pool.run(THREADS, task);
        for (unsigned worker = 0; worker < THREADS; ++worker) {
            // A thread stuck at the latch cannot take a second task, so four tasks must mean one
            // for each worker.
            EXPECT_EQ(by_worker[worker].load(), 1) << "batch " << batch << " worker " << worker;
        }
    }
}

TEST(WorkerPool, DefaultsToOneThreadPerCore) {
    const WorkerPool pool;
    EXPECT_EQ(pool.thread_count(), WorkerPool::core_count());
    EXPECT_GE(WorkerPool::core_count(), 1u);
}

}  // namespace
}  // namespace quillmere::vulkan
