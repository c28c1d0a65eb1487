#pragma once

#include <cstdint>
#include <vector>

#include "platform/monotonic_clock.hpp"
#include "vulkan/app/scene/glyph_text.hpp"
#include "vulkan/app/scene/scene_records.hpp"
#include "vulkan/app/scene/scene_tunables.hpp"

namespace quillmere::scene {

// What the scene carries from one frame to the next. Set when the renderer object is made and
// never reset, so swapchain rebuilds do not disturb the animation.
struct SceneState {
    platform::Instant start;           // construction minus 4.5 s: the scene clock's origin
    float last_elapsed = 0.0f;         // clock reading of the previous frame, seconds
    float animation_time = 0.0f;       // T, advanced at a speed set by the previous frame's count
    float fill_ratio = 1.0f;           // previous frame's instance count / 90000
    std::vector<ModelData> instances;  // keeps its capacity between frames
    GlyphText glyph_text;              // empty until the renderer's create builds it

    [[nodiscard]] static SceneState starting_at(platform::Instant construction);
};

}  // namespace quillmere::scene
