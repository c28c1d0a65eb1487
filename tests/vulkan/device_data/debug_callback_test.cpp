#include "vulkan/device_data/debug_callback.hpp"

#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "log_capture.hpp"

namespace quillmere::vulkan {
namespace {

std::string logged_by_callback(VkDebugUtilsMessageSeverityFlagBitsEXT severity,
                               VkDebugUtilsMessageTypeFlagsEXT types, const char* message) {
    VkDebugUtilsMessengerCallbackDataEXT data{};
    data.sType = VK_STRUCTURE_TYPE_DEBUG_UTILS_MESSENGER_CALLBACK_DATA_EXT;
    data.pMessage = message;
    test::LogCapture capture;
    EXPECT_EQ(debug_callback(severity, types, &data, nullptr), VK_FALSE);
    return capture.finish();
}

TEST(DebugCallback, LogsAtTheLevelOfTheSeverityAndNeverAborts) {
    const struct {
        std::uint32_t severity;
        std::optional<log::Level> level;
    } cases[] = {
        {VK_DEBUG_UTILS_MESSAGE_SEVERITY_ERROR_BIT_EXT, log::Level::error},
        {VK_DEBUG_UTILS_MESSAGE_SEVERITY_WARNING_BIT_EXT, log::Level::warn},
        {VK_DEBUG_UTILS_MESSAGE_SEVERITY_INFO_BIT_EXT, log::Level::info},
        {VK_DEBUG_UTILS_MESSAGE_SEVERITY_VERBOSE_BIT_EXT, log::Level::debug},
        {0, std::nullopt},
        {VK_DEBUG_UTILS_MESSAGE_SEVERITY_ERROR_BIT_EXT |
             VK_DEBUG_UTILS_MESSAGE_SEVERITY_INFO_BIT_EXT,
         std::nullopt},
        {0x10000, std::nullopt},
    };
    for (const auto& [severity, level] : cases) {
        const std::string logged =
            logged_by_callback(static_cast<VkDebugUtilsMessageSeverityFlagBitsEXT>(severity),
                               VK_DEBUG_UTILS_MESSAGE_TYPE_GENERAL_BIT_EXT, "message");
        const std::string expected =
            level ? test::device_data_record(*level, "(GENERAL) message") : "";
        EXPECT_EQ(logged, expected) << "severity 0x" << std::hex << severity;
    }
}

TEST(DebugCallback, NamesTheTypesInBitOrderWithUnknownBitsLast) {
    const struct {
        VkDebugUtilsMessageTypeFlagsEXT types;
        const char* text;
    } cases[] = {
        {0, "(empty)"},
        {0x1, "GENERAL"},
        {0x3, "GENERAL | VALIDATION"},
        {0x6, "VALIDATION | PERFORMANCE"},
        {0xF, "GENERAL | VALIDATION | PERFORMANCE | DEVICE_ADDRESS_BINDING"},
        {0x10, "0x10"},
        {0x8 | 0xA0, "DEVICE_ADDRESS_BINDING | 0xa0"},
        {0x80000001, "GENERAL | 0x80000000"},
    };
    for (const auto& [types, text] : cases) {
        EXPECT_EQ(describe_message_types(types), text);
    }
    EXPECT_EQ(logged_by_callback(VK_DEBUG_UTILS_MESSAGE_SEVERITY_INFO_BIT_EXT, 0x3, "hello"),
              test::device_data_record(log::Level::info, "(GENERAL | VALIDATION) hello"));
    EXPECT_EQ(logged_by_callback(VK_DEBUG_UTILS_MESSAGE_SEVERITY_INFO_BIT_EXT, 0, "hello"),
              test::device_data_record(log::Level::info, "((empty)) hello"));
}

TEST(DebugCallback, ReplacesInvalidUtf8InTheMessage) {
    EXPECT_EQ(
        logged_by_callback(VK_DEBUG_UTILS_MESSAGE_SEVERITY_ERROR_BIT_EXT,
                           VK_DEBUG_UTILS_MESSAGE_TYPE_VALIDATION_BIT_EXT,
                           "bad \xC3 byte \xFF\xFE"),
        test::device_data_record(log::Level::error,
                                 "(VALIDATION) bad \xEF\xBF\xBD byte \xEF\xBF\xBD\xEF\xBF\xBD"));
}

TEST(DebugCallback, AMessageTheFilterDropsIsNotWritten) {
    VkDebugUtilsMessengerCallbackDataEXT data{};
    data.pMessage = "chatter";
    test::LogCapture capture("info");
    EXPECT_EQ(debug_callback(VK_DEBUG_UTILS_MESSAGE_SEVERITY_VERBOSE_BIT_EXT,
                             VK_DEBUG_UTILS_MESSAGE_TYPE_GENERAL_BIT_EXT, &data, nullptr),
              VK_FALSE);
    EXPECT_EQ(capture.finish(), "");
}

}  // namespace
}  // namespace quillmere::vulkan
