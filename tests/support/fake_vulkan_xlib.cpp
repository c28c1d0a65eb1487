// The fake's X11 surface command; the one file of the fake that sees Xlib's definitions. They
// come last, because Xlib's macros (None, Bool, Status) break the headers before them.
#include <gtest/gtest.h>

#include "fake_vulkan.hpp"

#include <X11/Xlib.h>
#include <vulkan/vulkan_xlib.h>

namespace quillmere::test {
namespace {

VKAPI_ATTR VkResult VKAPI_CALL fake_vkCreateXlibSurfaceKHR(VkInstance instance,
                                                           const VkXlibSurfaceCreateInfoKHR* info,
                                                           const VkAllocationCallbacks*,
                                                           VkSurfaceKHR* surface) {
    FakeVulkan& fake = FakeVulkan::active();
    VkResult failure = VK_SUCCESS;
    const bool failed = fake.begin_call("vkCreateXlibSurfaceKHR", failure);
    EXPECT_EQ(info->sType, VK_STRUCTURE_TYPE_XLIB_SURFACE_CREATE_INFO_KHR);
    EXPECT_EQ(info->pNext, nullptr);
    EXPECT_EQ(info->flags, 0u);
    if (!fake.holds("instance", reinterpret_cast<std::uintptr_t>(instance))) {
        ADD_FAILURE() << "vkCreateXlibSurfaceKHR was given an instance the fake did not make";
    }
    fake.surfaces.emplace_back(
        platform::XlibWindowHandles{info->dpy, static_cast<unsigned long>(info->window)});
    if (failed) {
        return failure;
    }
    const std::uint64_t handle = fake.make_handle("surface");
    fake.note_object(handle);
    *surface = reinterpret_cast<VkSurfaceKHR>(static_cast<std::uintptr_t>(handle));
    return VK_SUCCESS;
}

}  // namespace

PFN_vkVoidFunction fake_surface_command() {
    return reinterpret_cast<PFN_vkVoidFunction>(&fake_vkCreateXlibSurfaceKHR);
}

}  // namespace quillmere::test
