#pragma once

#include <string_view>

namespace quillmere::vulkan {

// The log target of the graphics context: device selection and the driver's debug messages.
inline constexpr std::string_view DEVICE_DATA_LOG_TARGET = "quillmere::vulkan::device_data";

}  // namespace quillmere::vulkan
