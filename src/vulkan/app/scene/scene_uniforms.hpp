#pragma once

#include <cstdint>

#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

#include "vulkan/app/scene/scene_records.hpp"

namespace quillmere::scene {

// Right-handed view from `eye` looking along `direction`.
[[nodiscard]] glm::mat4 look_to_view(glm::vec3 eye, glm::vec3 direction, glm::vec3 up);

// Right-handed perspective with clip depth -1..1 and y up.
[[nodiscard]] glm::mat4 perspective(float fovy, float aspect, float near_plane, float far_plane);

// Turns the above into Vulkan's clip conventions: y down, depth 0..1.
[[nodiscard]] glm::mat4 vulkan_clip_correction();

// The camera, projection and light of every frame, for a swapchain of width by height pixels.
[[nodiscard]] UniformBufferObject scene_uniforms(std::uint32_t width, std::uint32_t height);

}  // namespace quillmere::scene
