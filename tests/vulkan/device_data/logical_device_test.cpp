// Queue families, the logical device's description and its queues.
#include "vulkan/device_data/logical_device.hpp"

#include <algorithm>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "fake_context_fixture.hpp"
#include "log_capture.hpp"
#include "vulkan/device_data/queue_families.hpp"
#include "vulkan/device_data/vk_result.hpp"

namespace quillmere::vulkan {
namespace {

using LogicalDeviceTest = test::FakeContextTest;

constexpr VkQueueFlags GRAPHICS = VK_QUEUE_GRAPHICS_BIT;
constexpr VkQueueFlags COMPUTE = VK_QUEUE_COMPUTE_BIT;
constexpr VkQueueFlags TRANSFER = VK_QUEUE_TRANSFER_BIT;

TEST(QueueFamilies, AreTheLowestIndicesChosenIndependently) {
    const struct {
        const char* layout;
        std::vector<test::FakeQueueFamily> families;
        std::uint32_t graphics, present;
        std::vector<std::uint32_t> queue_families;  // of the device description
    } cases[] = {
        {"one family does both", {{GRAPHICS, 1, true}}, 0, 0, {0}},
        {"graphics cannot present", {{GRAPHICS, 1, false}, {TRANSFER, 1, true}}, 0, 1, {0, 1}},
        {"a presenting family comes first",
         {{TRANSFER, 1, true}, {GRAPHICS, 1, false}},
         1,
         0,
         {0, 1}},
        {"no family is preferred for doing both",
         {{GRAPHICS, 1, false}, {COMPUTE, 1, true}, {GRAPHICS, 1, true}},
         0,
         1,
         {0, 1}},
        {"lowest of several",
         {{COMPUTE, 1, false}, {GRAPHICS | COMPUTE, 1, true}, {GRAPHICS, 1, true}},
         1,
         1,
         {1}},
    };
    for (const auto& [layout, families, graphics, present, queue_families] : cases) {
        test::FakeVulkan fake;
        fake.physical_devices[0].queue_families = families;
        test::FakeWindow window;
        auto context = create_device_context(test::FakeVulkan::entry(), window, {"Quillmere"},
                                             {"Tolmar"}, {}, test::SWAPCHAIN_EXTENSION);
        ASSERT_TRUE(context) << layout << ": " << context.error().message();
        EXPECT_EQ(context->graphics_family, graphics) << layout;
        EXPECT_EQ(context->present_family, present) << layout;
        EXPECT_EQ(context->graphics_queue, test::FakeVulkan::queue_handle(graphics, 0)) << layout;
        EXPECT_EQ(context->present_queue, test::FakeVulkan::queue_handle(present, 0)) << layout;

        std::vector<std::uint32_t> requested;
        for (const test::FakeQueueRequest& queue : fake.devices.at(0).queues) {
            requested.push_back(queue.family);
            EXPECT_EQ(queue.priorities, std::vector<float>{1.0f}) << layout;
        }
        // One description per distinct family, in no promised order.
        std::sort(requested.begin(), requested.end());
        EXPECT_EQ(requested, queue_families) << layout;

        // Every family is asked about presentation up to the first that can.
        const auto found =
            find_queue_families(context->vki, context->physical_device, context->surface);
        ASSERT_TRUE(found);
        EXPECT_EQ(*found, (QueueFamilyIndices{graphics, present})) << layout;
    }
}

TEST_F(LogicalDeviceTest, AsksForTwoFeaturesTheExtensionsAndNoLayers) {
    fake.physical_devices[0].extensions = {"VK_KHR_swapchain", "VK_KHR_maintenance1"};
    fake.physical_devices[0].features.geometryShader = VK_TRUE;  // offered, not asked for
    fake.layers = {"VK_LAYER_KHRONOS_validation"};
    const std::array<NameField, 1> layers{make_name_field("VK_LAYER_KHRONOS_validation")};
    const std::array extensions{make_name_field("VK_KHR_maintenance1"),
                                make_name_field("VK_KHR_swapchain")};
    auto context = create(layers, extensions);
    ASSERT_TRUE(context) << context.error().message();

    const test::FakeDeviceRecord& device = fake.devices.at(0);
    EXPECT_EQ(device.layer_count, 0u);  // even with validation on
    EXPECT_EQ(device.extensions,
              (std::vector<std::string>{"VK_KHR_maintenance1", "VK_KHR_swapchain"}));
    EXPECT_TRUE(device.next_chain.empty());
    ASSERT_TRUE(device.features.has_value());
    VkPhysicalDeviceFeatures expected{};
    expected.sampleRateShading = VK_TRUE;
    expected.samplerAnisotropy = VK_TRUE;
    EXPECT_EQ(std::memcmp(&*device.features, &expected, sizeof(expected)), 0);

    EXPECT_EQ(context->logical_device, device.device);
}

TEST_F(LogicalDeviceTest, ASelectedDeviceThatCannotBeMadeEndsCreation) {
    // Selection tests only sampler anisotropy, so a device lacking sample rate shading is taken
    // and then refused by the driver; the next device is not tried.
    fake.physical_devices = {test::FakePhysicalDevice{}, test::FakePhysicalDevice{}};
    fake.physical_devices[0].name = "No Sample Shading";
    fake.physical_devices[0].features.sampleRateShading = VK_FALSE;
    test::LogCapture capture;
    auto context = create();
    EXPECT_EQ(capture.finish(),
              test::device_data_record(log::Level::info,
                                       "Selected physical device (`No Sample Shading`)."));
    ASSERT_FALSE(context);
    EXPECT_EQ(context.error().vulkan_result(), VK_ERROR_FEATURE_NOT_PRESENT);
    EXPECT_EQ(context.error().message(), describe_result(VK_ERROR_FEATURE_NOT_PRESENT));
    EXPECT_EQ(fake.count("vkCreateDevice"), 1u);
}

TEST_F(LogicalDeviceTest, TheSecondQueueFamilySearchFailingEndsCreation) {
    // The first search (selection) succeeds; the one for the device fails.
    fake.failures["vkGetPhysicalDeviceSurfaceSupportKHR"] = {VK_ERROR_SURFACE_LOST_KHR, 1};
    auto context = create();
    ASSERT_FALSE(context);
    EXPECT_EQ(context.error().vulkan_result(), VK_ERROR_SURFACE_LOST_KHR);
    EXPECT_FALSE(fake.called("vkCreateDevice"));
}

TEST_F(LogicalDeviceTest, TheContextHoldsWhatWasMade) {
    auto context = create();
    ASSERT_TRUE(context) << context.error().message();
    EXPECT_EQ(context->instance, fake.instances.at(0).instance);
    EXPECT_EQ(fake.live("instance"), 1u);
    EXPECT_EQ(fake.live("surface"), 1u);
    EXPECT_EQ(fake.live("device"), 1u);
    EXPECT_EQ(context->physical_device, test::FakeVulkan::physical_device_handle(0));
    EXPECT_EQ(context->graphics_queue, context->present_queue);
    EXPECT_FALSE(context->entry.library.is_open());
}

}  // namespace
}  // namespace quillmere::vulkan
