#pragma once

#include <cstddef>
#include <type_traits>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "vulkan/app/scene/scene_records.hpp"

namespace quillmere::vulkan {

// The records the shading programs read: the vertex, the renderer's own, here; the per-frame
// constants and the instances in the scene's records. Their bytes must match the programs'
// declarations exactly: packed 32-bit floats.

// One vertex of the cube mesh.
struct Vertex {
    glm::vec3 pos;
    glm::vec3 normal;
    glm::vec3 color;  // linear RGB in 0..1
    glm::vec2 tex_coord;
};

static_assert(std::is_standard_layout_v<Vertex> && std::is_trivially_copyable_v<Vertex>);
static_assert(sizeof(Vertex) == 44);
static_assert(offsetof(Vertex, pos) == 0);
static_assert(offsetof(Vertex, normal) == 12);
static_assert(offsetof(Vertex, color) == 24);
static_assert(offsetof(Vertex, tex_coord) == 36);

}  // namespace quillmere::vulkan
