#pragma once

#include <cstdint>
#include <span>

#include <vulkan/vulkan.h>

#include "common/error.hpp"
#include "vulkan/app/frame_timestamps.hpp"
#include "vulkan/device_data/device_context.hpp"

namespace quillmere::vulkan {

// Everything one frame's commands refer to: the objects of the acquired image and the long-lived
// ones they are drawn with.
struct FrameDraw {
    VkRenderPass render_pass = VK_NULL_HANDLE;
    VkFramebuffer framebuffer = VK_NULL_HANDLE;
    VkExtent2D extent{.width = 0, .height = 0};
    VkPipeline pipeline = VK_NULL_HANDLE;
    VkPipelineLayout pipeline_layout = VK_NULL_HANDLE;
    VkBuffer vertex_buffer = VK_NULL_HANDLE;
    VkBuffer index_buffer = VK_NULL_HANDLE;
    std::uint32_t index_count = 0;
    VkDescriptorSet descriptor_set = VK_NULL_HANDLE;
    std::uint32_t instance_count = 0;
    // When set, the pass is timed with the pair of `timestamp_slot`; the piece's own frames
    // leave it unset and record no queries.
    const FrameTimestamps* timestamps = nullptr;
    std::uint32_t timestamp_slot = 0;
};

// Resets `command_buffer` and records the frame into it from scratch: the render pass with the
// colour cleared to opaque black and depth to 1, and one indexed draw of every instance; with
// timestamps, the pass between a timestamp written before it and one written after it.
[[nodiscard]] Result<void> record_frame(const DeviceContext& device, VkCommandBuffer command_buffer,
                                        const FrameDraw& draw);

// Submits the recorded frame to the graphics queue. It waits on the first of `wait_semaphores`
// (if any) before writing colour, signals every one of `signal_semaphores`, then `fence`.
[[nodiscard]] Result<void> submit_frame(const DeviceContext& device, VkCommandBuffer command_buffer,
                                        std::span<const VkSemaphore> wait_semaphores,
                                        std::span<const VkSemaphore> signal_semaphores,
                                        VkFence fence);

}  // namespace quillmere::vulkan
