/*
 * Builds the scene state and the fixed clock for one frame, refusing a clock value that no
 * nanosecond reading converts to exactly.
 */
#include "scene_frame_setup.hpp"

#include <cstdio>
#include <optional>
#include <string>
#include <utility>

#include "vulkan/app/scene/glyph_text.hpp"
#include "vulkan/app/scene/scene_tunables.hpp"

namespace quillmere::tools {

Result<PreparedFrame> prepare_frame(const FrameInputs& inputs) {
    // Constructed 4.5 s after instant 0, so the scene clock counts from instant 0.
    scene::SceneState scene =
        scene::SceneState::starting_at(platform::Instant{scene::CLOCK_HEAD_START_NANOSECONDS});
    // Measured from scene.start, so the state has to exist before the reading can be looked up.
    const std::optional<platform::Instant> reading = instant_at_seconds(scene.start, inputs.clock);
    if (!reading) {
        char seconds[32];
        std::snprintf(seconds, sizeof seconds, "%.9g", static_cast<double>(inputs.clock));
        return fail(std::string("no clock reading is exactly ") + seconds + " seconds");
    }
    scene.last_elapsed = inputs.last_elapsed;
    scene.animation_time = inputs.animation_time;
    scene.fill_ratio = inputs.fill_ratio;
    scene.glyph_text = scene::build_glyph_text();
    // The state is moved because the local is finished with; the reading was checked above, so it
    // can be dereferenced.
    return PreparedFrame{std::move(scene), FixedClock(*reading)};
}

}  // namespace quillmere::tools
