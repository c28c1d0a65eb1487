#include "platform/processor_count.hpp"

#include <bit>
#include <cstdint>
#include <thread>

#if defined(_WIN32)
#include "platform/windows_headers.hpp"
#else
#include <sched.h>
#endif

namespace quillmere::platform {

unsigned usable_processor_count() {
#if defined(_WIN32)
    DWORD_PTR process_mask = 0;
    DWORD_PTR system_mask = 0;
    if (GetProcessAffinityMask(GetCurrentProcess(), &process_mask, &system_mask) != 0 &&
        process_mask != 0) {
        return static_cast<unsigned>(std::popcount(static_cast<std::uint64_t>(process_mask)));
    }
#else
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0) {
        return static_cast<unsigned>(CPU_COUNT(&set));
    }
#endif
    const unsigned online = std::thread::hardware_concurrency();
    return online == 0 ? 1 : online;
}

}  // namespace quillmere::platform
