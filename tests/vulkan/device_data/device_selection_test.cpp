// Physical device selection: the order of the tests, the reasons and the log lines.
#include "vulkan/device_data/device_selection.hpp"

#include <array>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fake_context_fixture.hpp"
#include "log_capture.hpp"
#include "vulkan/device_data/create_device_context.hpp"
#include "vulkan/device_data/queue_families.hpp"
#include "vulkan/device_data/vk_result.hpp"

namespace quillmere::vulkan {
namespace {

using DeviceSelection = test::FakeContextTest;

std::string skipped(std::string_view name, std::string_view reason) {
    return test::device_data_record(
        log::Level::warn,
        "Skipping physical device (`" + std::string(name) + "`): " + std::string(reason));
}

std::string selected(std::string_view name) {
    return test::device_data_record(log::Level::info,
                                    "Selected physical device (`" + std::string(name) + "`).");
}

test::FakePhysicalDevice device_named(std::string name) {
    test::FakePhysicalDevice device;
    device.name = std::move(name);
    return device;
}

TEST_F(DeviceSelection, NoDeviceAtAllIsAnErrorWithoutWarnings) {
    fake.physical_devices.clear();
    test::LogCapture capture;
    auto context = create();
    EXPECT_EQ(capture.finish(), "");
    ASSERT_FALSE(context);
    EXPECT_EQ(context.error().message(), "Failed to find suitable physical device.");
}

TEST(DeviceRejection, IsForTheFirstFailingTestAndTheNextDeviceIsTaken) {
    using Fault = void (*)(test::FakePhysicalDevice&);
    const struct {
        const char* fault;
        Fault apply;
        std::string reason;
    } cases[] = {
        {"no graphics family",
         [](auto& device) { device.queue_families[0].flags = VK_QUEUE_COMPUTE_BIT; },
         MISSING_QUEUE_FAMILIES},
        {"no presenting family", [](auto& device) { device.queue_families[0].presents = false; },
         MISSING_QUEUE_FAMILIES},
        {"no presenting family and no swapchain extension",
         [](auto& device) {
             device.queue_families[0].presents = false;
             device.extensions.clear();
         },
         MISSING_QUEUE_FAMILIES},
        {"surface support query fails",
         [](auto& device) {
             device.queue_families[0].surface_support_result = VK_ERROR_SURFACE_LOST_KHR;
         },
         describe_result(VK_ERROR_SURFACE_LOST_KHR)},
        {"no swapchain extension",
         [](auto& device) { device.extensions = {"VK_KHR_maintenance1"}; },
         MISSING_DEVICE_EXTENSIONS},
        {"extension list cannot be filled",
         [](auto& device) { device.extensions_result = VK_ERROR_OUT_OF_HOST_MEMORY; },
         describe_result(VK_ERROR_OUT_OF_HOST_MEMORY)},
        {"no surface formats and no anisotropy",
         [](auto& device) {
             device.surface_formats.clear();
             device.features.samplerAnisotropy = VK_FALSE;
         },
         NO_SWAPCHAIN_SUPPORT},
        {"no present modes", [](auto& device) { device.present_modes.clear(); },
         NO_SWAPCHAIN_SUPPORT},
        {"surface capabilities fail",
         [](auto& device) { device.surface_capabilities_result = VK_ERROR_SURFACE_LOST_KHR; },
         describe_result(VK_ERROR_SURFACE_LOST_KHR)},
        {"surface formats cannot be filled",
         [](auto& device) { device.surface_formats_result = VK_ERROR_OUT_OF_DEVICE_MEMORY; },
         describe_result(VK_ERROR_OUT_OF_DEVICE_MEMORY)},
        {"present modes cannot be filled",
         [](auto& device) { device.present_modes_result = VK_ERROR_OUT_OF_HOST_MEMORY; },
         describe_result(VK_ERROR_OUT_OF_HOST_MEMORY)},
        {"no sampler anisotropy",
         [](auto& device) { device.features.samplerAnisotropy = VK_FALSE; }, NO_SAMPLER_ANISOTROPY},
    };
    for (const auto& [fault, apply, reason] : cases) {
        test::FakeVulkan driver;
        driver.physical_devices = {device_named("Rejected GPU"), device_named("Good GPU")};
        apply(driver.physical_devices[0]);
        test::FakeWindow window;
        test::LogCapture capture;
        auto context = create_device_context(test::FakeVulkan::entry(), window, {"Quillmere"},
                                             {"Tolmar"}, {}, test::SWAPCHAIN_EXTENSION);
        EXPECT_EQ(capture.finish(), skipped("Rejected GPU", reason) + selected("Good GPU"))
            << fault;
        ASSERT_TRUE(context) << fault << ": " << context.error().message();
        EXPECT_EQ(context->physical_device, test::FakeVulkan::physical_device_handle(1)) << fault;
    }
}

TEST_F(DeviceSelection, TheFirstSuitableDeviceWinsAndLaterOnesAreNotExamined) {
    fake.physical_devices = {device_named("First GPU"), device_named("Second GPU")};
    fake.physical_devices[1].properties.deviceType = VK_PHYSICAL_DEVICE_TYPE_DISCRETE_GPU;
    test::LogCapture capture;
    auto context = create();
    EXPECT_EQ(capture.finish(), selected("First GPU"));
    ASSERT_TRUE(context) << context.error().message();
    EXPECT_EQ(context->physical_device, test::FakeVulkan::physical_device_handle(0));
    EXPECT_EQ(fake.count("vkGetPhysicalDeviceProperties"), 1u);
}

TEST_F(DeviceSelection, EveryDeviceRejectedLogsEachAndFails) {
    fake.physical_devices = {device_named("A"), device_named("B")};
    fake.physical_devices[0].features.samplerAnisotropy = VK_FALSE;
    fake.physical_devices[1].extensions.clear();
    test::LogCapture capture;
    auto context = create();
    EXPECT_EQ(capture.finish(),
              skipped("A", NO_SAMPLER_ANISOTROPY) + skipped("B", MISSING_DEVICE_EXTENSIONS));
    ASSERT_FALSE(context);
    EXPECT_EQ(context.error().message(), NO_SUITABLE_DEVICE);
}

TEST(DeviceNames, AreBoundedAndMadeValidText) {
    const struct {
        std::string name;
        std::string logged;
    } cases[] = {
        {"GPU \xC3", "GPU \xEF\xBF\xBD"},
        {std::string(300, 'x'), std::string(VK_MAX_PHYSICAL_DEVICE_NAME_SIZE, 'x')},
    };
    for (const auto& [name, logged] : cases) {
        test::FakeVulkan driver;
        driver.physical_devices = {device_named(name)};
        test::FakeWindow window;
        test::LogCapture capture;
        ASSERT_TRUE(create_device_context(test::FakeVulkan::entry(), window, {"Quillmere"},
                                          {"Tolmar"}, {}, test::SWAPCHAIN_EXTENSION));
        EXPECT_EQ(capture.finish(), selected(logged));
    }
}

TEST_F(DeviceSelection, OnlyTheNamesRequiredAreLookedFor) {
    fake.physical_devices[0].extensions = {"VK_KHR_swapchain", "VK_EXT_extra"};
    const std::array two{make_name_field("VK_EXT_extra"), make_name_field("VK_KHR_swapchain")};
    ASSERT_TRUE(create(std::span<const NameField>{}, two));
    EXPECT_EQ(fake.devices.at(0).extensions,
              (std::vector<std::string>{"VK_EXT_extra", "VK_KHR_swapchain"}));

    fake.physical_devices[0].extensions = {"VK_KHR_swapchain"};
    auto missing = create(std::span<const NameField>{}, two);
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().message(), NO_SUITABLE_DEVICE);
}

TEST_F(DeviceSelection, AFailingDeviceListEndsCreation) {
    fake.failures["vkEnumeratePhysicalDevices"] = {VK_ERROR_INITIALIZATION_FAILED, 1};
    auto context = create();
    ASSERT_FALSE(context);
    EXPECT_EQ(context.error().vulkan_result(), VK_ERROR_INITIALIZATION_FAILED);
    EXPECT_EQ(context.error().message(), describe_result(VK_ERROR_INITIALIZATION_FAILED));
}

// A headless context asks nothing of a surface: a device that cannot present, has no swapchain
// extension and offers no surface formats serves, with one queue for drawing and "presenting".
TEST(HeadlessDeviceContext, NeedsNoSurfaceAndUsesTheGraphicsQueueForBoth) {
    test::FakeVulkan driver;
    test::FakePhysicalDevice device = device_named("Headless GPU");
    device.extensions.clear();
    device.surface_formats.clear();
    device.present_modes.clear();
    device.queue_families = {test::FakeQueueFamily{.flags = VK_QUEUE_TRANSFER_BIT},
                             test::FakeQueueFamily{}};
    device.queue_families[1].presents = false;
    driver.physical_devices = {device};
    test::LogCapture capture;
    const std::array<NameField, 1> validation{make_name_field("VK_LAYER_KHRONOS_validation")};
    driver.layers = {"VK_LAYER_KHRONOS_validation"};
    auto context =
        create_headless_device_context(test::FakeVulkan::entry(), {"Quillmere"}, {"Tolmar"},
                                       validation, std::span<const NameField>{});
    EXPECT_EQ(capture.finish(), selected("Headless GPU"));
    ASSERT_TRUE(context) << context.error().message();

    ASSERT_EQ(driver.instances.size(), 1u);
    EXPECT_EQ(driver.instances[0].extensions, std::vector<std::string>{"VK_EXT_debug_utils"});
    EXPECT_TRUE(driver.surfaces.empty());
    for (const std::string& call : driver.call_names()) {
        EXPECT_EQ(call.find("Surface"), std::string::npos) << call;
    }
    EXPECT_EQ(context->surface, VK_NULL_HANDLE);
    EXPECT_EQ(context->graphics_family, 1u);
    EXPECT_EQ(context->present_family, 1u);
    EXPECT_EQ(context->present_queue, context->graphics_queue);
    ASSERT_EQ(driver.devices.size(), 1u);
    EXPECT_EQ(driver.devices[0].queues.size(), 1u);
    EXPECT_TRUE(driver.devices[0].extensions.empty());
}

// A system without a driver answers vkCreateInstance with VK_ERROR_INCOMPATIBLE_DRIVER, which
// reads as a version problem; a driver without a device lists none. Both say what is missing.
TEST(HeadlessDeviceContext, SaysWhenThereIsNoDriverOrDevice) {
    const struct {
        const char* what;
        bool no_driver;
        std::vector<std::string> causes;
    } cases[] = {
        {"no driver", true, {describe_result(VK_ERROR_INCOMPATIBLE_DRIVER)}},
        {"no device", false, {"the Vulkan loader lists no device"}},
    };
    for (const auto& [what, no_driver, causes] : cases) {
        SCOPED_TRACE(what);
        test::FakeVulkan driver;
        if (no_driver) {
            driver.failures["vkCreateInstance"] = {VK_ERROR_INCOMPATIBLE_DRIVER};
        } else {
            driver.physical_devices.clear();
        }
        auto context = create_headless_device_context(test::FakeVulkan::entry(), {"Quillmere"},
                                                      {"Tolmar"}, std::span<const NameField>{},
                                                      std::span<const NameField>{});
        ASSERT_FALSE(context);
        EXPECT_EQ(context.error().message(), NO_DRIVER_OR_DEVICE);
        EXPECT_EQ(context.error().causes(), causes);
    }
}

}  // namespace
}  // namespace quillmere::vulkan
