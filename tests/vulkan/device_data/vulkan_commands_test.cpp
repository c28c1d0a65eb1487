#include "vulkan/device_data/vulkan_commands.hpp"

#include <gtest/gtest.h>

#include "fake_context_fixture.hpp"

namespace quillmere::vulkan {
namespace {

using CommandTables = test::FakeContextTest;

TEST_F(CommandTables, ResolveThroughTheDriverAtTheirOwnLevel) {
    auto context = create();
    ASSERT_TRUE(context) << context.error().message();

    std::uint32_t version = 0;
    ASSERT_EQ(context->entry.commands.vkEnumerateInstanceVersion(&version), VK_SUCCESS);
    EXPECT_EQ(version, VK_API_VERSION_1_3);

    const struct {
        const char* command;
        VkInstance instance;
        VkDevice device;
    } expected[] = {
        {"vkCreateInstance", VK_NULL_HANDLE, VK_NULL_HANDLE},
        {"vkEnumerateInstanceLayerProperties", VK_NULL_HANDLE, VK_NULL_HANDLE},
        {"vkEnumeratePhysicalDevices", context->instance, VK_NULL_HANDLE},
        {"vkCreateDevice", context->instance, VK_NULL_HANDLE},
        {test::FAKE_SURFACE_COMMAND, context->instance, VK_NULL_HANDLE},
        {"vkCreateSwapchainKHR", VK_NULL_HANDLE, context->logical_device},
        {"vkQueueSubmit", VK_NULL_HANDLE, context->logical_device},
    };
    for (const auto& [command, instance, device] : expected) {
        const auto lookup = std::find_if(fake.lookups.begin(), fake.lookups.end(),
                                         [&](const auto& seen) { return seen.name == command; });
        ASSERT_NE(lookup, fake.lookups.end()) << command << " was never looked up";
        EXPECT_EQ(lookup->instance, instance) << command;
        EXPECT_EQ(lookup->device, device) << command;
    }
}

TEST_F(CommandTables, AMissingCommandEndsTheProgramOnlyWhenCalled) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    fake.withheld_commands = {"vkEnumerateInstanceVersion", "vkDestroySurfaceKHR", "vkCreateFence"};
    // Building everything works: none of the withheld commands is needed on the way.
    auto context = create();
    ASSERT_TRUE(context) << context.error().message();

    std::uint32_t version = 0;
    EXPECT_EXIT(context->entry.commands.vkEnumerateInstanceVersion(&version),
                ::testing::ExitedWithCode(EXIT_FATAL), "could not load vkEnumerateInstanceVersion");
    EXPECT_EXIT(context->vki.vkDestroySurfaceKHR(context->instance, context->surface, nullptr),
                ::testing::ExitedWithCode(EXIT_FATAL), "could not load vkDestroySurfaceKHR");
    VkFence fence = VK_NULL_HANDLE;
    EXPECT_EXIT(static_cast<void>(
                    context->vkd.vkCreateFence(context->logical_device, nullptr, nullptr, &fence)),
                ::testing::ExitedWithCode(EXIT_FATAL), "could not load vkCreateFence");
}

TEST_F(CommandTables, AnEntryWithoutGetDeviceProcAddrFailsOnlyWhenADeviceIsMade) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    fake.withheld_commands = {"vkGetDeviceProcAddr"};
    const VulkanEntry entry = test::FakeVulkan::entry();
    EXPECT_EXIT(static_cast<void>(entry.get_device_proc_addr(VK_NULL_HANDLE, "vkDestroyDevice")),
                ::testing::ExitedWithCode(EXIT_FATAL), "could not load vkGetDeviceProcAddr");
}

}  // namespace
}  // namespace quillmere::vulkan
