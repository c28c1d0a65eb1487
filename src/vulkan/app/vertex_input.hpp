#pragma once

#include <array>
#include <cstddef>

#include <vulkan/vulkan.h>

#include "vulkan/app/gpu_records.hpp"

namespace quillmere::vulkan {

// How the pipeline reads the cube mesh: one binding of packed Vertex records, one attribute per
// field, at the locations the vertex program declares.
inline constexpr VkVertexInputBindingDescription SCENE_VERTEX_BINDING{
    .binding = 0,
    .stride = sizeof(Vertex),
    .inputRate = VK_VERTEX_INPUT_RATE_VERTEX,
};

inline constexpr std::array<VkVertexInputAttributeDescription, 4> SCENE_VERTEX_ATTRIBUTES{{
    {.location = 0,
     .binding = 0,
     .format = VK_FORMAT_R32G32B32_SFLOAT,
     .offset = offsetof(Vertex, pos)},
    {.location = 1,
     .binding = 0,
     .format = VK_FORMAT_R32G32B32_SFLOAT,
     .offset = offsetof(Vertex, normal)},
    {.location = 2,
     .binding = 0,
     .format = VK_FORMAT_R32G32B32_SFLOAT,
     .offset = offsetof(Vertex, color)},
    {.location = 3,
     .binding = 0,
     .format = VK_FORMAT_R32G32_SFLOAT,
     .offset = offsetof(Vertex, tex_coord)},
}};

}  // namespace quillmere::vulkan
