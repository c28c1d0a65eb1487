// The surface of an X11 window. Xlib's macros (None, Bool, Status, Success) would break other
// code, so this is the one file that sees the Xlib platform definitions.
#define VK_USE_PLATFORM_XLIB_KHR
#include <vulkan/vulkan.h>

#include "vulkan/device_data/window_surface.hpp"

namespace quillmere::vulkan {
namespace {

Result<VkSurfaceKHR> create_xlib_surface(PFN_vkGetInstanceProcAddr get_instance_proc_addr,
                                         VkInstance instance,
                                         const platform::XlibWindowHandles& handles) {
    const VkXlibSurfaceCreateInfoKHR description{
        .sType = VK_STRUCTURE_TYPE_XLIB_SURFACE_CREATE_INFO_KHR,
        .pNext = nullptr,
        .flags = 0,
        .dpy = static_cast<Display*>(handles.display),
        .window = static_cast<Window>(handles.window),
    };
    return call_surface_command<PFN_vkCreateXlibSurfaceKHR>(get_instance_proc_addr, instance,
                                                            "vkCreateXlibSurfaceKHR", description);
}

}  // namespace

Result<VkSurfaceKHR> create_window_surface(PFN_vkGetInstanceProcAddr get_instance_proc_addr,
                                           VkInstance instance,
                                           const platform::NativeWindowHandles& handles) {
    if (const auto* xlib = std::get_if<platform::XlibWindowHandles>(&handles)) {
        return create_xlib_surface(get_instance_proc_addr, instance, *xlib);
    }
    return fail("Win32 windows are not supported by this build; it makes surfaces for X11 windows");
}

}  // namespace quillmere::vulkan
