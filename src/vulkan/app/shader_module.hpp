#pragma once

#include <cstddef>
#include <span>

#include <vulkan/vulkan.h>

#include "common/error.hpp"
#include "vulkan/device_data/device_context.hpp"

namespace quillmere::vulkan {

// A shader module from SPIR-V bytes. The bytes are copied into 32-bit words first, since the
// caller's storage need not be aligned; an empty code or one whose length is not a multiple of 4
// is no SPIR-V module and is refused before the driver sees it.
[[nodiscard]] Result<VkShaderModule> create_shader_module(const DeviceContext& device,
                                                          std::span<const std::byte> code);

}  // namespace quillmere::vulkan
