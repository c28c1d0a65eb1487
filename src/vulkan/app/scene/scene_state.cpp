/*
 * Creates the initial scene state, its clock origin set before construction so readings start
 * above zero.
 */
#include "vulkan/app/scene/scene_state.hpp"

namespace quillmere::scene {

SceneState SceneState::starting_at(platform::Instant construction) {
    SceneState scene;
    scene.start = platform::instant_before(construction, CLOCK_HEAD_START_NANOSECONDS);
    return scene;
}

}  // namespace quillmere::scene
