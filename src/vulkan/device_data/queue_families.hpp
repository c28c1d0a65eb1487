#pragma once

#include <cstdint>

#include <vulkan/vulkan.h>

#include "common/error.hpp"
#include "vulkan/device_data/vulkan_commands.hpp"

namespace quillmere::vulkan {

// The queue families the program submits and presents on, each the lowest index that can do the
// job. The two are chosen independently; nothing prefers a family that does both.
struct QueueFamilyIndices {
    std::uint32_t graphics = 0;
    std::uint32_t present = 0;

    friend bool operator==(const QueueFamilyIndices&, const QueueFamilyIndices&) = default;
};

// A device's rejection reason when it lacks either family.
inline constexpr const char* MISSING_QUEUE_FAMILIES =
    "Missing required queue families (Graphics or Present).";

// Asks every family whether it can present to the surface until one can, whether or not a graphics
// family exists; a failing surface query ends the search with its error. Without a surface (a
// headless device, which never presents) nothing is asked and the present family is the graphics
// family.
[[nodiscard]] Result<QueueFamilyIndices> find_queue_families(const InstanceCommands& vki,
                                                             VkPhysicalDevice physical_device,
                                                             VkSurfaceKHR surface);

}  // namespace quillmere::vulkan
