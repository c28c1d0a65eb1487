/*
 * Declares the program's Vulkan function tables and the functions that fill them, all driven by
 * three macro lists. Each list takes a macro X and applies it to every command name, so one entry
 * yields both a table member and the code that looks it up. The tables are filled in the order of
 * their levels: the global commands create an instance, the instance is needed to resolve the
 * second table, and the device created through that one is needed for the third. Moving a name
 * between lists changes which lookup resolves it.
 */
#pragma once

#include <vulkan/vulkan.h>

// Every Vulkan command the program calls, in one list per level. The tables below and the code
// that resolves them are expanded from these lists, so a command is named exactly once.
// Surface creation commands are platform-specific and resolved by the platform surface code.

#define QUILLMERE_VK_GLOBAL_COMMANDS(X)       \
    X(vkCreateInstance)                       \
    X(vkEnumerateInstanceExtensionProperties) \
    X(vkEnumerateInstanceLayerProperties)     \
    X(vkEnumerateInstanceVersion)

// The surface and debug messenger commands belong to extensions, so the lookup may give null when
// the extension was not enabled on the instance. The member then holds the fatal stub rather than
// null, so comparing it with nullptr does not tell whether the command is available; callers must
// go by the extensions they enabled.
#define QUILLMERE_VK_INSTANCE_COMMANDS(X)        \
    X(vkDestroyInstance)                         \
    X(vkEnumeratePhysicalDevices)                \
    X(vkGetPhysicalDeviceProperties)             \
    X(vkGetPhysicalDeviceFeatures)               \
    X(vkGetPhysicalDeviceQueueFamilyProperties)  \
    X(vkGetPhysicalDeviceMemoryProperties)       \
    X(vkGetPhysicalDeviceFormatProperties)       \
    X(vkEnumerateDeviceExtensionProperties)      \
    X(vkCreateDevice)                            \
    X(vkGetDeviceProcAddr)                       \
    X(vkDestroySurfaceKHR)                       \
    X(vkGetPhysicalDeviceSurfaceSupportKHR)      \
    X(vkGetPhysicalDeviceSurfaceCapabilitiesKHR) \
    X(vkGetPhysicalDeviceSurfaceFormatsKHR)      \
    X(vkGetPhysicalDeviceSurfacePresentModesKHR) \
    X(vkCreateDebugUtilsMessengerEXT)            \
    X(vkDestroyDebugUtilsMessengerEXT)

// These are looked up for one particular device and may lead straight into its driver, so a table
// must only be used with the device it was loaded for and with that device's queues and command
// buffers. The swapchain commands need VK_KHR_swapchain enabled on the device; otherwise they may
// end up as stubs.
#define QUILLMERE_VK_DEVICE_COMMANDS(X) \
    X(vkDestroyDevice)                  \
    X(vkGetDeviceQueue)                 \
    X(vkDeviceWaitIdle)                 \
    X(vkQueueSubmit)                    \
    X(vkQueueWaitIdle)                  \
    X(vkCreateSwapchainKHR)             \
    X(vkDestroySwapchainKHR)            \
    X(vkGetSwapchainImagesKHR)          \
    X(vkAcquireNextImageKHR)            \
    X(vkQueuePresentKHR)                \
    X(vkCreateImageView)                \
    X(vkDestroyImageView)               \
    X(vkCreateImage)                    \
    X(vkDestroyImage)                   \
    X(vkGetImageMemoryRequirements)     \
    X(vkBindImageMemory)                \
    X(vkCreateBuffer)                   \
    X(vkDestroyBuffer)                  \
    X(vkGetBufferMemoryRequirements)    \
    X(vkBindBufferMemory)               \
    X(vkAllocateMemory)                 \
    X(vkFreeMemory)                     \
    X(vkMapMemory)                      \
    X(vkUnmapMemory)                    \
    X(vkCreateSemaphore)                \
    X(vkDestroySemaphore)               \
    X(vkCreateFence)                    \
    X(vkDestroyFence)                   \
    X(vkWaitForFences)                  \
    X(vkResetFences)                    \
    X(vkCreateRenderPass)               \
    X(vkDestroyRenderPass)              \
    X(vkCreateFramebuffer)              \
    X(vkDestroyFramebuffer)             \
    X(vkCreateShaderModule)             \
    X(vkDestroyShaderModule)            \
    X(vkCreatePipelineLayout)           \
    X(vkDestroyPipelineLayout)          \
    X(vkCreateGraphicsPipelines)        \
    X(vkDestroyPipeline)                \
    X(vkCreateDescriptorSetLayout)      \
    X(vkDestroyDescriptorSetLayout)     \
    X(vkCreateDescriptorPool)           \
    X(vkDestroyDescriptorPool)          \
    X(vkAllocateDescriptorSets)         \
    X(vkUpdateDescriptorSets)           \
    X(vkCreateCommandPool)              \
    X(vkDestroyCommandPool)             \
    X(vkAllocateCommandBuffers)         \
    X(vkFreeCommandBuffers)             \
    X(vkResetCommandBuffer)             \
    X(vkBeginCommandBuffer)             \
    X(vkEndCommandBuffer)               \
    X(vkCmdBeginRenderPass)             \
    X(vkCmdEndRenderPass)               \
    X(vkCmdBindPipeline)                \
    X(vkCmdBindVertexBuffers)           \
    X(vkCmdBindIndexBuffer)             \
    X(vkCmdBindDescriptorSets)          \
    X(vkCmdDrawIndexed)                 \
    X(vkCmdCopyBuffer)                  \
    X(vkCmdPipelineBarrier)             \
    X(vkCmdCopyImageToBuffer)           \
    X(vkCreateQueryPool)                \
    X(vkDestroyQueryPool)               \
    X(vkGetQueryPoolResults)            \
    X(vkCmdResetQueryPool)              \
    X(vkCmdWriteTimestamp)

namespace quillmere::vulkan {

// Turns a name into a member of the matching function pointer type: vkCreateFence becomes
// "PFN_vkCreateFence vkCreateFence = nullptr;". Since members bear the command names, a call such
// as vkd.vkCreateFence goes through the table, not through a function linked from the loader.
#define QUILLMERE_VK_TABLE_ENTRY(name) PFN_##name name = nullptr;

// Commands reached through vkGetInstanceProcAddr with a null instance.
struct GlobalCommands {
    // The members start out null and get a callable address from load_global_commands. A table
    // that was merely default-constructed has no stubs, and calling through it is undefined
    // behaviour.
    QUILLMERE_VK_GLOBAL_COMMANDS(QUILLMERE_VK_TABLE_ENTRY)
};

// Commands reached through vkGetInstanceProcAddr with the instance.
struct InstanceCommands {
    QUILLMERE_VK_INSTANCE_COMMANDS(QUILLMERE_VK_TABLE_ENTRY)
};

// Commands reached through vkGetDeviceProcAddr with the device.
struct DeviceCommands {
    QUILLMERE_VK_DEVICE_COMMANDS(QUILLMERE_VK_TABLE_ENTRY)
};

#undef QUILLMERE_VK_TABLE_ENTRY

// Resolving never fails: a command the loader does not supply is bound to a stub that ends the
// program with "could not load <name>" if it is ever called.
[[nodiscard]] GlobalCommands load_global_commands(PFN_vkGetInstanceProcAddr get_instance_proc_addr);
// Needs a live instance, and the table is of no use once that instance is destroyed.
[[nodiscard]] InstanceCommands load_instance_commands(
    PFN_vkGetInstanceProcAddr get_instance_proc_addr, VkInstance instance);
// Every entry is looked up by calling get_device_proc_addr, so if that is itself the stub bound by
// vulkan_entry_from, the program ends at the first lookup here.
[[nodiscard]] DeviceCommands load_device_commands(PFN_vkGetDeviceProcAddr get_device_proc_addr,
                                                  VkDevice device);

}  // namespace quillmere::vulkan
