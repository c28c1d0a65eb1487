#pragma once

#include <cstdint>

#include "common/error.hpp"
#include "fixed_clock.hpp"
#include "vulkan/app/scene/scene_state.hpp"

namespace quillmere::tools {

// Everything one frame of the scene depends on: the clock reading of the frame (every reading of
// that frame returns it), the scene state before the frame and the swapchain extent.
struct FrameInputs {
    float clock = 0.0f;
    float last_elapsed = 0.0f;
    float animation_time = 0.0f;
    float fill_ratio = 1.0f;
    std::uint32_t width = 1;
    std::uint32_t height = 1;
};

// A scene state with the glyph text built and the given clocks, and a clock whose reading is
// exactly `inputs.clock` seconds after the scene's start.
struct PreparedFrame {
    scene::SceneState scene;
    FixedClock clock;
};

// Fails when `inputs.clock` is not a reading the clock can give (see instant_at_seconds).
[[nodiscard]] Result<PreparedFrame> prepare_frame(const FrameInputs& inputs);

}  // namespace quillmere::tools
