/*
 * Computes the instance list one cell at a time on the calling thread, along with the formulas for
 * motion, fading and reflection. fill_instances derives the frame's constants once from the
 * animation time, then walks the grid, evaluates each cell, fades the records that result and
 * appends the backdrop last.
 */
#include "vulkan/app/scene/scene_instances.hpp"

#include <cmath>
#include <optional>

#include <glm/vec4.hpp>

#include "common/trig_f32.hpp"
#include "vulkan/app/scene/evaluate_instance.hpp"
#include "vulkan/app/scene/scene_clock.hpp"
#include "vulkan/app/scene/scene_matrices.hpp"

namespace quillmere::scene {

glm::vec2 iteration_constant(float animation_time) {
    const float a = animation_time * ITERATION_CONSTANT_RATE;
    // k stretches the circle's radius as the angle turns: at a = 0 the result is (1 +
    // ITERATION_CONSTANT_WOBBLE, 0).
    const float k = ITERATION_CONSTANT_WOBBLE * cos_f32(a) + 1.0f;
    return {cos_f32(a) * k, -sin_f32(a) * k};
}

SampleMotion sample_motion(float animation_time) {
    SampleMotion motion;
    motion.sin_t = sin_f32(animation_time);
    // Ranges from 0 to 2; at 0 sample_start puts every cell at the origin.
    motion.swell = motion.sin_t + 1.0f;
    motion.circle = cos_f32(animation_time * SAMPLE_WOBBLE_RATE);
    return motion;
}

glm::vec2 sample_start(const SampleMotion& motion, const GridCell& cell) {
    return {(motion.circle * SAMPLE_WOBBLE + cell.outer.y) * motion.swell,
            (cell.inner.y - motion.sin_t * SAMPLE_WOBBLE) * motion.swell};
}

void reflect_instance(ModelData& record) {
    // diag(1, -1, 1, 1) * model: row 1 is floats 1, 5, 9 and 13.
    for (int column = 0; column < 4; ++column) {
        record.model[column][1] = -record.model[column][1];
    }
    record.params.y = REFLECTED_TINT_RED;
    record.params.z = REFLECTED_TINT_GREEN;
    record.params.w = REFLECTED_TINT_BLUE;
}

float faded_opacity(float t, float opacity) {
    if (FADE_IN_END > t) {
        const float q = t / FADE_IN_END;
        // Squaring twice gives the fourth power, a slow start: halfway through the fade, q = 0.5
        // gives 0.0625.
        const float q_squared = q * q;
        return q_squared * q_squared;
    }
    if (t > FADE_OUT_START) {
        const float faded = (t + (-FADE_OUT_START)) / (-FADE_OUT_LENGTH) + 1.0f;
        // With the fade running from 70 to 75 s, t = 72 gives 0.6; past 75 s the line goes
        // negative and is held at 0.
        return faded < 0.0f ? 0.0f : faded;
    }
    return opacity;
}

ModelData backdrop_instance() {
    // Applied right to left: the quarter turn about x first, then the scaling along the turned
    // axes, then the shift.
    const glm::mat4 model = translation({0.0f, BACKDROP_DROP, 0.0f}) *
                            scaling({BACKDROP_WIDTH, BACKDROP_DEPTH, BACKDROP_THICKNESS}) *
                            axis_angle_rotation({1.0f, 0.0f, 0.0f}, QUARTER_TURN);
    return {model, glm::vec4(BACKDROP_OPACITY, BACKDROP_TINT_RED, BACKDROP_TINT_GREEN,
                             BACKDROP_TINT_BLUE)};
}

void fill_instances(SceneState& scene, const platform::Clock& clock) {
    scene.instances.clear();
    scene.instances.reserve(MAX_INSTANCES);

    const float animation_time = scene.animation_time;
    const glm::vec2 c = iteration_constant(animation_time);
    const SampleMotion motion = sample_motion(animation_time);

    walk_grid([&](const GridCell& cell) {
        // Read before the cell is evaluated, so cells that yield no record still read the clock,
        // and t can differ between cells of one frame.
        const float t = read_scene_clock(scene, clock);
        const glm::vec2 z0 = sample_start(motion, cell);
        const float field_x = cell.outer.x;
        const float field_y = cell.inner.x;
        std::optional<ModelData> record;
        // A field y of exactly 0 takes the reflected branch.
        if (field_y > 0.0f) {
            record = evaluate_instance(c, z0, {field_x, field_y}, animation_time, DIRECT_OPACITY, t,
                                       scene.glyph_text);
        } else {
            // Evaluated as if it stood mirrored above the x axis, then drawn below it.
            record = evaluate_instance(c, {z0.x, -z0.y}, {field_x, -field_y}, animation_time,
                                       REFLECTED_OPACITY, t, scene.glyph_text);
            if (record) {
                reflect_instance(*record);
            }
        }
        if (!record) {
            return;
        }
        // Comes after evaluation because a fade replaces the direct or reflected opacity; between
        // the fades that opacity stays.
        record->params.x = faded_opacity(t, record->params.x);
        scene.instances.push_back(*record);
    });

    scene.instances.push_back(backdrop_instance());
}

}  // namespace quillmere::scene
