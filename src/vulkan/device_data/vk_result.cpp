/*
 * Turns a VkResult into words and into an Error value. A code goes first through a switch that
 * holds one fixed text per known code; describe_result returns that text, or builds one from the
 * number when the switch has none. result_error joins the description with the numeric code, and
 * the header's check calls it for every result other than VK_SUCCESS. Nothing here keeps state, so
 * the functions can be called in any order and from any thread.
 */
#include "vulkan/device_data/vk_result.hpp"

#include <string_view>

namespace quillmere::vulkan {
namespace {

// The Vulkan specification's own words for each code, so a report reads the same as the
// documentation a reader would look the code up in.
std::string_view documented_text(VkResult result) {
    // The returned views point at string literals, which live as long as the program, so handing
    // back a string_view leaves nothing dangling. A text built at run time could not be returned
    // this way. Because the switch has a default label, compilers do not usually warn about an
    // enumerator left out of it: a code added to the Vulkan headers compiles silently and is
    // reported by number until it gets a case here.
    switch (result) {
        // This and the cases down to VK_PIPELINE_COMPILE_REQUIRED are zero or positive values,
        // which Vulkan uses for outcomes that are not failures. Only VK_SUCCESS passes through
        // check; VK_TIMEOUT or VK_INCOMPLETE, for instance, comes out of it as an error with the
        // text below. A caller that expects such a status has to look at the raw VkResult before
        // calling check.
        case VK_SUCCESS:
            return "Command successfully completed";
        case VK_NOT_READY:
            return "A fence or query has not yet completed";
        case VK_TIMEOUT:
            return "A wait operation has not completed in the specified time";
        case VK_EVENT_SET:
            return "An event is signaled";
        case VK_EVENT_RESET:
            return "An event is unsignaled";
        case VK_INCOMPLETE:
            return "A return array was too small for the result";
        // Although the swapchain can still present, check reports this status as an error like any
        // other. Code that wants to go on presenting must compare the raw result with
        // VK_SUBOPTIMAL_KHR first.
        case VK_SUBOPTIMAL_KHR:
            return "A swapchain no longer matches the surface properties exactly, but can still be "
                   "used to present to the surface successfully.";
        case VK_THREAD_IDLE_KHR:
            return "A deferred operation is not complete but there is currently no work for this "
                   "thread to do at the time of this call.";
        case VK_THREAD_DONE_KHR:
            return "A deferred operation is not complete but there is no work remaining to assign "
                   "to additional threads.";
        case VK_OPERATION_DEFERRED_KHR:
            return "A deferred operation was requested and at least some of the work was deferred.";
        case VK_OPERATION_NOT_DEFERRED_KHR:
            return "A deferred operation was requested and no operations were deferred.";
        // Vulkan also declares some codes under older suffixed names with the same value, such as
        // VK_PIPELINE_COMPILE_REQUIRED_EXT. Adding a case for such an alias would repeat a case
        // value and fail to compile, so each value is listed under one name.
        case VK_PIPELINE_COMPILE_REQUIRED:
            return "A requested pipeline creation would have required compilation, but the "
                   "application requested compilation to not be performed.";
        // From here on the codes are negative, which is how Vulkan marks real errors; this one is
        // -1.
        case VK_ERROR_OUT_OF_HOST_MEMORY:
            return "A host memory allocation has failed.";
        case VK_ERROR_OUT_OF_DEVICE_MEMORY:
            return "A device memory allocation has failed.";
        case VK_ERROR_INITIALIZATION_FAILED:
            return "Initialization of an object could not be completed for "
                   "implementation-specific reasons.";
        case VK_ERROR_DEVICE_LOST:
            return "The logical or physical device has been lost. See Lost Device";
        case VK_ERROR_MEMORY_MAP_FAILED:
            return "Mapping of a memory object has failed.";
        case VK_ERROR_LAYER_NOT_PRESENT:
            return "A requested layer is not present or could not be loaded.";
        case VK_ERROR_EXTENSION_NOT_PRESENT:
            return "A requested extension is not supported.";
        case VK_ERROR_FEATURE_NOT_PRESENT:
            return "A requested feature is not supported.";
        case VK_ERROR_INCOMPATIBLE_DRIVER:
            return "The requested version of Vulkan is not supported by the driver or is otherwise "
                   "incompatible for implementation-specific reasons.";
        case VK_ERROR_TOO_MANY_OBJECTS:
            return "Too many objects of the type have already been created.";
        case VK_ERROR_FORMAT_NOT_SUPPORTED:
            return "A requested format is not supported on this device.";
        // The demands in this text and in the one for VK_ERROR_OUT_OF_POOL_MEMORY are addressed to
        // the driver, not to the program. For the caller both mean that the pool could not serve
        // the allocation.
        case VK_ERROR_FRAGMENTED_POOL:
            return "A pool allocation has failed due to fragmentation of the pool's memory. This "
                   "must only be returned if no attempt to allocate host or device memory was made "
                   "to accommodate the new allocation. This should be returned in preference to "
                   "VK_ERROR_OUT_OF_POOL_MEMORY, but only if the implementation is certain that "
                   "the pool allocation failure was due to fragmentation.";
        case VK_ERROR_SURFACE_LOST_KHR:
            return "A surface is no longer available.";
        case VK_ERROR_NATIVE_WINDOW_IN_USE_KHR:
            return "The requested window is already in use by Vulkan or another API in a manner "
                   "which prevents it from being used again.";
        // Unlike VK_SUBOPTIMAL_KHR this is a real error: the swapchain has to be recreated before
        // anything can be presented again.
        case VK_ERROR_OUT_OF_DATE_KHR:
            return "A surface has changed in such a way that it is no longer compatible with the "
                   "swapchain, and further presentation requests using the swapchain will fail. "
                   "Applications must query the new surface properties and recreate their "
                   "swapchain if they wish to continue presenting to the surface.";
        case VK_ERROR_INCOMPATIBLE_DISPLAY_KHR:
            return "The display used by a swapchain does not use the same presentable image "
                   "layout, or is incompatible in a way that prevents sharing an image.";
        case VK_ERROR_INVALID_SHADER_NV:
            return "One or more shaders failed to compile or link. More details are reported back "
                   "to the application via VK_EXT_debug_report if enabled.";
        case VK_ERROR_OUT_OF_POOL_MEMORY:
            return "A pool memory allocation has failed. This must only be returned if no attempt "
                   "to allocate host or device memory was made to accommodate the new allocation. "
                   "If the failure was definitely due to fragmentation of the pool, "
                   "VK_ERROR_FRAGMENTED_POOL should be returned instead.";
        case VK_ERROR_INVALID_EXTERNAL_HANDLE:
            return "An external handle is not a valid handle of the specified type.";
        // This concerns creating a descriptor pool, whereas VK_ERROR_FRAGMENTED_POOL concerns
        // allocating from a pool that already exists. The names are easily confused, so keep the
        // two texts apart.
        case VK_ERROR_FRAGMENTATION:
            return "A descriptor pool creation has failed due to fragmentation.";
        case VK_ERROR_INVALID_OPAQUE_CAPTURE_ADDRESS:
            return "A buffer creation or memory allocation failed because the requested address is "
                   "not available. A shader group handle assignment failed because the requested "
                   "shader group handle information is no longer valid.";
        case VK_ERROR_FULL_SCREEN_EXCLUSIVE_MODE_LOST_EXT:
            return "An operation on a swapchain created with "
                   "VK_FULL_SCREEN_EXCLUSIVE_APPLICATION_CONTROLLED_EXT failed as it did not have "
                   "exclusive full-screen access. This may occur due to implementation-dependent "
                   "reasons, outside of the application's control.";
        case VK_ERROR_VALIDATION_FAILED_EXT:
            return "A command failed because invalid usage was detected by the implementation or a "
                   "validation-layer.";
        case VK_ERROR_COMPRESSION_EXHAUSTED_EXT:
            return "An image creation failed because internal resources required for compression "
                   "are exhausted. This must only be returned when fixed-rate compression is "
                   "requested.";
        case VK_ERROR_IMAGE_USAGE_NOT_SUPPORTED_KHR:
            return "The requested VkImageUsageFlags are not supported.";
        case VK_ERROR_VIDEO_PICTURE_LAYOUT_NOT_SUPPORTED_KHR:
            return "The requested video picture layout is not supported.";
        case VK_ERROR_VIDEO_PROFILE_OPERATION_NOT_SUPPORTED_KHR:
            return "A video profile operation specified via "
                   "VkVideoProfileInfoKHR::videoCodecOperation is not supported.";
        case VK_ERROR_VIDEO_PROFILE_FORMAT_NOT_SUPPORTED_KHR:
            return "Format parameters in a requested VkVideoProfileInfoKHR chain are not "
                   "supported.";
        case VK_ERROR_VIDEO_PROFILE_CODEC_NOT_SUPPORTED_KHR:
            return "Codec-specific parameters in a requested VkVideoProfileInfoKHR chain are not "
                   "supported.";
        case VK_ERROR_VIDEO_STD_VERSION_NOT_SUPPORTED_KHR:
            return "The specified video Std header version is not supported.";
        case VK_ERROR_NOT_PERMITTED_KHR:
            return "The driver implementation has denied a request to acquire a priority above "
                   "the default priority (VK_QUEUE_GLOBAL_PRIORITY_MEDIUM_EXT) because the "
                   "application does not have sufficient privileges.";
        case VK_ERROR_UNKNOWN:
            return "An unknown error has occurred; either the application has provided invalid "
                   "input, or an implementation failure has occurred.";
        // Reached for codes without a case, including values a newer driver returns that these
        // headers do not name. The empty view is the signal for "no text"; it is unambiguous
        // because every case above returns a non-empty literal, and a case added with an empty
        // text would be taken for an unknown code.
        default:
            return {};
    }
}

}  // namespace

// Never fails for an odd code: the result is a new string that the caller owns, either a copy of
// the fixed text or a sentence containing the number.
std::string describe_result(VkResult result) {
    const std::string_view text = documented_text(result);
    if (!text.empty()) {
        return std::string(text);
    }
    // The number keeps its sign, so it can be looked up in the Vulkan headers: a code of -12345
    // gives "unknown Vulkan result (code = -12345)".
    return "unknown Vulkan result (code = " + std::to_string(static_cast<std::int32_t>(result)) +
           ")";
}

// Does not test for success: given VK_SUCCESS it would still make an error, reading "Command
// successfully completed". Callers either go through check, which filters success out, or compare
// the result themselves first. The code is stored next to the text so that it remains available as
// a number without parsing the message.
Error result_error(VkResult result) {
    return Error::with_vulkan_result(describe_result(result), static_cast<std::int32_t>(result));
}

}  // namespace quillmere::vulkan
