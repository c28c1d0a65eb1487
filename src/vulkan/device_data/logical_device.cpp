#include "vulkan/device_data/logical_device.hpp"

#include <vector>

#include "vulkan/device_data/queue_families.hpp"
#include "vulkan/device_data/vk_result.hpp"

namespace quillmere::vulkan {

Result<LogicalDevice> create_logical_device(const InstanceCommands& vki,
                                            PFN_vkGetDeviceProcAddr get_device_proc_addr,
                                            VkPhysicalDevice physical_device, VkSurfaceKHR surface,
                                            std::span<const NameField> device_extensions) {
    auto families = find_queue_families(vki, physical_device, surface);
    if (!families) {
        return fail(std::move(families.error()));
    }

    std::vector<std::uint32_t> distinct_families{families->graphics};
    if (families->present != families->graphics) {
        distinct_families.push_back(families->present);
    }
    const float priority = 1.0f;
    std::vector<VkDeviceQueueCreateInfo> queues;
    for (const std::uint32_t family : distinct_families) {
        VkDeviceQueueCreateInfo queue{};
        queue.sType = VK_STRUCTURE_TYPE_DEVICE_QUEUE_CREATE_INFO;
        queue.pNext = nullptr;
        queue.flags = 0;
        queue.queueFamilyIndex = family;
        queue.queueCount = 1;
        queue.pQueuePriorities = &priority;
        queues.push_back(queue);
    }

    VkPhysicalDeviceFeatures features{};
    features.sampleRateShading = VK_TRUE;
    features.samplerAnisotropy = VK_TRUE;

    std::vector<const char*> extensions;
    extensions.reserve(device_extensions.size());
    for (const NameField& extension : device_extensions) {
        extensions.push_back(extension.data());
    }

    VkDeviceCreateInfo description{};
    description.sType = VK_STRUCTURE_TYPE_DEVICE_CREATE_INFO;
    description.pNext = nullptr;
    description.flags = 0;
    description.queueCreateInfoCount = static_cast<std::uint32_t>(queues.size());
    description.pQueueCreateInfos = queues.data();
    description.enabledLayerCount = 0;
    description.ppEnabledLayerNames = nullptr;
    description.enabledExtensionCount = static_cast<std::uint32_t>(extensions.size());
    description.ppEnabledExtensionNames = extensions.data();
    description.pEnabledFeatures = &features;

    LogicalDevice logical;
    if (const VkResult result =
            vki.vkCreateDevice(physical_device, &description, nullptr, &logical.device);
        result != VK_SUCCESS) {
        return fail(result_error(result));
    }
    logical.vkd = load_device_commands(get_device_proc_addr, logical.device);
    logical.graphics_family = families->graphics;
    logical.present_family = families->present;
    logical.vkd.vkGetDeviceQueue(logical.device, logical.graphics_family, 0,
                                 &logical.graphics_queue);
    logical.vkd.vkGetDeviceQueue(logical.device, logical.present_family, 0, &logical.present_queue);
    return logical;
}

}  // namespace quillmere::vulkan
