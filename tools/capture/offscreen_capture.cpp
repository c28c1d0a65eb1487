#include "offscreen_capture.hpp"

#include <array>
#include <utility>

#include "vulkan/device_data/create_device_context.hpp"

namespace quillmere::tools {

OffscreenCapture::OffscreenCapture(FrameTimeline timeline) : timeline_(timeline) {}

Result<std::unique_ptr<OffscreenCapture>> OffscreenCapture::create(VkExtent2D extent,
                                                                   FrameTimeline timeline) {
    std::unique_ptr<OffscreenCapture> capture(new OffscreenCapture(timeline));
    // The piece's descriptions; validation comes, when wanted, from the loader's environment.
    auto device =
        vulkan::create_headless_device_context({"Quillmere", 0, 0, 0}, {"Tolmar", 0, 0, 0}, {}, {});
    if (!device) {
        return fail(std::move(device.error()));
    }
    capture->device_ = std::move(*device);
    capture->device_made_ = true;

    // One image is enough: each frame is read back before the next is drawn.
    auto target = vulkan::create_offscreen_target(capture->device_, extent, 1);
    if (!target) {
        return fail(std::move(target.error()));
    }
    capture->target_ = std::move(*target);

    capture->renderer_ = std::make_unique<vulkan::SceneRenderer>(capture->clock_);
    // A renderer whose create failed is left as it is: the program ends on the error.
    if (auto created = capture->renderer_->create(capture->device_, capture->target_.state);
        !created) {
        return fail(std::move(created.error()));
    }
    capture->renderer_made_ = true;
    auto readback = vulkan::create_frame_readback(capture->device_, extent);
    if (!readback) {
        return fail(std::move(readback.error()));
    }
    capture->readback_ = *readback;
    capture->readback_made_ = true;
    return capture;
}

OffscreenCapture::~OffscreenCapture() {
    if (!device_made_) {
        return;
    }
    const vulkan::DeviceCommands& vkd = device_.vkd;
    static_cast<void>(vkd.vkDeviceWaitIdle(device_.logical_device));
    if (readback_made_) {
        vulkan::destroy_frame_readback(device_, readback_);
    }
    if (renderer_made_) {
        renderer_->destroy(device_);
    }
    vulkan::destroy_offscreen_target(device_, target_);
    vkd.vkDestroyDevice(device_.logical_device, nullptr);
    if (device_.debug_messenger) {
        device_.vki.vkDestroyDebugUtilsMessengerEXT(device_.instance, *device_.debug_messenger,
                                                    nullptr);
    }
    device_.vki.vkDestroyInstance(device_.instance, nullptr);
}

void OffscreenCapture::step_clock(std::uint64_t frame) {
    clock_.set(timeline_.scene_instant(renderer_->scene().start, frame));
}

Result<std::span<const std::byte>> OffscreenCapture::draw(std::uint64_t frame) {
    step_clock(frame);
    // No semaphores and no fence of its own: the readback is submitted right after on the same
    // queue, and waiting for it waits for the frame too.
    const vulkan::FrameContext context{
        .device = device_,
        .swapchain = target_.state,
        .wait_semaphores = {},
        .signal_semaphores = {},
        .image_index = 0,
        .fence = VK_NULL_HANDLE,
    };
    if (auto rendered = renderer_->render(context); !rendered) {
        return fail(std::move(rendered.error()));
    }
    return vulkan::read_back_image(device_, readback_, target_.state.images[0]);
}

void OffscreenCapture::advance(std::uint64_t frame) {
    step_clock(frame);
    renderer_->advance_scene(target_.state.extent);
}

}  // namespace quillmere::tools
