#pragma once

#include <cstddef>
#include <span>

#include <vulkan/vulkan.h>

#include "common/error.hpp"
#include "vulkan/device_data/device_context.hpp"

namespace quillmere::vulkan {

// A buffer and the one memory allocation bound to it at offset 0; made together, released
// together (buffer first).
struct BufferAllocation {
    VkBuffer buffer = VK_NULL_HANDLE;
    VkDeviceMemory memory = VK_NULL_HANDLE;
};

// An exclusive buffer of `size` bytes with its own memory of a type that has every `required`
// property. The allocation is as large as the driver asks, which may exceed `size`.
[[nodiscard]] Result<BufferAllocation> create_buffer(const DeviceContext& device, VkDeviceSize size,
                                                     VkBufferUsageFlags usage,
                                                     VkMemoryPropertyFlags required);
void destroy_buffer(const DeviceContext& device, VkBuffer buffer, VkDeviceMemory memory);

// Copies `size` bytes from the start of `source` to the start of `destination` on the graphics
// queue and waits until the queue is idle, so the source may be released right after.
[[nodiscard]] Result<void> copy_buffer(const DeviceContext& device, VkCommandPool command_pool,
                                       VkBuffer source, VkBuffer destination, VkDeviceSize size);

// A device-local buffer holding `bytes`, filled through a host-visible staging buffer that is
// released before returning. `usage` is the final buffer's purpose (vertex, index).
[[nodiscard]] Result<BufferAllocation> upload_device_local(const DeviceContext& device,
                                                           VkCommandPool command_pool,
                                                           std::span<const std::byte> bytes,
                                                           VkBufferUsageFlags usage);

// Maps the first bytes.size() bytes of host-coherent `memory`, copies `bytes` there and unmaps;
// coherent memory needs no flush.
[[nodiscard]] Result<void> write_host_memory(const DeviceContext& device, VkDeviceMemory memory,
                                             std::span<const std::byte> bytes);

}  // namespace quillmere::vulkan
