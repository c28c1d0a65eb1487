#pragma once

#include <cstdint>
#include <span>

#include <vulkan/vulkan.h>

#include "common/error.hpp"
#include "vulkan/device_data/name_field.hpp"
#include "vulkan/device_data/vulkan_commands.hpp"

namespace quillmere::vulkan {

// The logical device with its command table, and queue 0 of the graphics and present families
// (the same handle when the families are the same).
struct LogicalDevice {
    VkDevice device = VK_NULL_HANDLE;
    DeviceCommands vkd;
    std::uint32_t graphics_family = 0;
    std::uint32_t present_family = 0;
    VkQueue graphics_queue = VK_NULL_HANDLE;
    VkQueue present_queue = VK_NULL_HANDLE;
};

// Creates the device with one queue per distinct family, the features sampleRateShading (the
// pipeline's sample shading needs it) and samplerAnisotropy, the given extensions in order and no
// device layers, even with validation on.
[[nodiscard]] Result<LogicalDevice> create_logical_device(
    const InstanceCommands& vki, PFN_vkGetDeviceProcAddr get_device_proc_addr,
    VkPhysicalDevice physical_device, VkSurfaceKHR surface,
    std::span<const NameField> device_extensions);

}  // namespace quillmere::vulkan
