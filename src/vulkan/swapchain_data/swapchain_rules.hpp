#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>

#include <vulkan/vulkan.h>

#include "platform/window.hpp"
#include "vulkan/device_data/queue_families.hpp"

namespace quillmere::vulkan {

// The choices a swapchain is built from, as pure functions of what the surface offers.

// The first (B8G8R8A8_SRGB, SRGB_NONLINEAR) entry, else the first entry as listed; none for an
// empty list.
[[nodiscard]] std::optional<VkSurfaceFormatKHR> choose_surface_format(
    std::span<const VkSurfaceFormatKHR> formats);

// MAILBOX when offered, else FIFO, which every surface must support.
[[nodiscard]] VkPresentModeKHR choose_present_mode(std::span<const VkPresentModeKHR> modes);

// Whether the surface leaves the image size to the program: its currentExtent.width is UINT32_MAX
// (the height is not looked at).
[[nodiscard]] bool extent_follows_window(const VkSurfaceCapabilitiesKHR& capabilities);

// The surface's current extent when it has one; when it leaves the size to the program
// (currentExtent.width == UINT32_MAX), the window's inner size clamped to the allowed range.
[[nodiscard]] VkExtent2D choose_swapchain_extent(const VkSurfaceCapabilitiesKHR& capabilities,
                                                 platform::PixelSize inner_size);

// One image more than the minimum, so the program need not wait for the driver to release one,
// capped by the maximum unless that is 0 (no limit).
[[nodiscard]] std::uint32_t choose_image_count(const VkSurfaceCapabilitiesKHR& capabilities);

// How the images are shared between the graphics and the present family.
struct SwapchainSharing {
    VkSharingMode mode = VK_SHARING_MODE_EXCLUSIVE;
    std::uint32_t family_count = 0;
    std::array<std::uint32_t, 2> families{};
};

// Concurrent over [graphics, present] when the families differ, exclusive with no families when
// they are the same.
[[nodiscard]] SwapchainSharing choose_sharing(const QueueFamilyIndices& families);

}  // namespace quillmere::vulkan
