#pragma once

#include <cstdint>

#include <vulkan/vulkan.h>

#include "common/error.hpp"
#include "vulkan/device_data/device_context.hpp"

namespace quillmere::vulkan {

// Bindings of set 0, shared by the layout, the descriptor writes and the vertex program. Binding 1
// is not used.
inline constexpr std::uint32_t UNIFORM_BINDING = 0;
inline constexpr std::uint32_t STORAGE_BINDING = 2;

// The one set layout: the frame's uniform block and its instance records, both read by the vertex
// stage only.
[[nodiscard]] Result<VkDescriptorSetLayout> create_descriptor_set_layout(
    const DeviceContext& device);
void destroy_descriptor_set_layout(const DeviceContext& device, VkDescriptorSetLayout layout);

}  // namespace quillmere::vulkan
