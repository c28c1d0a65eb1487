#pragma once

#include <span>
#include <string>

#include <vulkan/vulkan.h>

#include "common/error.hpp"
#include "vulkan/device_data/name_field.hpp"
#include "vulkan/device_data/vulkan_commands.hpp"

namespace quillmere::vulkan {

// Rejection reasons of the tests after the queue families.
inline constexpr const char* MISSING_DEVICE_EXTENSIONS = "Missing required device extensions.";
inline constexpr const char* NO_SWAPCHAIN_SUPPORT = "No suitable swapchain support found.";
inline constexpr const char* NO_SAMPLER_ANISOTROPY = "Sampler anisotropy not supported.";
inline constexpr const char* NO_SUITABLE_DEVICE = "Failed to find suitable physical device.";

// The device's name as text: deviceName up to its first NUL, invalid UTF-8 replaced.
[[nodiscard]] std::string physical_device_name(const InstanceCommands& vki,
                                               VkPhysicalDevice physical_device);

// Success, or why the device cannot serve: the tests run in a fixed order (queue families,
// extensions, swapchain support, sampler anisotropy) and the first failure is the reason. A
// headless device (no surface) skips the surface's swapchain support.
[[nodiscard]] Result<void> check_physical_device(const InstanceCommands& vki, VkSurfaceKHR surface,
                                                 VkPhysicalDevice physical_device,
                                                 std::span<const NameField> device_extensions);

// The first device, in the driver's order, that passes check_physical_device. Each rejected one is
// logged with its reason at warn level, the selected one at info level; the kind of device plays
// no part.
[[nodiscard]] Result<VkPhysicalDevice> pick_physical_device(
    const InstanceCommands& vki, VkInstance instance, VkSurfaceKHR surface,
    std::span<const NameField> device_extensions);

}  // namespace quillmere::vulkan
