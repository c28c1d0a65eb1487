#pragma once

#include <cstdint>
#include <optional>

#include "platform/dynamic_library.hpp"
#include "vulkan/device_data/vulkan_commands.hpp"

namespace quillmere::vulkan {

// The opened loader and the commands reached without an instance. The library stays open as long
// as the device context that holds it. A test hands in its own vkGetInstanceProcAddr and leaves
// `library` closed.
struct VulkanEntry {
    platform::DynamicLibrary library;
    PFN_vkGetInstanceProcAddr get_instance_proc_addr = nullptr;
    PFN_vkGetDeviceProcAddr get_device_proc_addr = nullptr;
    GlobalCommands commands;
};

// The one record through which the graphics code reaches Vulkan: built once when the graphics
// state is created, borrowed by everything else for the length of a call.
struct DeviceContext {
    VulkanEntry entry;
    VkInstance instance = VK_NULL_HANDLE;
    InstanceCommands vki;
    std::optional<VkDebugUtilsMessengerEXT> debug_messenger;
    VkSurfaceKHR surface = VK_NULL_HANDLE;
    VkPhysicalDevice physical_device = VK_NULL_HANDLE;
    VkDevice logical_device = VK_NULL_HANDLE;
    DeviceCommands vkd;
    std::uint32_t graphics_family = 0;
    std::uint32_t present_family = 0;
    VkQueue graphics_queue = VK_NULL_HANDLE;
    VkQueue present_queue = VK_NULL_HANDLE;
};

}  // namespace quillmere::vulkan
