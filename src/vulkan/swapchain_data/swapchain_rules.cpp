#include "vulkan/swapchain_data/swapchain_rules.hpp"

#include <algorithm>
#include <limits>

namespace quillmere::vulkan {
namespace {

// min(max(...)) rather than std::clamp: a driver reporting min above max must not make this
// undefined.
std::uint32_t clamp_to(std::uint32_t value, std::uint32_t low, std::uint32_t high) {
    return std::min(std::max(value, low), high);
}

}  // namespace

std::optional<VkSurfaceFormatKHR> choose_surface_format(
    std::span<const VkSurfaceFormatKHR> formats) {
    const auto preferred = std::find_if(formats.begin(), formats.end(), [](const auto& entry) {
        return entry.format == VK_FORMAT_B8G8R8A8_SRGB &&
               entry.colorSpace == VK_COLOR_SPACE_SRGB_NONLINEAR_KHR;
    });
    if (preferred != formats.end()) {
        return *preferred;
    }
    if (formats.empty()) {
        return std::nullopt;
    }
    return formats.front();
}

VkPresentModeKHR choose_present_mode(std::span<const VkPresentModeKHR> modes) {
    if (std::find(modes.begin(), modes.end(), VK_PRESENT_MODE_MAILBOX_KHR) != modes.end()) {
        return VK_PRESENT_MODE_MAILBOX_KHR;
    }
    return VK_PRESENT_MODE_FIFO_KHR;
}

bool extent_follows_window(const VkSurfaceCapabilitiesKHR& capabilities) {
    return capabilities.currentExtent.width == std::numeric_limits<std::uint32_t>::max();
}

VkExtent2D choose_swapchain_extent(const VkSurfaceCapabilitiesKHR& capabilities,
                                   platform::PixelSize inner_size) {
    if (!extent_follows_window(capabilities)) {
        return capabilities.currentExtent;
    }
    return {clamp_to(inner_size.width, capabilities.minImageExtent.width,
                     capabilities.maxImageExtent.width),
            clamp_to(inner_size.height, capabilities.minImageExtent.height,
                     capabilities.maxImageExtent.height)};
}

std::uint32_t choose_image_count(const VkSurfaceCapabilitiesKHR& capabilities) {
    const std::uint32_t count = capabilities.minImageCount + 1;
    if (capabilities.maxImageCount != 0 && count > capabilities.maxImageCount) {
        return capabilities.maxImageCount;
    }
    return count;
}

SwapchainSharing choose_sharing(const QueueFamilyIndices& families) {
    if (families.graphics != families.present) {
        return {VK_SHARING_MODE_CONCURRENT, 2, {families.graphics, families.present}};
    }
    return {VK_SHARING_MODE_EXCLUSIVE, 0, {}};
}

}  // namespace quillmere::vulkan
