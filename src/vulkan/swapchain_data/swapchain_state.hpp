#pragma once

#include <cstddef>
#include <vector>

#include <vulkan/vulkan.h>

namespace quillmere::vulkan {

// The window's swapchain with one colour view per image. Everything the renderer keeps per
// swapchain image is sized by image_count().
struct SwapchainState {
    VkSwapchainKHR swapchain = VK_NULL_HANDLE;
    VkFormat format = VK_FORMAT_UNDEFINED;
    VkExtent2D extent{.width = 0, .height = 0};
    std::vector<VkImage> images;           // owned by the swapchain
    std::vector<VkImageView> image_views;  // owned by this state
    // The layout a drawn frame leaves its image in: ready to present. Images of the program's own
    // that stand in for a swapchain's are left ready to be copied from instead.
    VkImageLayout drawn_image_layout = VK_IMAGE_LAYOUT_PRESENT_SRC_KHR;

    [[nodiscard]] std::size_t image_count() const { return images.size(); }
};

}  // namespace quillmere::vulkan
