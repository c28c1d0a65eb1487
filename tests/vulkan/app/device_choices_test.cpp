// The sample count and depth format chosen from what the physical device reports.
#include <bit>
#include <cstdint>
#include <map>
#include <optional>

#include <gtest/gtest.h>

#include "stub_device.hpp"
#include "vulkan/app/attachments.hpp"

namespace quillmere::vulkan {
namespace {

VkPhysicalDeviceLimits g_limits{};

VKAPI_ATTR void VKAPI_CALL fake_properties(VkPhysicalDevice, VkPhysicalDeviceProperties* out) {
    *out = {};
    out->limits = g_limits;
}

TEST(MsaaSamples, HighestCountSupportedForColourAndDepthAlike) {
    struct Case {
        VkSampleCountFlags color;
        VkSampleCountFlags depth;
        VkSampleCountFlagBits expected;
    };
    const Case cases[] = {
        {0x7f, 0x7f, VK_SAMPLE_COUNT_64_BIT},
        {0x0f, 0x07, VK_SAMPLE_COUNT_4_BIT},  // colour reaches 8, depth stops at 4
        {0x07, 0x0f, VK_SAMPLE_COUNT_4_BIT},
        {0x05, 0x05, VK_SAMPLE_COUNT_4_BIT},  // lavapipe: 1 and 4
        {0x1b, 0x13, VK_SAMPLE_COUNT_16_BIT},
        {0x02, 0x02, VK_SAMPLE_COUNT_2_BIT},
        {0x01, 0x01, VK_SAMPLE_COUNT_1_BIT},
        {0x08, 0x04, VK_SAMPLE_COUNT_1_BIT},  // nothing in common
        {0x00, 0x00, VK_SAMPLE_COUNT_1_BIT},
    };
    DeviceContext device = test::stub_device();
    device.vki.vkGetPhysicalDeviceProperties = fake_properties;
    for (const Case& c : cases) {
        g_limits.framebufferColorSampleCounts = c.color;
        g_limits.framebufferDepthSampleCounts = c.depth;
        EXPECT_EQ(get_max_msaa_samples(device), c.expected)
            << "colour 0x" << std::hex << c.color << ", depth 0x" << c.depth;
    }
}

std::map<VkFormat, VkFormatProperties> g_formats;

VKAPI_ATTR void VKAPI_CALL fake_format_properties(VkPhysicalDevice, VkFormat format,
                                                  VkFormatProperties* out) {
    const auto found = g_formats.find(format);
    *out = found == g_formats.end() ? VkFormatProperties{} : found->second;
}

constexpr VkFormatFeatureFlags DEPTH = VK_FORMAT_FEATURE_DEPTH_STENCIL_ATTACHMENT_BIT;
constexpr VkFormatProperties OPTIMAL_DEPTH{0, DEPTH, 0};
// Depth usable only with linear tiling or in buffers: not what the attachments need.
constexpr VkFormatProperties NOT_OPTIMAL_DEPTH{DEPTH, VK_FORMAT_FEATURE_SAMPLED_IMAGE_BIT, DEPTH};

TEST(DepthFormat, FirstCandidateWithOptimalTilingDepthAttachment) {
    struct Case {
        const char* name;
        std::map<VkFormat, VkFormatProperties> formats;
        std::optional<VkFormat> expected;
    };
    const Case cases[] = {
        {"all supported",
         {{VK_FORMAT_D32_SFLOAT, OPTIMAL_DEPTH},
          {VK_FORMAT_D32_SFLOAT_S8_UINT, OPTIMAL_DEPTH},
          {VK_FORMAT_D24_UNORM_S8_UINT, OPTIMAL_DEPTH}},
         VK_FORMAT_D32_SFLOAT},
        {"only the last",
         {{VK_FORMAT_D24_UNORM_S8_UINT, OPTIMAL_DEPTH}},
         VK_FORMAT_D24_UNORM_S8_UINT},
        {"linear and buffer features do not count",
         {{VK_FORMAT_D32_SFLOAT, NOT_OPTIMAL_DEPTH}, {VK_FORMAT_D32_SFLOAT_S8_UINT, OPTIMAL_DEPTH}},
         VK_FORMAT_D32_SFLOAT_S8_UINT},
        {"a depth format outside the candidates is not taken",
         {{VK_FORMAT_D16_UNORM, OPTIMAL_DEPTH}},
         std::nullopt},
        {"nothing supported", {}, std::nullopt},
    };
    DeviceContext device = test::stub_device();
    device.vki.vkGetPhysicalDeviceFormatProperties = fake_format_properties;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        g_formats = c.formats;
        const auto format = get_depth_format(device);
        if (c.expected) {
            ASSERT_TRUE(format) << format.error().message();
            EXPECT_EQ(*format, *c.expected);
        } else {
            ASSERT_FALSE(format);
            EXPECT_EQ(format.error().message(), "No supported format found");
        }
    }
}

// Just enough of a device to make one image with memory and a view.
VkImageCreateInfo g_image_info{};
VkImageViewCreateInfo g_view_info{};

VKAPI_ATTR VkResult VKAPI_CALL fake_create_image(VkDevice, const VkImageCreateInfo* info,
                                                 const VkAllocationCallbacks*, VkImage* image) {
    g_image_info = *info;
    *image = std::bit_cast<VkImage>(std::uintptr_t{0x10});
    return VK_SUCCESS;
}
VKAPI_ATTR void VKAPI_CALL fake_image_requirements(VkDevice, VkImage, VkMemoryRequirements* out) {
    *out = {4096, 256, 0b1};
}
VKAPI_ATTR void VKAPI_CALL fake_memory_properties(VkPhysicalDevice,
                                                  VkPhysicalDeviceMemoryProperties* out) {
    *out = {};
    out->memoryTypeCount = 1;
    out->memoryTypes[0] = {VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT, 0};
}
VKAPI_ATTR VkResult VKAPI_CALL fake_allocate(VkDevice, const VkMemoryAllocateInfo*,
                                             const VkAllocationCallbacks*, VkDeviceMemory* memory) {
    *memory = std::bit_cast<VkDeviceMemory>(std::uintptr_t{0x20});
    return VK_SUCCESS;
}
VKAPI_ATTR VkResult VKAPI_CALL fake_bind(VkDevice, VkImage, VkDeviceMemory, VkDeviceSize) {
    return VK_SUCCESS;
}
VKAPI_ATTR VkResult VKAPI_CALL fake_create_view(VkDevice, const VkImageViewCreateInfo* info,
                                                const VkAllocationCallbacks*, VkImageView* view) {
    g_view_info = *info;
    *view = std::bit_cast<VkImageView>(std::uintptr_t{0x30});
    return VK_SUCCESS;
}

TEST(DepthFormat, DepthViewSeesDepthOnlyEvenWithStencilInTheFormat) {
    DeviceContext device = test::stub_device();
    device.vki.vkGetPhysicalDeviceFormatProperties = fake_format_properties;
    device.vki.vkGetPhysicalDeviceMemoryProperties = fake_memory_properties;
    device.vkd.vkCreateImage = fake_create_image;
    device.vkd.vkGetImageMemoryRequirements = fake_image_requirements;
    device.vkd.vkAllocateMemory = fake_allocate;
    device.vkd.vkBindImageMemory = fake_bind;
    device.vkd.vkCreateImageView = fake_create_view;
    g_formats = {{VK_FORMAT_D24_UNORM_S8_UINT, OPTIMAL_DEPTH}};

    const auto depth = create_depth_resources(device, {320, 200}, VK_SAMPLE_COUNT_4_BIT);
    ASSERT_TRUE(depth) << depth.error().message();
    EXPECT_EQ(g_image_info.format, VK_FORMAT_D24_UNORM_S8_UINT);
    EXPECT_EQ(g_image_info.samples, VK_SAMPLE_COUNT_4_BIT);
    EXPECT_EQ(g_image_info.extent.width, 320u);
    EXPECT_EQ(g_image_info.extent.height, 200u);
    EXPECT_EQ(g_view_info.format, VK_FORMAT_D24_UNORM_S8_UINT);
    EXPECT_EQ(g_view_info.subresourceRange.aspectMask,
              static_cast<VkImageAspectFlags>(VK_IMAGE_ASPECT_DEPTH_BIT));
}

}  // namespace
}  // namespace quillmere::vulkan
