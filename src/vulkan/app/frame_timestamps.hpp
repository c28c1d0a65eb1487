#pragma once

#include <cstdint>

#include <vulkan/vulkan.h>

#include "common/error.hpp"
#include "vulkan/device_data/device_context.hpp"

namespace quillmere::vulkan {

// Each timed command buffer owns one pair of queries: the first written at the top of the pipe
// before its render pass, the second at the bottom after it.
inline constexpr std::uint32_t TIMESTAMPS_PER_FRAME = 2;

// How the graphics queue's timestamps read.
struct TimestampProperties {
    std::uint32_t valid_bits = 0;  // of the graphics queue family; the rest of a value is garbage
    float period_ns = 0.0f;        // nanoseconds per timestamp tick
    bool compute_and_graphics = false;  // every graphics and compute queue can write them
};

// The graphics family's timestamps, or why they cannot time a frame: a family that writes no
// timestamp bits, or a device that reports no tick length. The per-family bits decide, as
// timestampComputeAndGraphics only promises them for every family at once.
[[nodiscard]] Result<TimestampProperties> timestamp_properties(
    std::uint32_t family_valid_bits, const VkPhysicalDeviceLimits& limits);

// The same, read from the device.
[[nodiscard]] Result<TimestampProperties> graphics_timestamp_properties(
    const DeviceContext& device);

// Nanoseconds from `begin` to `end`, counting only the valid low bits, so that a counter that
// wrapped between the two still gives the interval.
[[nodiscard]] double timestamp_interval_ns(std::uint64_t begin, std::uint64_t end,
                                           const TimestampProperties& properties);

// One query pool with a pair of timestamps for each of `slot_count` command buffers.
struct FrameTimestamps {
    VkQueryPool pool = VK_NULL_HANDLE;
    std::uint32_t slot_count = 0;
    TimestampProperties properties;
};

[[nodiscard]] Result<FrameTimestamps> create_frame_timestamps(const DeviceContext& device,
                                                              std::uint32_t slot_count);
void destroy_frame_timestamps(const DeviceContext& device, FrameTimestamps& timestamps);

// Recorded before the render pass begins: resets the slot's pair, which a query must be before
// every write, then writes the first timestamp.
void record_pass_start_timestamp(const DeviceContext& device, VkCommandBuffer command_buffer,
                                 const FrameTimestamps& timestamps, std::uint32_t slot);
// Recorded after the render pass ends: the second timestamp, once all of the pass's work is done.
void record_pass_end_timestamp(const DeviceContext& device, VkCommandBuffer command_buffer,
                               const FrameTimestamps& timestamps, std::uint32_t slot);

// The GPU's time for the slot's last pass, in nanoseconds. Call it only after the fence of the
// submission that wrote the pair has signalled; it waits for the results otherwise.
[[nodiscard]] Result<double> read_pass_time_ns(const DeviceContext& device,
                                               const FrameTimestamps& timestamps,
                                               std::uint32_t slot);

}  // namespace quillmere::vulkan
