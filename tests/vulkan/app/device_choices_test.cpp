// The sample count and depth format chosen from what the physical device reports.
#include <map>
#include <optional>

#include <gtest/gtest.h>

#include "fake_vulkan.hpp"
#include "vulkan/app/attachments.hpp"

namespace quillmere::vulkan {
namespace {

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
    test::FakeVulkan fake;
    const DeviceContext device = fake.device_context();
    VkPhysicalDeviceLimits& limits = fake.physical_devices[0].properties.limits;
    for (const Case& c : cases) {
        limits.framebufferColorSampleCounts = c.color;
        limits.framebufferDepthSampleCounts = c.depth;
        EXPECT_EQ(get_max_msaa_samples(device), c.expected)
            << "colour 0x" << std::hex << c.color << ", depth 0x" << c.depth;
    }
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
    test::FakeVulkan fake;
    const DeviceContext device = fake.device_context();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fake.physical_devices[0].format_properties = c.formats;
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

TEST(DepthFormat, DepthViewSeesDepthOnlyEvenWithStencilInTheFormat) {
    test::FakeVulkan fake;
    fake.physical_devices[0].format_properties = {{VK_FORMAT_D24_UNORM_S8_UINT, OPTIMAL_DEPTH}};
    const DeviceContext device = fake.device_context();

    const auto depth = create_depth_resources(device, {320, 200}, VK_SAMPLE_COUNT_4_BIT);
    ASSERT_TRUE(depth) << depth.error().message();
    ASSERT_EQ(fake.images.size(), 1u);
    const VkImageCreateInfo& image = fake.images[0];
    EXPECT_EQ(image.format, VK_FORMAT_D24_UNORM_S8_UINT);
    EXPECT_EQ(image.samples, VK_SAMPLE_COUNT_4_BIT);
    EXPECT_EQ(image.extent.width, 320u);
    EXPECT_EQ(image.extent.height, 200u);
    ASSERT_EQ(fake.image_views.size(), 1u);
    EXPECT_EQ(fake.image_views[0].format, VK_FORMAT_D24_UNORM_S8_UINT);
    EXPECT_EQ(fake.image_views[0].subresourceRange.aspectMask,
              static_cast<VkImageAspectFlags>(VK_IMAGE_ASPECT_DEPTH_BIT));
}

}  // namespace
}  // namespace quillmere::vulkan
