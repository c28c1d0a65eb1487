/*
 * Fills the uniform block for a frame from a fixed camera and light, so only the projection
 * changes, with the aspect ratio of the swapchain.
 */
#include "vulkan/app/scene/scene_uniforms.hpp"

#include <cmath>

#include <glm/geometric.hpp>
#include <glm/vec4.hpp>

#include "vulkan/app/scene/scene_tunables.hpp"

namespace quillmere::scene {

glm::mat4 look_to_view(glm::vec3 eye, glm::vec3 direction, glm::vec3 up) {
    const glm::vec3 f = glm::normalize(direction);
    // `up` must not be parallel to `direction`: the cross product would be zero and normalising it
    // would give NaN.
    const glm::vec3 s = glm::normalize(glm::cross(f, up));
    const glm::vec3 u = glm::cross(s, f);
    // Rows (s, -s.eye), (u, -u.eye), (-f, f.eye), (0, 0, 0, 1), stored by columns.
    return glm::mat4(glm::vec4(s.x, u.x, -f.x, 0.0f), glm::vec4(s.y, u.y, -f.y, 0.0f),
                     glm::vec4(s.z, u.z, -f.z, 0.0f),
                     glm::vec4(-glm::dot(s, eye), -glm::dot(u, eye), glm::dot(f, eye), 1.0f));
}

glm::mat4 perspective(float fovy, float aspect, float near_plane, float far_plane) {
    const float f = 1.0f / std::tan(fovy / 2.0f);
    glm::mat4 m(0.0f);
    m[0][0] = f / aspect;
    m[1][1] = f;
    // With near 0.1 and far 1000 this is about -1.0002 and m[3][2] about -0.20002, so z = -0.1
    // gives -0.1 / 0.1 = -1 and z = -1000 gives 1.
    m[2][2] = (far_plane + near_plane) / (near_plane - far_plane);
    m[2][3] = -1.0f;
    m[3][2] = (2.0f * far_plane * near_plane) / (near_plane - far_plane);
    return m;
}

glm::mat4 vulkan_clip_correction() {
    // Depth becomes 0.5 z + 0.5 w, so after the divide -1 maps to 0 and 1 stays 1.
    return glm::mat4(glm::vec4(1.0f, 0.0f, 0.0f, 0.0f), glm::vec4(0.0f, -1.0f, 0.0f, 0.0f),
                     glm::vec4(0.0f, 0.0f, 0.5f, 0.0f), glm::vec4(0.0f, 0.0f, 0.5f, 1.0f));
}

UniformBufferObject scene_uniforms(std::uint32_t width, std::uint32_t height) {
    // Needs a non-zero height, since it is the divisor.
    const float aspect = static_cast<float>(width) / static_cast<float>(height);
    UniformBufferObject ubo{};
    ubo.view = look_to_view({0.0f, 0.0f, CAMERA_DISTANCE}, {0.0f, 0.0f, -CAMERA_DISTANCE},
                            {0.0f, 1.0f, 0.0f});
    ubo.proj =
        vulkan_clip_correction() * perspective(FIELD_OF_VIEW_Y, aspect, NEAR_PLANE, FAR_PLANE);
    ubo.light_ambient = {AMBIENT_LIGHT, AMBIENT_LIGHT, AMBIENT_LIGHT, 1.0f};
    ubo.light0_pos = {0.0f, 0.0f, LIGHT_HEIGHT, 1.0f};
    ubo.light0_color = {1.0f, 1.0f, 1.0f, 1.0f};
    ubo.light0_radius = LIGHT_RADIUS;
    return ubo;
}

}  // namespace quillmere::scene
