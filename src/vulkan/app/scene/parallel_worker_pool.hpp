#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <thread>
#include <type_traits>
#include <vector>

namespace quillmere::vulkan {

// A fixed set of threads kept for the life of the pool, which run batches of numbered tasks.
// The calling thread takes part, so a pool of one thread runs everything on the caller. Running
// a batch allocates nothing.
//
// Between batches a worker spins for a short while before it sleeps, so that batches that follow
// each other closely (the two of a frame) do not each pay for waking every thread.
class WorkerPool {
  public:
    // thread_count counts the caller; 0 means one thread per core.
    explicit WorkerPool(unsigned thread_count = 0);
    ~WorkerPool();
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    [[nodiscard]] unsigned thread_count() const {
        return static_cast<unsigned>(threads_.size()) + 1;
    }

    // Calls task(index, worker) once for every index below task_count, spread over the threads
    // (worker 0 is the caller), and returns when all have returned. Tasks are handed out one at a
    // time in increasing order, so uneven tasks balance themselves. task must not throw.
    template <typename Task>
    void run(std::size_t task_count, Task& task) {
        static_assert(std::is_invocable_v<Task&, std::size_t, unsigned>);
        run_erased(task_count, &call_task<Task>, &task);
    }

    // The number of cores the system reports, at least 1.
    [[nodiscard]] static unsigned core_count();

  private:
    using Call = void (*)(void* task, std::size_t index, unsigned worker);

    template <typename Task>
    static void call_task(void* task, std::size_t index, unsigned worker) {
        (*static_cast<Task*>(task))(index, worker);
    }

    void run_erased(std::size_t task_count, Call task_call, void* task);
    void work(unsigned worker);
    // Claims and runs tasks of `batch` until none is left or another batch has begun.
    void take_tasks(std::uint32_t batch, unsigned worker);

    std::vector<std::thread> threads_;

    // The current batch's task. A worker reads these and then claims a task of the batch it
    // read them for; the caller rewrites them only once every task of that batch is done, so a
    // successful claim proves what the worker read belongs to it.
    std::atomic<Call> call_{nullptr};
    std::atomic<void*> task_{nullptr};
    std::atomic<std::uint32_t> task_count_{0};

    // High half: the batch number; low half: the next unclaimed task. One word, so a worker that
    // wakes late can never claim a task of a batch it has not read.
    alignas(64) std::atomic<std::uint64_t> claim_{0};
    alignas(64) std::atomic<std::uint32_t> done_{0};  // tasks of the batch finished
    alignas(64) std::atomic<std::uint32_t> wake_{
        0};  // moves on with every batch; workers sleep on it
    std::atomic<bool> stopping_{false};
};

}  // namespace quillmere::vulkan
