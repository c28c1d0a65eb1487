#pragma once

#include "platform/monotonic_clock.hpp"
#include "vulkan/app/scene/scene_state.hpp"

namespace quillmere::scene {

// Seconds since the scene's start, read now from `clock`.
[[nodiscard]] float read_scene_clock(const SceneState& scene, const platform::Clock& clock);

// How fast the animation clock runs after a frame that filled `fill_ratio` of the field: sparse
// frames hurry on, dense ones slow down.
[[nodiscard]] float animation_speed(float fill_ratio);

// Moves both clocks to the frame-start reading t: the animation clock by the time since the last
// frame at the speed the last fill ratio gives.
void advance_scene_clocks(SceneState& scene, float t);

}  // namespace quillmere::scene
