#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>

#include "platform/monotonic_clock.hpp"
#include "vulkan/app/scene/scene_instances.hpp"
#include "vulkan/app/scene/scene_records.hpp"
#include "vulkan/app/scene/scene_state.hpp"
#include "vulkan/app/scene/scene_tunables.hpp"
#include "vulkan/app/scene/text_index.hpp"

// The field evaluated one column (one outer step of the grid walk) at a time, so that columns can
// run on several threads. Every value is computed by the same single-precision expressions as the
// straightforward evaluation; what depends only on the frame, on the iteration count or on the
// clock reading is computed once and reused, which changes no result.
namespace quillmere::scene {

// The grid walk's accumulators, walked once step by step and kept.
struct GridWalk {
    std::array<glm::vec2, GRID_SIZE> outer;  // per outer step: (field x, real part)
    std::array<glm::vec2, GRID_SIZE> inner;  // per inner step: (field y, imaginary part)

    [[nodiscard]] static GridWalk walked();
};

// What every cell of a frame shares: its iteration constant and sample motion, the terms that
// depend only on the iteration count, and those that depend only on the inner step.
struct FieldFrame {
    float animation_time = 0.0f;
    glm::vec2 c{0.0f, 0.0f};
    SampleMotion motion;

    // Indexed by the iteration count 0..100.
    std::array<float, ITERATION_LIMIT + 1> value{};               // v
    std::array<float, ITERATION_LIMIT + 1> spin_time{};           // T (2 v)
    std::array<float, ITERATION_LIMIT + 1> wave_time{};           // (30 v) T
    std::array<float, ITERATION_LIMIT + 1> wave_amplitude{};      // ((v 0.5) v) v
    std::array<float, ITERATION_LIMIT + 1> value_squared{};       // v²
    std::array<float, ITERATION_LIMIT + 1> value_squared_rest{};  // 1 - v²

    // Indexed by the inner step: the cell's mirroring, its evaluated field y and start's
    // imaginary part, and the ripple's per-row terms of reflected cells.
    std::array<bool, GRID_SIZE> direct{};
    std::array<float, GRID_SIZE> field_y{};
    std::array<float, GRID_SIZE> start_im{};
    std::array<float, GRID_SIZE> ripple_offset{};     // 10 py
    std::array<float, GRID_SIZE> ripple_amplitude{};  // (1 - g) (1 / (|py| + 1))

    void prepare(const GridWalk& walk, float frame_animation_time);
};

// Where the text stands for the last clock time asked for.
struct TextPlacement {
    std::uint32_t time_bits = 0xffffffffu;  // a NaN pattern: no reading matches it at first
    glm::vec2 anchor{0.0f, 0.0f};

    // Recomputes the anchor unless it already belongs to t.
    void update(float t);
};

// What every drawn cell that read the same clock time shares.
struct ClockTerms {
    std::uint32_t time_bits = 0xffffffffu;
    float beat = 0.0f;          // (cos(w t) + 1) 0.5
    float beat_rest = 0.0f;     // 1 - beat
    float ramp = 0.0f;          // min(1, t / 60)
    float settled = 0.0f;       // 1 - ramp
    float pulse_length = 0.0f;  // max(cos(w t), 0) (beat ramp)
    float ripple_phase = 0.0f;  // ((sin t + 1) 0.75 2) t
    float text_cross = 0.0f;    // 0.0035 ramp
    float text_length = 0.0f;   // ramp 0.1
    glm::mat4 tilt{1.0f};

    // Recomputes the terms unless they already belong to t.
    void update(float t);
};

// Everything a column needs, read-only while the columns run.
struct FieldInputs {
    const SceneState* scene = nullptr;  // its start and nothing else is read
    const platform::Clock* clock = nullptr;
    const GridWalk* walk = nullptr;
    const FieldFrame* frame = nullptr;
    const TextIndex* text = nullptr;
};

// A cell that will be drawn, noted by the first pass for the second.
struct DrawnCell {
    float time = 0.0f;  // its clock reading
    std::uint16_t row = 0;
    std::uint8_t steps = 0;
    bool on_text = false;
};

struct ColumnCells {
    std::size_t count = 0;   // drawn cells noted
    float last_time = 0.0f;  // the clock reading of the column's last cell
};

// First pass over one outer step: reads the clock afresh for every cell in walk order, runs the
// iteration and the text test, and notes the cells that will be drawn (room for GRID_SIZE).
ColumnCells find_drawn_cells(const FieldInputs& inputs, std::uint32_t column,
                             TextPlacement& placement, DrawnCell* cells);

// Second pass: builds the records of the noted cells, reflected and faded, in their order.
void build_drawn_cells(const FieldInputs& inputs, std::uint32_t column, const DrawnCell* cells,
                       std::size_t count, ClockTerms& clock_terms, ModelData* records);

}  // namespace quillmere::scene
