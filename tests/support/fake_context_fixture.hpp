/*
 * Gives a test a fake driver and window, and builds a device context on them through the same
 * function the program uses.
 */
#pragma once

#include <array>
#include <span>

#include <gtest/gtest.h>

#include "fake_vulkan.hpp"
#include "vulkan/device_data/create_device_context.hpp"

namespace quillmere::test {

inline constexpr std::array<vulkan::NameField, 1> SWAPCHAIN_EXTENSION{
    vulkan::make_name_field("VK_KHR_swapchain")};

// A fake driver, a window for it, and the program's own create_device_context on them.
class FakeContextTest : public ::testing::Test {
  protected:
    // By default no validation layers and only the swapchain extension are requested; a test
    // passes other lists to try other requests.
    [[nodiscard]] Result<vulkan::DeviceContext> create(
        std::span<const vulkan::NameField> validation_layers = {},
        std::span<const vulkan::NameField> device_extensions = SWAPCHAIN_EXTENSION) {
        return vulkan::create_device_context(FakeVulkan::entry(), window, application, engine,
                                             validation_layers, device_extensions);
    }

    // Constructed before the test body, it is the active driver that the fake's commands answer
    // from, so a test can script it before calling create.
    FakeVulkan fake;
    FakeWindow window;
    vulkan::AppDescription application{"Quillmere", 0, 0, 0};
    vulkan::AppDescription engine{"Tolmar", 0, 0, 0};
};

}  // namespace quillmere::test
