/*
 * Runs the scene step of a frame in order: clocks first, then uniforms and instances, with the
 * resulting count fed back afterwards.
 */
#include "vulkan/app/scene/update_scene.hpp"

#include "vulkan/app/scene/scene_clock.hpp"
#include "vulkan/app/scene/scene_instances.hpp"
#include "vulkan/app/scene/scene_tunables.hpp"
#include "vulkan/app/scene/scene_uniforms.hpp"

namespace quillmere::scene {

UniformBufferObject update_scene(SceneState& scene, std::uint32_t width, std::uint32_t height,
                                 const platform::Clock& clock) {
    advance_scene_clocks(scene, read_scene_clock(scene, clock));
    const UniformBufferObject ubo = scene_uniforms(width, height);
    fill_instances(scene, clock);
    return ubo;
}

void record_instance_count(SceneState& scene) {
    // For example, 9,000 records give 0.1; a full list of 90,001 gives slightly more than 1.
    scene.fill_ratio = static_cast<float>(scene.instances.size()) / FILL_RATIO_CELLS;
}

}  // namespace quillmere::scene
