#pragma once

#include <cstddef>

#include "scene_frame_setup.hpp"
#include "vulkan/app/scene/scene_state.hpp"

// The frames the scene benchmarks time, shared by every variant so that they time the same work.
// No time passes between the previous frame and these (last elapsed = clock), so the animation
// time is exactly the one given.
namespace quillmere::bench {

struct BenchFrame {
    const char* name;
    tools::FrameInputs inputs;
    std::size_t instance_count;  // backdrop included
};

// sin T is almost -1, so every start lies near 0, and c lies inside the set: no cell escapes and
// every cell runs the full 100 steps.
inline constexpr BenchFrame DENSE_FRAME{"dense", {20.0f, 20.0f, 11.0f, 1.0f, 1920, 1080}, 90001};

// Most cells escape within a few steps; the text crosses the middle of the field.
inline constexpr BenchFrame SPARSE_FRAME{"sparse", {20.0f, 20.0f, 1.0f, 1.0f, 1920, 1080}, 1076};

// Puts the clocks back to the frame's inputs, so that a repeated update computes the same frame.
inline void rewind_scene(scene::SceneState& scene, const tools::FrameInputs& inputs) {
    scene.last_elapsed = inputs.last_elapsed;
    scene.animation_time = inputs.animation_time;
    scene.fill_ratio = inputs.fill_ratio;
}

}  // namespace quillmere::bench
