#include "vulkan/device_data/swapchain_support.hpp"

#include <cstdint>

#include "vulkan/device_data/vk_result.hpp"

namespace quillmere::vulkan {

Result<SwapchainSupport> query_swapchain_support(const InstanceCommands& vki,
                                                 VkPhysicalDevice physical_device,
                                                 VkSurfaceKHR surface) {
    SwapchainSupport support;
    if (const VkResult result = vki.vkGetPhysicalDeviceSurfaceCapabilitiesKHR(
            physical_device, surface, &support.capabilities);
        result != VK_SUCCESS) {
        return fail(result_error(result));
    }

    // In both lists only the filling call's result counts.
    std::uint32_t format_count = 0;
    static_cast<void>(
        vki.vkGetPhysicalDeviceSurfaceFormatsKHR(physical_device, surface, &format_count, nullptr));
    support.formats.resize(format_count);
    if (const VkResult result = vki.vkGetPhysicalDeviceSurfaceFormatsKHR(
            physical_device, surface, &format_count, support.formats.data());
        result != VK_SUCCESS) {
        return fail(result_error(result));
    }
    support.formats.resize(format_count);

    std::uint32_t mode_count = 0;
    static_cast<void>(vki.vkGetPhysicalDeviceSurfacePresentModesKHR(physical_device, surface,
                                                                    &mode_count, nullptr));
    support.present_modes.resize(mode_count);
    if (const VkResult result = vki.vkGetPhysicalDeviceSurfacePresentModesKHR(
            physical_device, surface, &mode_count, support.present_modes.data());
        result != VK_SUCCESS) {
        return fail(result_error(result));
    }
    support.present_modes.resize(mode_count);
    return support;
}

}  // namespace quillmere::vulkan
