#include "vulkan/app/scene/parallel_worker_pool.hpp"

#include <chrono>
#include <limits>

#if defined(_MSC_VER) && (defined(_M_X64) || defined(_M_IX86))
#include <intrin.h>
#endif

namespace quillmere::vulkan {

namespace {

// How long a thread spins on a value before it sleeps on it: longer than the gap between the
// batches of one frame, far shorter than the gap between frames.
constexpr auto SPIN_BEFORE_SLEEP = std::chrono::microseconds(100);

void relax() {
#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
    __builtin_ia32_pause();
#elif defined(_MSC_VER) && (defined(_M_X64) || defined(_M_IX86))
    _mm_pause();
#endif
}

// Waits until `value` no longer holds `old`, spinning first, then asleep; returns the new value.
std::uint32_t wait_for_change(const std::atomic<std::uint32_t>& value, std::uint32_t old) {
    const auto give_up = std::chrono::steady_clock::now() + SPIN_BEFORE_SLEEP;
    for (unsigned spins = 1;; ++spins) {
        const std::uint32_t now = value.load(std::memory_order_acquire);
        if (now != old) {
            return now;
        }
        relax();
        if (spins % 64 == 0 && std::chrono::steady_clock::now() > give_up) {
            break;
        }
    }
    for (;;) {
        value.wait(old, std::memory_order_acquire);
        const std::uint32_t now = value.load(std::memory_order_acquire);
        if (now != old) {
            return now;
        }
    }
}

constexpr std::uint64_t claim_word(std::uint32_t batch, std::uint32_t index) {
    return (static_cast<std::uint64_t>(batch) << 32) | index;
}

}  // namespace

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
    stopping_.store(true, std::memory_order_relaxed);
    wake_.fetch_add(1, std::memory_order_release);
    wake_.notify_all();
    for (std::thread& thread : threads_) {
        thread.join();
    }
}

void WorkerPool::take_tasks(std::uint32_t batch, unsigned worker) {
    for (;;) {
        std::uint64_t claim = claim_.load(std::memory_order_acquire);
        const Call task_call = call_.load(std::memory_order_relaxed);
        void* const task = task_.load(std::memory_order_relaxed);
        const std::uint32_t task_count = task_count_.load(std::memory_order_relaxed);
        if (static_cast<std::uint32_t>(claim >> 32) != batch ||
            static_cast<std::uint32_t>(claim) >= task_count) {
            return;
        }
        if (!claim_.compare_exchange_weak(claim, claim + 1, std::memory_order_acq_rel)) {
            continue;
        }
        task_call(task, static_cast<std::uint32_t>(claim), worker);
        if (done_.fetch_add(1, std::memory_order_acq_rel) + 1 == task_count) {
            done_.notify_one();
        }
    }
}

void WorkerPool::run_erased(std::size_t task_count, Call task_call, void* task) {
    if (threads_.empty() || task_count <= 1 ||
        task_count > std::numeric_limits<std::uint32_t>::max()) {
        for (std::size_t index = 0; index < task_count; ++index) {
            task_call(task, index, 0);
        }
        return;
    }
    const auto count = static_cast<std::uint32_t>(task_count);
    const auto batch = static_cast<std::uint32_t>(claim_.load(std::memory_order_relaxed) >> 32) + 1;
    call_.store(task_call, std::memory_order_relaxed);
    task_.store(task, std::memory_order_relaxed);
    task_count_.store(count, std::memory_order_relaxed);
    done_.store(0, std::memory_order_relaxed);
    // Publishes the task to every thread that reads the new batch number.
    claim_.store(claim_word(batch, 0), std::memory_order_release);
    wake_.fetch_add(1, std::memory_order_release);
    wake_.notify_all();
    take_tasks(batch, 0);
    // Only finished tasks count: a worker that wakes late, or not at all, holds nothing up.
    // Acquiring the count makes the tasks' results visible here.
    for (std::uint32_t done = done_.load(std::memory_order_acquire); done != count;
         done = done_.load(std::memory_order_acquire)) {
        wait_for_change(done_, done);
    }
}

void WorkerPool::work(unsigned worker) {
    std::uint32_t seen = 0;
    for (;;) {
        seen = wait_for_change(wake_, seen);
        if (stopping_.load(std::memory_order_relaxed)) {
            return;
        }
        take_tasks(static_cast<std::uint32_t>(claim_.load(std::memory_order_acquire) >> 32),
                   worker);
    }
}

}  // namespace quillmere::vulkan
