#pragma once

#include <cstdint>

#include "platform/monotonic_clock.hpp"
#include "vulkan/app/scene/scene_records.hpp"
#include "vulkan/app/scene/scene_state.hpp"

namespace quillmere::scene {

// The scene step of a frame: advances the clocks from one frame-start reading, refills
// `scene.instances` (reading the clock afresh for every cell) and returns the frame's camera,
// projection and light for a swapchain of width by height pixels. The straightforward reference
// that faster versions must match record for record.
[[nodiscard]] UniformBufferObject update_scene(SceneState& scene, std::uint32_t width,
                                               std::uint32_t height, const platform::Clock& clock);

// After the frame's records have been copied: the count (backdrop included) sets the next frame's
// animation speed.
void record_instance_count(SceneState& scene);

}  // namespace quillmere::scene
