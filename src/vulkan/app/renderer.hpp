#pragma once

#include <cstdint>
#include <span>

#include <vulkan/vulkan.h>

#include "common/error.hpp"
#include "vulkan/device_data/device_context.hpp"
#include "vulkan/swapchain_data/swapchain_state.hpp"

namespace quillmere::vulkan {

// What the render synchronizer hands the renderer for one frame.
struct FrameContext {
    const DeviceContext& device;
    const SwapchainState& swapchain;
    std::span<const VkSemaphore> wait_semaphores;    // the frame's image-available semaphore
    std::span<const VkSemaphore> signal_semaphores;  // the frame's render-finished semaphore
    std::uint64_t image_index = 0;                   // the acquired swapchain image
    VkFence fence = VK_NULL_HANDLE;                  // reset; signalled when the frame completes
};

// The five operations through which the event loop and the render synchronizer reach the scene's
// GPU objects. The device context and swapchain state are borrowed for the call only. A rebuild
// (recreate_swapchain_resources) may fail part way; the two destroy operations then release what
// it made and what is left of the rest, each object once.
class Renderer {
  public:
    virtual ~Renderer() = default;

    virtual Result<void> create(const DeviceContext& device, const SwapchainState& swapchain) = 0;
    virtual void destroy_swapchain_resources(const DeviceContext& device) = 0;
    virtual Result<void> recreate_swapchain_resources(const DeviceContext& device,
                                                      const SwapchainState& swapchain) = 0;
    virtual Result<void> render(const FrameContext& frame) = 0;
    virtual void destroy(const DeviceContext& device) = 0;
};

}  // namespace quillmere::vulkan
