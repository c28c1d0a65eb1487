#include "recording_renderer.hpp"

#include "vulkan/device_data/vk_result.hpp"

namespace quillmere::test {

Result<void> RecordingRenderer::create(const vulkan::DeviceContext&,
                                       const vulkan::SwapchainState& swapchain) {
    fake_.calls.push_back({"create", swapchain.image_count(), {}});
    return {};
}

void RecordingRenderer::destroy_swapchain_resources(const vulkan::DeviceContext&) {
    fake_.calls.push_back({"destroy_swapchain_resources", 0, {}});
}

Result<void> RecordingRenderer::recreate_swapchain_resources(
    const vulkan::DeviceContext&, const vulkan::SwapchainState& swapchain) {
    fake_.calls.push_back({"recreate_swapchain_resources", swapchain.image_count(), {}});
    recreated_image_count = swapchain.image_count();
    if (recreate_error) {
        return fail(*recreate_error);
    }
    return {};
}

Result<void> RecordingRenderer::render(const vulkan::FrameContext& frame) {
    fake_.calls.push_back({"render", frame.image_index, {}});
    frames.push_back({{frame.wait_semaphores.begin(), frame.wait_semaphores.end()},
                      {frame.signal_semaphores.begin(), frame.signal_semaphores.end()},
                      frame.image_index,
                      frame.fence,
                      frame.swapchain.swapchain});
    if (render_error) {
        return fail(*render_error);
    }
    const std::vector<VkPipelineStageFlags> stages(frame.wait_semaphores.size(),
                                                   VK_PIPELINE_STAGE_COLOR_ATTACHMENT_OUTPUT_BIT);
    const VkSubmitInfo submit{
        .sType = VK_STRUCTURE_TYPE_SUBMIT_INFO,
        .pNext = nullptr,
        .waitSemaphoreCount = static_cast<std::uint32_t>(frame.wait_semaphores.size()),
        .pWaitSemaphores = frame.wait_semaphores.data(),
        .pWaitDstStageMask = stages.data(),
        .commandBufferCount = 0,
        .pCommandBuffers = nullptr,
        .signalSemaphoreCount = static_cast<std::uint32_t>(frame.signal_semaphores.size()),
        .pSignalSemaphores = frame.signal_semaphores.data(),
    };
    return vulkan::check(
        frame.device.vkd.vkQueueSubmit(frame.device.graphics_queue, 1, &submit, frame.fence));
}

}  // namespace quillmere::test
