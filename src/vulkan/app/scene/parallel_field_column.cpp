#include "vulkan/app/scene/parallel_field_column.hpp"

#include <algorithm>
#include <bit>
#include <cmath>

#include <glm/vec4.hpp>

#include "common/trig_f32.hpp"
#include "vulkan/app/scene/scene_clock.hpp"
#include "vulkan/app/scene/scene_matrices.hpp"
#include "vulkan/app/scene/simd_escape_time.hpp"
#include "vulkan/app/scene/text_contains.hpp"

namespace quillmere::scene {

static_assert(ESCAPE_ITERATION_LIMIT == ITERATION_LIMIT);

GridWalk GridWalk::walked() {
    GridWalk walk;
    std::size_t cell = 0;
    walk_grid([&](const GridCell& grid_cell) {
        walk.outer[cell / GRID_SIZE] = grid_cell.outer;
        walk.inner[cell % GRID_SIZE] = grid_cell.inner;
        ++cell;
    });
    return walk;
}

void FieldFrame::prepare(const GridWalk& walk, float frame_animation_time) {
    animation_time = frame_animation_time;
    c = iteration_constant(animation_time);
    motion = sample_motion(animation_time);

    for (std::uint32_t steps = 0; steps <= ITERATION_LIMIT; ++steps) {
        const float v = static_cast<float>(steps) / static_cast<float>(ITERATION_LIMIT);
        value[steps] = v;
        spin_time[steps] = animation_time * (v * 2.0f);
        wave_time[steps] = (WAVE_RATE * v) * animation_time;
        wave_amplitude[steps] = ((v * WAVE_AMPLITUDE) * v) * v;
        value_squared[steps] = v * v;
        value_squared_rest[steps] = 1.0f - value_squared[steps];
    }

    for (std::uint32_t row = 0; row < GRID_SIZE; ++row) {
        // The imaginary part of the start depends on the inner step alone.
        const glm::vec2 start = sample_start(motion, GridCell{walk.outer[0], walk.inner[row]});
        const float y = walk.inner[row].x;
        direct[row] = y > 0.0f;
        field_y[row] = direct[row] ? y : -y;
        start_im[row] = direct[row] ? start.y : -start.y;
        ripple_offset[row] = RIPPLE_WAVE_NUMBER * field_y[row];
        ripple_amplitude[row] =
            (1.0f - REFLECTED_OPACITY) * (1.0f / (std::fabs(field_y[row]) + 1.0f));
    }
}

void TextPlacement::update(float t) {
    const auto bits = std::bit_cast<std::uint32_t>(t);
    if (bits == time_bits) {
        return;
    }
    time_bits = bits;
    anchor = text_anchor_at(t);
}

void ClockTerms::update(float t) {
    const auto bits = std::bit_cast<std::uint32_t>(t);
    if (bits == time_bits) {
        return;
    }
    time_bits = bits;
    const float pulse = cos_f32(PULSE_FREQUENCY * t);
    beat = (pulse + 1.0f) * 0.5f;
    beat_rest = 1.0f - beat;
    ramp = std::min(1.0f, t / RAMP_SECONDS);
    settled = 1.0f - ramp;
    pulse_length = std::max(pulse, 0.0f) * (beat * ramp);
    ripple_phase = ((sin_f32(t) + 1.0f) * RIPPLE_SPEED * 2.0f) * t;
    text_cross = TEXT_SCALE * ramp;
    text_length = ramp * TEXT_LENGTH;
    tilt = rotation_about_y((cos_f32(TILT_FREQUENCY * t) * TILT_DEGREES) * DEGREES_TO_RADIANS);
}

namespace {

// The instance's matrices, built where they are multiplied so that they stay in registers: built
// elsewhere and returned through memory, each is written a float at a time and read back a column
// at a time, which stalls. Element for element and operation for operation the same as the
// builders of scene_matrices; the equality tests against the reference hold them to it.
glm::mat4 translation_of(float x, float y, float z) {
    return glm::mat4(glm::vec4(1.0f, 0.0f, 0.0f, 0.0f), glm::vec4(0.0f, 1.0f, 0.0f, 0.0f),
                     glm::vec4(0.0f, 0.0f, 1.0f, 0.0f), glm::vec4(x, y, z, 1.0f));
}

glm::mat4 scaling_of(float x, float y, float z) {
    return glm::mat4(glm::vec4(x, 0.0f, 0.0f, 0.0f), glm::vec4(0.0f, y, 0.0f, 0.0f),
                     glm::vec4(0.0f, 0.0f, z, 0.0f), glm::vec4(0.0f, 0.0f, 0.0f, 1.0f));
}

glm::mat4 spin_rotation(float angle) {
    const SinCos turn = sin_cos_f32(angle);
    const float co = turn.cos;
    const float si = turn.sin;
    const float j = 1.0f - co;
    const float ax = SPIN_AXIS_X;
    const float ay = SPIN_AXIS_Y;
    const float az = SPIN_AXIS_Z;
    return glm::mat4(
        glm::vec4(co + j * ax * ax, j * ax * ay + si * az, j * ax * az - si * ay, 0.0f),
        glm::vec4(j * ax * ay - si * az, co + j * ay * ay, j * ay * az + si * ax, 0.0f),
        glm::vec4(j * ax * az + si * ay, j * ay * az - si * ax, co + j * az * az, 0.0f),
        glm::vec4(0.0f, 0.0f, 0.0f, 1.0f));
}

float column_start_re(const FieldInputs& inputs, std::uint32_t column) {
    // The real part of the start depends on the outer step alone.
    return sample_start(inputs.frame->motion,
                        GridCell{inputs.walk->outer[column], inputs.walk->inner[0]})
        .x;
}

}  // namespace

ColumnCells find_drawn_cells(const FieldInputs& inputs, std::uint32_t column,
                             TextPlacement& placement, DrawnCell* cells) {
    const FieldFrame& frame = *inputs.frame;
    const float px = inputs.walk->outer[column].x;

    // The iteration needs no clock, so the whole column runs it first, side by side.
    std::array<float, GRID_SIZE> starts_re;
    starts_re.fill(column_start_re(inputs, column));
    std::array<std::uint8_t, GRID_SIZE> steps;
    escape_counts(frame.c.x, frame.c.y, starts_re.data(), frame.start_im.data(), steps.data(),
                  GRID_SIZE);

    ColumnCells result;
    for (std::uint32_t row = 0; row < GRID_SIZE; ++row) {
        const float t = read_scene_clock(*inputs.scene, *inputs.clock);
        placement.update(t);
        const float py = frame.field_y[row];
        const bool on_text =
            inputs.text->contains(px - placement.anchor.x, py - placement.anchor.y);
        if (on_text || !(ITERATION_CUT_OFF > frame.value[steps[row]])) {
            cells[result.count++] = {t, static_cast<std::uint16_t>(row), steps[row], on_text};
        }
        result.last_time = t;
    }
    return result;
}

void build_drawn_cells(const FieldInputs& inputs, std::uint32_t column, const DrawnCell* cells,
                       std::size_t count, ClockTerms& clock_terms, ModelData* records) {
    const FieldFrame& frame = *inputs.frame;
    const float px = inputs.walk->outer[column].x;
    const float zr0 = column_start_re(inputs, column);
    const glm::mat4 upright(1.0f);

    for (std::size_t i = 0; i < count; ++i) {
        const DrawnCell& cell = cells[i];
        const float t = cell.time;
        clock_terms.update(t);
        const ClockTerms& terms = clock_terms;
        const std::uint32_t row = cell.row;
        const std::uint8_t n = cell.steps;
        const float py = frame.field_y[row];

        const float zi0 = frame.start_im[row];
        const float r2 = zi0 * zi0 + zr0 * zr0;
        const float spin =
            ((frame.spin_time[n]) + (0.5f * (r2 * PI))) * FULL_TURN_DEGREES * DEGREES_TO_RADIANS;

        const float base_opacity = frame.direct[row] ? DIRECT_OPACITY : REFLECTED_OPACITY;
        float ripple = 0.0f;
        float opacity = base_opacity;
        if (base_opacity < RIPPLE_OPACITY_LIMIT) {
            ripple = cos_f32(terms.ripple_phase + frame.ripple_offset[row]) *
                     frame.ripple_amplitude[row];
            opacity = base_opacity + RIPPLE_OPACITY * ripple;
        }

        float height = std::sqrt(py * py + px * px) * CONE_SLOPE +
                       sin_f32(PI * r2 + frame.wave_time[n]) * frame.wave_amplitude[n] + ripple;
        float cross_size =
            (terms.beat_rest * frame.value_squared_rest[n] + frame.value_squared[n] * terms.beat) *
            BASE_SCALE;
        float length = terms.pulse_length + terms.settled * cross_size;
        glm::vec2 position{px, py};
        if (cell.on_text) {
            position = {terms.ramp * px + terms.settled * px, terms.ramp * py + terms.settled * py};
            height =
                height * terms.settled + (TEXT_RIPPLE_HEIGHT * ripple + TEXT_HEIGHT) * terms.ramp;
            cross_size = terms.text_cross + terms.settled * cross_size;
            length = length * terms.settled + terms.text_length;
        }

        ModelData& record = records[i];
        record.model = (cell.on_text ? upright : terms.tilt) *
                       translation_of(position.x, position.y, height) *
                       scaling_of(cross_size, cross_size, length) * spin_rotation(spin);
        record.params = glm::vec4(opacity, 1.0f, 1.0f, 1.0f);
        if (!frame.direct[row]) {
            reflect_instance(record);
        }
        record.params.x = faded_opacity(t, record.params.x);
    }
}

}  // namespace quillmere::scene
