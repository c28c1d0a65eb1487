#pragma once

#include <vulkan/vulkan.h>

#include "common/error.hpp"
#include "vulkan/device_data/device_context.hpp"

namespace quillmere::vulkan {

// The one render pass: a multisampled colour attachment (0) and depth attachment (1), resolved in
// the single subpass into the swapchain image (2), which ends in `target_final_layout`: ready to
// present for a swapchain, ready to copy from for an offscreen target.
[[nodiscard]] Result<VkRenderPass> create_render_pass(const DeviceContext& device,
                                                      VkFormat swapchain_format,
                                                      VkSampleCountFlagBits samples,
                                                      VkImageLayout target_final_layout);
void destroy_render_pass(const DeviceContext& device, VkRenderPass render_pass);

}  // namespace quillmere::vulkan
