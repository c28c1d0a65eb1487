/*
 * Feeds made-up surface properties to the rules that choose a swapchain's format, present mode,
 * extent, image count and queue sharing, and compares the results with expected values. Four of
 * the five tests loop over a table of inputs and expected choice, so a new case is one more row.
 * The inputs are plain values, so no device or window is needed.
 */
#include "vulkan/swapchain_data/swapchain_rules.hpp"

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

namespace quillmere::vulkan {
namespace {

// Vulkan's special extent for a surface with no size of its own, where the swapchain decides it.
constexpr std::uint32_t ANY_SIZE = UINT32_MAX;

// Format and colour space as one comparable value; none for no format.
std::optional<std::pair<VkFormat, VkColorSpaceKHR>> parts(
    std::optional<VkSurfaceFormatKHR> format) {
    if (!format) {
        return std::nullopt;
    }
    // Vulkan's C structs have no operator==, so EXPECT_EQ needs the pair; two empty optionals also
    // compare equal, which covers the row without formats.
    return std::pair{format->format, format->colorSpace};
}

TEST(SwapchainRules, SurfaceFormatPrefersSrgbElseTakesTheFirst) {
    constexpr VkSurfaceFormatKHR SRGB{VK_FORMAT_B8G8R8A8_SRGB, VK_COLOR_SPACE_SRGB_NONLINEAR_KHR};
    constexpr VkSurfaceFormatKHR UNORM{VK_FORMAT_B8G8R8A8_UNORM, VK_COLOR_SPACE_SRGB_NONLINEAR_KHR};
    // Has the format of SRGB but not its colour space: a rule that looked at the format alone
    // would pick it in the third row, where it comes first.
    constexpr VkSurfaceFormatKHR SRGB_OTHER_SPACE{VK_FORMAT_B8G8R8A8_SRGB,
                                                  VK_COLOR_SPACE_DISPLAY_P3_NONLINEAR_EXT};
    constexpr VkSurfaceFormatKHR RGBA{VK_FORMAT_R8G8B8A8_UNORM, VK_COLOR_SPACE_SRGB_NONLINEAR_KHR};
    const struct {
        std::vector<VkSurfaceFormatKHR> formats;
        std::optional<VkSurfaceFormatKHR> chosen;
    } cases[] = {
        {{UNORM, SRGB}, SRGB},
        {{SRGB_OTHER_SPACE, RGBA}, SRGB_OTHER_SPACE},
        {{RGBA, SRGB_OTHER_SPACE, SRGB, SRGB}, SRGB},
        {{RGBA}, RGBA},
        {{}, std::nullopt},
    };
    for (const auto& [formats, chosen] : cases) {
        EXPECT_EQ(parts(choose_surface_format(formats)), parts(chosen));
    }
}

// FIFO is the mode Vulkan requires of a surface, so it is the answer even for a list that lacks it
// or is empty.
TEST(SwapchainRules, PresentModeIsMailboxOrFifo) {
    const struct {
        std::vector<VkPresentModeKHR> modes;
        VkPresentModeKHR chosen;
    } cases[] = {
        {{VK_PRESENT_MODE_FIFO_KHR, VK_PRESENT_MODE_MAILBOX_KHR}, VK_PRESENT_MODE_MAILBOX_KHR},
        {{VK_PRESENT_MODE_IMMEDIATE_KHR, VK_PRESENT_MODE_FIFO_RELAXED_KHR},
         VK_PRESENT_MODE_FIFO_KHR},
        {{VK_PRESENT_MODE_IMMEDIATE_KHR}, VK_PRESENT_MODE_FIFO_KHR},
        {{}, VK_PRESENT_MODE_FIFO_KHR},
    };
    for (const auto& [modes, chosen] : cases) {
        EXPECT_EQ(choose_present_mode(modes), chosen);
    }
}

// Without a fixed surface size each side is clamped on its own: a 5000x100 window under a 4096
// limit gives 4096x100.
TEST(SwapchainRules, ExtentIsTheSurfacesOrTheClampedWindowSize) {
    const struct {
        VkExtent2D current, min, max;
        platform::PixelSize window;
        VkExtent2D chosen;
    } cases[] = {
        {{1920, 1080}, {1, 1}, {4096, 4096}, {800, 600}, {1920, 1080}},
        {{1920, 1080}, {1, 1}, {1024, 1024}, {800, 600}, {1920, 1080}},  // not clamped
        {{ANY_SIZE, ANY_SIZE}, {1, 1}, {4096, 4096}, {5000, 100}, {4096, 100}},
        {{ANY_SIZE, ANY_SIZE}, {640, 480}, {4096, 4096}, {10, 10}, {640, 480}},
        {{ANY_SIZE, 0}, {1, 1}, {4096, 4096}, {800, 600}, {800, 600}},  // only width decides
        {{0, 0}, {1, 1}, {4096, 4096}, {800, 600}, {0, 0}},  // a minimised window's surface
    };
    for (const auto& [current, min, max, window, chosen] : cases) {
        VkSurfaceCapabilitiesKHR capabilities{};
        capabilities.currentExtent = current;
        capabilities.minImageExtent = min;
        capabilities.maxImageExtent = max;
        const VkExtent2D extent = choose_swapchain_extent(capabilities, window);
        EXPECT_EQ(extent.width, chosen.width);
        EXPECT_EQ(extent.height, chosen.height);
    }
}

// A maximum of 0 is Vulkan's way of saying no limit, so {2, 0} gives 3, while {2, 2} has no room
// for an extra image and stays at 2.
TEST(SwapchainRules, ImageCountIsOneAboveTheMinimumWithinTheMaximum) {
    const struct {
        std::uint32_t min, max, chosen;
    } cases[] = {{2, 0, 3}, {2, 2, 2}, {3, 8, 4}, {1, 3, 2}, {4, 4, 4}};
    for (const auto& [min, max, chosen] : cases) {
        VkSurfaceCapabilitiesKHR capabilities{};
        capabilities.minImageCount = min;
        capabilities.maxImageCount = max;
        EXPECT_EQ(choose_image_count(capabilities), chosen) << min << ", " << max;
    }
}

TEST(SwapchainRules, SharingIsConcurrentOnlyAcrossTwoFamilies) {
    const SwapchainSharing shared = choose_sharing({0, 1});
    EXPECT_EQ(shared.mode, VK_SHARING_MODE_CONCURRENT);
    EXPECT_EQ(shared.family_count, 2u);
    EXPECT_EQ(shared.families, (std::array<std::uint32_t, 2>{0, 1}));
    // The families keep the order given, 3 before 1, and are not sorted.
    EXPECT_EQ(choose_sharing({3, 1}).families, (std::array<std::uint32_t, 2>{3, 1}));

    const SwapchainSharing exclusive = choose_sharing({2, 2});
    EXPECT_EQ(exclusive.mode, VK_SHARING_MODE_EXCLUSIVE);
    // Vulkan ignores family indices in exclusive mode, so none are counted.
    EXPECT_EQ(exclusive.family_count, 0u);
}

}  // namespace
}  // namespace quillmere::vulkan
