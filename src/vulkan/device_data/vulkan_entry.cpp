/*
 * Builds the starting point for all Vulkan calls: the two lookup functions and the table of global
 * commands. The lookup functions come either from the system loader, where a missing library or
 * symbol is returned as an error, or from a given function, where a missing vkGetDeviceProcAddr is
 * replaced by a fatal stub.
 */
#include "vulkan/device_data/vulkan_entry.hpp"

#include <utility>

#include "common/error.hpp"

namespace quillmere::vulkan {
namespace {

// Bound when vkGetDeviceProcAddr cannot be had, so that a missing entry point ends the program
// the same way as any other missing command, and only if it is ever needed.
PFN_vkVoidFunction VKAPI_CALL missing_get_device_proc_addr(VkDevice, const char*) {
    exit_fatally(Error("could not load vkGetDeviceProcAddr"));
}

}  // namespace

Result<VulkanEntry> open_vulkan_entry() {
    auto library = platform::DynamicLibrary::open(platform::VULKAN_LOADER_NAME);
    if (!library) {
        return fail(std::move(library.error()));
    }
    auto get_instance_proc_addr = library->symbol("vkGetInstanceProcAddr");
    if (!get_instance_proc_addr) {
        return fail(std::move(get_instance_proc_addr.error()));
    }
    auto get_device_proc_addr = library->symbol("vkGetDeviceProcAddr");
    if (!get_device_proc_addr) {
        return fail(std::move(get_device_proc_addr.error()));
    }

    VulkanEntry entry;
    // The entry takes over the library because the addresses below point into it and are valid
    // only while it stays loaded.
    entry.library = std::move(*library);
    entry.get_instance_proc_addr =
        reinterpret_cast<PFN_vkGetInstanceProcAddr>(*get_instance_proc_addr);
    entry.get_device_proc_addr = reinterpret_cast<PFN_vkGetDeviceProcAddr>(*get_device_proc_addr);
    entry.commands = load_global_commands(entry.get_instance_proc_addr);
    return entry;
}

VulkanEntry vulkan_entry_from(PFN_vkGetInstanceProcAddr get_instance_proc_addr) {
    VulkanEntry entry;
    entry.get_instance_proc_addr = get_instance_proc_addr;
    // There is no instance yet, so the lookup is made with a null one. A null answer is not
    // stored, which keeps the member callable.
    const PFN_vkVoidFunction get_device_proc_addr =
        get_instance_proc_addr(VK_NULL_HANDLE, "vkGetDeviceProcAddr");
    entry.get_device_proc_addr =
        get_device_proc_addr == nullptr
            ? &missing_get_device_proc_addr
            : reinterpret_cast<PFN_vkGetDeviceProcAddr>(get_device_proc_addr);
    entry.commands = load_global_commands(get_instance_proc_addr);
    return entry;
}

}  // namespace quillmere::vulkan
