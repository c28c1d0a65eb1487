#pragma once

#include <cstdint>
#include <memory>
#include <span>

#include <vulkan/vulkan.h>

#include "capture_loop.hpp"
#include "common/error.hpp"
#include "frame_timeline.hpp"
#include "stepped_clock.hpp"
#include "vulkan/app/scene_renderer.hpp"
#include "vulkan/device_data/device_context.hpp"
#include "vulkan/offscreen_data/frame_readback.hpp"
#include "vulkan/offscreen_data/offscreen_target.hpp"

namespace quillmere::tools {

// The piece's renderer drawing into an offscreen image on a headless device, its scene clock
// stepped to each frame's instant of the timeline, and every drawn frame read back.
class OffscreenCapture final : public FrameSource {
  public:
    // Opens the loader, makes the headless device, the target of `extent`, the renderer and the
    // readback, in that order; the first failure is the error.
    [[nodiscard]] static Result<std::unique_ptr<OffscreenCapture>> create(VkExtent2D extent,
                                                                          FrameTimeline timeline);
    // Waits for the device, then releases everything in the reverse order of creation.
    ~OffscreenCapture() override;
    OffscreenCapture(const OffscreenCapture&) = delete;
    OffscreenCapture& operator=(const OffscreenCapture&) = delete;

    [[nodiscard]] Result<std::span<const std::byte>> draw(std::uint64_t frame) override;
    void advance(std::uint64_t frame) override;

    [[nodiscard]] const vulkan::DeviceContext& device() const { return device_; }
    [[nodiscard]] const vulkan::SceneRenderer& renderer() const { return *renderer_; }

  private:
    explicit OffscreenCapture(FrameTimeline timeline);
    void step_clock(std::uint64_t frame);

    FrameTimeline timeline_;
    // The renderer's scene clock starts 4.5 s before this first reading, at instant 0.
    SteppedClock clock_{platform::Instant{vulkan::CLOCK_HEAD_START_NANOSECONDS}};
    vulkan::DeviceContext device_;
    bool device_made_ = false;
    vulkan::OffscreenTarget target_;
    std::unique_ptr<vulkan::SceneRenderer> renderer_;
    bool renderer_made_ = false;
    vulkan::FrameReadback readback_;
    bool readback_made_ = false;
};

}  // namespace quillmere::tools
