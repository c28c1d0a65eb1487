#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <vulkan/vulkan.h>

#include "platform/window.hpp"
#include "vulkan/app/renderer.hpp"
#include "vulkan/device_data/device_context.hpp"

namespace quillmere::vulkan::testing {

// One call seen by the scripted device or the recording renderer, in the order made.
struct Call {
    std::string name;
    std::uint64_t handle = 0;  // the fence, semaphore or image index the call is about, if any

    friend bool operator==(const Call&, const Call&) = default;
};

// A device whose answers a test scripts and whose GPU is a model: a submission leaves its fence
// pending until someone waits for it, and a presentation holds its wait semaphore until the image
// is acquired again (or the device goes idle). Misuse that a real driver would punish (waiting
// for a fence nothing will signal, resetting a pending fence, signalling a semaphore that is
// still signalled or held by a presentation) is collected in `violations`.
//
// The Vulkan tables hold plain function pointers, so the device is reached through one active
// instance at a time: the constructor installs it, the destructor removes it.
class ScriptedDevice {
  public:
    ScriptedDevice();
    ~ScriptedDevice();
    ScriptedDevice(const ScriptedDevice&) = delete;
    ScriptedDevice& operator=(const ScriptedDevice&) = delete;

    // A device context whose tables call into this device.
    [[nodiscard]] DeviceContext context() const;

    // Scripted answers. An empty acquisition queue hands out images in turn with VK_SUCCESS; an
    // empty presentation queue answers VK_SUCCESS.
    struct Acquisition {
        VkResult result = VK_SUCCESS;
        std::uint32_t image_index = 0;
    };
    std::deque<Acquisition> acquisitions;
    std::deque<VkResult> presentations;
    VkExtent2D current_extent{640, 360};
    std::uint32_t swapchain_image_count = 3;              // images every new swapchain gets
    std::uint32_t creations_before_failure = UINT32_MAX;  // semaphore/fence creations that succeed
    // Answers of the next fence waits, in order; a non-success answer is given without waiting.
    std::deque<VkResult> fence_waits;
    VkResult reset_fences_result = VK_SUCCESS;
    VkResult device_wait_idle_result = VK_SUCCESS;
    VkResult create_swapchain_result = VK_SUCCESS;

    // What happened.
    std::vector<Call> calls;
    std::vector<std::string> violations;

    [[nodiscard]] std::vector<std::string> call_names() const;
    [[nodiscard]] bool called(const std::string& name) const;
    [[nodiscard]] std::size_t count(const std::string& name) const;
    // Position of the first call of that name, or calls.size().
    [[nodiscard]] std::size_t first(const std::string& name) const;

    [[nodiscard]] bool fence_signalled(VkFence fence) const;
    // Objects made and not yet destroyed, by kind ("semaphore", "fence", "swapchain", "view").
    [[nodiscard]] std::size_t live(const std::string& kind) const;

    // The model's GPU side, driven by the recording renderer.
    void submit(std::span<const VkSemaphore> waits, std::span<const VkSemaphore> signals,
                VkFence fence);

    // Entry points (public so the C thunks can reach them).
    VkResult create_semaphore(VkSemaphore* semaphore);
    void destroy_semaphore(VkSemaphore semaphore);
    VkResult create_fence(const VkFenceCreateInfo& info, VkFence* fence);
    void destroy_fence(VkFence fence);
    VkResult wait_for_fences(std::uint32_t count, const VkFence* fences);
    VkResult reset_fences(std::uint32_t count, const VkFence* fences);
    VkResult acquire_next_image(VkSwapchainKHR swapchain, VkSemaphore semaphore,
                                std::uint32_t* image_index);
    VkResult queue_present(const VkPresentInfoKHR& info);
    VkResult device_wait_idle();
    VkResult surface_capabilities(VkSurfaceCapabilitiesKHR* capabilities) const;
    VkResult create_swapchain(const VkSwapchainCreateInfoKHR& info, VkSwapchainKHR* swapchain);
    void destroy_swapchain(VkSwapchainKHR swapchain);
    VkResult swapchain_images(VkSwapchainKHR swapchain, std::uint32_t* count, VkImage* images);
    VkResult create_image_view(VkImageView* view);
    void destroy_image_view(VkImageView view);

  private:
    enum class SemaphoreState { unsignalled, signalled, held_by_presentation };
    struct FenceState {
        bool signalled = false;
        bool pending = false;
    };

    std::uint64_t next_handle();
    bool creation_allowed();
    void release_presentation_holds(std::uint32_t image_index);

    std::uint64_t handle_counter_ = 0x1000;
    std::uint32_t next_image_ = 0;
    std::map<std::uint64_t, SemaphoreState> semaphores_;
    std::map<std::uint64_t, std::uint32_t> held_for_image_;  // semaphore -> image presented
    std::map<std::uint64_t, FenceState> fences_;
    std::map<std::uint64_t, std::string> live_;                // handle -> kind
    std::map<std::uint64_t, std::uint32_t> swapchain_images_;  // swapchain -> image count
};

// A renderer that submits to the scripted device and records its calls there.
class RecordingRenderer final : public Renderer {
  public:
    explicit RecordingRenderer(ScriptedDevice& device) : device_(device) {}

    Result<void> create(const DeviceContext&, const SwapchainState& swapchain) override;
    void destroy_swapchain_resources(const DeviceContext&) override;
    Result<void> recreate_swapchain_resources(const DeviceContext&,
                                              const SwapchainState& swapchain) override;
    Result<void> render(const FrameContext& frame) override;
    void destroy(const DeviceContext&) override {}

    // The frames handed to render, copied.
    struct Frame {
        std::vector<VkSemaphore> wait_semaphores;
        std::vector<VkSemaphore> signal_semaphores;
        std::uint64_t image_index = 0;
        VkFence fence = VK_NULL_HANDLE;
        VkSwapchainKHR swapchain = VK_NULL_HANDLE;
    };
    std::vector<Frame> frames;
    std::optional<Error> recreate_error;
    std::optional<Error> render_error;  // returned before anything is submitted
    std::size_t recreated_image_count = 0;

  private:
    ScriptedDevice& device_;
};

// A window whose size the test sets.
class SizedWindow final : public platform::Window {
  public:
    void request_redraw() override {}
    [[nodiscard]] platform::PixelSize inner_size() const override { return size; }
    [[nodiscard]] Result<platform::NativeWindowHandles> native_handles() const override {
        return platform::XlibWindowHandles{};
    }
    platform::PixelSize size{640, 360};
};

template <typename Handle>
[[nodiscard]] std::uint64_t raw(Handle handle) {
    return reinterpret_cast<std::uint64_t>(handle);
}

}  // namespace quillmere::vulkan::testing
