#include <atomic>
#include <chrono>
#include <cstddef>
#include <memory>
#include <new>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "finish_within.hpp"
#include "started_update.hpp"
#include "vulkan/app/scene/parallel_worker_pool.hpp"

namespace quillmere::scene {
namespace {

// Waits for `done` to hold. A pool that fails to run tasks side by side would leave a test
// waiting for ever, so the wait gives up after a minute, far longer than any machine needs.
template <typename Done>
bool eventually(Done done) {
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (!done()) {
        if (std::chrono::steady_clock::now() > give_up) {
            return false;
        }
        std::this_thread::yield();
    }
    return true;
}

TEST(WorkerPool, RunsEveryTaskOnceOnAKnownWorker) {
    constexpr unsigned THREAD_COUNTS[] = {1, 2, 3, 8};
    constexpr std::size_t TASK_COUNTS[] = {0, 1, 2, 7, 300, 1000};
    for (unsigned threads : THREAD_COUNTS) {
        const std::unique_ptr<WorkerPool> started = test::started_pool(threads);
        WorkerPool& pool = *started;
        ASSERT_EQ(pool.thread_count(), threads);
        // Several batches through the same pool: the workers come back for each.
        for (std::size_t tasks : TASK_COUNTS) {
            std::vector<std::atomic<int>> runs(tasks);
            std::atomic<bool> bad_worker{false};
            auto task = [&](std::size_t index, unsigned worker) {
                runs[index].fetch_add(1);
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
    const std::unique_ptr<WorkerPool> started = test::started_pool(THREADS);
    WorkerPool& pool = *started;
    for (int batch = 0; batch < 20; ++batch) {
        std::atomic<unsigned> arrived{0};
        std::atomic<bool> all_in{true};
        std::vector<std::atomic<int>> by_worker(THREADS);
        auto task = [&](std::size_t, unsigned worker) {
            by_worker[worker].fetch_add(1);
            arrived.fetch_add(1);
            if (!eventually([&] { return arrived.load() == THREADS; })) {
                all_in = false;
            }
        };
        pool.run(THREADS, task);
        ASSERT_TRUE(all_in.load()) << "batch " << batch;
        for (unsigned worker = 0; worker < THREADS; ++worker) {
            EXPECT_EQ(by_worker[worker].load(), 1) << "batch " << batch << " worker " << worker;
        }
    }
}

TEST(WorkerPool, KeepsBatchesApartWhenTheyFollowEachOtherClosely) {
    // Batches of every size, fewer tasks than threads included, back to back: a thread still
    // looking through the last batch must neither lose nor repeat a task of the next.
    const std::unique_ptr<WorkerPool> started = test::started_pool(6);
    WorkerPool& pool = *started;
    std::vector<std::atomic<int>> runs(64);
    for (int batch = 0; batch < 2000; ++batch) {
        const auto tasks = static_cast<std::size_t>(batch % 41);
        for (std::size_t i = 0; i < tasks; ++i) {
            runs[i] = 0;
        }
        auto task = [&](std::size_t index, unsigned) { runs[index].fetch_add(1); };
        pool.run(tasks, task);
        for (std::size_t i = 0; i < tasks; ++i) {
            ASSERT_EQ(runs[i].load(), 1) << "batch " << batch << ", task " << i;
        }
    }
}

// Keeps the thread busy for `duration`, without sleeping.
void busy_for(std::chrono::microseconds duration) {
    const auto end = std::chrono::steady_clock::now() + duration;
    while (std::chrono::steady_clock::now() < end) {
    }
}

TEST(WorkerPool, NeverSleepsThroughAWakeUp) {
    // Small batches back to back, with the gaps between them and the longest task of each
    // stepping across the time a thread spins before it sleeps: the workers fall asleep just as
    // a batch arrives, and the caller just as its last task finishes. A wake-up lost on either
    // side leaves the pool asleep.
    constexpr unsigned THREAD_COUNTS[] = {2, 3, 8};
    constexpr std::size_t BATCHES = 3'000;
    for (unsigned threads : THREAD_COUNTS) {
        struct Outcome {
            int wrong_batches = 0;
            std::size_t first_wrong = 0;
        };
        const auto finished = test::finish_within(test::HANG_LIMIT, [threads] {
            constexpr std::size_t MAX_TASKS = 16;
            const std::unique_ptr<WorkerPool> pool = test::started_pool(threads);
            std::vector<std::atomic<int>> runs(MAX_TASKS);
            std::vector<std::size_t> results(MAX_TASKS);
            Outcome outcome;
            for (std::size_t batch = 0; batch < BATCHES; ++batch) {
                const std::size_t tasks = 2 + batch % (MAX_TASKS - 1);
                const auto longest = std::chrono::microseconds(batch % 5 * 50);
                for (std::size_t i = 0; i < tasks; ++i) {
                    runs[i] = 0;
                }
                auto task = [&](std::size_t index, unsigned) {
                    if (index == tasks - 1) {
                        busy_for(longest);
                    }
                    runs[index].fetch_add(1, std::memory_order_relaxed);
                    results[index] = batch * MAX_TASKS + index;
                };
                pool->run(tasks, task);
                bool right = true;
                for (std::size_t i = 0; i < tasks; ++i) {
                    right = right && runs[i].load(std::memory_order_relaxed) == 1 &&
                            results[i] == batch * MAX_TASKS + i;
                }
                if (!right && outcome.wrong_batches++ == 0) {
                    outcome.first_wrong = batch;
                }
                busy_for(std::chrono::microseconds(batch % 7 * 30));
            }
            return outcome;
        });
        ASSERT_TRUE(finished.has_value())
            << threads << " threads: the batches did not finish within " << test::HANG_LIMIT.count()
            << " s: the pool is asleep with work to do";
        EXPECT_EQ(finished->wrong_batches, 0)
            << threads << " threads, first wrong batch " << finished->first_wrong;
    }
}

TEST(WorkerPool, OtherThreadsTakeOverWhatAStuckThreadHasLeft) {
    // The first task waits for all the others, among them the rest of its own thread's run:
    // only threads that take over another's run finish the batch.
    constexpr unsigned THREADS = 4;
    constexpr std::size_t TASKS = THREADS * 8;
    const std::unique_ptr<WorkerPool> started = test::started_pool(THREADS);
    WorkerPool& pool = *started;
    std::atomic<std::size_t> finished{0};
    std::atomic<bool> others_done{true};
    auto task = [&](std::size_t index, unsigned) {
        if (index == 0 && !eventually([&] { return finished.load() == TASKS - 1; })) {
            others_done = false;
        }
        finished.fetch_add(1);
    };
    pool.run(TASKS, task);
    EXPECT_TRUE(others_done.load());
    EXPECT_EQ(finished.load(), TASKS);
}

TEST(WorkerPool, AThreadThatCannotBeStartedIsAnErrorAndStopsTheStartedOnes) {
    struct Case {
        unsigned threads;
        unsigned failing_start;  // counted from 1; the caller is thread 1, so this is thread n + 1
        bool out_of_memory;      // std::bad_alloc rather than std::system_error
        std::string message;
        std::vector<std::string> causes;
    };
    const std::string unavailable =
        std::make_error_code(std::errc::resource_unavailable_try_again).message();
    const Case cases[] = {
        {2, 1, false, "could not start thread 2 of a worker pool of 2 threads", {unavailable}},
        {5, 3, false, "could not start thread 4 of a worker pool of 5 threads", {unavailable}},
        {3, 2, true, "not enough memory to start thread 3 of a worker pool of 3 threads", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        unsigned starts = 0;
        std::atomic<unsigned> ended{0};
        const ThreadStarter starter = [&](std::function<void()> body) {
            if (++starts == c.failing_start) {
                if (c.out_of_memory) {
                    throw std::bad_alloc();
                }
                throw std::system_error(
                    std::make_error_code(std::errc::resource_unavailable_try_again));
            }
            return std::thread([&ended, work = std::move(body)] {
                work();
                ended.fetch_add(1);
            });
        };

        const Result<std::unique_ptr<WorkerPool>> pool = WorkerPool::create(c.threads, starter);

        ASSERT_FALSE(pool);
        EXPECT_EQ(pool.error().message(), c.message);
        EXPECT_EQ(pool.error().causes(), c.causes);
        // The threads started before the failure have been stopped and joined.
        EXPECT_EQ(ended.load(), c.failing_start - 1);
    }
}

TEST(WorkerPool, DefaultsToOneThreadPerCore) {
    EXPECT_EQ(test::started_pool(0)->thread_count(), WorkerPool::core_count());
    EXPECT_GE(WorkerPool::core_count(), 1u);
}

}  // namespace
}  // namespace quillmere::scene
