#pragma once

#include <optional>
#include <string>

#include <vulkan/vulkan.h>

#include "common/log.hpp"

namespace quillmere::vulkan {

// Forwards a driver or layer message to the logger, at the level of its severity, as
// "(" + types + ") " + message. Always returns VK_FALSE so the call that raised it goes on.
VKAPI_ATTR VkBool32 VKAPI_CALL debug_callback(VkDebugUtilsMessageSeverityFlagBitsEXT severity,
                                              VkDebugUtilsMessageTypeFlagsEXT types,
                                              const VkDebugUtilsMessengerCallbackDataEXT* data,
                                              void* user_data);

// The log level of one severity bit; none for anything else (no bit, or several).
[[nodiscard]] std::optional<log::Level> debug_message_level(
    VkDebugUtilsMessageSeverityFlagBitsEXT severity);

// The set type bits by name in bit order, bits beyond the known ones as one "0x..." item, joined
// by " | "; "(empty)" when no bit is set, so such a line begins "((empty)) ".
[[nodiscard]] std::string describe_message_types(VkDebugUtilsMessageTypeFlagsEXT types);

// The messenger description used both chained into the instance description (so that messages of
// instance creation and destruction arrive too) and for the messenger itself.
[[nodiscard]] VkDebugUtilsMessengerCreateInfoEXT debug_messenger_description();

}  // namespace quillmere::vulkan
