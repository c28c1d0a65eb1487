#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include <vulkan/vulkan.h>

#include "fake_vulkan.hpp"
#include "vulkan/app/renderer.hpp"

namespace quillmere::test {

// A renderer that logs its operations among the fake driver's calls ("create", "render", ...,
// with the image count or index as the object) and submits each frame through the device's own
// vkQueueSubmit, so that the fake's model of the GPU sees its semaphores and fence.
class RecordingRenderer final : public vulkan::Renderer {
  public:
    explicit RecordingRenderer(FakeVulkan& fake) : fake_(fake) {}

    Result<void> create(const vulkan::DeviceContext&,
                        const vulkan::SwapchainState& swapchain) override;
    void destroy_swapchain_resources(const vulkan::DeviceContext&) override;
    Result<void> recreate_swapchain_resources(const vulkan::DeviceContext&,
                                              const vulkan::SwapchainState& swapchain) override;
    Result<void> render(const vulkan::FrameContext& frame) override;
    void destroy(const vulkan::DeviceContext&) override {}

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
    FakeVulkan& fake_;
};

}  // namespace quillmere::test
