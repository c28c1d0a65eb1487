#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <thread>
#include <type_traits>
#include <vector>

namespace quillmere::vulkan {

// A fixed set of threads kept for the life of the pool, which run batches of numbered tasks.
// The calling thread takes part, so a pool of one thread runs everything on the caller. Running
// a batch allocates nothing.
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
    void take_tasks(unsigned worker);

    std::vector<std::thread> threads_;

    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable finished_;
    std::uint64_t batch_ = 0;  // counts batches; a change wakes the workers
    unsigned busy_ = 0;        // workers still inside the current batch
    bool stopping_ = false;

    // The current batch; written before the workers are woken and read-only while it runs.
    Call call_ = nullptr;
    void* task_ = nullptr;
    std::size_t task_count_ = 0;
    std::atomic<std::size_t> next_task_{0};
};

}  // namespace quillmere::vulkan
