#pragma once

#include "common/error.hpp"
#include "vulkan/device_data/device_context.hpp"

namespace quillmere::vulkan {

// Opens the system's Vulkan loader and resolves its two exported entry points and the global
// commands; an error names the library or the symbol that could not be found.
[[nodiscard]] Result<VulkanEntry> open_vulkan_entry();

// An entry over a vkGetInstanceProcAddr that did not come from an opened library (a test's fake
// driver). vkGetDeviceProcAddr is resolved through it.
[[nodiscard]] VulkanEntry vulkan_entry_from(PFN_vkGetInstanceProcAddr get_instance_proc_addr);

}  // namespace quillmere::vulkan
