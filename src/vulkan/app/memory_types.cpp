#include "vulkan/app/memory_types.hpp"

namespace quillmere::vulkan {

Result<std::uint32_t> choose_memory_type(const VkPhysicalDeviceMemoryProperties& properties,
                                         std::uint32_t type_bits, VkMemoryPropertyFlags required) {
    for (std::uint32_t i = 0; i < properties.memoryTypeCount && i < VK_MAX_MEMORY_TYPES; ++i) {
        const bool allowed = (type_bits & (1u << i)) != 0;
        const bool has_all = (properties.memoryTypes[i].propertyFlags & required) == required;
        if (allowed && has_all) {
            return i;
        }
    }
    return fail("Failed to find suitable memory type.");
}

Result<std::uint32_t> find_memory_type(const DeviceContext& device, std::uint32_t type_bits,
                                       VkMemoryPropertyFlags required) {
    VkPhysicalDeviceMemoryProperties properties{};
    device.vki.vkGetPhysicalDeviceMemoryProperties(device.physical_device, &properties);
    return choose_memory_type(properties, type_bits, required);
}

}  // namespace quillmere::vulkan
