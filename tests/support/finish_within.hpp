#pragma once

#include <chrono>
#include <future>
#include <optional>
#include <thread>
#include <type_traits>
#include <utility>

// A hang detector for tests of threads that could sleep for good: the work runs on a thread of
// its own, and a test that waits too long fails with a message instead of hanging the whole run.
// The limit is generous and says nothing about speed.
namespace quillmere::test {

// Runs `work` on a new thread and returns its result, or nothing if it has not finished within
// `limit`. A thread that has not finished is left behind, still running, so `work` must own
// everything it touches: capture by value, and keep no reference to the caller's locals.
template <typename Work>
[[nodiscard]] std::optional<std::invoke_result_t<Work&>> finish_within(std::chrono::seconds limit,
                                                                       Work work) {
    using Value = std::invoke_result_t<Work&>;
    std::packaged_task<Value()> task(std::move(work));
    std::future<Value> result = task.get_future();
    std::thread runner(std::move(task));
    if (result.wait_for(limit) != std::future_status::ready) {
        runner.detach();
        return std::nullopt;
    }
    runner.join();
    return result.get();
}

// The limit the stress tests give themselves: far beyond what any machine needs, so only a
// thread that sleeps for good reaches it.
inline constexpr std::chrono::seconds HANG_LIMIT{60};

}  // namespace quillmere::test
