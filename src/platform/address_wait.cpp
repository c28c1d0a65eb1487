#include "platform/address_wait.hpp"

// QUILLMERE_PORTABLE_ADDRESS_WAIT selects the lock-based version on any system, so that its tests
// run where the system's own wait is available too.
#if defined(QUILLMERE_PORTABLE_ADDRESS_WAIT)
#define QUILLMERE_ADDRESS_WAIT_PORTABLE 1
#elif defined(_WIN32)
#define QUILLMERE_ADDRESS_WAIT_WINDOWS 1
#elif defined(__linux__)
#define QUILLMERE_ADDRESS_WAIT_FUTEX 1
#else
#define QUILLMERE_ADDRESS_WAIT_PORTABLE 1
#endif

#if defined(QUILLMERE_ADDRESS_WAIT_WINDOWS)
#include "platform/windows_headers.hpp"
// WaitOnAddress is declared from Windows 8 on.
#if _WIN32_WINNT < 0x0602
#error "WaitOnAddress needs _WIN32_WINNT 0x0602 (Windows 8) or later"
#endif
#elif defined(QUILLMERE_ADDRESS_WAIT_FUTEX)
#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <limits>
#else
#include <condition_variable>
#include <cstddef>
#include <mutex>
#endif

namespace quillmere::platform {

// The system waits on the word itself, so the atomic must be exactly that word.
static_assert(sizeof(std::atomic<std::uint32_t>) == sizeof(std::uint32_t));
static_assert(alignof(std::atomic<std::uint32_t>) == alignof(std::uint32_t));
static_assert(std::atomic<std::uint32_t>::is_always_lock_free);

#if defined(QUILLMERE_ADDRESS_WAIT_WINDOWS)

namespace {

void* address_of(const std::atomic<std::uint32_t>& value) {
    return const_cast<std::atomic<std::uint32_t>*>(&value);
}

}  // namespace

std::uint32_t wait_while_equal(const std::atomic<std::uint32_t>& value, std::uint32_t old) {
    for (;;) {
        const std::uint32_t now = value.load(std::memory_order_acquire);
        if (now != old) {
            return now;
        }
        // Compares the word with `old` and sleeps only if they match, with no gap in between.
        WaitOnAddress(address_of(value), &old, sizeof old, INFINITE);
    }
}

void wake_one(const std::atomic<std::uint32_t>& value) {
    WakeByAddressSingle(address_of(value));
}

void wake_all(const std::atomic<std::uint32_t>& value) {
    WakeByAddressAll(address_of(value));
}

#elif defined(QUILLMERE_ADDRESS_WAIT_FUTEX)

namespace {

const std::uint32_t* address_of(const std::atomic<std::uint32_t>& value) {
    return reinterpret_cast<const std::uint32_t*>(&value);
}

void futex_wake(const std::atomic<std::uint32_t>& value, int count) {
    syscall(SYS_futex, address_of(value), FUTEX_WAKE_PRIVATE, count, nullptr, nullptr, 0);
}

}  // namespace

std::uint32_t wait_while_equal(const std::atomic<std::uint32_t>& value, std::uint32_t old) {
    for (;;) {
        const std::uint32_t now = value.load(std::memory_order_acquire);
        if (now != old) {
            return now;
        }
        // The kernel compares the word with `old` and sleeps only if they match, with no gap in
        // between. EAGAIN (changed already) and EINTR (a signal) both lead back to the check.
        syscall(SYS_futex, address_of(value), FUTEX_WAIT_PRIVATE, old, nullptr, nullptr, 0);
    }
}

void wake_one(const std::atomic<std::uint32_t>& value) {
    futex_wake(value, 1);
}

void wake_all(const std::atomic<std::uint32_t>& value) {
    futex_wake(value, std::numeric_limits<int>::max());
}

#else

namespace {

// Waiters sleep on a condition variable picked by the word's address. The value is checked and
// the sleep begun under the bucket's lock, and a wake-up takes the same lock, so a change made
// before the wake-up is either seen by the check or followed by a notification.
struct WaitBucket {
    std::mutex mutex;
    std::condition_variable changed;
};

constexpr std::size_t BUCKET_COUNT = 16;

WaitBucket& bucket_for(const std::atomic<std::uint32_t>& value) {
    // Never destroyed, so that a thread waking others while the program exits finds it intact.
    static WaitBucket* const buckets = new WaitBucket[BUCKET_COUNT];
    return buckets[reinterpret_cast<std::uintptr_t>(&value) / alignof(std::uint32_t) %
                   BUCKET_COUNT];
}

}  // namespace

std::uint32_t wait_while_equal(const std::atomic<std::uint32_t>& value, std::uint32_t old) {
    WaitBucket& bucket = bucket_for(value);
    std::unique_lock lock(bucket.mutex);
    for (;;) {
        const std::uint32_t now = value.load(std::memory_order_acquire);
        if (now != old) {
            return now;
        }
        bucket.changed.wait(lock);
    }
}

void wake_one(const std::atomic<std::uint32_t>& value) {
    // Other words may share the bucket, and waking one thread might pick a waiter on one of them.
    wake_all(value);
}

void wake_all(const std::atomic<std::uint32_t>& value) {
    WaitBucket& bucket = bucket_for(value);
    const std::lock_guard lock(bucket.mutex);
    bucket.changed.notify_all();
}

#endif

}  // namespace quillmere::platform
