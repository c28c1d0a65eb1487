#pragma once

#include <cstdint>

#include "platform/monotonic_clock.hpp"
#include "vulkan/app/frame_timestamps.hpp"

namespace quillmere::vulkan {

// The CPU's share of one frame, step by step, in nanoseconds of the measuring clock.
struct FrameCpuTimes {
    std::int64_t update_ns = 0;  // the scene update
    std::int64_t copy_ns = 0;    // the uniform block and the instance records into the buffers
    std::int64_t record_ns = 0;  // recording the command buffer and submitting it

    [[nodiscard]] std::int64_t total_ns() const { return update_ns + copy_ns + record_ns; }
};

// What a renderer needs to time its frames: a measuring clock, which is not the scene's clock
// (that one may stand still), and a timestamp pool with one slot per swapchain image. The
// renderer writes each frame's CPU times into `last`.
struct FrameTiming {
    const platform::Clock* clock = nullptr;
    const FrameTimestamps* timestamps = nullptr;
    FrameCpuTimes last;
};

}  // namespace quillmere::vulkan
