#pragma once

#include <atomic>
#include <cstdint>

// Sleeping on a 32-bit atomic until another thread changes it, through the system's own
// address-wait: WaitOnAddress on Windows, a futex on Linux, and a lock with a condition variable
// elsewhere.
//
// std::atomic::wait is not used because it is not sound everywhere: libstdc++ for MinGW checks the
// value and then sleeps on a condition variable that notify_* signals without taking its lock, so
// a change made in between is never seen and the waiter sleeps for good.
//
// A change stored before a wake call is never missed: a waiter either sees the new value before it
// sleeps or is among those the call wakes. The waiter reads the value with acquire order, so when
// the change is a release, what was stored before it is visible once the wait has returned.
namespace quillmere::platform {

// Returns as soon as `value` no longer holds `old`, sleeping until then; returns the value seen.
// Spurious wake-ups are absorbed: the value is checked again after every one.
std::uint32_t wait_while_equal(const std::atomic<std::uint32_t>& value, std::uint32_t old);

// Wakes at least one thread sleeping in wait_while_equal on `value`, if there is one.
void wake_one(const std::atomic<std::uint32_t>& value);

// Wakes every thread sleeping in wait_while_equal on `value`.
void wake_all(const std::atomic<std::uint32_t>& value);

}  // namespace quillmere::platform
