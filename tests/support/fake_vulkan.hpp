#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <vulkan/vulkan.h>

#include "platform/window.hpp"
#include "vulkan/device_data/device_context.hpp"

// A scriptable Vulkan driver for unit tests. The code under test reaches it the way it reaches the
// real loader: through a vkGetInstanceProcAddr (see FakeVulkan::entry()), so the program's own
// create_device_context, create_swapchain_state and renderer code run unchanged against it.
//
// Typical use:
//
//     test::FakeVulkan fake;                         // one good device by default
//     fake.physical_devices[0].features.samplerAnisotropy = VK_FALSE;
//     fake.failures["vkCreateSwapchainKHR"] = {VK_ERROR_OUT_OF_DEVICE_MEMORY};
//     test::FakeWindow window;
//     auto context = vulkan::create_device_context(fake.entry(), window, ...);
//     EXPECT_EQ(fake.count("vkEnumerateInstanceLayerProperties"), 2u);
//
// What it answers:
// - Global: the layers in `layers`; vkCreateInstance fails with VK_ERROR_LAYER_NOT_PRESENT or
//   VK_ERROR_EXTENSION_NOT_PRESENT for a name missing from `layers` or `instance_extensions`, as a
//   loader does.
// - Instance: `physical_devices` in order, each with the name, properties, features, extensions,
//   queue families (flags, count, surface support), surface capabilities, formats, present modes,
//   format properties and memory properties scripted in its FakePhysicalDevice. vkCreateDevice
//   fails with VK_ERROR_EXTENSION_NOT_PRESENT or VK_ERROR_FEATURE_NOT_PRESENT when the device
//   lacks a requested extension or feature.
// - Device: queues, swapchains (with `swapchain_image_count` images, default: as many as asked
//   for; a zero-sized extent fails the test, as no driver accepts one), image views, and device
//   memory that can really be mapped and written, with its bindings to buffers and images
//   remembered (see `freed_while_bound`). Every other device command is answered generically: it
//   is logged, returns VK_SUCCESS, and a vkCreate* or vkAllocate* command writes a fresh handle
//   into its last (handle pointer) parameter. Memory requirements are a buffer's size (an
//   image's texels at 16 bytes each) rounded up to 256, aligned to 256, in any memory type;
//   vkCreateGraphicsPipelines, vkAllocateCommandBuffers and vkAllocateDescriptorSets fill every
//   element of their arrays. A replaced command (below) is not logged unless the replacement
//   calls begin_call itself.
// - Any command can be withheld (`withheld_commands`: the entry points answer null, so the
//   program's tables bind their "could not load" stub), made to fail (`failures`), or replaced by
//   a test's own function (`replace_command`).
//
// Handles are distinct per kind and never reused, and are checked where a command takes one: a
// command given a handle the fake did not make (or of the wrong kind) fails the running test.
//
// The tables hold plain function pointers, so the fake is reached through the one active
// instance: the constructor makes it active, the destructor ends that. Tests run one at a time.
namespace quillmere::test {

// One queue family of a fake device.
struct FakeQueueFamily {
    VkQueueFlags flags = VK_QUEUE_GRAPHICS_BIT | VK_QUEUE_COMPUTE_BIT | VK_QUEUE_TRANSFER_BIT;
    std::uint32_t queue_count = 1;
    bool presents = true;                          // vkGetPhysicalDeviceSurfaceSupportKHR's answer
    VkResult surface_support_result = VK_SUCCESS;  // ...and its result
};

// Defaults of a fake device: Vulkan 1.0, an integrated GPU, limits that allow 1, 2, 4 and 8
// samples for colour and depth, and anisotropy up to 16.
[[nodiscard]] VkPhysicalDeviceProperties default_fake_properties();
// sampleRateShading and samplerAnisotropy, the features the program asks for.
[[nodiscard]] VkPhysicalDeviceFeatures default_fake_features();
// A 1920 by 1080 surface with 2 to 8 images, identity transform, opaque alpha.
[[nodiscard]] VkSurfaceCapabilitiesKHR default_fake_surface_capabilities();
// One device-local heap and type, one host-visible and host-coherent heap and type.
[[nodiscard]] VkPhysicalDeviceMemoryProperties default_fake_memory_properties();

// One physical device, suitable for the program by default.
struct FakePhysicalDevice {
    // Written into deviceName: up to 255 bytes and a NUL; a name of 256 bytes or more fills the
    // field without a NUL.
    std::string name = "Fake GPU";
    VkPhysicalDeviceProperties properties = default_fake_properties();  // deviceName is ignored
    VkPhysicalDeviceFeatures features = default_fake_features();
    std::vector<std::string> extensions{"VK_KHR_swapchain"};
    VkResult extensions_result = VK_SUCCESS;  // of the filling vkEnumerateDeviceExtensionProperties
    std::vector<FakeQueueFamily> queue_families{FakeQueueFamily{}};
    VkSurfaceCapabilitiesKHR surface_capabilities = default_fake_surface_capabilities();
    // The current extents of the coming capability queries, one each, for a window that changes
    // between them; once used up, surface_capabilities' own.
    std::deque<VkExtent2D> coming_current_extents;
    VkResult surface_capabilities_result = VK_SUCCESS;
    std::vector<VkSurfaceFormatKHR> surface_formats{
        {VK_FORMAT_B8G8R8A8_SRGB, VK_COLOR_SPACE_SRGB_NONLINEAR_KHR}};
    VkResult surface_formats_result = VK_SUCCESS;  // of the filling call
    std::vector<VkPresentModeKHR> present_modes{VK_PRESENT_MODE_FIFO_KHR};
    VkResult present_modes_result = VK_SUCCESS;                // of the filling call
    std::map<VkFormat, VkFormatProperties> format_properties;  // formats not listed: no features
    VkPhysicalDeviceMemoryProperties memory_properties = default_fake_memory_properties();
};

// A command made to fail: every call after the first `after_calls` returns `result` (and makes
// nothing). `after_calls` = 1 lets the counting call of a two-call enumeration through and fails
// the filling one.
struct FakeFailure {
    VkResult result = VK_ERROR_UNKNOWN;
    std::size_t after_calls = 0;
};

// One command call, in the order made, with the handle it made or is about (0 if none).
struct FakeCall {
    std::string name;
    std::uint64_t object = 0;
};

// How a command was looked up: with no instance, with an instance, or with a device.
struct FakeLookup {
    std::string name;
    VkInstance instance = VK_NULL_HANDLE;
    VkDevice device = VK_NULL_HANDLE;
};

// What vkCreateInstance was given.
struct FakeInstanceRecord {
    std::string application_name;
    std::uint32_t application_version = 0;
    std::string engine_name;
    std::uint32_t engine_version = 0;
    std::uint32_t api_version = 0;
    std::vector<std::string> layers;
    std::vector<std::string> extensions;
    std::vector<VkStructureType> next_chain;  // sType of each structure chained from pNext
    std::optional<VkDebugUtilsMessengerCreateInfoEXT> chained_messenger;  // with pNext cleared
    VkInstance instance = VK_NULL_HANDLE;  // null when creation failed
};

// What vkCreateDevice was given.
struct FakeQueueRequest {
    std::uint32_t family = 0;
    std::vector<float> priorities;
};
struct FakeDeviceRecord {
    std::size_t physical_device = 0;  // index into physical_devices
    std::vector<FakeQueueRequest> queues;
    std::uint32_t layer_count = 0;
    std::vector<std::string> extensions;
    std::optional<VkPhysicalDeviceFeatures> features;  // null pEnabledFeatures: none
    std::vector<VkStructureType> next_chain;
    VkDevice device = VK_NULL_HANDLE;  // null when creation failed
};

// What vkCreateSwapchainKHR was given; the pointers in `info` are cleared, the queue family
// indices copied.
struct FakeSwapchainRecord {
    VkSwapchainCreateInfoKHR info{};
    std::vector<std::uint32_t> queue_family_indices;
    VkSwapchainKHR swapchain = VK_NULL_HANDLE;
};

// A buffer or image bound to device memory.
struct FakeBinding {
    std::string kind;  // "Buffer" or "Image"
    std::uint64_t resource = 0;
    std::uint64_t memory = 0;

    friend bool operator==(const FakeBinding&, const FakeBinding&) = default;
};

// The window system of this build, whose surface command the fake answers: the handles of a fake
// window, and the command's name.
#if defined(_WIN32)
inline const platform::NativeWindowHandles FAKE_WINDOW_HANDLES =
    platform::Win32WindowHandles{nullptr, reinterpret_cast<void*>(std::uintptr_t{0x51})};
inline constexpr const char* FAKE_SURFACE_COMMAND = "vkCreateWin32SurfaceKHR";
#else
inline const platform::NativeWindowHandles FAKE_WINDOW_HANDLES =
    platform::XlibWindowHandles{nullptr, 0x51};
inline constexpr const char* FAKE_SURFACE_COMMAND = "vkCreateXlibSurfaceKHR";
#endif

// A window whose handles the fake makes surfaces from.
class FakeWindow final : public platform::Window {
  public:
    FakeWindow() = default;
    explicit FakeWindow(platform::PixelSize inner) : size(inner) {}

    void request_redraw() override { ++redraw_requests; }
    [[nodiscard]] platform::PixelSize inner_size() const override {
        ++inner_size_reads;
        return size;
    }
    [[nodiscard]] Result<platform::NativeWindowHandles> native_handles() const override {
        return handles;
    }

    platform::PixelSize size{1920, 1080};
    Result<platform::NativeWindowHandles> handles = FAKE_WINDOW_HANDLES;
    int redraw_requests = 0;
    mutable int inner_size_reads = 0;
};

class FakeVulkan {
  public:
    FakeVulkan();
    ~FakeVulkan();
    FakeVulkan(const FakeVulkan&) = delete;
    FakeVulkan& operator=(const FakeVulkan&) = delete;

    // The fake in use; a test that has none fails.
    [[nodiscard]] static FakeVulkan& active();

    // The fake's vkGetInstanceProcAddr, and an entry built on it.
    [[nodiscard]] static PFN_vkGetInstanceProcAddr get_instance_proc_addr();
    [[nodiscard]] static vulkan::VulkanEntry entry();

    // ---- Script -------------------------------------------------------------------------------
    std::vector<std::string> layers;
    std::vector<std::string> instance_extensions{"VK_KHR_surface", "VK_KHR_xlib_surface",
                                                 "VK_KHR_win32_surface", "VK_EXT_debug_utils"};
    std::vector<FakePhysicalDevice> physical_devices{FakePhysicalDevice{}};
    std::optional<std::uint32_t> swapchain_image_count;  // default: minImageCount
    std::set<std::string, std::less<>> withheld_commands;
    std::map<std::string, FakeFailure, std::less<>> failures;

    // Makes the entry points answer `function` for the command `name` (of the same signature).
    template <typename Pfn>
    void replace_command(std::string name, Pfn function) {
        replacements_[std::move(name)] = reinterpret_cast<PFN_vkVoidFunction>(function);
    }

    // ---- Record -------------------------------------------------------------------------------
    std::vector<FakeCall> calls;
    std::vector<FakeLookup> lookups;
    std::vector<FakeInstanceRecord> instances;
    std::vector<VkDebugUtilsMessengerCreateInfoEXT> messengers;  // each creation, pNext cleared
    std::vector<platform::NativeWindowHandles> surfaces;         // each surface creation
    std::vector<FakeDeviceRecord> devices;
    std::vector<FakeSwapchainRecord> swapchains;
    std::vector<VkImageViewCreateInfo> image_views;  // each creation, pNext cleared
    // Memory freed while a live buffer or image was still bound to it, which the validation
    // layer reports ("still has a reference to mem obj"); the resource should go first.
    std::vector<FakeBinding> freed_while_bound;

    [[nodiscard]] std::size_t count(std::string_view name) const;
    [[nodiscard]] bool called(std::string_view name) const { return count(name) > 0; }
    // Index in `calls` of the first call of that name, or calls.size() if there is none.
    [[nodiscard]] std::size_t first(std::string_view name) const;
    // The names of all calls, in order.
    [[nodiscard]] std::vector<std::string> call_names() const;
    // The calls not answered by the fake's own models, only logged (see above).
    [[nodiscard]] std::vector<std::string> generic_calls() const { return generic_calls_; }

    // ---- Handles ------------------------------------------------------------------------------
    [[nodiscard]] static VkPhysicalDevice physical_device_handle(std::size_t index);
    [[nodiscard]] static VkQueue queue_handle(std::uint32_t family, std::uint32_t index);
    [[nodiscard]] std::vector<VkImage> swapchain_images(VkSwapchainKHR swapchain) const;
    // Objects of a kind made and not destroyed: "instance", "device", "surface", "messenger",
    // "swapchain", "image view", "memory", or the generic kinds named after their create command
    // without "vkCreate"/"vkAllocate" ("Buffer", "Fence", "Semaphore", ...).
    [[nodiscard]] std::size_t live(std::string_view kind) const;

    // Sends a message to every live messenger that takes its severity and type, as a layer does.
    void emit_debug_message(VkDebugUtilsMessageSeverityFlagBitsEXT severity,
                            VkDebugUtilsMessageTypeFlagsEXT types, const char* message);

    // ---- Used by the fake's entry points ------------------------------------------------------
    // Logs the call; true when a scripted failure is due, with its result in `result`.
    bool begin_call(std::string_view name, VkResult& result);
    void note_object(std::uint64_t object);
    void note_generic(std::string_view name) { generic_calls_.emplace_back(name); }
    [[nodiscard]] std::uint64_t make_handle(std::string_view kind);
    void forget_handle(std::string_view kind, std::uint64_t handle);
    [[nodiscard]] bool holds(std::string_view kind, std::uint64_t handle) const;
    [[nodiscard]] PFN_vkVoidFunction resolve(const char* name, VkInstance instance,
                                             VkDevice device);
    [[nodiscard]] FakePhysicalDevice& device_of(VkPhysicalDevice handle, std::string_view command);
    [[nodiscard]] std::size_t index_of(VkPhysicalDevice handle) const;

    struct Swapchain {
        std::vector<VkImage> images;
    };
    std::map<std::uint64_t, Swapchain> live_swapchains;
    std::map<std::uint64_t, std::vector<std::byte>> live_memory;
    std::map<std::uint64_t, VkDebugUtilsMessengerCreateInfoEXT> live_messengers;
    std::map<std::uint64_t, std::vector<FakeBinding>> bound_memory;  // by memory handle

  private:
    std::map<std::string, PFN_vkVoidFunction, std::less<>> replacements_;
    std::map<std::string, std::size_t, std::less<>> call_counts_;
    std::map<std::string, std::set<std::uint64_t>, std::less<>> live_handles_;
    std::vector<std::string> generic_calls_;
    std::uint64_t next_serial_ = 1;
};

}  // namespace quillmere::test
