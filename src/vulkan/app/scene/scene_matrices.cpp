/*
 * Builds the rotation, translation and scaling matrices from explicit elements; each glm::vec4
 * below is a column, so the rows read downwards across the four.
 */
#include "vulkan/app/scene/scene_matrices.hpp"
#include "common/trig_f32.hpp"

#include <cmath>

#include <glm/vec4.hpp>

namespace quillmere::scene {

// Adds the part along the axis, weighted by 1 - cos, to the cosine diagonal and the sine cross
// terms. An axis that is not of unit length would distort the result.
glm::mat4 axis_angle_rotation(glm::vec3 axis, float angle) {
    const SinCos turn = sin_cos_f32(angle);
    const float co = turn.cos;
    const float si = turn.sin;
    const float j = 1.0f - co;
    const float ax = axis.x;
    const float ay = axis.y;
    const float az = axis.z;
    // Products are taken left to right as written: j * ax * ay is (j * ax) * ay in both places
    // where it appears.
    return glm::mat4(
        glm::vec4(co + j * ax * ax, j * ax * ay + si * az, j * ax * az - si * ay, 0.0f),
        glm::vec4(j * ax * ay - si * az, co + j * ay * ay, j * ay * az + si * ax, 0.0f),
        glm::vec4(j * ax * az + si * ay, j * ay * az - si * ax, co + j * az * az, 0.0f),
        glm::vec4(0.0f, 0.0f, 0.0f, 1.0f));
}

// The general form with axis (0, 1, 0), its zeros and ones written exactly instead of computed. A
// quarter turn takes +z to +x.
glm::mat4 rotation_about_y(float angle) {
    const SinCos turn = sin_cos_f32(angle);
    const float co = turn.cos;
    const float si = turn.sin;
    return glm::mat4(glm::vec4(co, 0.0f, -si, 0.0f), glm::vec4(0.0f, 1.0f, 0.0f, 0.0f),
                     glm::vec4(si, 0.0f, co, 0.0f), glm::vec4(0.0f, 0.0f, 0.0f, 1.0f));
}

// The offset sits in the last column, so it moves points with w = 1 and leaves directions with w =
// 0 alone.
glm::mat4 translation(glm::vec3 offset) {
    return glm::mat4(glm::vec4(1.0f, 0.0f, 0.0f, 0.0f), glm::vec4(0.0f, 1.0f, 0.0f, 0.0f),
                     glm::vec4(0.0f, 0.0f, 1.0f, 0.0f),
                     glm::vec4(offset.x, offset.y, offset.z, 1.0f));
}

glm::mat4 scaling(glm::vec3 factors) {
    return glm::mat4(glm::vec4(factors.x, 0.0f, 0.0f, 0.0f), glm::vec4(0.0f, factors.y, 0.0f, 0.0f),
                     glm::vec4(0.0f, 0.0f, factors.z, 0.0f), glm::vec4(0.0f, 0.0f, 0.0f, 1.0f));
}

}  // namespace quillmere::scene
