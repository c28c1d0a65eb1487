#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <thread>
#include <type_traits>
#include <vector>

#include "common/error.hpp"

namespace quillmere::scene {

// Starts a thread that runs `body`; throws what std::thread throws when the system has no thread
// or no memory to give. Tests hand in one that fails.
using ThreadStarter = std::function<std::thread(std::function<void()> body)>;

// The system's threads.
[[nodiscard]] std::thread start_system_thread(std::function<void()> body);

// A fixed set of threads kept for the life of the pool, which run batches of numbered tasks.
// The calling thread takes part, so a pool of one thread runs everything on the caller. Running
// a batch allocates nothing.
//
// Between batches a worker spins for a short while before it sleeps, so that batches that follow
// each other closely (the two of a frame) do not each pay for waking every thread.
class WorkerPool {
  public:
    // thread_count counts the caller; 0 means one thread per core. When a thread cannot be
    // started, or the memory for the pool cannot be had, the threads already started are stopped
    // and the error tells which thread failed and why.
    [[nodiscard]] static Result<std::unique_ptr<WorkerPool>> create(
        unsigned thread_count = 0, const ThreadStarter& start_thread = start_system_thread);
    ~WorkerPool();
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    [[nodiscard]] unsigned thread_count() const {
        return static_cast<unsigned>(threads_.size()) + 1;
    }

    // Calls task(index, worker) once for every index below task_count, spread over the threads
    // (worker 0 is the caller), and returns when all have returned. Every thread starts on a
    // contiguous run of indices of its own and then takes over what is left of the others', so
    // uneven tasks balance themselves and a thread that is slow to wake holds nothing up. task
    // must not throw.
    template <typename Task>
    void run(std::size_t task_count, Task& task) {
        static_assert(std::is_invocable_v<Task&, std::size_t, unsigned>);
        run_erased(task_count, &call_task<Task>, &task);
    }

    // The processors the process may run on (platform::usable_processor_count), at least 1: more
    // threads than that would only take turns, and spin while they wait.
    [[nodiscard]] static unsigned core_count();

  private:
    using Call = void (*)(void* task, std::size_t index, unsigned worker);

    // Room for `total` threads; none is started yet.
    explicit WorkerPool(unsigned total);

    template <typename Task>
    static void call_task(void* task, std::size_t index, unsigned worker) {
        (*static_cast<Task*>(task))(index, worker);
    }

    void run_erased(std::size_t task_count, Call task_call, void* task);
    void work(unsigned worker);
    // Runs tasks from the worker's own slot, then from the others', until every slot is empty.
    void take_tasks(unsigned worker);

    // One thread's share of a batch: the end (high half) and the next unclaimed index (low
    // half) of a contiguous run of tasks, in one word, so that a claim is one addition and a
    // claimed index is always checked against the end of the same batch.
    struct alignas(64) Slot {
        std::atomic<std::uint64_t> claim{0};
    };

    std::vector<std::thread> threads_;
    std::unique_ptr<Slot[]> slots_;  // one per thread, the caller's first

    // The current batch's task. A claim that succeeds keeps its batch from finishing, and the
    // caller rewrites these only once a batch has finished, so whoever holds a claim reads its
    // own batch's values.
    std::atomic<Call> call_{nullptr};
    std::atomic<void*> task_{nullptr};
    std::atomic<std::uint32_t> task_count_{0};

    alignas(64) std::atomic<std::uint32_t> done_{0};  // tasks of the batch finished
    alignas(64) std::atomic<std::uint32_t> wake_{
        0};  // moves on with every batch; workers sleep on it
    std::atomic<bool> stopping_{false};
};

}  // namespace quillmere::scene
