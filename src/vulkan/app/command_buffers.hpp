#pragma once

#include <cstddef>
#include <span>
#include <vector>

#include <vulkan/vulkan.h>

#include "common/error.hpp"
#include "vulkan/device_data/device_context.hpp"

namespace quillmere::vulkan {

// The pool of the graphics queue family; its buffers can be reset one by one, since each frame
// re-records only the buffer of its own image.
[[nodiscard]] Result<VkCommandPool> create_command_pool(const DeviceContext& device);
void destroy_command_pool(const DeviceContext& device, VkCommandPool pool);

// `count` primary command buffers in one allocation; entry i serves swapchain image i.
[[nodiscard]] Result<std::vector<VkCommandBuffer>> allocate_command_buffers(
    const DeviceContext& device, VkCommandPool pool, std::size_t count);
// Frees the whole list in one call.
void free_command_buffers(const DeviceContext& device, VkCommandPool pool,
                          std::span<const VkCommandBuffer> command_buffers);

}  // namespace quillmere::vulkan
