#pragma once

#include <vulkan/vulkan.h>

#include "common/error.hpp"
#include "vulkan/device_data/device_context.hpp"

namespace quillmere::vulkan {

// A 2D view of the image's one level and layer, seeing `aspect` only, with identity swizzles: how
// both the swapchain's images and the renderer's own are seen.
[[nodiscard]] Result<VkImageView> create_image_view(const DeviceContext& device, VkImage image,
                                                    VkFormat format, VkImageAspectFlags aspect);

}  // namespace quillmere::vulkan
