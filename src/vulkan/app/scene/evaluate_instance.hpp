#pragma once

#include <cstdint>
#include <optional>

#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>

#include "vulkan/app/scene/glyph_text.hpp"
#include "vulkan/app/scene/scene_records.hpp"

namespace quillmere::scene {

// How many steps of z -> z^2 + c from z0 stay within the escape bound, up to the iteration limit.
[[nodiscard]] std::uint32_t escape_steps(glm::vec2 c, glm::vec2 z0);

// What a drawn cell becomes before its matrix is assembled.
struct InstanceShape {
    glm::vec2 position{0.0f, 0.0f};  // in the field plane
    float height = 0.0f;             // toward the camera
    float cross_size = 0.0f;         // scale across the field plane
    float length = 0.0f;             // scale toward the camera
    float spin = 0.0f;               // radians about the spin axis
    bool tilted = true;              // text cells stand upright
    float tilt = 0.0f;               // radians about +Y, when tilted
    float opacity = 0.0f;            // params.x
};

// The inputs of one cell, in the order the field passes them: the frame's iteration constant c,
// the cell's starting point z0, its position p in the field plane (p.y >= 0), the animation time,
// the base opacity (1 direct, 0.32 reflected), the clock time t, and the text, whose anchor every
// call moves. Nothing when the cell is not drawn.
[[nodiscard]] std::optional<InstanceShape> shape_instance(glm::vec2 c, glm::vec2 z0, glm::vec2 p,
                                                          float animation_time, float base_opacity,
                                                          float t, GlyphText& text);

// Tilt * Translate(position, height) * Scale(cross, cross, length) * Spin: a mesh vertex is spun,
// scaled, moved, then tilted.
[[nodiscard]] glm::mat4 instance_model(const InstanceShape& shape);

// One field cell as a drawn instance (model and params), or nothing; the same inputs as
// shape_instance.
[[nodiscard]] std::optional<ModelData> evaluate_instance(glm::vec2 c, glm::vec2 z0, glm::vec2 p,
                                                         float animation_time, float base_opacity,
                                                         float t, GlyphText& text);

}  // namespace quillmere::scene
