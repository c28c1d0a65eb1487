#include "vulkan/app/scene/parallel_worker_pool.hpp"

namespace quillmere::vulkan {

unsigned WorkerPool::core_count() {
    const unsigned cores = std::thread::hardware_concurrency();
    return cores == 0 ? 1 : cores;
}

WorkerPool::WorkerPool(unsigned thread_count) {
    const unsigned total = thread_count == 0 ? core_count() : thread_count;
    threads_.reserve(total - 1);
    for (unsigned worker = 1; worker < total; ++worker) {
        threads_.emplace_back([this, worker] { work(worker); });
    }
}

WorkerPool::~WorkerPool() {
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    for (std::thread& thread : threads_) {
        thread.join();
    }
}

void WorkerPool::take_tasks(unsigned worker) {
    for (;;) {
        const std::size_t index = next_task_.fetch_add(1, std::memory_order_relaxed);
        if (index >= task_count_) {
            return;
        }
        call_(task_, index, worker);
    }
}

void WorkerPool::run_erased(std::size_t task_count, Call task_call, void* task) {
    if (threads_.empty() || task_count <= 1) {
        for (std::size_t index = 0; index < task_count; ++index) {
            task_call(task, index, 0);
        }
        return;
    }
    {
        const std::lock_guard lock(mutex_);
        call_ = task_call;
        task_ = task;
        task_count_ = task_count;
        next_task_.store(0, std::memory_order_relaxed);
        busy_ = static_cast<unsigned>(threads_.size());
        ++batch_;
    }
    wake_.notify_all();
    take_tasks(0);
    // The batch's fields stay untouched until every worker has left it.
    std::unique_lock lock(mutex_);
    finished_.wait(lock, [this] { return busy_ == 0; });
}

void WorkerPool::work(unsigned worker) {
    std::uint64_t seen = 0;
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [&] { return stopping_ || batch_ != seen; });
        if (stopping_) {
            return;
        }
        seen = batch_;
        lock.unlock();
        take_tasks(worker);
        lock.lock();
        if (--busy_ == 0) {
            finished_.notify_one();
        }
    }
}

}  // namespace quillmere::vulkan
