// The fake's Win32 surface command; the one file of the fake that sees the Windows headers.
#include <gtest/gtest.h>

#include "fake_vulkan.hpp"

#include "platform/windows_headers.hpp"

#include <vulkan/vulkan_win32.h>

namespace quillmere::test {
namespace {

// Stands in for the Vulkan call that creates a Win32 surface: it checks the create info and the
// instance, records the window handles in the active fake, then returns the failure that
// begin_call supplied or a newly made handle. Code under test reaches it through the pointer from
// fake_surface_command.
VKAPI_ATTR VkResult VKAPI_CALL fake_vkCreateWin32SurfaceKHR(VkInstance instance,
                                                            const VkWin32SurfaceCreateInfoKHR* info,
                                                            const VkAllocationCallbacks*,
                                                            VkSurfaceKHR* surface) {
    FakeVulkan& fake = FakeVulkan::active();
    VkResult failure = VK_SUCCESS;
    const bool failed = fake.begin_call("vkCreateWin32SurfaceKHR", failure);
    EXPECT_EQ(info->sType, VK_STRUCTURE_TYPE_WIN32_SURFACE_CREATE_INFO_KHR);
    EXPECT_EQ(info->pNext, nullptr);
    EXPECT_EQ(info->flags, 0u);
    if (!fake.holds("instance", reinterpret_cast<std::uintptr_t>(instance))) {
        ADD_FAILURE() << "vkCreateWin32SurfaceKHR was given an instance the fake did not make";
    }
    // Recorded before the failure check, so a call told to fail still leaves its window handles in
    // the list.
    fake.surfaces.emplace_back(platform::Win32WindowHandles{info->hinstance, info->hwnd});
    if (failed) {
        return failure;
    }
    const std::uint64_t handle = fake.make_handle("surface");
    fake.note_object(handle);
    *surface = reinterpret_cast<VkSurfaceKHR>(static_cast<std::uintptr_t>(handle));
    return VK_SUCCESS;
}

}  // namespace

// The Xlib file defines this same function, so a program can link only one of the two.
PFN_vkVoidFunction fake_surface_command() {
    return reinterpret_cast<PFN_vkVoidFunction>(&fake_vkCreateWin32SurfaceKHR);
}

}  // namespace quillmere::test
