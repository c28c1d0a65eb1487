#pragma once

#include <cstdint>

#include <vulkan/vulkan.h>

#include "common/error.hpp"
#include "vulkan/device_data/device_context.hpp"

namespace quillmere::vulkan {

// The lowest memory type index whose bit is set in `type_bits` and whose property flags contain
// every flag of `required`; extra flags and heap sizes do not matter. Fails with
// "Failed to find suitable memory type." when no index qualifies.
[[nodiscard]] Result<std::uint32_t> choose_memory_type(
    const VkPhysicalDeviceMemoryProperties& properties, std::uint32_t type_bits,
    VkMemoryPropertyFlags required);

// choose_memory_type over the memory properties of the device context's physical device.
[[nodiscard]] Result<std::uint32_t> find_memory_type(const DeviceContext& device,
                                                     std::uint32_t type_bits,
                                                     VkMemoryPropertyFlags required);

// One allocation of its own for a buffer or image with these requirements: the driver's size (which
// may exceed what was asked for) in the first memory type that find_memory_type accepts.
[[nodiscard]] Result<VkDeviceMemory> allocate_memory(const DeviceContext& device,
                                                     const VkMemoryRequirements& requirements,
                                                     VkMemoryPropertyFlags required);

}  // namespace quillmere::vulkan
