#pragma once

#include <cstdint>

#include <glm/vec2.hpp>

#include "platform/monotonic_clock.hpp"
#include "vulkan/app/scene/scene_records.hpp"
#include "vulkan/app/scene/scene_state.hpp"
#include "vulkan/app/scene/scene_tunables.hpp"

namespace quillmere::scene {

// The frame's iteration constant c, circling the origin with T.
[[nodiscard]] glm::vec2 iteration_constant(float animation_time);

// One cell of the grid walk: outer = (field x, real part of the sample point), inner = (field y,
// imaginary part).
struct GridCell {
    glm::vec2 outer;
    glm::vec2 inner;
};

// Calls visit(cell) for every cell, outer steps major. The accumulators are advanced by addition
// after each step and never recomputed from the index: the last field x is 5.6999955, not 5.7.
template <typename Visit>
void walk_grid(Visit&& visit) {
    const glm::vec2 outer_step{GRID_OUTER_STEP_X, GRID_OUTER_STEP_Y};
    const glm::vec2 inner_step{GRID_INNER_STEP_X, GRID_INNER_STEP_Y};
    glm::vec2 outer{GRID_OUTER_START_X, GRID_OUTER_START_Y};
    for (std::uint32_t i = 0; i < GRID_SIZE; ++i) {
        glm::vec2 inner{GRID_INNER_START_X, GRID_INNER_START_Y};
        for (std::uint32_t j = 0; j < GRID_SIZE; ++j) {
            visit(GridCell{outer, inner});
            inner += inner_step;
        }
        outer += outer_step;
    }
}

// The swell and circling of the sample points, the same for every cell of a frame.
struct SampleMotion {
    float sin_t = 0.0f;   // sin T
    float swell = 1.0f;   // sin T + 1
    float circle = 1.0f;  // cos 10 T
};

[[nodiscard]] SampleMotion sample_motion(float animation_time);

// The cell's starting point of the iteration (before any mirroring).
[[nodiscard]] glm::vec2 sample_start(const SampleMotion& motion, const GridCell& cell);

// Mirrors a record evaluated above the x axis to below it (its model's y row negated), tinted
// bluish; the opacity stays.
void reflect_instance(ModelData& record);

// The opacity at clock time t: faded in over the first 10 s, out between 70 and 75 s, otherwise
// `opacity` unchanged. Replaces the opacity rather than scaling it.
[[nodiscard]] float faded_opacity(float t, float opacity);

// The large faint slab drawn after the field.
[[nodiscard]] ModelData backdrop_instance();

// Empties `scene.instances` (keeping its storage) and refills it with the field and the
// backdrop, reading the clock afresh for every cell.
void fill_instances(SceneState& scene, const platform::Clock& clock);

}  // namespace quillmere::scene
