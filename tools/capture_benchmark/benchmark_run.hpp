#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <vector>

#include "benchmark_report.hpp"
#include "common/error.hpp"
#include "platform/monotonic_clock.hpp"
#include "vulkan/app/scene_renderer.hpp"
#include "vulkan/device_data/device_context.hpp"
#include "vulkan/swapchain_data/swapchain_state.hpp"

namespace quillmere::benchmark {

// Frames `first_frame` to `last_frame` inclusive, drawn one after another with nothing between
// them: no readback, no encoding, no waiting for a display.
struct BenchmarkFrames {
    std::uint64_t first_frame = 0;
    std::uint64_t last_frame = 0;
};

// What the run is handed. The renderer has been created on `target`; the run times it for its own
// length and then stops timing it. `show_frame` sets the scene clock to the moment frame k shows
// before the frame is drawn. `meter` is the clock the times are read from. `progress`, if set, is
// told after each frame how many are done. Once `stop` (if set) reads true, the run ends between
// frames with "interrupted".
struct BenchmarkSetup {
    const vulkan::DeviceContext& device;
    vulkan::SceneRenderer& renderer;
    const vulkan::SwapchainState& target;
    std::function<void(std::uint64_t frame)> show_frame;
    const platform::Clock& meter;
    std::function<void(std::uint64_t done, std::uint64_t total)> progress;
    const std::atomic<bool>* stop = nullptr;
};

// Draws every frame into the target's images in turn. Each frame is submitted with a fence of
// the run's own and waited for before its timestamps are read and the next frame starts, so that
// each sample is one frame's work alone. A frame, a wait or a read that fails ends the run with its
// error; the GPU objects the run made are released either way.
[[nodiscard]] Result<std::vector<FrameSample>> run_benchmark(const BenchmarkSetup& setup,
                                                             const BenchmarkFrames& frames);

}  // namespace quillmere::benchmark
