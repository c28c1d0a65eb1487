#pragma once

#include <string>

#include <vulkan/vulkan.h>

#include "common/error.hpp"

namespace quillmere::vulkan {

// The Vulkan specification's description of a result code, or
// "unknown Vulkan result (code = N)" for a code it does not describe.
[[nodiscard]] std::string describe_result(VkResult result);

// An error value carrying the result code, described in words.
[[nodiscard]] Error result_error(VkResult result);

// Success for VK_SUCCESS, otherwise the result's error.
[[nodiscard]] inline Result<void> check(VkResult result) {
    if (result == VK_SUCCESS) {
        return {};
    }
    return std::unexpected(result_error(result));
}

}  // namespace quillmere::vulkan
