// The surface of a Win32 window; the one file that sees the Win32 platform definitions.
#ifndef VK_USE_PLATFORM_WIN32_KHR
#define VK_USE_PLATFORM_WIN32_KHR
#endif
#include "platform/windows_headers.hpp"

#include <vulkan/vulkan.h>

#include "vulkan/device_data/window_surface.hpp"

namespace quillmere::vulkan {
namespace {

// The Vulkan instance must have been created with VK_KHR_win32_surface enabled, or the command may
// not be found.
Result<VkSurfaceKHR> create_win32_surface(PFN_vkGetInstanceProcAddr get_instance_proc_addr,
                                          VkInstance instance,
                                          const platform::Win32WindowHandles& handles) {
    const VkWin32SurfaceCreateInfoKHR description{
        .sType = VK_STRUCTURE_TYPE_WIN32_SURFACE_CREATE_INFO_KHR,
        .pNext = nullptr,
        .flags = 0,
        .hinstance = static_cast<HINSTANCE>(handles.hinstance),
        .hwnd = static_cast<HWND>(handles.hwnd),
    };
    // Only the command's type is spelled out; the create info type is deduced from the argument.
    // Type and name must match, since the looked-up address is cast without a check.
    return call_surface_command<PFN_vkCreateWin32SurfaceKHR>(
        get_instance_proc_addr, instance, "vkCreateWin32SurfaceKHR", description);
}

}  // namespace

Result<VkSurfaceKHR> create_window_surface(PFN_vkGetInstanceProcAddr get_instance_proc_addr,
                                           VkInstance instance,
                                           const platform::NativeWindowHandles& handles) {
    // get_if gives null when the variant holds another kind of window, which leads to the error
    // below instead of an exception.
    if (const auto* win32 = std::get_if<platform::Win32WindowHandles>(&handles)) {
        return create_win32_surface(get_instance_proc_addr, instance, *win32);
    }
    return fail("X11 windows are not supported by this build; it makes surfaces for Win32 windows");
}

}  // namespace quillmere::vulkan
