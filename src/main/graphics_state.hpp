#pragma once

#include <functional>
#include <memory>

#include "common/error.hpp"
#include "main/graphics.hpp"
#include "main/loop_control.hpp"
#include "platform/monotonic_clock.hpp"
#include "platform/window.hpp"
#include "vulkan/app/renderer.hpp"
#include "vulkan/device_data/device_context.hpp"
#include "vulkan/render_synchronizer/render_synchronizer.hpp"
#include "vulkan/swapchain_data/swapchain_state.hpp"

namespace quillmere::shell {

// The piece runs this long after the renderer is ready; a frame is still drawn at exactly this.
inline constexpr float RUN_SECONDS = 75.0f;

// Whether the run is over `elapsed` after its start.
[[nodiscard]] inline bool run_time_over(platform::Elapsed elapsed) {
    return elapsed.as_seconds_f32() > RUN_SECONDS;
}

// Where the graphics state gets what it is built from: the program uses the system's Vulkan
// loader, the scene renderer and the monotonic clock; tests hand in others.
struct GraphicsSources {
    std::function<std::unique_ptr<vulkan::Renderer>()> make_renderer;
    std::function<Result<vulkan::VulkanEntry>()> open_vulkan_entry;
    const platform::Clock* clock = nullptr;
};

// Everything the event loop owns on the GPU side. Built once on the first about-to-wait, stepped
// once per redraw, torn down by a close request. A run that ends by its time limit leaves every
// object alive: the process ends right after, so nothing here destroys GPU objects on release,
// and the Vulkan loader stays loaded unless the close sequence has run.
class GraphicsState final : public Graphics {
  public:
    // In order: the empty renderer, the device context, the swapchain, the synchronizer, the
    // renderer's objects, then the run clock. Objects made before a failure are left in place
    // (the caller ends the program), except the renderer, which is released first. When the
    // surface has no area (a minimised window), the swapchain and the renderer's objects are left
    // to the first frame that finds area; the run clock starts all the same.
    [[nodiscard]] static Result<std::unique_ptr<GraphicsState>> create(
        const platform::Window& window, const GraphicsSources& sources);

    GraphicsState(const GraphicsState&) = delete;
    GraphicsState& operator=(const GraphicsState&) = delete;
    ~GraphicsState() override = default;

    // Requests exit once more than RUN_SECONDS have passed since run_start; otherwise draws a
    // frame, which may rebuild the swapchain.
    Result<void> frame_step(platform::Window& window, LoopControl& loop) override;

    // Device idle, then the swapchain's views and the swapchain, the renderer's objects (both only
    // once a swapchain has been built), the synchronizer's semaphores and fences, the device, the
    // messenger if any, the surface and the instance, and last the loader library. A second call
    // does nothing: the handles are dead by then.
    Result<void> close() override;

    void mark_resized() override { resized_ = true; }

    [[nodiscard]] const vulkan::DeviceContext& device() const { return device_; }
    [[nodiscard]] const vulkan::SwapchainState& swapchain() const { return swapchain_; }
    [[nodiscard]] const vulkan::RenderSynchronizer& synchronizer() const { return synchronizer_; }
    [[nodiscard]] platform::Instant run_start() const { return run_start_; }
    [[nodiscard]] bool resized() const { return resized_; }
    [[nodiscard]] bool closed() const { return closed_; }

  private:
    GraphicsState(vulkan::DeviceContext device, vulkan::SwapchainState swapchain,
                  vulkan::RenderSynchronizer synchronizer,
                  std::unique_ptr<vulkan::Renderer> renderer, const platform::Clock& clock,
                  platform::Instant run_start);

    vulkan::DeviceContext device_;
    vulkan::SwapchainState swapchain_;
    vulkan::RenderSynchronizer synchronizer_;
    std::unique_ptr<vulkan::Renderer> renderer_;
    const platform::Clock& clock_;
    platform::Instant run_start_;
    bool resized_ = false;
    bool closed_ = false;
};

// The program's graphics: the system's loader, the scene renderer, the monotonic clock.
[[nodiscard]] GraphicsSources program_graphics_sources();

// Makes GraphicsState from the given sources for the event handler.
[[nodiscard]] GraphicsFactory graphics_state_factory(GraphicsSources sources);

}  // namespace quillmere::shell
