#pragma once

#include <vector>

#include <vulkan/vulkan.h>

#include "common/error.hpp"
#include "vulkan/device_data/vulkan_commands.hpp"

namespace quillmere::vulkan {

// What a device offers for swapchains on the surface, formats and modes in the driver's order.
struct SwapchainSupport {
    VkSurfaceCapabilitiesKHR capabilities{};
    std::vector<VkSurfaceFormatKHR> formats;
    std::vector<VkPresentModeKHR> present_modes;
};

// Capabilities, then formats, then present modes; the first failing query is the error.
[[nodiscard]] Result<SwapchainSupport> query_swapchain_support(const InstanceCommands& vki,
                                                               VkPhysicalDevice physical_device,
                                                               VkSurfaceKHR surface);

}  // namespace quillmere::vulkan
