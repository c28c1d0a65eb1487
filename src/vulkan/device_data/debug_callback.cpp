#include "vulkan/device_data/debug_callback.hpp"

#include <array>
#include <cstdio>
#include <string_view>
#include <utility>

#include "vulkan/device_data/log_target.hpp"
#include "vulkan/device_data/utf8_text.hpp"

namespace quillmere::vulkan {
namespace {

constexpr std::array<std::pair<VkDebugUtilsMessageTypeFlagsEXT, std::string_view>, 4> TYPE_NAMES{{
    {VK_DEBUG_UTILS_MESSAGE_TYPE_GENERAL_BIT_EXT, "GENERAL"},
    {VK_DEBUG_UTILS_MESSAGE_TYPE_VALIDATION_BIT_EXT, "VALIDATION"},
    {VK_DEBUG_UTILS_MESSAGE_TYPE_PERFORMANCE_BIT_EXT, "PERFORMANCE"},
    {VK_DEBUG_UTILS_MESSAGE_TYPE_DEVICE_ADDRESS_BINDING_BIT_EXT, "DEVICE_ADDRESS_BINDING"},
}};

std::string lowercase_hex(VkDebugUtilsMessageTypeFlagsEXT value) {
    std::array<char, 16> digits{};
    std::snprintf(digits.data(), digits.size(), "%x", value);
    return "0x" + std::string(digits.data());
}

}  // namespace

std::optional<log::Level> debug_message_level(VkDebugUtilsMessageSeverityFlagBitsEXT severity) {
    switch (severity) {
        case VK_DEBUG_UTILS_MESSAGE_SEVERITY_ERROR_BIT_EXT:
            return log::Level::error;
        case VK_DEBUG_UTILS_MESSAGE_SEVERITY_WARNING_BIT_EXT:
            return log::Level::warn;
        case VK_DEBUG_UTILS_MESSAGE_SEVERITY_INFO_BIT_EXT:
            return log::Level::info;
        case VK_DEBUG_UTILS_MESSAGE_SEVERITY_VERBOSE_BIT_EXT:
            return log::Level::debug;
        default:
            return std::nullopt;
    }
}

std::string describe_message_types(VkDebugUtilsMessageTypeFlagsEXT types) {
    std::string text;
    VkDebugUtilsMessageTypeFlagsEXT remaining = types;
    for (const auto& [bit, name] : TYPE_NAMES) {
        if ((types & bit) != 0) {
            text += text.empty() ? "" : " | ";
            text += name;
            remaining &= ~bit;
        }
    }
    if (remaining != 0) {
        text += text.empty() ? "" : " | ";
        text += lowercase_hex(remaining);
    }
    return text.empty() ? "(empty)" : text;
}

VKAPI_ATTR VkBool32 VKAPI_CALL debug_callback(VkDebugUtilsMessageSeverityFlagBitsEXT severity,
                                              VkDebugUtilsMessageTypeFlagsEXT types,
                                              const VkDebugUtilsMessengerCallbackDataEXT* data,
                                              void* /*user_data*/) {
    const auto level = debug_message_level(severity);
    // Validation can be chatty; a message the filter drops is not converted at all.
    if (level && log::enabled(*level, DEVICE_DATA_LOG_TARGET)) {
        const std::string message = lossy_utf8(data->pMessage);
        log::write(*level, DEVICE_DATA_LOG_TARGET,
                   "(" + describe_message_types(types) + ") " + message);
    }
    return VK_FALSE;
}

VkDebugUtilsMessengerCreateInfoEXT debug_messenger_description() {
    const VkDebugUtilsMessengerCreateInfoEXT description{
        .sType = VK_STRUCTURE_TYPE_DEBUG_UTILS_MESSENGER_CREATE_INFO_EXT,
        .pNext = nullptr,
        .flags = 0,
        .messageSeverity = VK_DEBUG_UTILS_MESSAGE_SEVERITY_VERBOSE_BIT_EXT |
                           VK_DEBUG_UTILS_MESSAGE_SEVERITY_INFO_BIT_EXT |
                           VK_DEBUG_UTILS_MESSAGE_SEVERITY_WARNING_BIT_EXT |
                           VK_DEBUG_UTILS_MESSAGE_SEVERITY_ERROR_BIT_EXT,
        .messageType = VK_DEBUG_UTILS_MESSAGE_TYPE_GENERAL_BIT_EXT |
                       VK_DEBUG_UTILS_MESSAGE_TYPE_VALIDATION_BIT_EXT |
                       VK_DEBUG_UTILS_MESSAGE_TYPE_PERFORMANCE_BIT_EXT,
        .pfnUserCallback = &debug_callback,
        .pUserData = nullptr,
    };
    return description;
}

}  // namespace quillmere::vulkan
