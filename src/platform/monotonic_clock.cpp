#include "platform/monotonic_clock.hpp"

#if defined(_WIN32)
#include "platform/windows_headers.hpp"
#else
#include <time.h>
#endif

namespace quillmere::platform {

Instant monotonic_now() {
#if defined(_WIN32)
    static const std::int64_t frequency = [] {
        LARGE_INTEGER value;
        QueryPerformanceFrequency(&value);
        return static_cast<std::int64_t>(value.QuadPart);
    }();
    LARGE_INTEGER counter;
    QueryPerformanceCounter(&counter);
    const auto ticks = static_cast<std::int64_t>(counter.QuadPart);
    // Split before scaling so that the product cannot overflow after a long uptime.
    const std::int64_t seconds = ticks / frequency;
    const std::int64_t remainder = ticks % frequency;
    return {seconds * 1'000'000'000 + remainder * 1'000'000'000 / frequency};
#else
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return {static_cast<std::int64_t>(now.tv_sec) * 1'000'000'000 +
            static_cast<std::int64_t>(now.tv_nsec)};
#endif
}

const Clock& system_clock() {
    static const MonotonicClock clock;
    return clock;
}

}  // namespace quillmere::platform
