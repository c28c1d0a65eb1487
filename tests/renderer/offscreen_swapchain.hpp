#pragma once

#include <cstddef>
#include <vector>

#include <vulkan/vulkan.h>

#include "common/error.hpp"
#include "vulkan/device_data/device_context.hpp"
#include "vulkan/swapchain_data/swapchain_state.hpp"

namespace quillmere::vulkan::test {

// Images of our own standing in for a swapchain's: the renderer sees a swapchain state without a
// swapchain, so a test picks the extent and image count and can copy the images out.
struct OffscreenSwapchain {
    SwapchainState state;
    std::vector<VkDeviceMemory> memory;  // one per image
};

inline constexpr VkFormat OFFSCREEN_FORMAT = VK_FORMAT_B8G8R8A8_SRGB;  // what swapchains prefer

[[nodiscard]] Result<OffscreenSwapchain> create_offscreen_swapchain(const DeviceContext& device,
                                                                    VkExtent2D extent,
                                                                    std::size_t image_count);
void destroy_offscreen_swapchain(const DeviceContext& device, const OffscreenSwapchain& swapchain);

}  // namespace quillmere::vulkan::test
