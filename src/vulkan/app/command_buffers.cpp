#include "vulkan/app/command_buffers.hpp"

#include <cstdint>

#include "vulkan/device_data/vk_result.hpp"

namespace quillmere::vulkan {

Result<VkCommandPool> create_command_pool(const DeviceContext& device) {
    const VkCommandPoolCreateInfo pool_info{
        .sType = VK_STRUCTURE_TYPE_COMMAND_POOL_CREATE_INFO,
        .pNext = nullptr,
        .flags = VK_COMMAND_POOL_CREATE_RESET_COMMAND_BUFFER_BIT,
        .queueFamilyIndex = device.graphics_family,
    };
    VkCommandPool pool = VK_NULL_HANDLE;
    if (auto created = check(
            device.vkd.vkCreateCommandPool(device.logical_device, &pool_info, nullptr, &pool));
        !created) {
        return std::unexpected(created.error());
    }
    return pool;
}

void destroy_command_pool(const DeviceContext& device, VkCommandPool pool) {
    device.vkd.vkDestroyCommandPool(device.logical_device, pool, nullptr);
}

Result<std::vector<VkCommandBuffer>> allocate_command_buffers(const DeviceContext& device,
                                                              VkCommandPool pool,
                                                              std::size_t count) {
    const VkCommandBufferAllocateInfo allocate_info{
        .sType = VK_STRUCTURE_TYPE_COMMAND_BUFFER_ALLOCATE_INFO,
        .pNext = nullptr,
        .commandPool = pool,
        .level = VK_COMMAND_BUFFER_LEVEL_PRIMARY,
        .commandBufferCount = static_cast<std::uint32_t>(count),
    };
    std::vector<VkCommandBuffer> command_buffers(count, VK_NULL_HANDLE);
    if (auto allocated = check(device.vkd.vkAllocateCommandBuffers(
            device.logical_device, &allocate_info, command_buffers.data()));
        !allocated) {
        return std::unexpected(allocated.error());
    }
    return command_buffers;
}

void free_command_buffers(const DeviceContext& device, VkCommandPool pool,
                          std::span<const VkCommandBuffer> command_buffers) {
    if (command_buffers.empty()) {
        return;
    }
    device.vkd.vkFreeCommandBuffers(device.logical_device, pool,
                                    static_cast<std::uint32_t>(command_buffers.size()),
                                    command_buffers.data());
}

}  // namespace quillmere::vulkan
