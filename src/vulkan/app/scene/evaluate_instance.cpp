#include "vulkan/app/scene/evaluate_instance.hpp"

#include <algorithm>
#include <cmath>

#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "common/trig_f32.hpp"
#include "vulkan/app/scene/scene_matrices.hpp"
#include "vulkan/app/scene/scene_tunables.hpp"
#include "vulkan/app/scene/text_contains.hpp"

// Every expression below keeps the operand order and grouping of the piece's definition: the
// instance list is compared bit for bit, and single-precision results depend on that order.
namespace quillmere::scene {

std::uint32_t escape_steps(glm::vec2 c, glm::vec2 z0) {
    float zr = z0.x;
    float zi = z0.y;
    std::uint32_t steps = 0;
    while (steps < ITERATION_LIMIT) {
        const float re = (zr * zr - zi * zi) + c.x;
        const float im = (zi * zr + zi * zr) + c.y;
        zr = re;
        zi = im;
        // Strict: a squared modulus of exactly the bound carries on.
        if (re * re + im * im > ESCAPE_BOUND) {
            break;
        }
        ++steps;
    }
    return steps;
}

std::optional<InstanceShape> shape_instance(glm::vec2 c, glm::vec2 z0, glm::vec2 p,
                                            float animation_time, float base_opacity, float t,
                                            GlyphText& text) {
    const bool on_text = text_contains(text, p.x, p.y, t);
    const float pulse = cos_f32(PULSE_FREQUENCY * t);

    const float v = static_cast<float>(escape_steps(c, z0)) / static_cast<float>(ITERATION_LIMIT);
    if (!on_text && ITERATION_CUT_OFF > v) {
        return std::nullopt;
    }

    InstanceShape shape;
    // 2 v T + pi r2 / 2 full turns, from the starting point rather than the final z.
    const float r2 = z0.y * z0.y + z0.x * z0.x;
    shape.spin = ((animation_time * (v * 2.0f)) + (0.5f * (r2 * PI))) * FULL_TURN_DEGREES *
                 DEGREES_TO_RADIANS;

    // Reflected cells ripple in height and opacity.
    float ripple = 0.0f;
    shape.opacity = base_opacity;
    if (base_opacity < RIPPLE_OPACITY_LIMIT) {
        ripple =
            cos_f32(((sin_f32(t) + 1.0f) * RIPPLE_SPEED * 2.0f) * t + RIPPLE_WAVE_NUMBER * p.y) *
            ((1.0f - base_opacity) * (1.0f / (std::fabs(p.y) + 1.0f)));
        shape.opacity = base_opacity + RIPPLE_OPACITY * ripple;
    }

    shape.height =
        std::sqrt(p.y * p.y + p.x * p.x) * CONE_SLOPE +
        sin_f32(PI * r2 + (WAVE_RATE * v) * animation_time) * (((v * WAVE_AMPLITUDE) * v) * v) +
        ripple;

    // Cubes of half-extent up to BASE_SCALE at the start; over the ramp their length toward the
    // camera comes to follow the pulse.
    const float beat = (pulse + 1.0f) * 0.5f;
    const float v_squared = v * v;
    shape.cross_size = ((1.0f - beat) * (1.0f - v_squared) + v_squared * beat) * BASE_SCALE;
    const float ramp = std::min(1.0f, t / RAMP_SECONDS);
    const float settled = 1.0f - ramp;
    shape.length = std::max(pulse, 0.0f) * (beat * ramp) + settled * shape.cross_size;

    shape.tilt = (cos_f32(TILT_FREQUENCY * t) * TILT_DEGREES) * DEGREES_TO_RADIANS;
    shape.position = p;

    if (on_text) {
        shape.tilted = false;
        shape.position = {ramp * p.x + settled * p.x, ramp * p.y + settled * p.y};
        shape.height = shape.height * settled + (TEXT_RIPPLE_HEIGHT * ripple + TEXT_HEIGHT) * ramp;
        shape.cross_size = TEXT_SCALE * ramp + settled * shape.cross_size;
        shape.length = shape.length * settled + ramp * TEXT_LENGTH;
    }
    return shape;
}

glm::mat4 instance_model(const InstanceShape& shape) {
    const glm::mat4 tilt = shape.tilted ? rotation_about_y(shape.tilt) : glm::mat4(1.0f);
    const glm::vec3 spin_axis{SPIN_AXIS_X, SPIN_AXIS_Y, SPIN_AXIS_Z};
    // Left to right, as ordinary 4 by 4 products.
    return tilt * translation({shape.position.x, shape.position.y, shape.height}) *
           scaling({shape.cross_size, shape.cross_size, shape.length}) *
           axis_angle_rotation(spin_axis, shape.spin);
}

std::optional<ModelData> evaluate_instance(glm::vec2 c, glm::vec2 z0, glm::vec2 p,
                                           float animation_time, float base_opacity, float t,
                                           GlyphText& text) {
    const std::optional<InstanceShape> shape =
        shape_instance(c, z0, p, animation_time, base_opacity, t, text);
    if (!shape) {
        return std::nullopt;
    }
    return ModelData{instance_model(*shape), glm::vec4(shape->opacity, 1.0f, 1.0f, 1.0f)};
}

}  // namespace quillmere::scene
