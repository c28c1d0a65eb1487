/*
 * Answers a small set of Vulkan commands in-process, enough to create an instance and an Xlib
 * surface and then inspect physical devices that can neither draw nor present. fake_driver()
 * stores the setup and returns the lookup function, through which a caller reaches the other
 * commands by name. The setup is shared by the whole file, so the latest call decides what
 * previously returned pointers report. Creating allocates nothing, and destroying has nothing to
 * free. The define has to precede the include, since Vulkan's headers declare the Xlib types only
 * when it is set.
 */
#define VK_USE_PLATFORM_XLIB_KHR
#include "piece_fake_driver.hpp"

#include <cstring>
#include <string_view>

namespace quillmere::e2e {
namespace {

// Read only when physical devices are enumerated; the other answers are fixed.
FakeDriverSetup current;

// Dispatchable handles only need to be distinct non-null pointers here: nothing dispatches on them.
int instance_object = 0;
int physical_device_object = 0;

VKAPI_ATTR VkResult VKAPI_CALL create_instance(const VkInstanceCreateInfo*,
                                               const VkAllocationCallbacks*, VkInstance* instance) {
    *instance = reinterpret_cast<VkInstance>(&instance_object);
    return VK_SUCCESS;
}

VKAPI_ATTR void VKAPI_CALL destroy_instance(VkInstance, const VkAllocationCallbacks*) {}

// No layers are reported whether or not an array is passed, so the array is never written.
VKAPI_ATTR VkResult VKAPI_CALL enumerate_layers(std::uint32_t* count, VkLayerProperties*) {
    *count = 0;
    return VK_SUCCESS;
}

VKAPI_ATTR VkResult VKAPI_CALL create_xlib_surface(VkInstance, const VkXlibSurfaceCreateInfoKHR*,
                                                   const VkAllocationCallbacks*,
                                                   VkSurfaceKHR* surface) {
    *surface = reinterpret_cast<VkSurfaceKHR>(std::uintptr_t{0x5f});
    return VK_SUCCESS;
}

VKAPI_ATTR void VKAPI_CALL destroy_surface(VkInstance, VkSurfaceKHR, const VkAllocationCallbacks*) {
}

// With a null array this reports the number of devices. Otherwise *count comes in as the array's
// capacity and leaves as the number written: two devices and room for four give two handles and a
// count of 2.
VKAPI_ATTR VkResult VKAPI_CALL enumerate_physical_devices(VkInstance, std::uint32_t* count,
                                                          VkPhysicalDevice* devices) {
    if (devices == nullptr) {
        *count = current.physical_devices;
        return VK_SUCCESS;
    }
    const std::uint32_t filled =
        *count < current.physical_devices ? *count : current.physical_devices;
    for (std::uint32_t i = 0; i < filled; ++i) {
        // Every entry gets the same address, so devices are told apart by position only.
        devices[i] = reinterpret_cast<VkPhysicalDevice>(&physical_device_object);
    }
    *count = filled;
    return VK_SUCCESS;
}

VKAPI_ATTR void VKAPI_CALL physical_device_properties(VkPhysicalDevice,
                                                      VkPhysicalDeviceProperties* properties) {
    *properties = VkPhysicalDeviceProperties{};
    properties->apiVersion = VK_API_VERSION_1_0;
    properties->deviceType = VK_PHYSICAL_DEVICE_TYPE_CPU;
    std::strcpy(properties->deviceName, "Fake compute-only device");
}

// One family that can only transfer: neither graphics nor presentation.
VKAPI_ATTR void VKAPI_CALL queue_family_properties(VkPhysicalDevice, std::uint32_t* count,
                                                   VkQueueFamilyProperties* properties) {
    // The sizing call passes a null array and must only receive the count; a capacity of zero
    // writes nothing either.
    if (properties != nullptr && *count >= 1) {
        properties[0] = VkQueueFamilyProperties{VK_QUEUE_TRANSFER_BIT, 1, 0, {1, 1, 1}};
    }
    *count = 1;
}

// Refuses presentation for every queue family and surface, whatever index is asked about.
VKAPI_ATTR VkResult VKAPI_CALL surface_support(VkPhysicalDevice, std::uint32_t, VkSurfaceKHR,
                                               VkBool32* supported) {
    *supported = VK_FALSE;
    return VK_SUCCESS;
}

// The commands have different signatures, hence the template. A caller must cast the result back
// to the command's own type before calling it.
template <typename Function>
PFN_vkVoidFunction as_void(Function function) {
    return reinterpret_cast<PFN_vkVoidFunction>(function);
}

// The instance is ignored, so commands resolve the same way before and after one exists. The name
// must not be null, as it is read as a C string.
VKAPI_ATTR PFN_vkVoidFunction VKAPI_CALL get_instance_proc_addr(VkInstance, const char* name) {
    const std::string_view command = name;
    if (command == "vkCreateInstance") {
        return as_void(&create_instance);
    }
    if (command == "vkEnumerateInstanceLayerProperties") {
        return as_void(&enumerate_layers);
    }
    if (command == "vkDestroyInstance") {
        return as_void(&destroy_instance);
    }
    if (command == "vkCreateXlibSurfaceKHR") {
        return as_void(&create_xlib_surface);
    }
    if (command == "vkDestroySurfaceKHR") {
        return as_void(&destroy_surface);
    }
    if (command == "vkEnumeratePhysicalDevices") {
        return as_void(&enumerate_physical_devices);
    }
    if (command == "vkGetPhysicalDeviceProperties") {
        return as_void(&physical_device_properties);
    }
    if (command == "vkGetPhysicalDeviceQueueFamilyProperties") {
        return as_void(&queue_family_properties);
    }
    if (command == "vkGetPhysicalDeviceSurfaceSupportKHR") {
        return as_void(&surface_support);
    }
    // Null is Vulkan's answer for an unavailable command. Code under test that needs another
    // command needs a branch above.
    return nullptr;
}

}  // namespace

PFN_vkGetInstanceProcAddr fake_driver(FakeDriverSetup setup) {
    current = setup;
    return &get_instance_proc_addr;
}

}  // namespace quillmere::e2e
