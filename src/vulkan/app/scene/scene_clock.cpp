/*
 * Derives the scene's elapsed time and advances the animation clock at a speed set by the fill
 * ratio.
 */
#include "vulkan/app/scene/scene_clock.hpp"

#include <algorithm>

namespace quillmere::scene {

float read_scene_clock(const SceneState& scene, const platform::Clock& clock) {
    return platform::elapsed_between(scene.start, clock.now()).as_seconds_f32();
}

float animation_speed(float fill_ratio) {
    if (fill_ratio < SPARSE_FILL_RATIO) {
        return SPARSE_SPEED;
    }
    // Falls linearly as the field fills; from DENSE_FILL_RATIO upwards the min makes the first
    // term zero, leaving DENSE_SPEED.
    return ((DENSE_FILL_RATIO - std::min(DENSE_FILL_RATIO, fill_ratio)) / SPEED_FILL_SPAN) *
               SPEED_RANGE +
           DENSE_SPEED;
}

void advance_scene_clocks(SceneState& scene, float t) {
    // Taken before last_elapsed is overwritten, or the step would be zero.
    const float dt = t - scene.last_elapsed;
    scene.last_elapsed = t;
    scene.animation_time = animation_speed(scene.fill_ratio) * dt + scene.animation_time;
}

}  // namespace quillmere::scene
