#pragma once

#include <cstddef>
#include <type_traits>

#include <glm/mat4x4.hpp>
#include <glm/vec4.hpp>

namespace quillmere::scene {

// The two records the scene writes each frame and the shading programs read. Their bytes must
// match the programs' declarations exactly: packed 32-bit floats, matrices column-major.

// The per-frame constants: camera, projection and light. 180 bytes, no tail padding.
struct UniformBufferObject {
    glm::mat4 view;
    glm::mat4 proj;
    glm::vec4 light_ambient;
    glm::vec4 light0_pos;
    glm::vec4 light0_color;  // carried, read by neither program
    float light0_radius;
};

// One drawn instance: its model matrix and its params (x: opacity and light factor; y, z, w: tint
// of the shaded red, green and blue).
struct ModelData {
    glm::mat4 model;
    glm::vec4 params;
};

static_assert(std::is_standard_layout_v<UniformBufferObject> &&
              std::is_trivially_copyable_v<UniformBufferObject>);
static_assert(sizeof(UniformBufferObject) == 180);
static_assert(offsetof(UniformBufferObject, view) == 0);
static_assert(offsetof(UniformBufferObject, proj) == 64);
static_assert(offsetof(UniformBufferObject, light_ambient) == 128);
static_assert(offsetof(UniformBufferObject, light0_pos) == 144);
static_assert(offsetof(UniformBufferObject, light0_color) == 160);
static_assert(offsetof(UniformBufferObject, light0_radius) == 176);

static_assert(std::is_standard_layout_v<ModelData> && std::is_trivially_copyable_v<ModelData>);
static_assert(sizeof(ModelData) == 80);
static_assert(offsetof(ModelData, model) == 0);
static_assert(offsetof(ModelData, params) == 64);

}  // namespace quillmere::scene
