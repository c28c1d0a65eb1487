#pragma once

#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

// The scene's matrices, written out element by element so that their single-precision arithmetic
// is fixed here rather than by a library's choice of operand order. Column-major, as glm stores
// them: m[c][r] is row r of column c.
namespace quillmere::scene {

// Right-handed rotation by `angle` radians about the unit `axis` (not normalised again).
[[nodiscard]] glm::mat4 axis_angle_rotation(glm::vec3 axis, float angle);

// Right-handed rotation by `angle` radians about +Y.
[[nodiscard]] glm::mat4 rotation_about_y(float angle);

[[nodiscard]] glm::mat4 translation(glm::vec3 offset);

[[nodiscard]] glm::mat4 scaling(glm::vec3 factors);

}  // namespace quillmere::scene
