#include "vulkan/app/scene/parallel_worker_pool.hpp"

#include <chrono>
#include <limits>
#include <new>
#include <string>
#include <system_error>
#include <utility>

#include "platform/address_wait.hpp"
#include "platform/processor_count.hpp"

#if defined(_MSC_VER) && (defined(_M_X64) || defined(_M_IX86))
#include <intrin.h>
#endif

namespace quillmere::scene {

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
    return platform::wait_while_equal(value, old);
}

// Indices per batch stay far below 2^32, so the claims that run past a slot's end (at most one
// per thread and slot and batch) can never carry into the end.
constexpr std::size_t MAX_PARALLEL_TASKS = std::size_t{1} << 31;

}  // namespace

unsigned WorkerPool::core_count() {
    return platform::usable_processor_count();
}

std::thread start_system_thread(std::function<void()> body) {
    return std::thread(std::move(body));
}

WorkerPool::WorkerPool(unsigned total) : slots_(std::make_unique<Slot[]>(total)) {
    threads_.reserve(total - 1);
}

Result<std::unique_ptr<WorkerPool>> WorkerPool::create(unsigned thread_count,
                                                       const ThreadStarter& start_thread) {
    const unsigned total = thread_count == 0 ? core_count() : thread_count;
    const std::string pool_size = "a worker pool of " + std::to_string(total) + " threads";
    std::unique_ptr<WorkerPool> pool;
    try {
        pool.reset(new WorkerPool(total));
    } catch (const std::bad_alloc&) {
        return fail("not enough memory for " + pool_size);
    }
    // Released on failure, the pool stops and joins the threads it has so far.
    for (unsigned worker = 1; worker < total; ++worker) {
        try {
            WorkerPool* const owner = pool.get();
            pool->threads_.push_back(start_thread([owner, worker] { owner->work(worker); }));
        } catch (const std::system_error& error) {
            const std::string thread = "thread " + std::to_string(worker + 1) + " of ";
            return fail(Error("could not start " + thread + pool_size, {error.code().message()}));
        } catch (const std::bad_alloc&) {
            return fail("not enough memory to start thread " + std::to_string(worker + 1) + " of " +
                        pool_size);
        }
    }
    return pool;
}

WorkerPool::~WorkerPool() {
    stopping_.store(true, std::memory_order_relaxed);
    wake_.fetch_add(1, std::memory_order_release);
    platform::wake_all(wake_);
    for (std::thread& thread : threads_) {
        thread.join();
    }
}

void WorkerPool::take_tasks(unsigned worker) {
    const unsigned threads = thread_count();
    std::uint32_t finished = 0;
    std::uint32_t task_count = 0;
    for (unsigned step = 0; step < threads; ++step) {
        std::atomic<std::uint64_t>& claim = slots_[(worker + step) % threads].claim;
        for (;;) {
            const std::uint64_t claimed = claim.fetch_add(1, std::memory_order_acq_rel);
            const auto index = static_cast<std::uint32_t>(claimed);
            if (index >= static_cast<std::uint32_t>(claimed >> 32)) {
                break;
            }
            // A valid claim: the batch cannot finish before this task, so its values hold.
            call_.load(std::memory_order_relaxed)(task_.load(std::memory_order_relaxed), index,
                                                  worker);
            ++finished;
            task_count = task_count_.load(std::memory_order_relaxed);
        }
    }
    if (finished > 0 &&
        done_.fetch_add(finished, std::memory_order_acq_rel) + finished == task_count) {
        platform::wake_one(done_);
    }
}

void WorkerPool::run_erased(std::size_t task_count, Call task_call, void* task) {
    if (threads_.empty() || task_count <= 1 || task_count >= MAX_PARALLEL_TASKS) {
        for (std::size_t index = 0; index < task_count; ++index) {
            task_call(task, index, 0);
        }
        return;
    }
    call_.store(task_call, std::memory_order_relaxed);
    task_.store(task, std::memory_order_relaxed);
    const auto count = static_cast<std::uint32_t>(task_count);
    task_count_.store(count, std::memory_order_relaxed);
    done_.store(0, std::memory_order_relaxed);
    // Each release publishes the values above to whoever claims from the slot, late workers of
    // an earlier batch included.
    const unsigned threads = thread_count();
    for (unsigned slot = 0; slot < threads; ++slot) {
        const std::uint64_t begin = task_count * slot / threads;
        const std::uint64_t end = task_count * (slot + 1) / threads;
        slots_[slot].claim.store((end << 32) | begin, std::memory_order_release);
    }
    wake_.fetch_add(1, std::memory_order_release);
    platform::wake_all(wake_);
    take_tasks(0);
    // The caller has been through every slot, so every task is claimed; acquiring the count
    // makes the tasks' results visible here.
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
        take_tasks(worker);
    }
}

}  // namespace quillmere::scene
