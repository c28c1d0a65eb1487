#pragma once

#include <span>
#include <vector>

#include <vulkan/vulkan.h>

#include "common/error.hpp"
#include "vulkan/device_data/device_context.hpp"

namespace quillmere::vulkan {

// One framebuffer per swapchain image view, in the views' order, each with the attachments
// [colour, depth, that view] of the render pass. The first failure stops the loop.
[[nodiscard]] Result<std::vector<VkFramebuffer>> create_framebuffers(
    const DeviceContext& device, VkRenderPass render_pass, VkExtent2D extent,
    VkImageView color_view, VkImageView depth_view, std::span<const VkImageView> swapchain_views);
void destroy_framebuffers(const DeviceContext& device, std::span<const VkFramebuffer> framebuffers);

}  // namespace quillmere::vulkan
