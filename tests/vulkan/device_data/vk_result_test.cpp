#include "vulkan/device_data/vk_result.hpp"

#include <set>
#include <string>

#include <gtest/gtest.h>

namespace quillmere::vulkan {
namespace {

// Every code of the 1.3.239 headers that the Vulkan specification describes (aliases share their
// value and are not repeated).
constexpr VkResult ALL_CODES[] = {
    VK_SUCCESS,
    VK_NOT_READY,
    VK_TIMEOUT,
    VK_EVENT_SET,
    VK_EVENT_RESET,
    VK_INCOMPLETE,
    VK_ERROR_OUT_OF_HOST_MEMORY,
    VK_ERROR_OUT_OF_DEVICE_MEMORY,
    VK_ERROR_INITIALIZATION_FAILED,
    VK_ERROR_DEVICE_LOST,
    VK_ERROR_MEMORY_MAP_FAILED,
    VK_ERROR_LAYER_NOT_PRESENT,
    VK_ERROR_EXTENSION_NOT_PRESENT,
    VK_ERROR_FEATURE_NOT_PRESENT,
    VK_ERROR_INCOMPATIBLE_DRIVER,
    VK_ERROR_TOO_MANY_OBJECTS,
    VK_ERROR_FORMAT_NOT_SUPPORTED,
    VK_ERROR_FRAGMENTED_POOL,
    VK_ERROR_UNKNOWN,
    VK_ERROR_OUT_OF_POOL_MEMORY,
    VK_ERROR_INVALID_EXTERNAL_HANDLE,
    VK_ERROR_FRAGMENTATION,
    VK_ERROR_INVALID_OPAQUE_CAPTURE_ADDRESS,
    VK_PIPELINE_COMPILE_REQUIRED,
    VK_ERROR_SURFACE_LOST_KHR,
    VK_ERROR_NATIVE_WINDOW_IN_USE_KHR,
    VK_SUBOPTIMAL_KHR,
    VK_ERROR_OUT_OF_DATE_KHR,
    VK_ERROR_INCOMPATIBLE_DISPLAY_KHR,
    VK_ERROR_VALIDATION_FAILED_EXT,
    VK_ERROR_INVALID_SHADER_NV,
    VK_ERROR_IMAGE_USAGE_NOT_SUPPORTED_KHR,
    VK_ERROR_VIDEO_PICTURE_LAYOUT_NOT_SUPPORTED_KHR,
    VK_ERROR_VIDEO_PROFILE_OPERATION_NOT_SUPPORTED_KHR,
    VK_ERROR_VIDEO_PROFILE_FORMAT_NOT_SUPPORTED_KHR,
    VK_ERROR_VIDEO_PROFILE_CODEC_NOT_SUPPORTED_KHR,
    VK_ERROR_VIDEO_STD_VERSION_NOT_SUPPORTED_KHR,
    VK_ERROR_NOT_PERMITTED_KHR,
    VK_ERROR_FULL_SCREEN_EXCLUSIVE_MODE_LOST_EXT,
    VK_THREAD_IDLE_KHR,
    VK_THREAD_DONE_KHR,
    VK_OPERATION_DEFERRED_KHR,
    VK_OPERATION_NOT_DEFERRED_KHR,
    VK_ERROR_COMPRESSION_EXHAUSTED_EXT,
};

TEST(DescribeResult, EveryCodeOfTheHeadersHasItsOwnDescription) {
    std::set<std::string> texts;
    for (const VkResult code : ALL_CODES) {
        const std::string text = describe_result(code);
        EXPECT_FALSE(text.starts_with("unknown Vulkan result")) << "code " << code;
        EXPECT_TRUE(texts.insert(text).second) << "code " << code << " repeats \"" << text << "\"";
    }
}

TEST(DescribeResult, UsesVulkansOwnWords) {
    const struct {
        VkResult code;
        const char* text;
    } cases[] = {
        {VK_SUCCESS, "Command successfully completed"},
        {VK_INCOMPLETE, "A return array was too small for the result"},
        {VK_ERROR_LAYER_NOT_PRESENT, "A requested layer is not present or could not be loaded."},
        {VK_ERROR_FEATURE_NOT_PRESENT, "A requested feature is not supported."},
        {VK_ERROR_SURFACE_LOST_KHR, "A surface is no longer available."},
        {VK_SUBOPTIMAL_KHR,
         "A swapchain no longer matches the surface properties exactly, but can still be used to "
         "present to the surface successfully."},
        {VK_ERROR_UNKNOWN,
         "An unknown error has occurred; either the application has provided invalid input, or "
         "an implementation failure has occurred."},
    };
    for (const auto& [code, text] : cases) {
        EXPECT_EQ(describe_result(code), text) << "code " << code;
    }
}

TEST(DescribeResult, CodesWithoutADescriptionGiveTheirNumber) {
    const struct {
        VkResult code;
        const char* text;
    } cases[] = {
        {static_cast<VkResult>(12345), "unknown Vulkan result (code = 12345)"},
        {static_cast<VkResult>(-1000999), "unknown Vulkan result (code = -1000999)"},
        {VK_RESULT_MAX_ENUM, "unknown Vulkan result (code = 2147483647)"},
        // In the headers, but the Vulkan specification's list of codes has no words for it.
        {VK_ERROR_INVALID_DRM_FORMAT_MODIFIER_PLANE_LAYOUT_EXT,
         "unknown Vulkan result (code = -1000158000)"},
        // Added to the headers after 1.3.239.
        {static_cast<VkResult>(-1000299000), "unknown Vulkan result (code = -1000299000)"},
    };
    for (const auto& [code, text] : cases) {
        EXPECT_EQ(describe_result(code), text);
    }
}

TEST(ResultError, CarriesTheCodeAndItsDescription) {
    const Error error = result_error(VK_ERROR_DEVICE_LOST);
    EXPECT_EQ(error.message(), describe_result(VK_ERROR_DEVICE_LOST));
    EXPECT_EQ(error.vulkan_result(), VK_ERROR_DEVICE_LOST);
    EXPECT_TRUE(error.causes().empty());

    EXPECT_TRUE(check(VK_SUCCESS));
    const auto failed = check(VK_TIMEOUT);
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error(), result_error(VK_TIMEOUT));
}

}  // namespace
}  // namespace quillmere::vulkan
